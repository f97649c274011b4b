// The custom text export as an administrator takes it through the main window: a file imported through the import
// window, the columns chosen in the set-up window, "Export…" with the master password and the save dialog (the file
// pinned by golden files), "Preview…" showing what the file holds, and Stop while the file is written or the preview
// is made; "Send to Server…" answered in the server dialog into a node of the directory tools, read back with
// dsexport, with a file the tool refuses, a wrong password and Cancel leaving the node as it was.
#include "TextWindowSupport.h"

#include "../../direct/DirectTestSupport.h"
#include "../../../accounts/RowGate.h"
#include "accounts/RowLoop.h"
#include "export/direct/ServerDirect.h"
#include "export/direct/ui/ServerDirectDialog.h"
#include "export/text/FieldLists.h"
#include "export/common/DirectoryValue.h"
#include "export/text/TextExportRun.h"
#include "kit/QuotedFields.h"
#include "kit/Places.h"
#include "kit/ui/GridBox.h"
#include "TestData.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

using namespace textwindow;

namespace {

const QStringList DirectoryColumns{
    "<Kavrelund Short Name>", "<Kavrelund Username>", "<Imported Password>", "<Kavrelund User ID>", "<Comment>",
    "<First Name>",           "<Last Name>"};
const QStringList PlainColumns{"<Kavrelund Short Name>", "<Imported Password>", "<Comment>", "<empty>",
                               "<Kavrelund User ID>",    "<Group(s)>"};

const QString Node = QStringLiteral("/LDAPv3/127.0.0.1");

} // namespace

class TestTextExportRoad : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_work;

    static TextSetup& openSetup()
    {
        Window1& main = Window1::instance();
        main.ExportSelPopup()->setListIndex(2);
        main.SetupButton()->click();
        return *TextSetup::existing();
    }
    static void addTags(TextSetup& w, const QStringList& tags)
    {
        for (const QString& tag : tags)
            doubleClickRow(w.SDelimiterBox(), int(textexport::ExportFieldRows().indexOf(tag)));
    }
    // The set-up window's columns, delimiter and ending, then its header: built by "Match" or typed.
    static void setUp(const QStringList& tags, const char* delimiter, const char* ending, const QString& typedHeader)
    {
        TextSetup& w = openSetup();
        addTags(w, tags);
        qobject_cast<kit::RadioButton*>(w.findControl(delimiter))->click();
        qobject_cast<kit::RadioButton*>(w.findControl(ending))->click();
        if (typedHeader.isEmpty()) {
            w.MatchButton()->click();
        } else {
            w.AutoConstructBox()->click();
            w.HeaderField()->setText(typedHeader);
        }
        w.OKButton()->click();
    }
    // "Export…" into a file, with the master password the password column asks for; the worker waited for.
    static ThreadText* exportTo(const QString& path)
    {
        Window1& main = Window1::instance();
        main.MasterKeyField()->setText("kavrelund");
        main.MasterKeyConfirmField()->setText("kavrelund");
        kit::dialogs::stageSaveFile(path);
        main.CreateButton()->click();
        return textexport::lastTextExportThread();
    }
    static bool waitForWorker(ThreadText* worker)
    {
        return worker && QTest::qWaitFor([worker] { return !worker->running(); }, kTestWaitMs) &&
               QTest::qWaitFor([] { return !ProgressBox::existing(); }, kTestWaitMs);
    }

