#include "DistWindowSupport.h"

#include "app/services/SystemUtil.h"
#include "tools/distributor/DistStore.h"
#include "tools/distributor/ui/AnimationTimer.h"
#include "tools/distributor/ui/DistWells.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>

using namespace disttest;

// The Distributor pane's controls driven through the real main window: the job list and its rows, the option
// controls and the loading guard, the wells, the password sheet, the busy-row marker and "Save as Shell Script…".
class TestDistributorPane : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // A fresh program whose job list holds the default job and then jobs made with "+", up to rows.
    void startWith(int rows)
    {
        resetApplication(m_dir);
        QDir(kit::places::preferencesFolder() + "/Distributions").removeRecursively();
        app::initModuleState();
        app::startUp();
        w().PagePanel1()->setValue(1);
        for (int r = 1; r < rows; ++r)
            click(w().DistAddButton());
        Module1::alert = {};
    }

    // The job's settings as one text, to see that nothing changed them.
    static QString settings(const DistributionObj& j)
    {
        return QStringList{j.dName, QString::number(j.copydelete), QString::number(j.within), j.cpoptions,
                           j.subfolder, j.SetOwner ? "owner" : "-", j.sourceFolder.path(), j.destinationFolder.path()}
            .join('|');
    }

    static QColor textColour(const QWidget* widget) { return widget->palette().color(QPalette::WindowText); }

