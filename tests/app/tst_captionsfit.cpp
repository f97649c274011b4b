/*
 * Opens windows one after another, walks the controls in each and gathers a line for every caption
 * found cut; a test passes when no line was gathered. Each data row holds an Opener that makes and
 * shows its window, cutCaptions runs a CaptionWalk over the window's content, and report joins the
 * lines into the failure text. The walk changes tabs, pages and menu choices as it goes and puts
 * each back, while the drawntext helpers judge what was drawn. The main window is shown once at
 * the start and stays open throughout; the other windows of the table are closed after their
 * check.
 */
#include "AppTestSupport.h"
#include "import/ui/ImportTestSupport.h"
#include "app/AboutBox.h"
#include "app/services/ProgressBox.h"
#include "export/direct/ui/MacOSXSComputerSetup.h"
#include "export/direct/ui/ServerDirectDialog.h"
#include "export/pupils/ui/CFSetup.h"
#include "export/pupils/ui/PupilSetupWindow.h"
#include "export/server/ui/MacOSXSSetup.h"
#include "export/text/ui/EditContainer.h"
#include "export/text/ui/SampleImport.h"
#include "export/text/ui/TextSetup.h"
#include "import/ui/HeaderWindow.h"
#include "import/ui/ImportChoices.h"
#include "import/ui/ImportDialog.h"
#include "import/ui/ImportSetWindow.h"
#include "import/ui/ImportUsers.h"
#include "kit/ui/CaptionFit.h"
#include "kit/ui/Controls.h"
#include "prefs/ui/PrefWindow.h"
#include "support/DrawnText.h"
#include "tools/distributor/ui/DistPWBox.h"
#include "tools/mover/ui/MoverExclusionsWindow.h"
#include "tools/permissions/ui/ArgsConstructionWindow.h"
#include "tools/permissions/ui/XPrivPWBox.h"

#include <QAbstractScrollArea>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTableView>
#include <QTest>

#include <functional>

// Every caption of every window is seen whole in the desktop's font: each label, check box, radio button, button,
// pop-up menu item, group box title, list column title and tab of the main window's panes and tabs and of every set-up
// window, sheet and dialog is drawn inside its control, on every page and tab.
namespace {

// Falls back on the class name for a control without an object name. An index of 0 or more is
// added in brackets, so a control named Choice with index 2 reads "Choice(2)"; a negative index
// adds nothing.
QString nameOf(const QWidget* c)
{
    const int index = kit::controlIndex(c);
    const QString name =
        c->objectName().isEmpty() ? QString::fromLatin1(c->metaObject()->className()) : c->objectName();
    return index >= 0 ? QStringLiteral("%1(%2)").arg(name).arg(index) : name;
}

// Collects what is cut in the controls under parent that the window shows, going through every page of every page
// panel and tab panel (the page on show at the time, and every other).
class CaptionWalk
{
public:
    explicit CaptionWalk(QWidget* window) : m_window(window) {}
    QStringList cut;

