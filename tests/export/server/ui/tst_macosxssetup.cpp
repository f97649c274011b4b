/*
 * Drives the users setup window through its own controls and checks what reaches the application's
 * settings, the preset files and the window when it opens again. Every test runs between init(),
 * which resets the application and puts in a hand-driven clock, and cleanup(), which removes
 * windows left open. Settings a test wants shown are set before open(), because the window reads
 * them while opening. After a window has closed, closed() destroys it, and references to it end
 * there. setEveryControl(), the expectations in okStoresEverySetting() and the fixture
 * every-control.preset describe the same values and have to change together.
 */
#include "../../../app/AppTestSupport.h"
#include "../../../kit/ControlTableProbe.h"
#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "app/services/ExportButtons.h"
#include "app/services/SystemUtil.h"
#include "kit/FolderItem.h"
#include "kit/ui/AnchorLayout.h"
#include "export/server/ui/MacOSXSSetup.h"
#include "export/server/SetupSettings.h"
#include "import/ui/ImportSetWindow.h"
#include "kit/Places.h"
#include "kit/ui/Application.h"

#include "TestData.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QTabBar>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using controltable::classOf;
using controltable::textOf;

// The users setup window driven as the administrator drives it: its controls, the check and storing on OK, the
// behaviour of its fields and its presets.
class TestMacOSXSSetup : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The clock the window sees, in sixtieths of a second: autosaveWaitsForAPause() counts 12
    // ticks as 0.2 seconds. It moves only when a test adds to it, so the length of a pause does
    // not depend on how fast the machine runs.
    double m_ticks = 1000;
    // Paths the window asked to have shown, recorded by the revealer that init() installs in place
    // of a real file browser.
    QStringList m_revealed;
    // Counts how often the window asked for the main window's export buttons to be reset: once for
    // an accepted OK, not at all for a refused one or for Cancel.
    int m_buttonResets = 0;

    // Lies inside the temporary directory, so the tests never touch an administrator's own
    // presets. One test replaces this folder with a link.
    QString presetFolder() const { return m_dir.filePath(QStringLiteral("Preferences/DORUR Users Setup Presets")); }
    QString presetPath(const QString& name) const { return presetFolder() + QLatin1Char('/') + name; }

    // A fixture that cannot be opened gives empty bytes rather than an error, so it shows up as a
    // failed comparison in the test that uses it.
    static QByteArray fixture(const QString& name)
    {
        QFile file(QStringLiteral(KAV_TEST_DATA_DIR "/export/server/setup/") + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Gives empty bytes for a file that does not exist, so a save that never happened fails the
    // check on its content.
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Makes the folder first, since init() removes it before each test. A failed QVERIFY in here
    // returns from this helper only; the failure is recorded, but the calling test runs on.
    void putPreset(const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(presetFolder());
        QFile file(presetPath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The start-up values of the batch settings, as the application's opening sets them.
    static void startUpValues()
    {
        Module1::GID = 20;
        Module1::GIDStart = 1000;
        Module1::DORURHomeShortname = true;
        Module1::UIDStart = 1025;
        Module1::vchr9 = QStringLiteral("\t");
        Module1::vchr10 = QStringLiteral("\n");
        Module1::vchr13 = QStringLiteral("\r");
    }

    // Showing the window is what fills its controls from the settings, so a setting changed after
    // this call is not seen by the fields already filled. The name hides the system's open()
    // inside this class, which is why presetsAreListed() writes ::open.
    static MacOSXSSetup& open()
    {
        MacOSXSSetup& w = MacOSXSSetup::instance();
        w.show();
        return w;
    }
    // Objects given to deleteLater() normally go when control is back in the event loop, which a
    // test method does not return to between its steps. Sending the DeferredDelete events here
    // destroys them at once, so the next open() starts with a fresh window.
    static void closed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // A press of OK that closes the window.
    static void pressOK(MacOSXSSetup& w)
    {
        // The accessor has to be empty straight after the click, before the deferred deletion has
        // run: a window counts as gone once it is closed, not once it is destroyed.
        w.OKButton()->click();
        QVERIFY(!MacOSXSSetup::existing());
        closed();
    }
    // Lets the autosave's timer fire once, ticks later than now.
    void timerFiresAfter(MacOSXSSetup& w, double ticks)
    {
        // The clock is moved first and the action then called directly, without waiting for the
        // real 400 millisecond timer. The ticks add up over calls: 30 followed by 1 makes the
        // second firing 31 ticks after the last edit.
        m_ticks += ticks;
        w.Timer1_Action();
    }
    // Names a control's place in the form the control table uses: "window" for one directly on the
    // content, "page 1" to "page 6" for one directly on a tab, counted from 1 while indexOf counts
    // from 0, and otherwise the name of the enclosing frame.
    static QString containerOf(MacOSXSSetup& w, QWidget* c)
    {
        // indexOf gives -1 for a widget that is no tab page, which sends controls inside a group
        // box on to the object name below.
        QWidget* parent = c->parentWidget();
        if (parent == w.content())
            return QStringLiteral("window");
        const int page = w.TabPanel1()->indexOf(parent);
        if (page >= 0)
            return QStringLiteral("page %1").arg(page + 1);
        return parent->objectName();
    }
    // Every control the administrator sets, as the window shows it.
    static QStringList snapshot(MacOSXSSetup& w)
    {
        // Each entry carries the control's name, so when two snapshots differ the failed
        // comparison shows which control is meant. The casts give the differing field classes the
        // one type an initializer list needs.
        QStringList s;
        for (QLineEdit* f : {static_cast<QLineEdit*>(w.ShellField()),      static_cast<QLineEdit*>(w.UIDStartField()),
                             static_cast<QLineEdit*>(w.PictureField()),    static_cast<QLineEdit*>(w.CommentField()),
                             static_cast<QLineEdit*>(w.KeywordsField()),   static_cast<QLineEdit*>(w.Pathfield()),
                             static_cast<QLineEdit*>(w.DiskQuotaField()),  static_cast<QLineEdit*>(w.GIDField()),
                             static_cast<QLineEdit*>(w.GIDStartField()),   static_cast<QLineEdit*>(w.MailLocation()),
                             static_cast<QLineEdit*>(w.MailQuotaField()),  static_cast<QLineEdit*>(w.EmailField()),
                             static_cast<QLineEdit*>(w.AIMField()),        static_cast<QLineEdit*>(w.ICQField()),
                             static_cast<QLineEdit*>(w.JabberField()),     static_cast<QLineEdit*>(w.MSNField()),
                             static_cast<QLineEdit*>(w.YahooField()),      static_cast<QLineEdit*>(w.WeblogField()),
                             static_cast<QLineEdit*>(w.WinProfileField()), static_cast<QLineEdit*>(w.WinScriptField()),
                             static_cast<QLineEdit*>(w.WinPathField())})
            s << f->objectName() + "=" + f->text();
        s << "Sharepoint=" + w.SharepointField()->text() << "AFP=" + w.AFPServerAddressField()->text();
        s << "PathMenu=" + w.PathMenu()->currentText() << "WinHD=" + w.WinHDCombo()->currentText();
        // The enabled state is part of the entry. A reopened window that restores the right mail
        // button but leaves the forwarding box wrongly enabled or disabled therefore differs from
        // the first one.
        for (QAbstractButton* b :
             {static_cast<QAbstractButton*>(w.CreateUIDbox()), static_cast<QAbstractButton*>(w.GroupExportCheckbox()),
              static_cast<QAbstractButton*>(w.EmailasForwardCheckbox()), static_cast<QAbstractButton*>(w.Nonebutton()),
              static_cast<QAbstractButton*>(w.Enablebutton()), static_cast<QAbstractButton*>(w.ForwardButton()),
              static_cast<QAbstractButton*>(w.Poponlybutton()), static_cast<QAbstractButton*>(w.IMAPonlybutton()),
              static_cast<QAbstractButton*>(w.Bothbutton())})
            s << b->objectName() + (b->isChecked() ? "=on" : "=off") + (b->isEnabled() ? "" : " (disabled)");
        // All sixteen rows are taken, the empty ones too, so a row left over from earlier or lost
        // at the end of the list is noticed.
        for (int r = 0; r < 16; ++r)
            s << QStringLiteral("row %1=%2|%3")
                     .arg(r)
                     .arg(w.GroupExportListBox()->item(r, 0)->text(), w.GroupExportListBox()->item(r, 1)->text());
        return s;
    }

    // Sets every control to a value other than its initial one.
    static void setEveryControl(MacOSXSSetup& w)
    {
        // The order matters in places: a box or button that enables fields comes before those
        // fields, and the mail state before the mail access. Since
        // presetRoundTripWithEveryControl() compares the file saved from these values with the
        // fixture line by line, a changed value needs the same change there.
        w.ShellField()->setText("/bin/zsh");
        w.CreateUIDbox()->setChecked(true);
        w.UIDStartField()->setText("2000");
        w.PictureField()->setText("/Library/User Pictures/<sname>.png");
        w.CommentField()->setText("Class of 2027");
        w.KeywordsField()->setText("pupil,year9");
        w.SharepointField()->setText("/Network/Servers/fs1.school.lan/Users");
        w.AFPServerAddressField()->setText("fs1.school.lan/Users");
        // Moves from the first entry, "Short name", to the second, "None"; storing that turns
        // DORURHomeShortname from its start-up true to false.
        w.PathMenu()->setCurrentIndex(1);
        w.Pathfield()->setText("Class2027/");
        w.DiskQuotaField()->setText("250");
        w.GIDField()->setText("30");
        w.GroupExportCheckbox()->setChecked(true);
        w.GIDStartField()->setText("5000");
        for (int r = 0; r < 16; ++r) {
            // The number is padded to two digits, giving group01 to group16.
            w.GroupExportListBox()->item(r, 0)->setText(QStringLiteral("group%1").arg(r + 1, 2, 10, QLatin1Char('0')));
            // Row 4, the fifth, has a name but no ID. On OK it is stored as 0, and in a preset it
            // comes back as an empty cell. The other rows hold 2001 plus the row number, so the
            // last one, row 15, holds 2016.
            w.GroupExportListBox()->item(r, 1)->setText(r == 4 ? QString() : QString::number(2001 + r));
        }
        // Choosing "Enabled" goes back to both protocols, so it has to come before "IMAP only" is
        // chosen below; the other way round the access would be lost.
        w.Enablebutton()->setChecked(true);
        w.MailLocation()->setText("mail.school.lan");
        w.MailQuotaField()->setText("100");
        w.IMAPonlybutton()->setChecked(true);
        w.EmailasForwardCheckbox()->setChecked(true);
        w.EmailField()->setText("school.lan");
        w.AIMField()->setText("aim-<sname>");
        w.ICQField()->setText("1234567");
        w.JabberField()->setText("<sname>@jabber.school.lan");
        w.MSNField()->setText("<sname>@msn.example");
        w.YahooField()->setText("<sname>_y");
        w.WeblogField()->setText("https://blog.school.lan/<sname>");
        w.WinProfileField()->setText("\\\\fs1\\profiles\\<sname>");
        w.WinScriptField()->setText("logon.bat");
        w.WinHDCombo()->setEditText("H");
        w.WinPathField()->setText("\\\\fs1\\<sname>");
    }

private slots:
    void init()
    {
        // The reset comes before the start-up values, so that these are what every test begins
        // with.
        resetApplication(m_dir);
        startUpValues();
        // The main window has to exist because an accepted OK ends in
        // Module1::ResetCreatePreviewButtons(), and okStoresEverySetting() looks at that window's
        // buttons afterwards.
        Window1::instance();
        m_ticks = 1000;
        m_revealed.clear();
        m_buttonResets = 0;
        // Reads m_ticks at each call rather than a copy, so a later addition to the member moves
        // the window's time.
        usersSetupServices().ticks = [this] { return m_ticks; };
        // The real function stays in the path; only its last step, the revealer set below, is
        // replaced. The test of the folder button thus also covers the way through Module1.
        usersSetupServices().revealInFinder = Module1::RevealinFinder;
        Module1::setRevealer([this](const QString& path) { m_revealed << path; });
        // Counts the call and then passes it on, so one test can check the number of resets and
        // another the effect on the real buttons.
        usersSetupServices().resetCreatePreviewButtons = [this] {
            ++m_buttonResets;
            Module1::ResetCreatePreviewButtons();
        };
        // Removed by its bytes: a test leaves names there that are no text, which QDir cannot remove.
        kit::FolderItem(presetFolder()).removeTree();
    }
    void cleanup()
    {
        // A failed check leaves its test method at once, and aPresetFolderThatIsALink() ends with
        // the sheet still open, so neither window can be taken as closed here. The sheet is
        // deleted first, while the window it was opened from still exists.
        if (ImportSetWindow* sheet = ImportSetWindow::existing())
            delete sheet;
        if (MacOSXSSetup* w = MacOSXSSetup::existing())
            delete w;
        closed();
        // Drops the callback that holds a pointer to this test object.
        Module1::setRevealer({});
        resetApplication(m_dir);
    }

    // ---- The window and its controls ----------------------------------------------------------------------------

    void frame()
    {
        // These are fixed properties of the window: size, colour, order of the tabs, which buttons
        // answer Return and Escape, and the autosave timer's period of 400 milliseconds.
        MacOSXSSetup& w = open();
        QCOMPARE(w.windowTitle(), QString("OS X Users Setup"));
        QCOMPARE(w.contentSize(), QSize(772, 474));
        QCOMPARE(w.backgroundColor(), QColor(0xE7, 0xE7, 0xE7));
        QCOMPARE(w.TabPanel1()->count(), 6);
        QStringList tabs;
        for (int i = 0; i < 6; ++i)
            tabs << w.TabPanel1()->tabText(i);
        QCOMPARE(tabs, QStringList({"General", "Home", "Groups", "Mail", "Info", "Windows"}));
        QCOMPARE(w.TabPanel1()->currentIndex(), 0);
        QVERIFY(w.OKButton()->isDefaultButton());
        QVERIFY(w.CancelButton()->isCancelButton());
        QCOMPARE(w.Timer1()->period(), 400);
        // One instance: the accessor gives the open window.
        QCOMPARE(&MacOSXSSetup::instance(), &w);
    }

    void placement_data()
    {
        // The window is centred across the main window and takes its top edge. For a width of 772
        // the first row gives (855 - 772) / 2 = 41.5, cut to 41. The second gives 42.5, cut to 42,
        // plus the left edge 10, which makes 52.
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QPoint>("at");
        QTest::newRow("at the left edge") << QRect(0, 102, 855, 558) << QPoint(41, 102);
        QTest::newRow("the fraction is dropped") << QRect(10, 120, 857, 600) << QPoint(52, 120);
    }
    void placement()
    {
        QFETCH(QRect, main);
        QFETCH(QPoint, at);
        QCOMPARE(MacOSXSSetup::placement(main, 772), at);
    }

    void controlTable_data()
    {
        // The tag of each row is the object name of a control, and controlTable() finds the
        // control by it, so tags have to match the names in the window exactly. The columns here
        // have to stay in the order in which the included rows stream their values.
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("textIsPrefix");
        QTest::addColumn<bool>("enabled");
#include "SetupControlRows.inc"
    }
    void controlTable()
    {
        QFETCH(QString, cls);
        QFETCH(QString, container);
        QFETCH(QRect, rect);
        QFETCH(QString, text);
        QFETCH(bool, textIsPrefix);
        QFETCH(bool, enabled);
        // The controls as created; the opening, with no user ID start and mail off, leaves them so (mail off
        // disables the mail frame and the forwarding box).
        Module1::UIDStart = 0;
        // Together with the user ID start of 0 this overrides what init() has set, so the fields
        // keep the state they were created in. It has to happen before open().
        Module1::GID = 0;
        Module1::GIDStart = 1000;
        MacOSXSSetup& w = open();
        // The row's tag is the control's name. The timer is no widget and would fail the check
        // below, so it has no place in the table.
        auto* c = qobject_cast<QWidget*>(w.findControl(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(c);
        QCOMPARE(classOf(c), cls);
        QCOMPARE(containerOf(w, c), container);
        // The rectangle is asked from the layout in coordinates of the whole content, so a control
        // inside a tab page or frame is compared by its place in the window and not within its
        // parent.
        QCOMPARE(kit::AnchorLayout::of(w.content())->contentRect(c), rect);
        // Long texts are checked by their beginning. A text field whose expected text is empty is
        // not compared at all, while every other class of control is compared even when the
        // expected text is empty.
        if (textIsPrefix)
            QVERIFY2(textOf(c).startsWith(text), qPrintable(textOf(c)));
        else if (cls != QLatin1String("TextField") || !text.isEmpty())
            QCOMPARE(textOf(c), text);
        // Asks for the control's own state, leaving out its parent's. With mail off the mail frame
        // is disabled and everything in it is too, yet a field in that frame still counts as
        // enabled here unless it was disabled itself.
        QCOMPARE(c->isEnabledTo(c->parentWidget()), enabled);
    }

    void controlsCountAndLimits()
    {
        MacOSXSSetup& w = open();
        int controls = 0;
        // Counts named widgets and timers apart from the window itself. Names beginning with "qt_"
        // and children of a tab bar are parts Qt makes for itself, and names beginning with two
        // underscores are left out as well. A control added to the window changes the total of 99.
        for (QObject* o : w.findChildren<QObject*>()) {
            if (!o->objectName().isEmpty() && !o->objectName().startsWith(QLatin1String("__")) &&
                !o->objectName().startsWith(QLatin1String("qt_")) && !qobject_cast<QTabBar*>(o->parent()) &&
                (qobject_cast<QWidget*>(o) || qobject_cast<kit::Timer*>(o)) && o != &w)
                ++controls;
        }
        QCOMPARE(controls, 99);
        // Ten characters are enough for 2147483647, the largest ID accepted. They also admit
        // 2147483648 and 4294967295, so the limit does not replace the range check on OK.
        for (kit::TextField* f : {w.UIDStartField(), w.GIDField(), w.GIDStartField()})
            QCOMPARE(f->limitText(), 10);
        // An empty entry followed by the letters A to Z makes 27, so a letter's index is its place
        // in the alphabet: C is 3, H is 8 and Z is 26.
        QCOMPARE(w.WinHDCombo()->count(), 27);
        QCOMPARE(w.WinHDCombo()->itemText(0), QString());
        QCOMPARE(w.WinHDCombo()->itemText(26), QString("Z"));
        QVERIFY(w.WinHDCombo()->isEditable());
        // Qt gives an editable combo box a completer that ignores case. It could turn a typed "c"
        // into the entry "C", while driveCombo() expects the small letter to stay as typed.
        QVERIFY(!w.WinHDCombo()->completer());
        QCOMPARE(w.GroupExportListBox()->rowCount(), 16);
        QCOMPARE(w.GroupExportListBox()->headings(), QStringList({"Group Name", "Group ID"}));
        QCOMPARE(w.GroupExportListBox()->columnWidths(), QString("175"));
        QCOMPARE(w.PresetMenu()->count(), 1);
        QStringList help = w.StaticText43()->text().split(QLatin1Char('\n'));
        QCOMPARE(help.size(), 12);
        QCOMPARE(help.at(1), QString());
        QCOMPARE(help.at(9), QString("<faddress> = Forward Address"));
    }

    void firstOpeningShowsTheStartUpValues()
    {
        MacOSXSSetup& w = open();
        // The box is ticked because the stored user ID start, 1025, is not 0. A start of 0 stands
        // for "do not create user IDs", which is also what OK stores when the box is unticked.
        QVERIFY(w.CreateUIDbox()->isChecked());
        QVERIFY(w.UIDStartField()->isEnabled());
        QCOMPARE(w.UIDStartField()->text(), QString("1025"));
        QCOMPARE(w.GIDField()->text(), QString("20"));
        QCOMPARE(w.GIDStartField()->text(), QString("1000"));
        QCOMPARE(w.PathMenu()->currentText(), QString("Short name"));
        // No quota has been stored at this point, and the field shows that as 0 rather than as an
        // empty text.
        QCOMPARE(w.DiskQuotaField()->text(), QString("0"));
        QVERIFY(w.Nonebutton()->isChecked());
        QVERIFY(!w.MailGroupBox()->isEnabled());
        QVERIFY(!w.EmailasForwardCheckbox()->isEnabled());
        QVERIFY(!w.GroupExportListBox()->isEnabled());
        QCOMPARE(w.PresetMenu()->currentText(), QString("None"));
        // Must be false once the opening is done, just as the preset tests require it after a
        // load, including one that found no file.
        QVERIFY(!w.changingset);
    }

    // ---- OK: the check of the IDs and the storing -----------------------------------------------------------------

    void okChecksTheIds_data()
    {
        // A user ID is accepted from 100 to 2147483647, both included. Group IDs, whether the
        // primary one, the first one for new groups or one in the list, may not be negative or go
        // beyond 2147483647. The user ID is checked first, so its alert wins when both are wrong.
        QTest::addColumn<QString>("uid");
        QTest::addColumn<bool>("createUid");
        QTest::addColumn<QString>("gid");
        QTest::addColumn<QString>("gidStart");
        QTest::addColumn<QString>("listId");
        QTest::addColumn<QString>("alert"); // empty: OK stores and closes
        QTest::newRow("user ID 99") << "99" << true << "20"
                                    << "1000"
                                    << ""
                                    << "User ID is out of range.";
        QTest::newRow("user ID 100") << "100" << true << "20"
                                     << "1000"
                                     << ""
                                     << "";
        QTest::newRow("largest user ID") << "2147483647" << true << "20"
                                         << "1000"
                                         << ""
                                         << "";
        QTest::newRow("user ID beyond 32 bits") << "2147483648" << true << "20"
                                                << "1000"
                                                << ""
                                                << "User ID is out of range.";
        QTest::newRow("user ID empty") << "" << true << "20"
                                       << "1000"
                                       << ""
                                       << "User ID is out of range.";
        QTest::newRow("user ID no digits") << "abc" << true << "20"
                                           << "1000"
                                           << ""
                                           << "User ID is out of range.";
        // The field is checked even when the box is unticked and the field disabled: 50 left in it
        // is refused. The next row shows that 1025 left in it passes, with 0 stored as the user ID
        // start.
        QTest::newRow("unticked, 50 left in the field") << "50" << false << "20"
                                                        << "1000"
                                                        << ""
                                                        << "User ID is out of range.";
        QTest::newRow("unticked, 1025 left in the field") << "1025" << false << "20"
                                                          << "1000"
                                                          << ""
                                                          << "";
        QTest::newRow("both out of range: the user ID's alert") << "99" << true << "4294967296"
                                                                << "1000"
                                                                << ""
                                                                << "User ID is out of range.";
        QTest::newRow("group ID beyond 32 bits") << "1025" << true << "2147483648"
                                                 << "1000"
                                                 << ""
                                                 << "Group ID is out of range";
        QTest::newRow("group ID minus five") << "1025" << true << "-5"
                                             << "1000"
                                             << ""
                                             << "Group ID is out of range";
        QTest::newRow("first group ID minus five") << "1025" << true << "20"
                                                   << "-5"
                                                   << ""
                                                   << "Group ID is out of range";
        QTest::newRow("listed group ID minus one") << "1025" << true << "20"
                                                   << "1000"
                                                   << "-1"
                                                   << "Group ID is out of range";
        // An empty group ID is accepted, unlike an empty user ID, for which the lower limit of 100
        // applies.
        QTest::newRow("group ID empty") << "1025" << true << ""
                                        << "1000"
                                        << ""
                                        << "";
        QTest::newRow("largest group ID") << "1025" << true << "2147483647"
                                          << "1000"
                                          << ""
                                          << "";
        QTest::newRow("first group ID beyond 32 bits") << "1025" << true << "20"
                                                       << "4294967295"
                                                       << ""
                                                       << "Group ID is out of range";
        QTest::newRow("a listed group ID beyond 32 bits") << "1025" << true << "20"
                                                          << "1000"
                                                          << "3000000000"
                                                          << "Group ID is out of range";
    }
    void okChecksTheIds()
    {
        QFETCH(QString, uid);
        QFETCH(bool, createUid);
        QFETCH(QString, gid);
        QFETCH(QString, gidStart);
        QFETCH(QString, listId);
        QFETCH(QString, alert);
        MacOSXSSetup& w = open();
        w.CreateUIDbox()->setChecked(createUid);
        w.UIDStartField()->setText(uid);
        w.GIDField()->setText(gid);
        w.GIDStartField()->setText(gidStart);
        w.ShellField()->setText("/bin/zsh");
        // A name is put beside the listed ID because rows count only up to the first one without a
        // name. With no ID to test, the list stays untouched and the group export unticked.
        if (!listId.isEmpty()) {
            w.GroupExportCheckbox()->setChecked(true);
            w.GroupExportListBox()->item(0, 0)->setText("staff");
            w.GroupExportListBox()->item(0, 1)->setText(listId);
        }
        // Emptied right before the click, so a pending alert can only come from this OK.
        Module1::alert = {};
        w.OKButton()->click();
        if (alert.isEmpty()) {
            QVERIFY(!Module1::alert.pending);
            QVERIFY(!MacOSXSSetup::existing());
            QCOMPARE(Module1::XShell, QString("/bin/zsh"));
            // An unticked box stores 0 whatever the field holds. The ticked case is compared as a
            // floating-point number, which holds every accepted ID exactly.
            QCOMPARE(Module1::UIDStart, createUid ? exportusers::setup::numericValue(uid) : 0.0);
            QCOMPARE(Module1::GID, exportusers::setup::toInt32(exportusers::setup::numericValue(gid)));
            QCOMPARE(m_buttonResets, 1);
        } else {
            QVERIFY(Module1::alert.pending);
            // The whole check comes before the first setting is stored. The shell typed above is
            // valid, and still XShell must stay empty and the user ID start at 1025 when any of
            // the IDs is refused.
            QCOMPARE(Module1::alert.message, alert);
            QCOMPARE(Module1::alert.icon, 2);
            QVERIFY(!Module1::alert.beep);
            // Refused: the window stays open as typed and nothing is stored.
            QCOMPARE(MacOSXSSetup::existing(), &w);
            QCOMPARE(w.UIDStartField()->text(), uid);
            QCOMPARE(Module1::XShell, QString());
            QCOMPARE(Module1::UIDStart, 1025.0);
            QCOMPARE(m_buttonResets, 0);
        }
    }

    void okStoresEverySetting()
    {
        // The two buttons are disabled by hand below, so finding them enabled after OK proves that
        // OK did it and that they were not simply enabled from the start.
        Module1::numofusers = 3;
        Window1& main = Window1::instance();
        main.ExportSelPopup()->setListIndex(0);
        main.CreateButton()->setEnabled(false);
        main.ExportToServerButton()->setEnabled(false);
        MacOSXSSetup& w = open();
        setEveryControl(w);
        // Replaces the path set by setEveryControl() with one that has spaces at both ends; OK
        // stores it without them.
        w.PictureField()->setText("  /pics/<sname>.png  ");
        pressOK(w);
        // OK enables the export buttons of the main window.
        QVERIFY(main.CreateButton()->isEnabled());
        QVERIFY(main.previewbutton()->isEnabled());
        QVERIFY(main.ExportToServerButton()->isEnabled());
        QCOMPARE(Module1::XShell, QString("/bin/zsh"));
        QCOMPARE(Module1::UIDStart, 2000.0);
        QCOMPARE(Module1::DORURPicturePath, QString("/pics/<sname>.png"));
        QCOMPARE(Module1::CommentBatch, QString("Class of 2027"));
        QCOMPARE(Module1::DORURKeywords, QString("pupil,year9"));
        QCOMPARE(Module1::XSharepoint, QString("/Network/Servers/fs1.school.lan/Users"));
        QCOMPARE(Module1::AFPURL, QString("fs1.school.lan/Users"));
        QCOMPARE(Module1::DORURHomeShortname, false);
        QCOMPARE(Module1::DORURPath, QString("Class2027/"));
        // Typed as 250 megabytes and stored in bytes: 250 * 1024 * 1024 = 262144000.
        QCOMPARE(Module1::DORURDiskQuota, QString("262144000"));
        QCOMPARE(Module1::GID, 30);
        QCOMPARE(Module1::DORURExportGroups, true);
        QCOMPARE(UsersModule::MOSXGroups.size(), 16);
        QCOMPARE(UsersModule::MOSXGroups.last(), QString("group16"));
        // The fifth group has a name and no ID and is kept with 0, so the list of names and the
        // list of IDs stay the same length and a group's name and ID share one index.
        QCOMPARE(UsersModule::MOSXGIDs.at(4), 0);
        QCOMPARE(UsersModule::MOSXGIDs.at(15), 2016);
        QCOMPARE(Module1::GIDStart, 5000);
        QCOMPARE(Module1::DORURUseEmailasForward, true);
        // The expected attribute is built by the setup's own mailAttribute() from the typed
        // values. This checks that the right values reach it; the wording of the attribute is not
        // pinned here.
        exportusers::setup::MailSettings mail{exportusers::setup::MailState::Enabled,
                                              exportusers::setup::MailAccess::ImapOnly, "mail.school.lan", "100"};
        QCOMPARE(Module1::ASIPMADm, exportusers::setup::mailAttribute(mail));
        QCOMPARE(Module1::DORUREmail, QString("school.lan"));
        QCOMPARE(Module1::DORURChatAIM, QString("aim-<sname>"));
        QCOMPARE(Module1::DORURChatICQ, QString("1234567"));
        QCOMPARE(Module1::DORURChatJabber, QString("<sname>@jabber.school.lan"));
        QCOMPARE(Module1::DORURChatMSN, QString("<sname>@msn.example"));
        QCOMPARE(Module1::DORURChatYahoo, QString("<sname>_y"));
        QCOMPARE(Module1::DORURWeblog, QString("https://blog.school.lan/<sname>"));
        QCOMPARE(Module1::WinProfilePath, QString("\\\\fs1\\profiles\\<sname>"));
        QCOMPARE(Module1::WinLoginScript, QString("logon.bat"));
        QCOMPARE(Module1::WinHD, QString("H"));
        QCOMPARE(Module1::WinPath, QString("\\\\fs1\\<sname>"));
    }

    void reopenAndOkKeepsEverySetting_data()
    {
        // Both numbers are positions in the button lists of the test below: states are 0 for none,
        // 1 for enabled and 2 for forward; accesses are 0 for both, 1 for POP only and 2 for IMAP
        // only.
        QTest::addColumn<int>("mailState");
        QTest::addColumn<int>("access");
        QTest::newRow("enabled, IMAP only") << 1 << 2;
        QTest::newRow("enabled, POP only") << 1 << 1;
        QTest::newRow("forward, POP only") << 2 << 1;
        QTest::newRow("off, both") << 0 << 0;
    }
    void reopenAndOkKeepsEverySetting()
    {
        QFETCH(int, mailState);
        QFETCH(int, access);
        MacOSXSSetup& first = open();
        setEveryControl(first);
        // The location is stored inside the mail attribute and read out of it again on opening.
        // Markup characters and a text that looks like one of the attribute's own words must come
        // back as typed and not change the mail state that is read.
        first.MailLocation()->setText("mail-enabled & <main>");
        QList<kit::RadioButton*> states{first.Nonebutton(), first.Enablebutton(), first.ForwardButton()};
        QList<kit::RadioButton*> accesses{first.Bothbutton(), first.Poponlybutton(), first.IMAPonlybutton()};
        // State first, then access, because choosing "Enabled" sets the access back to both
        // protocols.
        states.at(mailState)->setChecked(true);
        accesses.at(access)->setChecked(true);
        // With mail off the box is unticked and disabled, so it is ticked only for the other two
        // states. The last check of this test expects the stored setting to follow the same rule.
        if (mailState != 0)
            first.EmailasForwardCheckbox()->setChecked(true);
        const QStringList before = snapshot(first);
        pressOK(first);
        const QString attribute = Module1::ASIPMADm;
        const QStringList groups = UsersModule::MOSXGroups;
        const QList<int> ids = UsersModule::MOSXGIDs;

        MacOSXSSetup& second = open();
        // Compares every control at once. In the row with mail off this also means that the mail
        // location and quota survive although mail is not used.
        QCOMPARE(snapshot(second), before);
        pressOK(second);
        // A second OK without an edit must store exactly what the first one did; otherwise merely
        // opening and confirming the window would alter the settings a little each time.
        QCOMPARE(Module1::ASIPMADm, attribute);
        QCOMPARE(UsersModule::MOSXGroups, groups);
        QCOMPARE(UsersModule::MOSXGIDs, ids);
        QCOMPARE(Module1::DORURUseEmailasForward, mailState != 0);
    }

    void groupRowsStopAtTheFirstEmptyName()
    {
        MacOSXSSetup& w = open();
        w.GroupExportCheckbox()->setChecked(true);
        kit::Listbox* list = w.GroupExportListBox();
        list->item(0, 0)->setText("staff");
        list->item(0, 1)->setText("1100");
        // The second row has no ID and is stored with 0. Row 2 has no name and ends the list, so
        // "lost" in row 3 is not stored although it has a name.
        list->item(1, 0)->setText("pupils");
        list->item(3, 0)->setText("lost");
        pressOK(w);
        QCOMPARE(UsersModule::MOSXGroups, QStringList({"staff", "pupils"}));
        QCOMPARE(UsersModule::MOSXGIDs, QList<int>({1100, 0}));

        // Unticked, the earlier groups are kept and shown again.
        MacOSXSSetup& again = open();
        // Unticking the box switches the group export off but does not clear the groups, so
        // ticking it again later brings back the earlier list.
        again.GroupExportCheckbox()->setChecked(false);
        pressOK(again);
        QCOMPARE(UsersModule::MOSXGroups, QStringList({"staff", "pupils"}));
        QCOMPARE(Module1::DORURExportGroups, false);
        MacOSXSSetup& third = open();
        QCOMPARE(third.GroupExportListBox()->item(1, 0)->text(), QString("pupils"));
        QCOMPARE(third.GroupExportListBox()->item(0, 1)->text(), QString("1100"));
    }

    void quotaComesBackInMegabytes_data()
    {
        // The field is in megabytes and the setting in bytes: 100 becomes 100 * 1048576 =
        // 104857600 and is divided back to 100 on opening. A zero, an empty field and a text
        // without a number are all stored as an empty text, and that is shown as 0.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("100") << "100"
                             << "104857600"
                             << "100";
        QTest::newRow("0") << "0"
                           << ""
                           << "0";
        QTest::newRow("empty") << ""
                               << ""
                               << "0";
        QTest::newRow("no number") << "lots"
                                   << ""
                                   << "0";
    }
    void quotaComesBackInMegabytes()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        MacOSXSSetup& w = open();
        w.DiskQuotaField()->setText(typed);
        pressOK(w);
        QCOMPARE(Module1::DORURDiskQuota, stored);
        // A new window, filled from the stored setting, since pressOK() has closed and destroyed
        // the first one.
        QCOMPARE(open().DiskQuotaField()->text(), shown);
    }

    void driveLetterOnOpening_data()
    {
        // The stored letter is matched with its case: "H" selects entry 8, while "h" matches no
        // entry and is shown as free text with the index left at 0.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::newRow("H") << "H" << 8 << "H";
        QTest::newRow("h") << "h" << 0 << "h";
        QTest::newRow("empty") << "" << 0 << "";
    }
    void driveLetterOnOpening()
    {
        QFETCH(QString, stored);
        QFETCH(int, index);
        QFETCH(QString, text);
        Module1::WinHD = stored;
        MacOSXSSetup& w = open();
        QCOMPARE(w.WinHDCombo()->currentIndex(), index);
        QCOMPARE(w.WinHDCombo()->currentText(), text);
    }

    void cancelAndCloseBoxStoreNothing()
    {
        MacOSXSSetup& w = open();
        w.ShellField()->setText("/bin/zsh");
        w.CancelButton()->click();
        QVERIFY(!MacOSXSSetup::existing());
        closed();
        QCOMPARE(Module1::XShell, QString());
        // The second window shows the empty stored value, so neither the settings nor a kept
        // window carried over the shell typed before Cancel.
        MacOSXSSetup& again = open();
        QCOMPARE(again.ShellField()->text(), QString());
        // Leaves the fourth tab in front, so that the last check can tell a fresh window from one
        // that remembers its tab.
        again.TabPanel1()->setCurrentIndex(3);
        again.ShellField()->setText("/bin/zsh");
        again.close();
        QVERIFY(!MacOSXSSetup::existing());
        closed();
        QCOMPARE(Module1::XShell, QString());
        QCOMPARE(m_buttonResets, 0);
        // A fresh window starts on the first tab.
        QCOMPARE(open().TabPanel1()->currentIndex(), 0);
    }

    void returnAndEscape()
    {
        MacOSXSSetup& w = open();
        // A widget can hold the keyboard focus only in the active window, and a test run does not
        // make a window active by itself.
        QApplication::setActiveWindow(&w);
        w.ShellField()->setFocus();
        w.ShellField()->setText("/bin/sh");
        // Return in a text field has to reach the default button, OK. Escape further down has to
        // reach Cancel, which leaves the earlier "/bin/sh" stored.
        QTest::keyClick(w.ShellField(), Qt::Key_Return);
        QVERIFY(!MacOSXSSetup::existing());
        closed();
        QCOMPARE(Module1::XShell, QString("/bin/sh"));
        MacOSXSSetup& again = open();
        QApplication::setActiveWindow(&again);
        again.ShellField()->setFocus();
        again.ShellField()->setText("/bin/ksh");
        QTest::keyClick(again.ShellField(), Qt::Key_Escape);
        QVERIFY(!MacOSXSSetup::existing());
        closed();
        QCOMPARE(Module1::XShell, QString("/bin/sh"));
    }

    void shownModallyFromTheMainWindow()
    {
        // Registered before ShowModal(), which does not come back until the window is closed. The
        // staged steps run while it is open and end with the click on OK that lets the call
        // return.
        kit::dialogs::stageWindow("MacOSXSSetup", [](kit::Window* window) {
            auto* w = static_cast<MacOSXSSetup*>(window);
            w->ShellField()->setText("/bin/bash");
            w->OKButton()->click();
        });
        MacOSXSSetup::instance().ShowModal();
        QVERIFY(!MacOSXSSetup::existing());
        QCOMPARE(Module1::XShell, QString("/bin/bash"));
    }

    // ---- Field behaviour ------------------------------------------------------------------------------------------

    void mailStateEnablesItsControls_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("useEmailAsForward"); // the stored setting
        QTest::addColumn<bool>("tickedBefore");
        QTest::addColumn<bool>("frameEnabled");
        QTest::addColumn<bool>("boxEnabled");
        QTest::addColumn<bool>("boxTicked");
        // None always unticks and disables the box. Enabled leaves the tick alone and ignores the
        // stored setting. Forward ticks the box if the stored setting says so and otherwise leaves
        // it as it was; it never takes a tick away. Only Enabled opens the mail frame.
        QTest::newRow("None unticks and disables") << "Nonebutton" << true << true << false << false << false;
        QTest::newRow("Enabled keeps the tick") << "Enablebutton" << false << true << true << true << true;
        QTest::newRow("Enabled, unticked") << "Enablebutton" << true << false << true << true << false;
        QTest::newRow("Forward ticks when stored") << "ForwardButton" << true << false << false << true << true;
        QTest::newRow("Forward, not stored") << "ForwardButton" << false << false << false << true << false;
        QTest::newRow("Forward keeps a tick") << "ForwardButton" << false << true << false << true << true;
    }
    void mailStateEnablesItsControls()
    {
        QFETCH(QString, button);
        QFETCH(bool, useEmailAsForward);
        QFETCH(bool, tickedBefore);
        QFETCH(bool, frameEnabled);
        QFETCH(bool, boxEnabled);
        QFETCH(bool, boxTicked);
        MacOSXSSetup& w = open();
        // Every row starts from "Enabled", where the box can be ticked. In the rows that test
        // "Enabled" the later click therefore hits the button already chosen, and it must change
        // neither the box nor the frame.
        w.Enablebutton()->click();
        w.EmailasForwardCheckbox()->setChecked(tickedBefore);
        // Set after the opening and before the click, so the outcome shows that the setting is
        // read when the button is pressed and not remembered from the opening.
        Module1::DORURUseEmailasForward = useEmailAsForward;
        w.control<kit::RadioButton>(button)->click();
        QCOMPARE(w.MailGroupBox()->isEnabled(), frameEnabled);
        QCOMPARE(w.MailLocation()->isEnabled(), frameEnabled);
        QCOMPARE(w.Poponlybutton()->isEnabled(), frameEnabled);
        QCOMPARE(w.EmailasForwardCheckbox()->isEnabled(), boxEnabled);
        QCOMPARE(w.EmailasForwardCheckbox()->isChecked(), boxTicked);
    }

    void radioGroupsAreIndependent()
    {
        MacOSXSSetup& w = open();
        // The state buttons and the access buttons exclude each other only within their own group:
        // choosing IMAP only leaves "Enabled" chosen, and moving on to Forward leaves IMAP only
        // chosen.
        w.ForwardButton()->click();
        w.Enablebutton()->click();
        w.IMAPonlybutton()->click();
        QVERIFY(w.Enablebutton()->isChecked());
        w.ForwardButton()->click();
        QVERIFY(w.IMAPonlybutton()->isChecked());
        // Choosing "Enabled" always comes back to both protocols.
        w.Enablebutton()->click();
        QVERIFY(w.Bothbutton()->isChecked());
    }

    void leadingCheckBoxes()
    {
        MacOSXSSetup& w = open();
        w.CreateUIDbox()->click();
        QVERIFY(!w.UIDStartField()->isEnabled());
        w.CreateUIDbox()->click();
        QVERIFY(w.UIDStartField()->isEnabled());
        // Ticking the box again selects the whole number in the field, so typing replaces it.
        QCOMPARE(w.UIDStartField()->selectedText(), QString("1025"));

        w.GroupExportCheckbox()->click();
        for (QWidget* c :
             std::initializer_list<QWidget*>{w.GroupsGroupBox(), w.GroupExportIncrementCheckbox(), w.GIDStartField(),
                                             w.GroupExportListBox(), w.GroupExportTipLabel()})
            QVERIFY2(c->isEnabled(), qPrintable(c->objectName()));
        w.GroupExportCheckbox()->click();
        for (QWidget* c :
             std::initializer_list<QWidget*>{w.GroupsGroupBox(), w.GroupExportIncrementCheckbox(), w.GIDStartField(),
                                             w.GroupExportListBox(), w.GroupExportTipLabel()})
            QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
        // The primary group's ID sits outside the part that the box switches; users need it
        // whether or not groups are exported.
        QVERIFY(w.GIDField()->isEnabled());
    }

    void numericFieldsTakeDigitsOnly_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        // Four fields times six keys give 24 rows. Minus and full stop are refused like letters,
        // so neither a sign nor a fraction can be typed, while backspace has to pass although it
        // is no digit: 12 becomes 1.
        for (const char* f : {"UIDStartField", "GIDField", "GIDStartField", "MailQuotaField"}) {
            const QString n = QString::fromLatin1(f);
            QTest::addRow("%s: digit", f) << n << "12" << int(Qt::Key_9) << "9"
                                          << "129";
            QTest::addRow("%s: letter", f) << n << "12" << int(Qt::Key_A) << "a"
                                           << "12";
            QTest::addRow("%s: minus", f) << n << "12" << int(Qt::Key_Minus) << "-"
                                          << "12";
            QTest::addRow("%s: full stop", f) << n << "12" << int(Qt::Key_Period) << "."
                                              << "12";
            QTest::addRow("%s: space", f) << n << "12" << int(Qt::Key_Space) << " "
                                          << "12";
            QTest::addRow("%s: backspace", f) << n << "12" << int(Qt::Key_Backspace) << ""
                                              << "1";
        }
    }
    void numericFieldsTakeDigitsOnly()
    {
        QFETCH(QString, field);
        QFETCH(QString, before);
        QFETCH(int, key);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        MacOSXSSetup& w = open();
        // The three boxes and buttons enable the fields under test, since a disabled field takes
        // no keys: the user ID start, the mail quota in the mail frame and the first group ID.
        w.CreateUIDbox()->setChecked(true);
        w.Enablebutton()->setChecked(true);
        w.GroupExportCheckbox()->setChecked(true);
        auto* f = w.control<kit::TextField>(field);
        f->setText(before);
        f->setCursorPosition(int(before.size()));
        QTest::keyClick(f, Qt::Key(key), Qt::NoModifier);
        Q_UNUSED(typed);
        QCOMPARE(f->text(), after);
    }

    void numericFieldsKeepTheirEditingKeys()
    {
        MacOSXSSetup& w = open();
        kit::TextField* f = w.UIDStartField();
        f->setText("1025");
        // The cursor starts behind the last digit and goes two to the left, so it stands before
        // the 2 of 1025. Delete removes that digit and leaves 105; Home and 7 then give 7105.
        f->setCursorPosition(4);
        QTest::keyClick(f, Qt::Key_Left);
        QTest::keyClick(f, Qt::Key_Left);
        QTest::keyClick(f, Qt::Key_Delete);
        QCOMPARE(f->text(), QString("105"));
        QTest::keyClick(f, Qt::Key_Home);
        QTest::keyClick(f, Qt::Key_7);
        QCOMPARE(f->text(), QString("7105"));
        // True means the character is refused. Tab and the control character of the paste key have
        // to come out false, or the field would swallow the keys that leave it or paste into it.
        // The accented letter shows that characters beyond ASCII are refused too.
        QVERIFY(!MacOSXSSetup::keepsOutOfNumericField(QString(QChar(9))));  // Tab moves on
        QVERIFY(!MacOSXSSetup::keepsOutOfNumericField(QString(QChar(22)))); // Ctrl+V
        QVERIFY(MacOSXSSetup::keepsOutOfNumericField(QStringLiteral("é")));
        // Pasted text keeps its digits.
        QApplication::clipboard()->setText(QStringLiteral("20x3 0"));
        // The clipboard is read back first because some platform plugins do not keep it; the rest
        // of the method depends on it and is skipped there.
        if (QApplication::clipboard()->text() != QLatin1String("20x3 0"))
            QSKIP("this platform plugin keeps no clipboard");
        // The cursor stands behind the 1, and of "20x3 0" the digits 2, 0, 3 and 0 are taken,
        // which makes 12030.
        f->setText("1");
        f->setCursorPosition(1);
        QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f->text(), QString("12030"));
        // Pasted beyond the field's ten characters, the digits are cut to ten.
        QApplication::clipboard()->setText(QStringLiteral("123456789012"));
        f->selectAll();
        QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f->text(), QString("1234567890"));
    }

    void driveCombo_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        // Only a capital letter picks an entry. A typed word that begins with one leaves just that
        // letter, so "Home" ends as "H" at index 8. The square bracket is the character right
        // after Z and tests the upper end of the range.
        QTest::newRow("capital C") << "C" << 3 << "C";
        QTest::newRow("small c") << "c" << 0 << "c";
        QTest::newRow("square bracket") << "[" << 0 << "[";
        QTest::newRow("a word beginning with a capital") << "Home" << 8 << "H";
    }
    void driveCombo()
    {
        QFETCH(QString, typed);
        QFETCH(int, index);
        QFETCH(QString, text);
        MacOSXSSetup& w = open();
        QComboBox* combo = w.WinHDCombo();
        combo->setFocus();
        // Emptied first, because the typed characters would otherwise be added to the text already
        // there.
        combo->lineEdit()->clear();
        QTest::keyClicks(combo->lineEdit(), typed);
        QCOMPARE(combo->currentText(), text);
        // The index is compared only where an entry is expected. For free text the row's 0 is not
        // checked, and the text alone decides.
        if (index > 0)
            QCOMPARE(combo->currentIndex(), index);
    }

    void groupListIsEditableStripedAndNeverSorted()
    {
        MacOSXSSetup& w = open();
        kit::Listbox* list = w.GroupExportListBox();
        QVERIFY(list->item(0, 0)->flags() & Qt::ItemIsEditable);
        QVERIFY(list->item(15, 1)->flags() & Qt::ItemIsEditable);
        list->item(0, 0)->setText("zeta");
        list->item(1, 0)->setText("alpha");
        w.GroupExportCheckbox()->setChecked(true);
        // A click on the heading is the usual way to sort a list. "zeta" above "alpha" would
        // change places if sorting were on, and the order matters because it is the order in which
        // the groups are stored.
        QTest::mouseClick(list->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(list->horizontalHeader()->sectionViewportPosition(0) + 5, 5));
        QCOMPARE(list->item(0, 0)->text(), QString("zeta"));
        // Drawn: rows 0 and 2 striped, row 1 not, and the first column's grey line on its last pixel.
        const QImage drawn = list->viewport()->grab().toImage();
        // The points lie at heights 9, 27 and 45, the middles of the first three rows at 18 pixels
        // a row. The point at 174 is the last pixel of a first column 175 wide.
        QCOMPARE(drawn.pixelColor(60, 9), QColor(243, 246, 250));
        QCOMPARE(drawn.pixelColor(60, 27), QColor(Qt::white));
        QCOMPARE(drawn.pixelColor(60, 45), QColor(243, 246, 250));
        QCOMPARE(drawn.pixelColor(174, 27), QColor(207, 207, 207));
        QVERIFY(MacOSXSSetup::groupRowStriped(0));
        QVERIFY(!MacOSXSSetup::groupRowStriped(1));
        QVERIFY(MacOSXSSetup::groupRowStriped(4));
        // The line stands on the last pixel of the column, counted from the column's own left
        // edge: 175 - 1 = 174 and 40 - 1 = 39. A column for which the text gives no width has no
        // line, shown by -1.
        QCOMPARE(MacOSXSSetup::groupSeparatorX("175", 0), 174);
        QCOMPARE(MacOSXSSetup::groupSeparatorX("175", 1), -1);
        QCOMPARE(MacOSXSSetup::groupSeparatorX("*,40", 1), 39);
    }

    // ---- Presets --------------------------------------------------------------------------------------------------

    void presetsAreListed()
    {
        putPreset("Year 9", "Shell\t/bin/sh\n");
        // A name beginning with a dot is hidden and must not appear in the menu.
        putPreset(".hidden", "Shell\t/bin/sh\n");
        // Names no preset can load from are not listed: a control character, bytes that are no text.
        putPreset("Tab\there", "Shell\t/bin/sh\n");
        putPreset("Line\nbreak", "Shell\t/bin/sh\n");
        // The byte 0xFF cannot occur in UTF-8, and no QString encodes to it, so the name is joined
        // from bytes and the file made with the system call. This is also why init() removes the
        // folder by its bytes.
        const int fd = ::open(QFile::encodeName(presetFolder() + "/Bad ") + "\xFF name", O_WRONLY | O_CREAT, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
        // A folder is listed beside the files, although choosing it loads nothing;
        // aFolderOrAMissingFileLoadsNothing() covers that.
        QDir().mkpath(presetFolder() + "/A folder");
        MacOSXSSetup& w = open();
        QStringList items;
        for (int i = 0; i < w.PresetMenu()->count(); ++i)
            items << w.PresetMenu()->itemText(i);
        QCOMPARE(items, QStringList({"None", "A folder", "Year 9"}));
        QCOMPARE(w.PresetMenu()->currentIndex(), 0);
    }

    void presetRoundTripWithEveryControl()
    {
        putPreset("Every Control", fixture("every-control.preset"));
        MacOSXSSetup& w = open();
        // Choosing the entry loads the file at once, so all checks below see the loaded values
        // without a further step.
        w.PresetMenu()->setCurrentText("Every Control");
        QVERIFY(!w.changingset);
        QCOMPARE(w.ShellField()->text(), QString("/bin/zsh"));
        QCOMPARE(w.UIDStartField()->text(), QString("2000"));
        QCOMPARE(w.PictureField()->text(), QString("/Library/User Pictures/<sname>.png"));
        QCOMPARE(w.SharepointField()->text(), QString("/Network/Servers/fs1.school.lan/Users"));
        QCOMPARE(w.PathMenu()->currentText(), QString("None"));
        QCOMPARE(w.DiskQuotaField()->text(), QString("250"));
        QCOMPARE(w.GIDField()->text(), QString("30"));
        QVERIFY(w.GroupExportCheckbox()->isChecked());
        // All sixteen group rows come back, the last one too.
        QCOMPARE(w.GroupExportListBox()->item(15, 0)->text(), QString("group16"));
        QCOMPARE(w.GroupExportListBox()->item(15, 1)->text(), QString("2016"));
        // The row saved without an ID comes back empty and not as 0, so saving the preset again
        // does not change it.
        QCOMPARE(w.GroupExportListBox()->item(4, 1)->text(), QString());
        QVERIFY(w.Enablebutton()->isChecked());
        QVERIFY(w.IMAPonlybutton()->isChecked());
        QVERIFY(w.EmailasForwardCheckbox()->isChecked());
        QCOMPARE(w.MailLocation()->text(), QString("mail.school.lan"));
        QCOMPARE(w.MailQuotaField()->text(), QString("100"));
        QCOMPARE(w.EmailField()->text(), QString("school.lan"));
        QCOMPARE(w.WeblogField()->text(), QString("https://blog.school.lan/<sname>"));
        QCOMPARE(w.WinHDCombo()->currentIndex(), 8);
        QCOMPARE(w.WinPathField()->text(), QString("\\\\fs1\\<sname>"));
        // Written back, the file is the same to the byte.
        QFile::remove(presetPath("Every Control"));
        // Called directly instead of through the timer. As the file has just been removed, what is
        // read next can only be what this call wrote.
        w.SaveCurrentSet();
        QCOMPARE(read(presetPath("Every Control")), fixture("every-control.preset"));

        // Set by hand, every control gives the same file.
        w.PresetMenu()->setCurrentIndex(0);
        w.close();
        closed();
        MacOSXSSetup& fresh = open();
        // Adds a name to the menu without a file behind it. Choosing it loads nothing but gives
        // SaveCurrentSet() a preset to write to.
        fresh.PresetMenu()->addItem("By Hand");
        fresh.PresetMenu()->setCurrentText("By Hand");
        setEveryControl(fresh);
        fresh.SaveCurrentSet();
        // Split into lines so that a failure names the first line that differs instead of showing
        // two whole files.
        QCOMPARE(QString::fromUtf8(read(presetPath("By Hand"))).split('\n'),
                 QString::fromUtf8(fixture("every-control.preset")).split('\n'));
    }

    void handEditedPresetComesBackInTheWritersForm()
    {
        putPreset("Edited", fixture("hand-edited.preset"));
        MacOSXSSetup& w = open();
        // Values already in the window have to give way to those of the file: the shell becomes
        // /bin/tcsh, and "left over" in the last group row becomes class16.
        w.ShellField()->setText("/bin/old");
        w.GroupExportListBox()->item(15, 0)->setText("left over");
        w.PresetMenu()->setCurrentText("Edited");
        QCOMPARE(w.ShellField()->text(), QString("/bin/tcsh"));
        QCOMPARE(w.CommentField()->text(), QString("second"));
        QCOMPARE(w.PictureField()->text(), QString("/pics/<sname>.jpg"));
        QVERIFY(w.GroupExportCheckbox()->isChecked());
        QCOMPARE(w.PathMenu()->currentText(), QString("None"));
        QVERIFY(w.ForwardButton()->isChecked());
        QVERIFY(w.Bothbutton()->isChecked());
        QCOMPARE(w.GroupExportListBox()->item(0, 0)->text(), QString("class01"));
        QCOMPARE(w.GroupExportListBox()->item(15, 0)->text(), QString("class16"));
        QCOMPARE(w.WinHDCombo()->currentText(), QString("q"));
        // The load's changes arm the autosave, which writes the file back in the writer's form.
        timerFiresAfter(w, 31);
        const QString text = QString::fromUtf8(read(presetPath("Edited")));
        // The writer puts its entries in its own fixed order, here the shell followed by the user
        // ID start. An entry it does not know and carriage returns are not carried over, and all
        // sixteen group rows are written.
        QVERIFY(text.startsWith("Shell\t/bin/tcsh\nUIDstart\t"));
        QVERIFY(!text.contains("Colour"));
        QVERIFY(!text.contains('\r'));
        QVERIFY(text.contains("NoneEnableForward\tForward\n"));
        QVERIFY(text.contains("POPIMAP\tBoth\n"));
        QCOMPARE(text.count("GroupList\t"), 16);
    }

    void aFolderOrAMissingFileLoadsNothing()
    {
        putPreset("Full", fixture("every-control.preset"));
        QDir().mkpath(presetFolder() + "/A folder");
        MacOSXSSetup& w = open();
        w.PresetMenu()->setCurrentText("Full");
        w.PresetMenu()->setCurrentText("A folder");
        // When there is nothing to read, the plain fields keep what the previous preset put there,
        // while the group rows are emptied.
        QCOMPARE(w.ShellField()->text(), QString("/bin/zsh"));
        QCOMPARE(w.GroupExportListBox()->item(0, 0)->text(), QString());
        // Removed after the window has listed it, so the menu still offers a name whose file no
        // longer exists.
        QFile::remove(presetPath("Full"));
        w.PresetMenu()->setCurrentText("Full");
        QCOMPARE(w.ShellField()->text(), QString("/bin/zsh"));
        QVERIFY(!w.changingset);
    }

    void autosaveWaitsForAPause()
    {
        putPreset("Year 9", "Shell\t/bin/sh\n");
        MacOSXSSetup& w = open();
        w.PresetMenu()->setCurrentText("Year 9");
        // Loading a preset changes the fields, and that arms the autosave like an edit would.
        // Letting it fire once, more than 30 ticks later, leaves the timer off with mode 0, so
        // what follows is due to the test's own edits.
        timerFiresAfter(w, 31);
        QCOMPARE(w.Timer1()->mode(), 0);
        const QByteArray saved = read(presetPath("Year 9"));

        // Three edits 0.2 seconds apart, then exactly 30 ticks: not yet; one more tick: one save.
        w.CommentField()->setText("a");
        QCOMPARE(w.Timer1()->mode(), 2);
        // Each edit starts the wait anew. With the clock at 1031 after the first save, the edits
        // fall at 1031, 1043 and 1055. The firing at 1085 is 30 ticks after the last edit and
        // saves nothing; the one at 1086 is 31 ticks after it and saves.
        m_ticks += 12;
        w.CommentField()->setText("ab");
        m_ticks += 12;
        w.CommentField()->setText("abc");
        timerFiresAfter(w, 30);
        QCOMPARE(read(presetPath("Year 9")), saved);
        // The timer stays on after a firing that came too early; without that the edits would
        // never be saved.
        QCOMPARE(w.Timer1()->mode(), 2);
        timerFiresAfter(w, 1);
        QVERIFY(read(presetPath("Year 9")).contains("Comment\tabc\n"));
        QCOMPARE(w.Timer1()->mode(), 0);

        // The Info fields arm nothing; their values go with the next save.
        w.EmailField()->setText("school.lan");
        QCOMPARE(w.Timer1()->mode(), 0);
        // Cancel discards the settings but still writes the chosen preset, and that takes the mail
        // address along although editing it had not armed the timer.
        w.CancelButton()->click();
        closed();
        QVERIFY(read(presetPath("Year 9")).contains("InfoEmail\tschool.lan\n"));
    }

    void nonePresetWritesNothing()
    {
        MacOSXSSetup& w = open();
        w.ShellField()->setText("/bin/zsh");
        // Far more than the 30 ticks an autosave waits, so the folder stays empty because no
        // preset is chosen and not because the pause was too short.
        timerFiresAfter(w, 100);
        w.CancelButton()->click();
        closed();
        // Hidden entries are asked for as well, so a file with a leading dot left behind by a save
        // would be found too.
        QVERIFY(QDir(presetFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
    }

    void okAndCancelSaveTheChosenPresetTheCloseBoxDoesNot()
    {
        putPreset("Year 9", "Shell\t/bin/sh\n");
        MacOSXSSetup& w = open();
        w.PresetMenu()->setCurrentText("Year 9");
        w.ShellField()->setText("/bin/by-close-box");
        w.close();
        closed();
        // The file is unchanged to the byte. The close box drops the edit and also the save that
        // loading the preset had armed.
        QCOMPARE(read(presetPath("Year 9")), QByteArray("Shell\t/bin/sh\n"));

        MacOSXSSetup& again = open();
        QCOMPARE(again.PresetMenu()->currentText(), QString("None"));
        again.PresetMenu()->setCurrentText("Year 9");
        // The settings are not stored on Cancel, but the preset is: it is a document of its own,
        // and its edits are kept by both buttons.
        again.ShellField()->setText("/bin/by-cancel");
        again.CancelButton()->click();
        closed();
        QVERIFY(read(presetPath("Year 9")).startsWith("Shell\t/bin/by-cancel\n"));

        MacOSXSSetup& third = open();
        third.PresetMenu()->setCurrentText("Year 9");
        third.ShellField()->setText("/bin/by-ok");
        pressOK(third);
        QVERIFY(read(presetPath("Year 9")).startsWith("Shell\t/bin/by-ok\n"));
    }

    void aPendingSaveGoesToThePresetItWasMadeFor()
    {
        putPreset("First", "Shell\t/bin/first\n");
        putPreset("Second", "Shell\t/bin/second\n");
        MacOSXSSetup& w = open();
        w.PresetMenu()->setCurrentText("First");
        // Lets the save armed by loading First happen now, so that the save pending at the switch
        // below comes from the edit of the comment alone.
        timerFiresAfter(w, 31);
        w.CommentField()->setText("edited under First");
        // The pending edit has to be written to First before Second is loaded into the fields. In
        // the other order First would receive Second's values, or the edit would be lost.
        w.PresetMenu()->setCurrentText("Second");
        QVERIFY(read(presetPath("First")).contains("Comment\tedited under First\n"));
        QCOMPARE(w.ShellField()->text(), QString("/bin/second"));
        // The load has armed the timer again, this time for Second. The checks make sure that this
        // save goes to the new preset and leaves First alone.
        timerFiresAfter(w, 31);
        QVERIFY(read(presetPath("Second")).startsWith("Shell\t/bin/second\n"));
        QVERIFY(read(presetPath("First")).startsWith("Shell\t/bin/first\n"));
    }

    void aPresetThatCannotBeWrittenSaysSo()
    {
        // A folder with the preset's name makes the write fail on every system and for every user;
        // taking away permissions would not stop an administrator's account.
        QDir().mkpath(presetFolder() + "/Blocked");
        MacOSXSSetup& w = open();
        w.PresetMenu()->setCurrentText("Blocked");
        Module1::alert = {};
        w.SaveCurrentSet();
        QVERIFY(Module1::alert.pending);
        QCOMPARE(Module1::alert.message, QString("The preset file could not be written"));
        // The system's reason, here for opening a folder as a file, is added in brackets at the
        // end of the advice.
        QCOMPARE(Module1::alert.explanation, QString("Try giving read/write permissions to the Kavrelund folder and "
                                                     "all enclosed files and folders (Is a directory)"));
        QCOMPARE(Module1::alert.icon, 1);
        QVERIFY(Module1::alert.beep);
    }

    void newPresetThroughTheSheet()
    {
        MacOSXSSetup& w = open();
        w.ShellField()->setText("/bin/zsh");
        w.PushButton1()->click();
        ImportSetWindow* sheet = ImportSetWindow::existing();
        QVERIFY(sheet);
        QCOMPARE(sheet->StaticText1()->text(), QString("DORUR Users Setup Preset Name:"));
        sheet->EditField1()->setText("Year 10");
        sheet->OKButton()->click();
        closed();
        // The new name is added at the end of the menu, chosen, and its file written straight away
        // from what the window shows. The shell typed before is still there afterwards, so
        // choosing the new entry has not reset the fields.
        QCOMPARE(w.PresetMenu()->itemText(w.PresetMenu()->count() - 1), QString("Year 10"));
        QCOMPARE(w.PresetMenu()->currentText(), QString("Year 10"));
        QVERIFY(read(presetPath("Year 10")).startsWith("Shell\t/bin/zsh\n"));
        QCOMPARE(w.ShellField()->text(), QString("/bin/zsh"));
    }

    // An administrator's preset folder that is a link to a shared place: its presets are listed and load, and
    // New… refuses a name in use there, leaving that preset as it was.
    void aPresetFolderThatIsALink()
    {
        const QString shared = m_dir.filePath("shared/Users Setup");
        QDir().mkpath(shared);
        // The folder that holds the link has to exist before the link can be made. The preset
        // written next goes through the link into the shared folder.
        QDir().mkpath(m_dir.filePath("Preferences"));
        QVERIFY(QFile::link(shared, presetFolder()));
        putPreset("Year 9", "Shell\t/bin/sh\n");
        MacOSXSSetup& w = open();
        QStringList items;
        for (int i = 0; i < w.PresetMenu()->count(); ++i)
            items << w.PresetMenu()->itemText(i);
        QCOMPARE(items, QStringList({"None", "Year 9"}));
        w.PresetMenu()->setCurrentText("Year 9");
        QCOMPARE(w.ShellField()->text(), QString("/bin/sh"));

        // Leaving the preset writes the save that its loading had armed, so the file now holds
        // more than the one line put in at the start. The copy to compare with is therefore read
        // after this switch, and it is checked by its beginning only.
        w.PresetMenu()->setCurrentText("None");
        const QByteArray saved = read(shared + "/Year 9");
        QVERIFY(saved.startsWith("Shell\t/bin/sh\n"));
        w.ShellField()->setText("/bin/zsh");
        w.PushButton1()->click();
        ImportSetWindow* sheet = ImportSetWindow::existing();
        QVERIFY(sheet);
        sheet->EditField1()->setText("Year 9");
        sheet->OKButton()->click();
        // The refusal keeps the sheet open for another name, adds no menu entry and leaves the
        // existing file as it was. cleanup() removes the sheet.
        QCOMPARE(Module1::alert.message, QString("That preset name is in use."));
        QVERIFY(ImportSetWindow::existing());
        QCOMPARE(w.PresetMenu()->count(), 2);
        QCOMPARE(read(shared + "/Year 9"), saved);
    }

    void showFolderRevealsThePresetFolder()
    {
        MacOSXSSetup& w = open();
        w.PushButton2()->click();
        // The path arrives as the window passed it on, without anything being opened, and exactly
        // once.
        QCOMPARE(m_revealed, QStringList({presetFolder()}));
        QVERIFY(w.folderwasopened);
    }
};

// The program's application object, which keeps an exception inside an event handler from ending the run.
int main(int argc, char** argv)
{
    // Takes the place of the application object that QTEST_MAIN would make.
    kit::Application app(argc, argv);
    // The tests close their windows again and again. By default the closing of the last visible
    // one asks the application to quit, which could break off an event loop that a later test
    // starts.
    app.setQuitOnLastWindowClosed(false);
    TestMacOSXSSetup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_macosxssetup.moc"