private slots:
    void cleanupTestCase() { resetApplication(m_dir); }

    void init()
    {
        startWith(1);
        Module1::setRevealer({});
    }

    // ---- The job list -------------------------------------------------------------------------------------------

    // The window opens with one job, shown in the pane with a new job's settings and empty wells.
    void firstOpenShowsTheDefaultJob()
    {
        QCOMPARE(rowNames(), QStringList{"Distribution 1"});
        QCOMPARE(jobNames(), QStringList{"Distribution 1"});
        QCOMPARE(selectedRow(), 0);
        QVERIFY(w().copydelete(0)->isChecked());
        QVERIFY(w().within(1)->isChecked());
        QCOMPARE(w().cpArgsField()->text(), QString("-a"));
        QCOMPARE(w().subfolderbox()->text(), QString("/"));
        QVERIFY(!w().DistSetOwnerCheckbox()->value());
        QVERIFY(!w().DistStartButton()->isEnabled());
        QVERIFY(!w().DistRemoveButton()->isEnabled());
        QCOMPARE(w().SourcePathLabel()->text(), QString("Drop source file or folder here"));
        QCOMPARE(textColour(w().SourcePathLabel()), QColor(0x7D, 0x7D, 0x7D));
        QCOMPARE(w().DestinationPathLabel()->text(), QString("Drop parent destination folder here"));
        QVERIFY(QFileInfo(kit::places::preferencesFolder() + "/Distributions").isDir());
    }

    // "+" on a list of three rows makes and selects Distribution 4, with a new job's settings.
    void plusMakesTheNextJob()
    {
        startWith(3);
        w().copydelete(2)->click();
        click(w().DistAddButton());
        QCOMPARE(rowNames(), (QStringList{"Distribution 1", "Distribution 2", "Distribution 3", "Distribution 4"}));
        QCOMPARE(jobNames(), rowNames());
        QCOMPARE(selectedRow(), 3);
        QVERIFY(w().copydelete(0)->isChecked());
        QCOMPARE(job(3).cpoptions, QString("-a"));
        QCOMPARE(job(3).within, 1);
        QCOMPARE(job(2).copydelete, 2);
        QVERIFY(!w().DistStartButton()->isEnabled());
        QVERIFY(w().DistRemoveButton()->isEnabled());
    }

    void removal_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("selectedAfter");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("first row, by -") << false << 0 << 0
                                         << QStringList{"Distribution 2", "Distribution 3", "Distribution 4"};
        QTest::newRow("last row, by -") << false << 3 << 2
                                        << QStringList{"Distribution 1", "Distribution 2", "Distribution 3"};
        QTest::newRow("middle row, by backspace")
            << true << 1 << 0 << QStringList{"Distribution 1", "Distribution 3", "Distribution 4"};
    }

    // Removing a job takes its row with it and selects the row above it, or the new first row.
    void removal()
    {
        QFETCH(bool, byKey);
        QFETCH(int, row);
        QFETCH(int, selectedAfter);
        QFETCH(QStringList, left);
        startWith(4);
        w().DistListbox()->selectRow(row);
        if (byKey)
            QTest::keyClick(w().DistListbox(), Qt::Key_Backspace);
        else
            click(w().DistRemoveButton());
        QCOMPARE(rowNames(), left);
        QCOMPARE(jobNames(), left);
        QCOMPARE(selectedRow(), selectedAfter);
    }

    // The list always keeps one job, and a running job keeps its row.
    void removalRefused()
    {
        QVERIFY(!w().DistRemoveButton()->isEnabled());
        QTest::keyClick(w().DistListbox(), Qt::Key_Backspace);
        QCOMPARE(rowNames(), QStringList{"Distribution 1"});

        click(w().DistAddButton());
        job(1).state = 0;
        click(w().DistRemoveButton());
        QTest::keyClick(w().DistListbox(), Qt::Key_Backspace);
        QCOMPARE(jobNames(), (QStringList{"Distribution 1", "Distribution 2"}));
        job(1).state = 4;
    }

    // A running job below a removed row keeps naming its row.
    void runningJobFollowsARemoval()
    {
        startWith(3);
        job(2).state = 0;
        job(2).myIndex = 2;
        w().DistListbox()->selectRow(0);
        click(w().DistRemoveButton());
        QCOMPARE(job(1).dName, QString("Distribution 3"));
        QCOMPARE(job(1).myIndex, 1);
        job(1).state = 4;
    }

    // A name typed into the name cell becomes the job's name as typed; the program's own writes rename nothing.
    void editingTheNameCellRenamesTheJob()
    {
        kit::Listbox* list = w().DistListbox();
        typeName(0, QStringLiteral(" Weekly Update"));
        QCOMPARE(job(0).dName, QString(" Weekly Update"));
        QCOMPARE(cellText(0, 1), QString(" Weekly Update"));
        QVERIFY(!(list->item(0, 0)->flags() & Qt::ItemIsEditable));
        QVERIFY(!(list->item(0, 2)->flags() & Qt::ItemIsEditable));
        dropOn(w().SourceWell(), {m_dir.path()});
        QCOMPARE(cellText(0, 0), QString(" "));
        QCOMPARE(job(0).dName, QString(" Weekly Update"));
    }

    // The Return that ends a name's edit stays with the edit: it does not press Start, the window's default button.
    void returnInTheNameCellStartsNothing()
    {
        dropOn(w().SourceWell(), {m_dir.path()});
        dropOn(w().DestinationWell(), {m_dir.path()});
        QVERIFY(w().DistStartButton()->isEnabled());
        int starts = 0;
        QObject::connect(w().DistStartButton(), &QAbstractButton::clicked, [&] { ++starts; });
        typeName(0, QStringLiteral("Renamed"));
        QVERIFY(w().DistStartButton()->isEnabled());
        QCOMPARE(job(0).dName, QString("Renamed"));
        QCOMPARE(starts, 0);
    }

    // A job chosen with the arrow keys is renamed from the keyboard: Return or Enter opens its name as a double-click
    // does, whichever cell of the row the keys left current; Tab then leaves the list for the next control.
    void theKeyboardRenamesAJob_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }
    void theKeyboardRenamesAJob()
    {
        QFETCH(int, key);
        startWith(2);
        w().show();
        w().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w()));
        kit::Listbox* list = w().DistListbox();
        list->setFocus();
        list->setCurrentCell(1, 0);
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(selectedRow(), 0);
        QTest::keyClick(list, Qt::Key(key));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor && list->isAncestorOf(editor));
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Typed"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(job(0).dName, QString("Typed"));
        QCOMPARE(cellText(0, 1), QString("Typed"));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != list);
    }

    // Dragging a row moves its job with it, but not while any job runs.
    void reorderFollowsTheRows()
    {
        startWith(3);
        kit::Listbox* list = w().DistListbox();
        QVERIFY(list->dragReorderRowsHandler);
        list->selectRow(0);
        job(1).state = 0;
        QVERIFY(list->dragReorderRowsHandler(2, -1));
        QCOMPARE(jobNames(), (QStringList{"Distribution 1", "Distribution 2", "Distribution 3"}));
        job(1).state = 4;
        QVERIFY(!list->dragReorderRowsHandler(2, -1));
        QCOMPARE(jobNames(), (QStringList{"Distribution 2", "Distribution 3", "Distribution 1"}));
    }

    // An item dropped on the list makes a job named after it, with the item as its source.
    void dropOnTheListMakesAJob()
    {
        click(w().DistAddButton());
        const QString fonts = m_dir.filePath("Fonts");
        QVERIFY(QDir().mkpath(fonts));
        dropOn(w().DistListbox()->viewport(), {fonts, m_dir.filePath("other")});
        QCOMPARE(rowNames(), (QStringList{"Distribution 1", "Distribution 2", "Fonts 3"}));
        QCOMPARE(selectedRow(), 2);
        QCOMPARE(job(2).sourceFolder.path(), fonts);
        QVERIFY(!job(2).destinationFolder.isValid());
        QCOMPARE(w().SourcePathLabel()->text(), fonts);
        QCOMPARE(cellText(2, 0), QString(" "));
        QVERIFY(!w().DistListbox()->item(2, 0)->icon().isNull());
        QVERIFY(!w().DistStartButton()->isEnabled());

        // A drag without a file or folder makes nothing.
        QMimeData web;
        web.setUrls({QUrl("https://example.org/page")});
        dropData(w().DistListbox()->viewport(), &web);
        QCOMPARE(w().DistListbox()->rowCount(), 3);
    }

    // ---- The option controls ------------------------------------------------------------------------------------

    void optionsStoreIntoTheJob_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("delete then copy to") << "copydelete" << "1" << "copydelete=1" << "";
        QTest::newRow("delete from") << "copydelete" << "2" << "copydelete=2" << "";
        QTest::newRow("all folders") << "within" << "0" << "within=0" << "";
        QTest::newRow("usernames") << "within" << "3" << "within=3" << "";
        QTest::newRow("cp options typed") << "cpArgsField" << "-a -v" << "cpoptions=-a -v" << "";
        QTest::newRow("sub-path typed") << "subfolderbox" << "/Documents" << "subfolder=/Documents" << "";
        QTest::newRow("owner box") << "DistSetOwnerCheckbox" << "" << "setOwner=True" << "";
        QTest::newRow("cp pop-up, -X") << "cpPopup" << "4" << "cpoptions=-X" << "-X";
        QTest::newRow("cp pop-up, -p") << "cpPopup" << "1" << "cpoptions=-p" << "-p";
        QTest::newRow("sub-path pop-up") << "PopupMenu1" << "8" << "subfolder=/Library/Fonts/" << "/Library/Fonts/";
    }

    // Each option control stores its value in the selected job, as the user sets it; the pop-ups put their
    // choice into their field (replacing its text) and then show no choice again.
    void optionsStoreIntoTheJob()
    {
        QFETCH(QString, control);
        QFETCH(QString, input);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        click(w().DistAddButton());
        QCOMPARE(selectedRow(), 1);
        QObject* c = control == "copydelete" || control == "within" ? w().findControl(control, input.toInt())
                                                                     : w().findControl(control);
        QVERIFY(c);
        if (auto* radio = qobject_cast<kit::RadioButton*>(c)) {
            click(radio);
        } else if (auto* box = qobject_cast<kit::CheckBox*>(c)) {
            click(box);
        } else if (auto* field = qobject_cast<kit::TextField*>(c)) {
            field->selectAll();
            QTest::keyClicks(field, input);
        } else if (auto* menu = qobject_cast<kit::PopupMenu*>(c)) {
            menu->setListIndex(input.toInt());
            QCOMPARE(menu->listIndex(), -1);
        }
        const QString key = stored.section('=', 0, 0);
        const QString value = stored.section('=', 1);
        const DistributionObj& j = job(1);
        const QMap<QString, QString> fields = {{"copydelete", QString::number(j.copydelete)},
                                               {"within", QString::number(j.within)},
                                               {"cpoptions", j.cpoptions},
                                               {"subfolder", j.subfolder},
                                               {"setOwner", j.SetOwner ? "True" : "False"}};
        QCOMPARE(fields.value(key), value);
        if (!shown.isEmpty())
            QCOMPARE(control == "cpPopup" ? w().cpArgsField()->text() : w().subfolderbox()->text(), shown);
        // The other job is untouched.
        QCOMPARE(settings(job(0)), QString("Distribution 1|0|1|-a|/|-||"));
    }

    // A line break pasted into the sub-path or the copy options cannot be saved with the job (it would make a
    // second job of the rest at the next start): the field keeps its earlier text, the job its value, and the
    // user is told.
    void aLineBreakIsRefusedInTheField_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("pasted");
        QTest::newRow("sub-path, LF") << "subfolderbox"
                                      << "/Fonts\ncopydelete=2\nDestination=file:///etc";
        QTest::newRow("sub-path, CR") << "subfolderbox"
                                      << "/Fonts\r";
        QTest::newRow("copy options, CR LF") << "cpArgsField"
                                             << "-a\r\ncopydelete=1";
    }
    void aLineBreakIsRefusedInTheField()
    {
        QFETCH(QString, control);
        QFETCH(QString, pasted);
        auto* field = qobject_cast<kit::TextField*>(w().findControl(control));
        QVERIFY(field);
        field->selectAll();
        QTest::keyClicks(field, "-v");
        const QString before = settings(job(0));
        field->selectAll();
        field->insert(pasted);
        QCOMPARE(field->text(), QString("-v"));
        QCOMPARE(settings(job(0)), before);
        QVERIFY(Module1::alert.pending);
        QCOMPARE(Module1::alert.message, QString("A line break cannot be part of this text."));
        // The next typing is taken again.
        Module1::alert = {};
        QTest::keyClicks(field, "x");
        QCOMPARE(control == "subfolderbox" ? job(0).subfolder : job(0).cpoptions, QString("-vx"));
        QVERIFY(!Module1::alert.pending);
    }

    // Linking (-l) and "Set owner" together would make the source every user's file: whichever of the two is set
    // second is taken back, the job keeps its settings, and the user is told why. Either alone is taken.
    void linkingWithTheOwnerIsRefusedWhenSaved()
    {
        const QString refusal = QStringLiteral(
            "The copy option -al cannot be used together with \"Set owner to destination user folder name\": with it "
            "every user's copy is the source's own file, which would be taken from its owner and given to each user in "
            "turn. Nothing was changed.");
        // The owner box first, then the option typed.
        click(w().DistSetOwnerCheckbox());
        QVERIFY(job(0).SetOwner);
        w().cpArgsField()->selectAll();
        QTest::keyClicks(w().cpArgsField(), "-al");
        QCOMPARE(w().cpArgsField()->text(), QString("-a"));
        QCOMPARE(job(0).cpoptions, QString("-a"));
        QVERIFY(Module1::alert.pending);
        QCOMPARE(Module1::alert.message, refusal);
        Module1::alert = {};
        // The option first, then the owner box.
        click(w().DistSetOwnerCheckbox());
        QVERIFY(!job(0).SetOwner);
        w().cpArgsField()->selectAll();
        QTest::keyClicks(w().cpArgsField(), "-al");
        QCOMPARE(job(0).cpoptions, QString("-al"));
        QVERIFY(!Module1::alert.pending);
        click(w().DistSetOwnerCheckbox());
        QVERIFY(!w().DistSetOwnerCheckbox()->value());
        QVERIFY(!job(0).SetOwner);
        QVERIFY(Module1::alert.pending);
        QCOMPARE(Module1::alert.message, refusal);
    }

    // Selecting a job shows its settings and writes nothing back into it.
    void selectingAJobNeverChangesIt()
    {
        const QString source = m_dir.filePath("a.txt");
        QVERIFY(writeFile(source, "a\n"));
        dropOn(w().SourceWell(), {source});
        w().copydelete(2)->click();
        w().within(3)->click();
        click(w().DistSetOwnerCheckbox());
        w().subfolderbox()->setText(QStringLiteral("/Public/"));
        click(w().DistAddButton());
        w().cpArgsField()->setText(QStringLiteral("-R"));
        const QString first = settings(job(0));
        const QString second = settings(job(1));
        for (int row : {0, 1, 0, 1, 0}) {
            w().DistListbox()->selectRow(row);
            QCOMPARE(settings(job(0)), first);
            QCOMPARE(settings(job(1)), second);
        }
        QVERIFY(w().copydelete(2)->isChecked());
        QVERIFY(w().within(3)->isChecked());
        QVERIFY(w().DistSetOwnerCheckbox()->value());
        QCOMPARE(w().subfolderbox()->text(), QString("/Public/"));
        QCOMPARE(w().cpArgsField()->text(), QString("-a"));
        QCOMPARE(w().SourcePathLabel()->text(), source);
        QCOMPARE(textColour(w().SourcePathLabel()), QColor(Qt::black));
        w().DistListbox()->selectRow(1);
        QCOMPARE(w().cpArgsField()->text(), QString("-R"));
        QCOMPARE(w().SourcePathLabel()->text(), QString("Drop source file or folder here"));
    }

    // The selected job's state sets the pane: a running job shows Cancel (or Canceling), its log and progress,
    // with its options and "Save as Shell Script…" disabled; an idle one shows Start with everything enabled.
    void runningAndIdleStates()
    {
        click(w().DistAddButton());
        DistributionObj& running = job(0);
        running.sourceFolder = kit::FolderItem(m_dir.path());
        running.destinationFolder = kit::FolderItem(m_dir.path());
        running.state = 0;
        running.pmax = 10;
        running.sri = 3;
        running.Log = QStringLiteral("Copying x\rto the following folders:\r\r/home/a/\n");
        w().DistListbox()->selectRow(0);
        QCOMPARE(w().DistStartButton()->text(), QString("Cancel"));
        QVERIFY(w().DistStartButton()->isEnabled());
        QCOMPARE(w().distProgressBar()->maximum(), 10);
        QCOMPARE(w().distProgressBar()->value(), 4);
        QCOMPARE(logShown(), asShown(running.Log));
        for (QWidget* c : QList<QWidget*>{w().SourceWell(), w().DestinationWell(), w().GroupBox1(), w().GroupBox2(),
                                          w().cpPopup(), w().cpArgsField(), w().PopupMenu1(), w().subfolderbox(),
                                          w().distSaveAsSSButton()})
            QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
        QVERIFY(!w().copydelete(1)->isEnabled());
        QVERIFY(w().DistSetOwnerCheckbox()->isEnabled());
        QVERIFY(w().DistAddButton()->isEnabled());
        QVERIFY(!w().DistRemoveButton()->isEnabled());

        running.canceling = true;
        w().DistListbox()->selectRow(1);
        QCOMPARE(w().DistStartButton()->text(), QString("Start"));
        QVERIFY(w().distSaveAsSSButton()->isEnabled());
        QVERIFY(w().DistRemoveButton()->isEnabled());
        QVERIFY(w().copydelete(1)->isEnabled());
        QCOMPARE(w().distProgressBar()->maximum(), 500);
        QCOMPARE(w().distProgressBar()->value(), 0);
        w().DistListbox()->selectRow(0);
        QCOMPARE(w().DistStartButton()->text(), QString("Canceling"));
        running.state = 4;
        running.canceling = false;
    }

    // ---- The wells ----------------------------------------------------------------------------------------------

    void wellsTakeDropsAndChoices_data()
    {
        QTest::addColumn<bool>("source");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("stored");
        QTest::newRow("source: a file dropped") << true << "drop" << QStringList{"school/a.txt"} << "school/a.txt";
        QTest::newRow("source: a folder dropped") << true << "drop" << QStringList{"school"} << "school";
        QTest::newRow("source: two items, the first")
            << true << "drop" << QStringList{"school/b.txt", "school/a.txt"} << "school/b.txt";
        QTest::newRow("destination: a folder dropped") << false << "drop" << QStringList{"school"} << "school";
        QTest::newRow("destination: a file stands for its folder")
            << false << "drop" << QStringList{"school/a.txt"} << "school";
        QTest::newRow("destination: a link dropped is its target")
            << false << "drop" << QStringList{"Users"} << "school";
        QTest::newRow("source: chosen") << true << "select" << QStringList{"school/a.txt"} << "school/a.txt";
        QTest::newRow("destination: a link chosen is its target")
            << false << "select" << QStringList{"Users"} << "school";
        QTest::newRow("destination: chosen") << false << "select" << QStringList{"school"} << "school";
        QTest::newRow("source: chooser cancelled") << true << "select" << QStringList{""} << "";
        QTest::newRow("destination: chooser cancelled") << false << "select" << QStringList{""} << "";
    }

    // A well stores its item in the selected job and shows its path in black; the destination well stores the
    // folder of a dropped file, and the target of a link to a folder. A cancelled chooser changes nothing.
    void wellsTakeDropsAndChoices()
    {
        QFETCH(bool, source);
        QFETCH(QString, how);
        QFETCH(QStringList, items);
        QFETCH(QString, stored);
        QVERIFY(QDir().mkpath(m_dir.filePath("school")));
        QVERIFY(writeFile(m_dir.filePath("school/a.txt"), "a\n"));
        QVERIFY(writeFile(m_dir.filePath("school/b.txt"), "b\n"));
        QFile::link(QStringLiteral("school"), m_dir.filePath("Users"));
        QStringList paths;
        for (const QString& item : items)
            paths << (item.isEmpty() ? QString() : m_dir.filePath(item));
        if (how == "drop") {
            dropOn(source ? w().SourceWell() : w().DestinationWell(), paths);
        } else {
            if (source)
                kit::dialogs::stageOpenFile(paths.first());
            else
                kit::dialogs::stageFolder(paths.first());
            click(source ? w().SelectSourceButton() : w().SelectDestinationButton());
            QCOMPARE(kit::dialogs::stagedCount(), 0);
        }
        const kit::FolderItem& item = source ? job(0).sourceFolder : job(0).destinationFolder;
        const kit::FolderItem& other = source ? job(0).destinationFolder : job(0).sourceFolder;
        kit::Label* label = source ? w().SourcePathLabel() : w().DestinationPathLabel();
        QVERIFY(!other.isValid());
        if (stored.isEmpty()) {
            QVERIFY(!item.isValid());
            QVERIFY(label->text().startsWith("Drop "));
            return;
        }
        QCOMPARE(item.path(), m_dir.filePath(stored));
        QCOMPARE(label->text(), m_dir.filePath(stored));
        QCOMPARE(textColour(label), QColor(Qt::black));
        QVERIFY(!w().DistStartButton()->isEnabled());
        // With the other item set too, Start is enabled, as the two choices on one job make it.
        if (source)
            kit::dialogs::stageFolder(m_dir.path());
        else
            kit::dialogs::stageOpenFile(m_dir.filePath("school/a.txt"));
        click(source ? w().SelectDestinationButton() : w().SelectSourceButton());
        QVERIFY(w().DistStartButton()->isEnabled());
    }

    // An item deleted since it was set shows the prompt and the empty well, and still counts for Start.
    void missingItemShowsThePrompt()
    {
        const QString source = m_dir.filePath("gone.txt");
        QVERIFY(writeFile(source, "x\n"));
        dropOn(w().SourceWell(), {source});
        dropOn(w().DestinationWell(), {m_dir.path()});
        QVERIFY(QFile::remove(source));
        click(w().DistAddButton());
        w().DistListbox()->selectRow(0);
        QCOMPARE(job(0).sourceFolder.path(), source);
        QCOMPARE(w().SourcePathLabel()->text(), QString("Drop source file or folder here"));
        QCOMPARE(textColour(w().SourcePathLabel()), QColor(0x7D, 0x7D, 0x7D));
        QCOMPARE(w().DestinationPathLabel()->text(), m_dir.path());
        QVERIFY(w().DistStartButton()->isEnabled());
        QCOMPARE(w().SourceCanvas()->grab().toImage().convertToFormat(QImage::Format_RGB32),
                 distributortool::ui::emptyWellPicture().toImage().convertToFormat(QImage::Format_RGB32));
    }

    // "Show" reveals the job's item in the file manager, and does nothing while the well is empty.
    void showRevealsTheItem()
    {
        QStringList revealed;
        Module1::setRevealer([&](const QString& path) { revealed << path; });
        click(w().ShowSourceButton());
        click(w().ShowDestinationButton());
        QVERIFY(revealed.isEmpty());
        dropOn(w().DestinationWell(), {m_dir.path()});
        click(w().ShowDestinationButton());
        QCOMPARE(revealed, QStringList{m_dir.path()});
        Module1::setRevealer({});
    }

    // The empty well: a grey rounded outline cut into dashes by white lines every 8 pixels.
    void emptyWellPicture()
    {
        const QImage picture = distributortool::ui::emptyWellPicture().toImage();
        QCOMPARE(picture.size(), QSize(32, 32));
        QCOMPARE(picture.pixelColor(4, 1), QColor(0xBB, 0xBB, 0xBB));
        QCOMPARE(picture.pixelColor(1, 12), QColor(0xBB, 0xBB, 0xBB));
        QCOMPARE(picture.pixelColor(8, 1), QColor(Qt::white));
        QCOMPARE(picture.pixelColor(30, 16), QColor(Qt::white));
        QCOMPARE(picture.pixelColor(12, 12), QColor(Qt::white));
        // The job list shows the source's picture in its first column, and a destination leaves the list alone.
        const QString source = m_dir.filePath("pic.txt");
        QVERIFY(writeFile(source, "x\n"));
        QVERIFY(w().DistListbox()->item(0, 0)->icon().isNull());
        dropOn(w().DestinationWell(), {m_dir.path()});
        QVERIFY(w().DistListbox()->item(0, 0)->icon().isNull());
        QCOMPARE(cellText(0, 0), QString(" "));
        dropOn(w().SourceWell(), {source});
        QVERIFY(!w().DistListbox()->item(0, 0)->icon().isNull());
    }

    // ---- The password sheet -------------------------------------------------------------------------------------

    void passwordSheet_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("stored");
        QTest::newRow("OK keeps the blanks") << " two words " << 0 << " two words ";
        QTest::newRow("Return presses OK") << "secret" << int(Qt::Key_Return) << "secret";
        QTest::newRow("Cancel stores nothing") << "typed" << 1 << "";
        QTest::newRow("Escape presses Cancel") << "typed" << int(Qt::Key_Escape) << "";
    }

    // The sheet stores what was typed, exactly, in the asking job, or the empty text at Cancel; it masks what is
    // typed and every sheet opens empty.
    void passwordSheet()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, stored);
        click(w().DistAddButton());
        job(1).pw = QStringLiteral("before");
        bool checked = false;
        kit::dialogs::stageWindow(QStringLiteral("DistPWBox"), [&](kit::Window* window) {
            auto* box = qobject_cast<DistPWBox*>(window);
            QCOMPARE(box->windowTitle(), QString("Password"));
            QCOMPARE(box->StaticText1()->text(), QString("Password:"));
            QCOMPARE(box->EditField1()->echoMode(), QLineEdit::Password);
            QVERIFY(box->EditField1()->text().isEmpty());
            QCOMPARE(box->contentSize(), QSize(316, 127));
            QTest::keyClicks(box->EditField1(), typed);
            if (key == 0)
                click(box->PushButton1());
            else if (key == 1)
                click(box->PushButton2());
            else
                QTest::keyClick(box->EditField1(), Qt::Key(key));
            checked = true;
        });
        DistPWBox& box = DistPWBox::instance();
        box.whichDist = 1;
        box.jobs = &pane().DistributionObject;
        kit::dialogs::showModal(&box, &w());
        QVERIFY(checked);
        QCOMPARE(job(1).pw, stored);
        QCOMPARE(job(0).pw, QString());
        QVERIFY(!DistPWBox::existing());
    }

    // ---- The busy-row marker ------------------------------------------------------------------------------------

    // The main window's timer marks running jobs' rows every 200 ms with a bullet and clears idle rows' marks,
    // writing no cell while nothing changes.
    void busyRowMarker()
    {
        startWith(3);
        auto* timer = qobject_cast<AnimationTimer*>(w().AnimationTimer1);
        QVERIFY(timer);
        QCOMPARE(timer->mode(), 2);
        QCOMPARE(timer->period(), 200);
        QSignalSpy writes(w().DistListbox()->model(), &QAbstractItemModel::dataChanged);
        timer->Event_Action();
        QCOMPARE(writes.size(), 0);

        job(0).state = 0;
        job(2).state = 0;
        timer->Event_Action();
        QCOMPARE((QStringList{cellText(0, 2), cellText(1, 2), cellText(2, 2)}),
                 (QStringList{"\u2022", "", "\u2022"}));
        w().DistListbox()->selectRow(1);
        writes.clear();
        timer->Event_Action();
        QCOMPARE(writes.size(), 0);
        QCOMPARE(cellText(2, 2), QString("\u2022"));

        job(0).state = 4;
        QTRY_COMPARE(cellText(0, 2), QString());
        QCOMPARE(cellText(2, 2), QString("\u2022"));
        job(2).state = 4;
        timer->Event_Action();
        QCOMPARE(cellText(2, 2), QString());
    }

    // ---- Save as Shell Script -----------------------------------------------------------------------------------

    // The selected job's script goes into the chosen file exactly, under a proposed name without blanks.
    void saveAsShellScript()
    {
        const QString home = m_dir.filePath("home");
        QVERIFY(QDir().mkpath(home + "/alice"));
        const QString source = m_dir.filePath("a.txt");
        QVERIFY(writeFile(source, "a\n"));
        job(0).dName = QStringLiteral("Weekly Update");
        dropOn(w().SourceWell(), {source});
        dropOn(w().DestinationWell(), {home});
        const QString target = m_dir.filePath("saved.sh");
        kit::dialogs::clearRequests();
        kit::dialogs::stageSaveFile(target);
        click(w().distSaveAsSSButton());
        QVERIFY(!kit::dialogs::requests().isEmpty());
        QCOMPARE(kit::dialogs::requests().last().detail, QString("WeeklyUpdate.sh"));
        const QString saved = readText(target);
        QCOMPARE(saved, job(0).shscript);
        QVERIFY(saved.startsWith("#! /bin/bash\n"));
        QVERIFY(saved.contains("folders=(\"alice\")"));
        QVERIFY(!QFileInfo(target).isExecutable());
        QVERIFY(!Module1::alert.pending);

        // Cancelled, nothing is written.
        QVERIFY(QFile::remove(target));
        kit::dialogs::stageSaveFile(QString());
        click(w().distSaveAsSSButton());
        QVERIFY(!QFile::exists(target));
    }

    // A job named after a dropped folder whose name holds a tab and a line break proposes a file name with blanks
    // in their places.
    void saveAsShellScriptNameFromADroppedFolder()
    {
        const QString home = m_dir.filePath("home");
        QVERIFY(QDir().mkpath(home + "/alice"));
        const QString fonts = m_dir.filePath("Year 7\tFonts\nNew");
        QVERIFY(QDir().mkpath(fonts));
        dropOn(w().DistListbox()->viewport(), {fonts});
        QCOMPARE(selectedRow(), 1);
        dropOn(w().DestinationWell(), {home});
        kit::dialogs::clearRequests();
        kit::dialogs::stageSaveFile(QString());
        click(w().distSaveAsSSButton());
        QVERIFY(!kit::dialogs::requests().isEmpty());
        QCOMPARE(kit::dialogs::requests().last().detail, QString("Year7 Fonts New2.sh"));
    }

    // A job without a destination folder saves nothing and says nothing; one whose filter finds no folder says so
    // and saves nothing, rather than an older script or an empty file.
    void saveAsShellScriptRefused()
    {
        const QString source = m_dir.filePath("a.txt");
        QVERIFY(writeFile(source, "a\n"));
        dropOn(w().SourceWell(), {source});
        kit::dialogs::clearRequests();
        click(w().distSaveAsSSButton());
        QVERIFY(kit::dialogs::requests().isEmpty());
        QVERIFY(!Module1::alert.pending);

        const QString empty = m_dir.filePath("empty");
        QVERIFY(QDir().mkpath(empty));
        dropOn(w().DestinationWell(), {empty});
        click(w().distSaveAsSSButton());
        QVERIFY(kit::dialogs::requests().isEmpty());
        QVERIFY(Module1::alert.pending);
        QCOMPARE(Module1::alert.message, QString("No destination folders found"));
    }

    // A click on the tool bar while the Distributor shows saves the jobs.
    void toolBarSavesTheJobs()
    {
        click(w().DistAddButton());
        const QString folder = distributortool::distributionsFolder();
        QVERIFY(QDir(folder).isEmpty());
        QAction* item = w().Toolbar11()->itemNamed("Migration");
        QTest::mouseClick(w().Toolbar11()->widgetForAction(item), Qt::LeftButton);
        QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{"000-Distribution 1", "001-Distribution 2"}));
        QCOMPARE(w().PagePanel1()->value(), 2);
    }
};

QTEST_MAIN(TestDistributorPane)
#include "tst_distributorpane.moc"