    // Looks at direct children only and calls itself to go deeper, so each kind of container
    // decides how its inside is visited. where grows by one part at each tab or page and so gives
    // the path to a cut caption.
    void walk(QWidget* parent, const QString& where)
    {
        for (QWidget* c : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // isVisibleTo asks whether the control would show if m_window did, so the answer does
            // not depend on the window itself being on screen. Child windows are separate from
            // this window's layout and are passed over.
            if (c->isWindow() || !c->isVisibleTo(m_window))
                continue;
            if (auto* tabs = qobject_cast<QTabWidget*>(c)) {
                checkTabs(tabs, where);
                const int shown = tabs->currentIndex();
                for (int i = 0; i < tabs->count(); ++i) {
                    // The page has to be current before the walk enters it: controls on the other
                    // pages are hidden, and the visibility test above would skip them all. Signals
                    // are not blocked here, so whatever the window does on a change of tab happens
                    // during the walk.
                    tabs->setCurrentIndex(i);
                    walk(tabs->widget(i),
                         QStringLiteral("%1 > %2 tab \"%3\"").arg(where, nameOf(tabs), tabs->tabText(i)));
                }
                tabs->setCurrentIndex(shown);
            } else if (auto* pages = qobject_cast<QStackedWidget*>(c)) {
                const int shown = pages->currentIndex();
                for (int i = 0; i < pages->count(); ++i) {
                    pages->setCurrentIndex(i);
                    walk(pages->widget(i), QStringLiteral("%1 > %2 page %3").arg(where, nameOf(pages)).arg(i));
                }
                pages->setCurrentIndex(shown);
            } else if (auto* table = qobject_cast<QTableView*>(c)) {
                // Only the column titles are checked; the walk does not go into the table, whose
                // cells hold data.
                checkHeader(table, where);
            } else if (auto* menu = qobject_cast<QComboBox*>(c)) {
                checkMenu(menu, where);
            } else {
                // The control's own caption comes first, then its children, so a group box has
                // both its title and the controls inside it checked.
                check(c, where);
                // A text field's, a list's and a text area's text is the user's, not a caption.
                if (!qobject_cast<QAbstractScrollArea*>(c) && !qobject_cast<QLineEdit*>(c))
                    walk(c, where);
            }
        }
    }

private:
    // An empty problem means the caption is whole and adds nothing, so callers can pass on a
    // result without testing it. The control's size is written beside its name to show how much
    // room the caption had.
    void note(QWidget* c, const QString& where, const QString& problem)
    {
        if (!problem.isEmpty())
            cut << QStringLiteral("%1 > %2 (%3 x %4): %5")
                       .arg(where, nameOf(c))
                       .arg(c->width())
                       .arg(c->height())
                       .arg(problem);
    }
    void check(QWidget* c, const QString& where) { note(c, where, drawntext::captionProblem(c)); }

    // Each item as it shows once chosen; the choice is put back without telling the window.
    void checkMenu(QComboBox* menu, const QString& where)
    {
        QStyleOptionComboBox option;
        // Gives the style the menu's real size and state, from which it works out the part of the
        // control left for the item's text.
        option.initFrom(menu);
        const QRect field =
            menu->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, menu);
        // A pull-down arrow with no room for a caption shows no item beside it, and so cuts none.
        const bool arrowOnly = !kit::hasCaptionRoom(field.width(), menu->font());
        // Blocks signals until the function returns, so the restoring call at the end is as silent
        // as the changes in the loop.
        const QSignalBlocker quiet(menu);
        const int shown = menu->currentIndex();
        for (int i = 0; i < menu->count(); ++i) {
            menu->setCurrentIndex(i);
            // The test is turned round for a bare arrow: there, any text drawn at all is the
            // problem.
            if (arrowOnly)
                note(menu, where,
                     drawntext::runsOf(menu).isEmpty() ? QString() : QStringLiteral("draws its item beside its arrow"));
            else
                note(menu, where, drawntext::captionProblem(menu));
        }
        // A menu with nothing chosen had index -1, and setting that again clears the choice.
        menu->setCurrentIndex(shown);
    }

    // A list's column titles, each whole in its column.
    void checkHeader(QTableView* table, const QString& where)
    {
        QHeaderView* header = table->horizontalHeader();
        if (!header->isVisibleTo(m_window) || !table->model())
            return;
        // Reports text that was drawn but cut. The loop below starts from the model's titles
        // instead, and so also finds one that was shortened or not drawn at all.
        note(table, where, drawntext::cutRuns(header->viewport()));
        QStringList drawn;
        for (const drawntext::Run& run : drawntext::runsOf(header->viewport()))
            drawn << drawntext::lettersOf(run.text);
        for (int i = 0; i < header->count(); ++i) {
            const QString title = table->model()->headerData(i, Qt::Horizontal).toString();
            // Where the column ends, measured in the viewport. A column starting at 300 and 120
            // wide ends at 420, so in a viewport 400 wide it is skipped: its title may be out of
            // sight only because the list has to be scrolled.
            const int end = header->sectionViewportPosition(i) + header->sectionSize(i);
            if (header->isSectionHidden(i) || end > header->viewport()->width() ||
                drawntext::lettersOf(title).isEmpty())
                continue;
            // contains looks for an equal entry, not for part of one, so a shortened title does
            // not match. Both sides go through lettersOf, which keeps the comparison even.
            if (!drawn.contains(drawntext::lettersOf(title)))
                note(table, where,
                     QStringLiteral("column title \"%1\" (%2 px) shows as \"%3\"")
                         .arg(title)
                         .arg(header->sectionSize(i))
                         .arg(drawn.join(QLatin1Char('|'))));
        }
    }