private slots:
    void init()
    {
        startApplication(m_dir);
        Window1::instance().show();
        QVERIFY(QTest::qWaitForWindowExposed(&Window1::instance()));
    }
    void cleanup()
    {
        closeTextWindows();
        // However a send ended, the server dialog is gone and no file of it is left.
        QVERIFY(!ServerDirectDialog::existing());
        const QString temporary = kit::places::temporaryFolder();
        if (QFileInfo(temporary).isDir())
            QCOMPARE(QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        Module1::setTickSource({});
        Module1::setEventPump({});
        resetImport();
        resetApplication(m_dir);
    }

    void importSetUpAndExport_data()
    {
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("golden");
        QTest::newRow("comma, line feeds, directory header") << DirectoryColumns << "CommaRadio"
                                                             << "LFRadio"
                                                             << ""
                                                             << "road-comma-lf-ds.expected";
        QTest::newRow("tab, both, typed header") << PlainColumns << "tabRadio"
                                                 << "BothRadio"
                                                 << "Login\tPassword\tComment\t\tUID\tGroups"
                                                 << "road-tab-crlf.expected";
        QTest::newRow("colon, carriage returns, directory header") << DirectoryColumns << "ColonRadio"
                                                                   << "CRRadio"
                                                                   << ""
                                                                   << "road-colon-cr-ds.expected";
    }
    void importSetUpAndExport()
    {
        QFETCH(QStringList, tags);
        QFETCH(QString, delimiter);
        QFETCH(QString, ending);
        QFETCH(QString, header);
        QFETCH(QString, golden);
        QVERIFY(importRoadFile());
        Window1& main = Window1::instance();
        QVERIFY(!main.CreateButton()->isEnabled());
        setUp(tags, qPrintable(delimiter), qPrintable(ending), header);
        QVERIFY(main.CreateButton()->isEnabled());
        QVERIFY(main.ExportToServerButton()->isEnabled());

        const QString out = m_work.filePath("road.txt");
        QFile::remove(out);
        ThreadText* worker = exportTo(out);
        QVERIFY(waitForWorker(worker));
        QCOMPARE(worker->result(), textexport::RunEnd::Finished);
        // The save dialog offered a text file named after the imported one.
        const kit::dialogs::Request asked = kit::dialogs::requests().last();
        QCOMPARE(asked.kind, kit::dialogs::Kind::SaveFile);
        QCOMPARE(asked.fileTypes, QString("text"));
        QCOMPARE(asked.detail, QString("road.txt"));
        const QByteArray written = readFile(out);
        if (qEnvironmentVariableIsSet("KAV_WRITE_GOLDEN")) {
            QFile f(fixture(golden));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(written);
        }
        QCOMPARE(written, readFile(fixture(golden)));
    }

    void exportEndsWithoutAFile_data()
    {
        QTest::addColumn<QString>("answer"); // the save dialog's answer: empty for Cancel
        QTest::addColumn<QString>("alert");
        QTest::newRow("save dialog cancelled") << ""
                                               << "";
        QTest::newRow("a folder that is gone") << "gone/road.txt"
                                               << "Unable to create the file.";
    }
    void exportEndsWithoutAFile()
    {
        QFETCH(QString, answer);
        QFETCH(QString, alert);
        QVERIFY(importRoadFile());
        setUp(PlainColumns, "tabRadio", "LFRadio", "");
        const QString target = answer.isEmpty() ? QString() : m_work.filePath(answer);
        Module1::alert = {};
        ThreadText* worker = exportTo(target);
        QVERIFY(waitForWorker(worker));
        QVERIFY(worker->result() != textexport::RunEnd::Finished);
        QCOMPARE(Module1::alert.message, alert);
        if (!alert.isEmpty()) {
            QCOMPARE(Module1::alert.explanation,
                     "Perhaps the permissions don't allow this file to be written in " + m_work.filePath("gone") +
                         " (The file “" + target + "” could not be created: No such file or directory.)");
            QCOMPARE(Module1::alert.icon, 0);
            QVERIFY(!Module1::alert.beep);
        }
        QVERIFY(!QFileInfo::exists(m_work.filePath("gone")));
    }

    void previewShowsWhatTheFileHolds()
    {
        QVERIFY(importRoadFile());
        setUp(PlainColumns, "tabRadio", "LFRadio", "not shown");
        Window1& main = Window1::instance();
        main.MasterKeyField()->setText("kavrelund");
        main.MasterKeyConfirmField()->setText("kavrelund");
        main.previewbutton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!ProgressBox::existing(), kTestWaitMs);
        kit::GridBox* list = main.PreVWindowListBox();
        QCOMPARE(list->headings(), PlainColumns);
        QCOMPARE(list->columnWidths(), QString("150,150,150,150,150,150"));
        QCOMPARE(list->rowCount(), 4);
        // The preview fills the list where it is: it selects no page.
        QCOMPARE(main.ExportTabPanel()->currentIndex(), 0);

        const QString out = m_work.filePath("preview.txt");
        QVERIFY(waitForWorker(exportTo(out)));
        QList<QByteArray> lines = texttest::linesOf(readFile(out), "\n");
        QCOMPARE(lines.takeFirst(), QByteArray("not shown"));
        QCOMPARE(lines.size(), list->rowCount());
        for (int r = 0; r < list->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < list->columnCount(); ++c)
                cells << list->cell(r, c);
            // The file quotes a field that would not read back as it stands (here one holding a backslash).
            QCOMPARE(cells, kit::splitQuoted(QString::fromUtf8(lines[r]), u'\t'));
        }
        // A value holding tag text is shown as text, as the file has it.
        QVERIFY(list->cell(1, 2).contains("<tab>"));
    }

    void stopWhileTheFileIsWritten()
    {
        const int users = 60000;
        smallTable(users);
        setUp({"<Kavrelund Username>", "<Kavrelund User ID>", "<Last Name>"}, "CommaRadio", "LFRadio", "Header");
        Window1& main = Window1::instance();
        QVERIFY(main.CreateButton()->isEnabled());
        // An earlier complete export at the name the next run writes.
        const QString out = m_work.filePath("stopped.txt");
        ThreadText* first = exportTo(out);
        QVERIFY(waitForWorker(first));
        QCOMPARE(first->result(), textexport::RunEnd::Finished);
        const QByteArray earlier = readFile(out);
        QCOMPARE(texttest::linesOf(earlier, "\n").size(), users + 1);
        // The run is held at the start of row 30,001 and Stop is pressed on the sheet there.
        const int stopAt = 30001;
        rowgate::HeldRow gate(stopAt);
        ThreadText* worker = exportTo(out);
        QVERIFY(gate.reached());
        ProgressBox* sheet = ProgressBox::existing();
        QVERIFY(sheet);
        QVERIFY(sheet->PushButton1()->isEnabled());
        sheet->PushButton1()->click();
        gate.release();
        QVERIFY(waitForWorker(worker));
        QCOMPARE(worker->result(), textexport::RunEnd::Cancelled);
        QVERIFY(Module1::ThreadCancelled);
        // Nothing was written: the earlier file is as it was, and the administrator is told so.
        QCOMPARE(readFile(out), earlier);
        QCOMPARE(Module1::alert.message, QStringLiteral("The export was stopped."));
        QCOMPARE(Module1::alert.explanation, "Nothing was written. “" + out + "” is as it was before.");
    }

    void sendToServer()
    {
        qputenv("HOME", m_work.filePath("home").toUtf8());
        qputenv("KAVRELUND_DIRECTORY_DATA", m_work.filePath("data").toUtf8());
        kit::places::setOverride(kit::places::Place::ToolFolder, QStringLiteral(KAV_BIN_DIR));
        kit::places::setOverride(kit::places::Place::ImportExportLogFolder,
                                 m_work.filePath("home/Library/Logs/ImportExport"));
        kit::places::setOverride(kit::places::Place::TemporaryFolder, m_work.filePath("support/Kavrelund"));
        ServerDirect::init();
        const QString nodeFile = m_work.filePath("data") + Node + ".dsnode";
        QVERIFY(importRoadFile());
        Window1& main = Window1::instance();
        main.MasterKeyField()->setText("kavrelund");
        main.MasterKeyConfirmField()->setText("kavrelund");
        // "Send to Server…" with the server dialog answered as the administrator answers it.
        int dialogs = 0;
        auto send = [&](const QString& password, bool cancel = false) {
            kit::dialogs::stageWindow("ServerDirectDialog", [&dialogs, password, cancel](kit::Window* w) {
                ++dialogs;
                auto* d = static_cast<ServerDirectDialog*>(w);
                d->DirectoryNodePathField()->setText(Node);
                d->DirectoryUsernameField()->setText("admin");
                d->PasswordField()->setText(password);
                (cancel ? d->CancelButton() : d->OKButton())->click();
            });
            Module1::alert = {};
            main.ExportToServerButton()->click();
            QTRY_VERIFY_WITH_TIMEOUT(!ProgressBox::existing(), kTestWaitMs);
        };

        // With the header that "Match" builds the records arrive, each value as the table held it.
        setUp(DirectoryColumns, "CommaRadio", "LFRadio", "");
        QVERIFY(main.ExportToServerButton()->isEnabled());
        send("admin");
        QCOMPARE(dialogs, 1);
        QVERIFY2(!Module1::alert.pending, qPrintable(Module1::alert.explanation));
        QString error;
        const directtest::Records users =
            directtest::exportedRecords(QStringLiteral(KAV_BIN_DIR "/dsexport"), m_work.filePath("export.txt"), Node,
                                        QStringLiteral("dsRecTypeStandard:Users"), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(users.keys(), QStringList({"ASmith", "BJones", "DLee", "ZOBrien"}));
        QCOMPARE(users.value("ASmith").value("Password"), QStringList{"pa:ss"});
        QCOMPARE(users.value("ASmith").value("Comment"), QStringList{"Room 3: lab, east"});
        QCOMPARE(users.value("BJones").value("Password"), QStringList{"b\\w"});
        QCOMPARE(users.value("BJones").value("Comment"), QStringList{"likes <tab> and <Kavrelund Password>"});
        QCOMPARE(users.value("DLee").value("Password"), QStringList{"d,n"});
        QCOMPARE(users.value("ZOBrien").value("RealName"), QStringList{QString::fromUtf8("Zo\u00EB O'Brien")});
        QCOMPARE(users.value("ZOBrien").value("UniqueID"), QStringList{"1027"});
        // The import log is shown on the Export tab's second page.
        QCOMPARE(main.ExportTabPanel()->currentIndex(), 1);
        QVERIFY(main.SendtoServerLogTextArea()->text().contains("Finished with exit status 0"));
        const QByteArray node = readFile(nodeFile);
        QVERIFY(!node.isEmpty());

        // A wrong password is a failure the alert names, and the node is as it was.
        UsersModule::ASIPComment[1] = "changed";
        send("not-the-password");
        QCOMPARE(Module1::alert.message, QString("Sending to the server failed."));
        QVERIFY(Module1::alert.explanation.contains("authentication failed"));
        QVERIFY(!Module1::alert.explanation.contains("not-the-password"));
        QCOMPARE(readFile(nodeFile), node);
        // A header typed for people: the tool refuses the file.
        TextSetup& setup = openSetup();
        setup.AutoConstructBox()->click();
        setup.HeaderField()->setText("Login,Name,Password,UID,Comment,First,Last");
        setup.OKButton()->click();
        send("admin");
        QCOMPARE(Module1::alert.message, QString("Sending to the server failed."));
        QVERIFY(Module1::alert.explanation.contains("dsimport ended with status"));
        QCOMPARE(readFile(nodeFile), node);
        // Cancel in the server dialog sends nothing.
        send("admin", true);
        QVERIFY(!Module1::alert.pending);
        QCOMPARE(readFile(nodeFile), node);
        QCOMPARE(dialogs, 4);
    }

    // A roster of hostile values, as Python's csv module writes it with every field quoted, taken through the import
    // window (the delimiter chosen there), the custom text export and the import window again: every value comes
    // back as it was, and Python's csv reads the export without a header the same.
    void hostileRosterReadsBack_data()
    {
        QTest::addColumn<QString>("exportDelimiter"); // the set-up window's radio
        QTest::addColumn<QString>("importDelimiter"); // the import window's
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("header");
        QTest::newRow("comma, line feeds") << "CommaRadio" << "CommaRadio" << "LFRadio" << false;
        QTest::newRow("semicolon, both") << "SemicolonRadio" << "SemiColonRadio" << "BothRadio" << false;
        QTest::newRow("tab, carriage returns") << "tabRadio" << "TabRadio" << "CRRadio" << false;
        QTest::newRow("colon, line feeds") << "ColonRadio" << "ColonRadio" << "LFRadio" << false;
        QTest::newRow("comma, line feeds, directory header") << "CommaRadio" << "CommaRadio" << "LFRadio" << true;
        QTest::newRow("colon, carriage returns, directory header") << "ColonRadio" << "ColonRadio" << "CRRadio"
                                                                   << true;
    }
    void hostileRosterReadsBack()
    {
        QFETCH(QString, exportDelimiter);
        QFETCH(QString, importDelimiter);
        QFETCH(QString, ending);
        QFETCH(bool, header);
        const QList<QStringList> roster{
            {"Ann", "\\Berg\\", "two\nlines"},
            {"Bob", "Lee, Jr.;x:y\tz", "say \"hi\""},
            {"Cy", "O\"Neil", "cr\rinside"},
            {"Dee", "C\\temp\\", "crlf\r\ninside\\"},
            {"Eve", QString::fromUtf8("line\u2028sep"), "\\:not a colon escape"},
            {"Fay", "back\\\nslash", "x"},
        };
        // The table keeps a backslash before a line break doubled: a backslash before a line feed is its stored
        // line break.
        QList<QStringList> kept = roster;
        kept.last()[1] = "back\\\\\nslash";
        const QStringList headings{"First Name", "Last Name", "Comment"};
        const auto table = [] {
            using namespace UsersModule;
            QList<QStringList> rows;
            for (int r = 1; r <= Module1::numofusers; ++r)
                rows.append({firstname.at(r), lastname.at(r), ASIPComment.at(r)});
            return rows;
        };
        // The import window on a file: the delimiter chosen, the columns assigned, "Import".
        const auto import = [&](const QString& path, const QString& radio, bool skipFirst) {
            stageSourceSheet(QStringLiteral("TextButton"), false, 0);
            kit::dialogs::stageOpenFile(path);
            Module1::ImportUsers();
            ImportDialog* w = ImportDialog::existing();
            if (!w)
                return false;
            qobject_cast<kit::RadioButton*>(w->findControl(radio))->click();
            if (skipFirst != w->IgnoreCheckbox()->isChecked())
                w->IgnoreCheckbox()->click();
            for (const QString& h : headings)
                w->AddItem(h);
            w->OKButton()->click();
            return QTest::qWaitFor([] { return !ImportDialog::existing(); }, kTestWaitMs);
        };

        QVERIFY(import(fixture("road-hostile.csv"), "CommaRadio", true));
        QCOMPARE(table(), kept);

        TextSetup& w = openSetup();
        addTags(w, {"<First Name>", "<Last Name>", "<Comment>"});
        qobject_cast<kit::RadioButton*>(w.findControl(exportDelimiter))->click();
        qobject_cast<kit::RadioButton*>(w.findControl(ending))->click();
        if (header) {
            w.MatchButton()->click();
        } else {
            w.AutoConstructBox()->click();
            w.HeaderField()->setText(QString());
        }
        w.OKButton()->click();
        const QString out = m_work.filePath("hostile.txt");
        ThreadText* worker = exportTo(out);
        QVERIFY(waitForWorker(worker));
        QCOMPARE(worker->result(), textexport::RunEnd::Finished);

        QVERIFY(import(out, importDelimiter, header));
        QCOMPARE(Module1::numofusers, int(roster.size()));
        QList<QStringList> back = table();
        if (header) {
            // The directory's values, in the table's own form: the escaped colon as the import's marker, a line
            // break in its stored form.
            for (QStringList& row : back) {
                for (QString& value : row)
                    value = exportcommon::storedText(value.replace(QStringLiteral("<colon>"), QStringLiteral(":")));
            }
            QCOMPARE(back, roster);
            return;
        }
        QCOMPARE(back, kept);

        const QString python = QStringLiteral("/usr/bin/python3");
        if (!QFileInfo(python).isExecutable())
            QSKIP("/usr/bin/python3 is not installed: the reading of Python's csv module is not checked");
        QProcess run;
        run.start(python, {"-c",
                           "import csv, json, sys\n"
                           "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                           "    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2]))))\n",
                           out, Module1::TextDelim});
        QVERIFY(run.waitForFinished(60000));
        QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());
        QList<QStringList> read;
        for (const QJsonValue& row : QJsonDocument::fromJson(run.readAllStandardOutput()).array()) {
            QStringList fields;
            for (const QJsonValue& field : row.toArray())
                fields.append(field.toString());
            read.append(fields);
        }
        QCOMPARE(read, roster);
    }

    void stopWhileThePreviewIsMade()
    {
        const int users = 20000;
        smallTable(users);
        setUp({"<Kavrelund Username>", "<Kavrelund User ID>", "<Last Name>"}, "CommaRadio", "LFRadio", "");
        Window1& main = Window1::instance();
        kit::GridBox* list = main.PreVWindowListBox();
        // A clock that runs fast, so that the preview looks for Stop every few rows; Stop is pressed once the list
        // has been prepared for the rows.
        qint64 ticks = 0;
        Module1::setTickSource([&ticks] { return ticks += 2; });
        bool pressed = false;
        Module1::setEventPump([&] {
            ProgressBox* sheet = ProgressBox::existing();
            if (!pressed && sheet && list->columnCount() == 3 && list->rowCount() == 0) {
                sheet->PushButton1()->click();
                pressed = true;
            }
            QCoreApplication::processEvents();
        });
        main.previewbutton()->click();
        QVERIFY(pressed);
        QTRY_VERIFY_WITH_TIMEOUT(!ProgressBox::existing(), kTestWaitMs);
        QVERIFY2(list->rowCount() < users, qPrintable(QString::number(list->rowCount())));
        // The rows made before the Stop are there, in order, under their headings.
        QCOMPARE(list->headings(), QStringList({"<Kavrelund Username>", "<Kavrelund User ID>", "<Last Name>"}));
        for (int r = 0; r < list->rowCount(); ++r)
            QCOMPARE(list->cell(r, 1), QString::number(1025 + r));
    }
};

QTEST_MAIN(TestTextExportRoad)
#include "tst_textexportroad.moc"
