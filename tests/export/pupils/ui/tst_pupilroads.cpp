// "Export…" and "Preview…" of the pupil files and the folder tree through the real main window, as the administrator
// takes them: a class list imported through the import window, the kind chosen and set up in its set-up window, the
// folder dialog answered, and the files, folders, preview rows and alerts that come of it.
#include "PupilWindowSupport.h"

#include "export/pupils/PupilSettings.h"
#include "kit/Cipher.h"
#include "kit/CoopThread.h"

#include <QTemporaryDir>

using namespace pupilswindow;
using pupilstest::readFile;
using pupilstest::tree;

namespace {

// Ends in a slash, so the name of a golden file is appended directly.
const QString GoldenFolder = QStringLiteral(KAV_TEST_DATA_DIR "/export/pupils/");

// The class list's people in table order, with their imported passwords and groups.
struct Person
{
    QString name;
    QString password;
    // Empty for a pupil without a group, as for Cara Lee, who then gets no class or group folder.
    QString group;
};
// Must agree with class.txt in content and order: the previews are compared with it row by row.
// Ann Smith's password is also the one in the golden files.
const QList<Person>& people()
{
    static const QList<Person> list{{"Ann Smith", QString::fromUtf8("Grüße-7a"), "5A"},
                                    {"Bob Jones", "Kite-42", "5B"},
                                    {"Cara Lee", "Moss-19", ""},
                                    {"Dev Patel", "Reed-33", "5A"}};
    return list;
}

// Lines in a pupil file end in "\r", with at most one "\n" at the very end that is not part of a
// line: "a\rb\n" gives "a" and "b". Without the chop the last line would carry the "\n".
QStringList linesOf(const QByteArray& file)
{
    QString text = QString::fromUtf8(file);
    if (text.endsWith('\n'))
        text.chop(1);
    return text.split('\r');
}

} // namespace

// The fixture leaves init() to this class, which imports the people first and then calls
// prepareRun(). Qt Test runs init() and cleanup() around each data row, so rows do not see each
// other's files, settings or dialogs.
class TestPupilRoads : public PupilRoadCase
{
    Q_OBJECT

private slots:
    // The import comes before prepareRun(), which types the formulas for the imported rows and
    // then forgets the dialogs the import asked for. In the other order those would be counted
    // among the case's own.
    void init()
    {
        QVERIFY(importThroughTheWindow(roadFixture("class.txt"), classColumns()));
        QCOMPARE(Module1::numofusers, 4);
        prepareRun();
    }

    // ---- Pupil files -------------------------------------------------------------------------------------------