    void checkTabs(QTabWidget* tabs, const QString& where)
    {
        QTabBar* bar = tabs->tabBar();
        for (int i = 0; i < bar->count(); ++i) {
            // tabRect is measured within the bar, so it is moved by the bar's position to compare
            // it with the panel. right() is the last pixel inside the rectangle: a tab at 200 that
            // is 100 wide gives 299, which fits a panel 300 wide, while 300 would not.
            if (bar->tabRect(i).translated(bar->pos()).right() >= tabs->width())
                note(tabs, where, QStringLiteral("tab \"%1\" lies past the panel's edge").arg(bar->tabText(i)));
        }
        note(tabs, where, drawntext::cutRuns(bar));
    }

    // Not owned; it is the window against which visibility is judged.
    QWidget* m_window;
};

using Opener = std::function<kit::Window*()>;

// Turns a getter for one window class into an Opener. make is copied into the returned function,
// which runs long after this call has ended. W is written out at each use because it cannot be
// deduced from a lambda. A window that its getter has already shown is not shown again.
template <typename W> Opener shown(std::function<W&()> make)
{
    return [make] {
        W& w = make();
        if (!w.isVisible())
            w.show();
        return &w;
    };
}

// What is cut in the window, one line each, written out whole (a failure message is cut short).
QStringList cutCaptions(kit::Window* w)
{
    // The walk starts at the content, with the window's object name as the first part of each
    // path.
    CaptionWalk walk(w);
    walk.walk(w->content(), w->objectName());
    for (const QString& line : walk.cut)
        qWarning().noquote() << "cut:" << line;
    return walk.cut;
}

QString report(const QStringList& cut)
{
    return QStringLiteral("%1 caption(s) cut:\n").arg(cut.size()) + cut.join('\n');
}

} // namespace

// Lets QTest hold an Opener in a data column. The macro specialises a global template, so it has
// to stand outside the namespace above.
Q_DECLARE_METATYPE(Opener)