    void pupilFilesAreTheGoldenFiles_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("golden");
        // Two kinds with four modes each make eight rows.
        for (int kind : {TapwrightKind, LexidrillKind}) {
            const char* product = kind == TapwrightKind ? "tapwright" : "lexidrill";
            // The check box for enciphering has a different name in each of the two set-up
            // windows.
            const QString encrypt = kind == TapwrightKind ? "click:EncryptCheckbox" : "click:EncryptCheckbox1";
            QTest::addRow("%s plain", product) << kind << "" << QString("%1-plain").arg(product);
            QTest::addRow("%s pupil chooses", product)
                << kind << "click:PupilChooseCheckbox" << QString("%1-pupil-chooses").arg(product);
            QTest::addRow("%s enciphered", product) << kind << encrypt << QString("%1-enciphered").arg(product);
            // Expects the same golden file as "pupil chooses" alone: when the pupil picks the
            // password, ticking encipher changes nothing in the file.
            QTest::addRow("%s pupil chooses, also enciphered", product)
                << kind << "click:PupilChooseCheckbox," + encrypt << QString("%1-pupil-chooses").arg(product);
        }
    }
    void pupilFilesAreTheGoldenFiles()
    {
        QFETCH(int, kind);
        QFETCH(QString, mode);
        QFETCH(QString, golden);
        // Skipping empty parts turns the plain mode's "" into no steps at all instead of one empty
        // step.
        setUpKind(kind, mode.split(',', Qt::SkipEmptyParts));
        QVERIFY(w().CreateButton()->isEnabled());
        QVERIFY(!w().ExportToServerButton()->isEnabled());
        exportTo(chosen());
        // The worker is fetched after exportTo(), so it is the one this export started. Files and
        // alerts are looked at once runEnded() has seen the worker finish, the progress sheet
        // close and a pending alert shown; earlier they could still be on their way.
        QVERIFY(runEnded(lastWorker(kind)));
        QCOMPARE(alertsShown(), QStringList{});

        const QList<kit::dialogs::Request> folders = asked(kit::dialogs::Kind::SelectFolder);
        // Exactly one folder dialog, which also makes the first() calls below valid.
        QCOMPARE(folders.size(), 1);
        const QString product = kind == TapwrightKind ? "Tapwright" : "Lexidrill";
        QCOMPARE(folders.first().prompt, "Please select the Pupils folder for " + product);
        QCOMPARE(folders.first().title, product + " Pupil Export");

        QStringList files;
        for (const Person& p : people())
            files << fileName(kind, p.name);
        files.sort();
        QCOMPARE(tree(chosen()), files);
        // Ann Smith's file byte for byte; every other file is the same template around its own password line.
        const QByteArray expected = readFile(GoldenFolder + golden);
        // Stops the case when the golden file could not be read or is empty, since a comparison
        // with nothing would prove nothing.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(readFile(chosen() + "/" + fileName(kind, "Ann Smith")), expected);
        // Counted from 0: the password is the third line of a Tapwright file and the fifth of a
        // Lexidrill file.
        const int passwordLine = kind == TapwrightKind ? 2 : 4;
        for (const Person& p : people()) {
            QStringList lines = linesOf(readFile(chosen() + "/" + fileName(kind, p.name)));
            // Taken afresh for each person because the password line is removed from it below.
            QStringList template_ = linesOf(expected);
            // Equal line counts are checked before the password line is picked out, so the index
            // is known to fit both lists.
            QCOMPARE(lines.size(), template_.size());
            // The golden file's name decides what the line must hold: the password itself, the
            // word "Password", or enciphered text. In the last case the first 11 characters are
            // skipped and the rest is Base64-decoded and deciphered, which must give back the
            // person's own password.
            const QString line = lines.at(passwordLine);
            if (golden.endsWith("plain"))
                QCOMPARE(line, p.password);
            else if (golden.endsWith("pupil-chooses"))
                QCOMPARE(line, QString("Password"));
            else
                QCOMPARE(QString::fromUtf8(kit::Decrypt(kit::Base64Decode(line.mid(11)), "quarnibel", 0)), p.password);
            // The same index leaves both lists, so what remains must match line for line whoever
            // the pupil is.
            lines.removeAt(passwordLine);
            template_.removeAt(passwordLine);
            QCOMPARE(lines, template_);
        }
    }

    void classFolders_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");
        // A trailing slash marks a folder in tree(). The typed class name becomes one folder that
        // holds all four files.
        QTest::newRow("Tapwright, one fixed class folder")
            << TapwrightKind << QStringList{"type:Year 5"}
            << QStringList{"Year 5/", "Year 5/Ann Smith.twp", "Year 5/Bob Jones.twp", "Year 5/Cara Lee.twp",
                           "Year 5/Dev Patel.twp"};
        // With the imported groups chosen, the typed "Year 5" is not used, not even for Cara Lee,
        // whose file goes straight into the chosen folder.
        QTest::newRow("Tapwright, imported groups: no group, no class folder")
            << TapwrightKind << QStringList{"type:Year 5", "click:UseASIPbox"}
            << QStringList{"5A/", "5A/Ann Smith.twp", "5A/Dev Patel.twp", "5B/", "5B/Bob Jones.twp", "Cara Lee.twp"};
        QTest::newRow("Lexidrill, imported groups")
            << LexidrillKind << QStringList{"click:UseASIPbox"}
            << QStringList{"5A/", "5A/Ann Smith", "5A/Dev Patel", "5B/", "5B/Bob Jones", "Cara Lee"};
        // The launch settings hold no class name, so with no steps the files land in the chosen
        // folder itself.
        QTest::newRow("Lexidrill, no class name: the chosen folder")
            << LexidrillKind << QStringList{} << QStringList{"Ann Smith", "Bob Jones", "Cara Lee", "Dev Patel"};
    }
    void classFolders()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        setUpKind(kind, steps);
        exportTo(chosen());
        QVERIFY(runEnded(lastWorker(kind)));
        QCOMPARE(tree(chosen()), expected);
        QCOMPARE(alertsShown(), QStringList{});
    }

    void existingFilesAreKeptSilently()
    {
        QVERIFY(QDir(chosen()).mkpath("5B"));
        // Its content differs from what the export would write, so overwriting would show in the
        // comparison below.
        QVERIFY(pupilstest::writeFile(chosen() + "/5B/Bob Jones.twp", "used by Bob\n"));
        setUpKind(TapwrightKind, {"click:UseASIPbox"});
        exportTo(chosen());
        QVERIFY(runEnded(lastWorker(TapwrightKind)));
        QCOMPARE(readFile(chosen() + "/5B/Bob Jones.twp"), QByteArray("used by Bob\n"));
        // One file that is already there does not stop the others: the remaining three are still
        // written, one of them in a new 5A and one outside the class folders.
        QCOMPARE(tree(chosen()), (QStringList{"5A/", "5A/Ann Smith.twp", "5A/Dev Patel.twp", "5B/", "5B/Bob Jones.twp",
                                              "Cara Lee.twp"}));
        QCOMPARE(alertsShown(), QStringList{});
        // A second export over the same folder, as when new pupils are added, keeps every file without a word.
        kit::dialogs::clearRequests();
        // The set-up from the first run still holds, so the window is not opened again; the folder
        // dialog has to be answered anew.
        exportTo(chosen());
        QVERIFY(runEnded(lastWorker(TapwrightKind)));
        QCOMPARE(alertsShown(), QStringList{});
    }

    // ---- Folder trees ------------------------------------------------------------------------------------------

    void folderTrees_data()
    {
        // An entry of "before" that ends in a slash is made as a folder, another as a file with
        // its parent folders. Short names come from the formula "<f0><l1>", the first name and one
        // letter of the last, so Ann Smith becomes AnnS.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("expected");
        // Four user folders with two inner folders each give twelve entries.
        QTest::newRow("user names with inner folders")
            << QStringList{"inside:Documents\rWork"} << QStringList{}
            << QStringList{"Ann Smith/", "Ann Smith/Documents/", "Ann Smith/Work/",
                           "Bob Jones/", "Bob Jones/Documents/", "Bob Jones/Work/",
                           "Cara Lee/",  "Cara Lee/Documents/",  "Cara Lee/Work/",
                           "Dev Patel/", "Dev Patel/Documents/", "Dev Patel/Work/"};
        // 5B exists already: it gets no group inner folders, only its user folder.
        QTest::newRow("short names in group folders, one group folder there before")
            << QStringList{"menu:0", "click:egfbox", "group inside:Shared"} << QStringList{"5B/"}
            << QStringList{"5A/", "5A/AnnS/", "5A/DevP/", "5A/Shared/", "5B/", "5B/BobJ/", "CaraL/"};
        // The file in the existing Documents folder must still be there afterwards, and Work is
        // added beside it.
        QTest::newRow("a user folder there before gets the inner folders it lacks")
            << QStringList{"inside:Documents\rWork"} << QStringList{"Ann Smith/Documents/notes.txt"}
            << QStringList{"Ann Smith/",
                           "Ann Smith/Documents/",
                           "Ann Smith/Documents/notes.txt",
                           "Ann Smith/Work/",
                           "Bob Jones/",
                           "Bob Jones/Documents/",
                           "Bob Jones/Work/",
                           "Cara Lee/",
                           "Cara Lee/Documents/",
                           "Cara Lee/Work/",
                           "Dev Patel/",
                           "Dev Patel/Documents/",
                           "Dev Patel/Work/"};
    }
    void folderTrees()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, before);
        QFETCH(QStringList, expected);
        for (const QString& entry : before) {
            if (entry.endsWith('/')) {
                QVERIFY(QDir(chosen()).mkpath(entry));
            } else {
                // For "Ann Smith/Documents/notes.txt" this makes "Ann Smith/Documents", which must
                // exist before the file can be written.
                QVERIFY(QDir(chosen()).mkpath(QFileInfo(entry).path()));
                QVERIFY(pupilstest::writeFile(chosen() + "/" + entry, "kept"));
            }
        }
        setUpKind(FoldersKind, steps);
        exportTo(chosen());
        QVERIFY(runEnded(lastWorker(FoldersKind)));
        QCOMPARE(tree(chosen()), expected);
        QCOMPARE(alertsShown(), QStringList{});
        // The folders export's dialog has no prompt or title of its own.
        QCOMPARE(asked(kit::dialogs::Kind::SelectFolder).first().prompt, QString());
        QCOMPARE(asked(kit::dialogs::Kind::SelectFolder).first().title, QString());
    }

    // ---- What goes wrong is shown ----------------------------------------------------------------------------------

    void failuresAreShown_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("folder"); // relative to the place; null: the dialog is cancelled
        QTest::addColumn<QString>("alert");  // with "PLACE" for the place's path
        // The null string matters: exportTo() stages no answer for it, and the dialog counts as
        // cancelled. An empty alert means that no message may appear.
        QTest::newRow("Tapwright, dialog cancelled: nothing, no message") << TapwrightKind << QString() << "";
        QTest::newRow("folders, dialog cancelled: nothing, no message") << FoldersKind << QString() << "";
        QTest::newRow("Lexidrill, a folder that is gone")
            << LexidrillKind << "gone"
            << "Unable to create the file. | Perhaps the permissions don't allow this file to be written in PLACE/gone "
               "(No such file or directory)";
        // Ends in " | " because this message has no explanation, and alertsShown() puts the
        // separator in regardless.
        QTest::newRow("folders, a folder that is gone")
            << FoldersKind << "gone"
            << "The folder \"PLACE/gone\" does not appear to be writeable. | ";
        QTest::newRow("folders, a file chosen") << FoldersKind << "file"
                                                << "The folder \"PLACE/file\" does not appear to be writeable. | ";
    }
    void failuresAreShown()
    {
        QFETCH(int, kind);
        QFETCH(QString, folder);
        QFETCH(QString, alert);
        // Written before the listing is taken, so this file belongs to the state that must stay
        // unchanged. It also serves the row that chooses a file as its folder.
        QVERIFY(pupilstest::writeFile(m_place->base() + "/file", "not a folder"));
        setUpKind(kind, {});
        const QStringList before = tree(m_place->base());
        // Null is passed on as null. Joined to the base path it would become a real path, and the
        // dialog would be answered instead of cancelled.
        exportTo(folder.isNull() ? QString() : m_place->base() + "/" + folder);
        // For the folders kind no worker is handed over, and runEnded() then waits just for the
        // progress sheet and the alert.
        QVERIFY(runEnded(kind == FoldersKind ? nullptr : lastWorker(kind)));
        QCOMPARE(tree(m_place->base()), before);
        // The place is new for each run, so its path is filled in here; replace() changes its
        // string, hence the copy of alert.
        QCOMPARE(alertsShown(),
                 alert.isEmpty() ? QStringList{} : QStringList{QString(alert).replace("PLACE", m_place->base())});
        // Looked at only when a message is expected, since first() needs a list that is not empty.
        if (!alert.isEmpty())
            QCOMPARE(asked(kit::dialogs::Kind::Message).first().icon, kit::dialogs::Icon::Stop);
    }

    void hostileNamesStayInside_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("alert");
        // The "%1" is for row 5, whose name is reported as it would be used on disk: with ".twp"
        // for a Tapwright file, without it for a folder. Four of the six rows are skipped, so two
        // pupils remain in the expected trees.
        const QString skipped = "4 rows were skipped because a name in them cannot be used inside the chosen folder: "
                                "row 1 \"../outside\" (it holds a \"/\"), row 2 \"a/b\" (it holds a \"/\"), row 3 "
                                "\".hidden\" (it begins with \".\"), row 5 \"%1\" (it holds a \"/\").";
        // Pupil files and folders are made through the file system alone: a class named "-rf" is an ordinary folder
        // name.
        QTest::newRow("Tapwright, classes from the groups")
            << TapwrightKind << QStringList{"click:UseASIPbox"}
            << QStringList{"-rf/", "-rf/Fay Noor.twp", "5A/", "5A/Dev Patel.twp"}
            << "Some pupil files were not written. | 4 rows were skipped because a name in them cannot be used inside "
               "the chosen folder: row 1 \"../outside\" (it holds a \"/\"), row 2 \"a/b\" (it holds a \"/\"), row 3 "
               "\".hidden\" (it begins with \".\"), row 5 \"Eve ../../escape.twp\" (it holds a \"/\").";
        QTest::newRow("folders in group folders")
            << FoldersKind << QStringList{"click:egfbox"}
            << QStringList{"-rf/", "-rf/Fay Noor/", "5A/", "5A/Dev Patel/"}
            << "Some folders were not made. | " + skipped.arg("Eve ../../escape");
    }
    void hostileNamesStayInside()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        QFETCH(QString, alert);
        QVERIFY(importThroughTheWindow(roadFixture("hostile.txt"), classColumns()));
        // Six rows, not ten: this import replaces the class list that init() brought in.
        QCOMPARE(Module1::numofusers, 6);
        kit::dialogs::clearRequests();
        setUpKind(kind, steps);
        exportTo(chosen());
        QVERIFY(runEnded(lastWorker(kind)));
        QCOMPARE(tree(chosen()), expected);
        // Nothing beside the chosen folder.
        QStringList besides;
        // Lists the whole place, with the chosen folder's own entries left out, to find anything
        // that got out through a name.
        for (const QString& entry : tree(m_place->base()))
            if (!entry.startsWith("chosen/"))
                besides << entry;
        // The folder "outside" belongs to the place. It must be listed alone, because a file
        // written into it would appear as an entry of its own.
        QCOMPARE(besides, QStringList{"outside/"});
        // The skipped rows share a single alert instead of raising one each.
        QCOMPARE(alertsShown(), QStringList{alert});
        // Caution, as the other rows were exported; an export that could not be done at all shows
        // Stop in failuresAreShown().
        QCOMPARE(asked(kit::dialogs::Kind::Message).first().icon, kit::dialogs::Icon::Caution);
    }

    // ---- Previews ------------------------------------------------------------------------------------------------

    void previews_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("headings");
        // Held column by column, not row by row, to match listColumn(); each inner list runs down
        // the table in the order of people().
        QTest::addColumn<QList<QStringList>>("columns");
        const QStringList names{"Ann Smith", "Bob Jones", "Cara Lee", "Dev Patel"};
        QStringList passwords;
        for (const Person& p : people())
            passwords << p.password;
        QTest::newRow("Tapwright, enciphered files: the preview shows the passwords plainly")
            << TapwrightKind << QStringList{"type:Year 5", "click:EncryptCheckbox"}
            << QStringList{"Pupil", "Password", "Class"}
            << QList<QStringList>{names, passwords, {"Year 5", "Year 5", "Year 5", "Year 5"}};
        // "Pupil chooses" changes what the file holds but not the preview, which still lists the
        // imported passwords. The empty class is Cara Lee's.
        QTest::newRow("Lexidrill, imported groups, one empty")
            << LexidrillKind << QStringList{"click:UseASIPbox", "click:PupilChooseCheckbox"}
            << QStringList{"Pupil", "Password", "Class"}
            << QList<QStringList>{names, passwords, {"5A", "5B", "", "5A"}};
        // One column, the folder name: neither the group folders nor the inner "Documents" appear.
        QTest::newRow("folders by user name, group folders not shown")
            << FoldersKind << QStringList{"click:egfbox", "inside:Documents"} << QStringList{"Real Name/Username"}
            << QList<QStringList>{names};
        QTest::newRow("folders by short name") << FoldersKind << QStringList{"menu:0"} << QStringList{"Short Name"}
                                               << QList<QStringList>{{"AnnS", "BobJ", "CaraL", "DevP"}};
    }
    void previews()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, headings);
        QFETCH(QList<QStringList>, columns);
        // An earlier preview of the users export set the list's columns and widths.
        setUp(0, "MacOSXSSetup", [](kit::Window* window) { window->control<kit::PushButton>("OKButton")->click(); });
        w().previewbutton()->click();
        QVERIFY(runEnded(nullptr));
        kit::GridBox* list = w().PreVWindowListBox();
        // Eight columns are more than the previews below use, so a heading left over from the
        // users export would show up in the comparison.
        QCOMPARE(list->columnCount(), 8);
        // Both the width setting and the widths in pixels are noted, as a preview could leave one
        // alone and change the other.
        const QString widths = list->columnWidths();
        QList<int> widthsBefore;
        // Three columns are enough, since no row of this case expects more than three headings.
        for (int c = 0; c < 3; ++c)
            widthsBefore << list->columnWidth(c);
        // The log page is in front; the preview leaves it there.
        w().ExportTabPanel()->setCurrentIndex(1);

        setUpKind(kind, steps);
        // Cleared after the set-up, so the counts at the end cover the preview alone.
        kit::dialogs::clearRequests();
        w().previewbutton()->click();
        QVERIFY(runEnded(nullptr));
        // The namespace is needed because the fetched variable "headings" hides the function.
        QCOMPARE(pupilswindow::headings(list), headings);
        for (int c = 0; c < columns.size(); ++c)
            QCOMPARE(listColumn(list, c), columns.at(c));
        QCOMPARE(list->columnWidths(), widths);
        for (int c = 0; c < int(headings.size()); ++c)
            QCOMPARE(list->columnWidth(c), widthsBefore.at(c));
        QCOMPARE(w().ExportTabPanel()->currentIndex(), 1);
        // No folder is asked for, nothing is made, nothing is said.
        QCOMPARE(asked(kit::dialogs::Kind::SelectFolder).size(), 0);
        QCOMPARE(alertsShown(), QStringList{});
        QCOMPARE(tree(chosen()), QStringList{});
    }

    // A master password that differs from its confirmation: the previews still fill the list, and only the pupil
    // exports, which write the passwords, are refused.
    void onlyPupilExportsCheckTheMasterPassword_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("checked");
        QTest::newRow("Tapwright") << TapwrightKind << true;
        QTest::newRow("Lexidrill") << LexidrillKind << true;
        QTest::newRow("folders show no passwords") << FoldersKind << false;
    }
    void onlyPupilExportsCheckTheMasterPassword()
    {
        QFETCH(int, kind);
        QFETCH(bool, checked);
        setUpKind(kind, {});
        kit::GridBox* list = w().PreVWindowListBox();
        // Emptied first, so the four rows found later must come from this preview.
        list->removeAllRows();
        // prepareRun() typed "kavrelund" into both fields, so changing the confirmation makes them
        // differ.
        w().MasterKeyConfirmField()->setText("another");
        kit::dialogs::clearRequests();
        w().previewbutton()->click();
        QVERIFY(runEnded(nullptr));
        const QString refused =
            "Master Password and Confirm Master Password have different passwords. | Please re-enter.";
        QCOMPARE(alertsShown(), QStringList{});
        QCOMPARE(list->rowCount(), 4);
        QCOMPARE(asked(kit::dialogs::Kind::SelectFolder).size(), 0);
        // "Export…" with the same mismatch is refused for the pupil files, before any folder is asked for.
        QCOMPARE(w().MasterKeyField()->text().isEmpty(), false);
        // Both fields are typed again so that the mismatch is certain at the moment of the export.
        w().MasterKeyField()->setText("kavrelund");
        w().MasterKeyConfirmField()->setText("another");
        kit::dialogs::clearRequests();
        // A folder answer is staged even where the export is refused. It then stays unused, and
        // the next launchSettings() forgets it.
        exportTo(chosen());
        // A refused export starts no worker, so there is none to wait for; the folders export runs
        // and its worker must finish first.
        QVERIFY(runEnded(checked ? nullptr : lastWorker(kind)));
        QCOMPARE(asked(kit::dialogs::Kind::SelectFolder).size(), checked ? 0 : 1);
        QCOMPARE(alertsShown(), checked ? QStringList{refused} : QStringList{});
        // Four entries for the folders kind: one folder per person, with no group folders or inner
        // folders set up.
        QCOMPARE(tree(chosen()).size(), checked ? 0 : 4);
    }
};

QTEST_MAIN(TestPupilRoads)
#include "tst_pupilroads.moc"