class TestCaptionsFit : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // The main window is shown here for the whole run. Its row in the table relies on that, since
    // its Opener only returns the pointer.
    void initTestCase()
    {
        resetApplication(m_dir);
        app::initModuleState();
        app::startUp();
        Window1& w = Window1::instance();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
    void cleanupTestCase() { resetApplication(m_dir); }

    void everyCaptionIsSeenWhole_data()
    {
        // The rows store functions, not windows, so building the table creates none of them; each
        // is made when its own row runs.
        QTest::addColumn<Opener>("open");
        QTest::newRow("main window") << Opener([] { return static_cast<kit::Window*>(&Window1::instance()); });
        QTest::newRow("about box") << shown<AboutBox>([]() -> AboutBox& { return AboutBox::instance(); });
        QTest::newRow("preferences") << shown<PrefWindow>([]() -> PrefWindow& { return PrefWindow::instance(); });
        QTest::newRow("import source sheet")
            << shown<ImportChoices>([]() -> ImportChoices& { return ImportChoices::instance(); });
        QTest::newRow("import window") << shown<ImportDialog>(
            []() -> ImportDialog& { return ImportDialog::instance(); });
        // The inspector's getter needs an import window, so this row asks for that one too.
        QTest::newRow("field inspector") << shown<HeaderWindow>(
            []() -> HeaderWindow& { return HeaderWindow::instance(&ImportDialog::instance()); });
        QTest::newRow("preset sheet") << shown<ImportSetWindow>(
            []() -> ImportSetWindow& { return ImportSetWindow::instance(); });
        QTest::newRow("users export setup")
            << shown<MacOSXSSetup>([]() -> MacOSXSSetup& { return MacOSXSSetup::instance(); });
        QTest::newRow("computer export setup")
            << shown<MacOSXSComputerSetup>([]() -> MacOSXSComputerSetup& { return MacOSXSComputerSetup::instance(); });
        QTest::newRow("send to server dialog")
            << shown<ServerDirectDialog>([]() -> ServerDirectDialog& { return ServerDirectDialog::instance(); });
        QTest::newRow("custom text export setup")
            << shown<TextSetup>([]() -> TextSetup& { return TextSetup::instance(); });
        QTest::newRow("column editor") << shown<EditContainer>(
            []() -> EditContainer& { return EditContainer::instance(); });
        QTest::newRow("sample window") << shown<SampleImport>(
            []() -> SampleImport& { return SampleImport::instance(); });
        QTest::newRow("pupil export setup, first kind")
            << shown<TWSetup>([]() -> TWSetup& { return TWSetup::instance(); });
        QTest::newRow("pupil export setup, second kind")
            << shown<LDSetup>([]() -> LDSetup& { return LDSetup::instance(); });
        QTest::newRow("folders export setup") << shown<CFSetup>([]() -> CFSetup& { return CFSetup::instance(); });
        QTest::newRow("access-control entry builder") << shown<ArgsConstructionWindow>(
            []() -> ArgsConstructionWindow& { return ArgsConstructionWindow::instance(); });
        QTest::newRow("mover exclusions") << shown<MoverExclusionsWindow>(
            []() -> MoverExclusionsWindow& { return MoverExclusionsWindow::instance(); });
        QTest::newRow("distributor password sheet")
            << shown<DistPWBox>([]() -> DistPWBox& { return DistPWBox::instance(); });
        QTest::newRow("permissions password sheet")
            << shown<XPrivPWBox>([]() -> XPrivPWBox& { return XPrivPWBox::instance(); });
        QTest::newRow("progress sheet") << shown<ProgressBox>([]() -> ProgressBox& { return ProgressBox::instance(); });
    }
    void everyCaptionIsSeenWhole()
    {
        QFETCH(Opener, open);
        kit::Window* w = open();
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const QStringList cut = cutCaptions(w);
        // The main window is left open because the import test below needs it again.
        if (w != &Window1::instance()) {
            w->close();
            // Carries out deletions put off with deleteLater, for all objects, so a window that
            // deletes itself on closing is gone before the next row.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Comes last because a failed check leaves the function at once, which would skip the
        // closing above and leave the window open for later rows.
        QVERIFY2(cut.isEmpty(), qPrintable(report(cut)));
    }

    // The captions a roster brings: the import window on its rows, and the main window's table of its users with
    // a column for each field.
    void captionsOfAnImportAreSeenWhole()
    {
        // The source and the file are staged before ImportUsers is called, so the import window is
        // there to be fetched as soon as it returns.
        stageSourceSheet(QStringLiteral("TextButton"), false, 0);
        kit::dialogs::stageOpenFile(importFixture(QStringLiteral("roster-utf8-lf.csv")));
        Module1::ImportUsers();
        ImportDialog* d = ImportDialog::existing();
        QVERIFY(d);
        QVERIFY(QTest::qWaitForWindowExposed(d));
        d->IgnoreCheckbox()->click();
        for (const char* h : {"First Name", "Last Name", "Short Name", "Password", "Server URL"})
            d->AddItem(QString::fromLatin1(h));
        // Gathered before the click on OK, after which the window goes away and d is not used
        // again.
        QStringList cut = cutCaptions(d);
        d->OKButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!ImportDialog::existing(), kTestWaitMs);
        // Makes sure the roster's four users did arrive, so the main window is not checked on an
        // empty table.
        QCOMPARE(Module1::numofusers, 4);
        // Added to the import window's lines, so a single failure reports the cut captions of both
        // windows.
        cut << cutCaptions(&Window1::instance());
        QVERIFY2(cut.isEmpty(), qPrintable(report(cut)));
    }
};

QTEST_MAIN(TestCaptionsFit)
#include "tst_captionsfit.moc"
