/*
 * Checks the help page on disk, then the ways of opening it: menu item, command name and tool bar
 * button. Normally a function installed through setUrlOpener collects the URLs in m_opened in
 * place of a browser; the launcher test removes it and puts its own xdg-open script on PATH.
 * Failures to open are read from the requests kept by kit::dialogs, which are cleared before the
 * action under test. The resources folder, the opener and the environment are shared by the whole
 * process, so a test that changes one restores it through a scope guard.
 */
#include "AppTestSupport.h"
#include "app/Menu.h"
#include "app/services/SystemUtil.h"
#include "app/services/Toolbar1.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QUrl>

// The help page: the built bundle carries it with every picture it shows, and
// both the Help menu item and the Help tool bar item open it in the browser.
class TestHelp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        resetApplication(m_dir);
        // The program as built: its Resources folder inside the bundle.
        kit::places::setOverride(kit::places::Place::ResourcesFolder, QStringLiteral(KAV_TEST_RESOURCES_DIR));
        // The lambda holds this, so cleanupTestCase takes it out again before the test object
        // goes.
        Module1::setUrlOpener([this](const QUrl& url) { m_opened << url; });
        app::initModuleState();
        app::startUp();
        Window1& w = Window1::instance();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }
    void cleanupTestCase()
    {
        Module1::setUrlOpener({});
        resetApplication(m_dir);
    }
    // Qt Test calls this before each test function and each data row, so URLs opened earlier do
    // not count in the next comparison.
    void init() { m_opened.clear(); }

    void bundleHoldsTheIndexAndEveryPictureItShows()
    {
        const QDir help(helpFolder());
        QFile index(help.filePath("index.htm"));
        QVERIFY2(index.open(QIODevice::ReadOnly), qPrintable(index.fileName()));
        const QString page = QString::fromUtf8(index.readAll());
        QVERIFY(page.contains("<title>Kavrelund Help</title>"));

        QStringList pictures;
        // Other attributes may stand before src, and the white space required in front of it keeps
        // names such as data-src from matching.
        const QRegularExpression src(QStringLiteral("<img[^>]*\\ssrc=\"([^\"]+)\""));
        for (auto m = src.globalMatch(page); m.hasNext();)
            pictures << m.next().captured(1);
        QVERIFY(pictures.size() >= 5);
        for (const QString& picture : pictures) {
            // A colon would mean a scheme such as http: or data:, and a leading slash an absolute
            // path; a picture must be relative to the help folder to be found in the bundle.
            QVERIFY2(!picture.contains(':') && !picture.startsWith('/'), qPrintable(picture));
            const QFileInfo file(help.filePath(picture));
            QVERIFY2(file.isFile() && file.size() > 0, qPrintable(picture));
        }

        // Every link inside the page leads to a heading that is there.
        const QRegularExpression link(QStringLiteral("href=\"#([^\"]+)\""));
        // Counted so that the check cannot pass merely because the pattern matched nothing.
        int links = 0;
        for (auto m = link.globalMatch(page); m.hasNext(); ++links) {
            const QString anchor = m.next().captured(1);
            QVERIFY2(page.contains(QStringLiteral("id=\"%1\"").arg(anchor)), qPrintable(anchor));
        }
        QVERIFY(links > 0);
    }

    void helpItemsOpenTheIndex_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("menu: Kavrelund Help") << "menu";
        QTest::newRow("tool bar: Help") << "toolbar";
        QTest::newRow("menu by name") << "command";
    }
    void helpItemsOpenTheIndex()
    {
        QFETCH(QString, item);
        Window1& w = Window1::instance();
        const int page = w.PagePanel1()->value();
        if (item == "menu") {
            QAction* a = Menu::existing()->item(QStringLiteral("helpkavrelundhelp"));
            QVERIFY(a);
            QCOMPARE(a->text(), QStringLiteral("Kavrelund Help"));
            QVERIFY(a->isEnabled());
            a->trigger();
        } else if (item == "toolbar") {
            QAction* help = w.Toolbar11()->Help;
            QVERIFY(help);
            // Clicking the button made for the action covers the tool bar itself, not just the
            // action's signal.
            QWidget* button = w.Toolbar11()->widgetForAction(help);
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            QVERIFY(Menu::runCommand(QStringLiteral("HelpKavrelundHelp")));
        }
        // init emptied m_opened, so equal lists also show that the page was opened exactly once.
        const QUrl expected = QUrl::fromLocalFile(QDir(helpFolder()).filePath("index.htm"));
        QCOMPARE(m_opened, QList<QUrl>{expected});
        // Opening help leaves the window on the pane it showed.
        QCOMPARE(w.PagePanel1()->value(), page);
    }

    // Without a stand-in opener, Help goes to the desktop through the freedesktop
    // launcher found on PATH; each way it can fail ends in an alert that names
    // the page and what was missing.
    void desktopLauncherOpensThePageOrHelpSaysWhy_data()
    {
        QTest::addColumn<QString>("launcher"); // the stand-in xdg-open's script; empty for none on PATH
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("said"); // in the alert's explanation
        QTest::newRow("no launcher installed") << QString() << false << "xdg-open";
        QTest::newRow("launcher takes the page") << "printf '%s\\n' \"$@\" > \"$KAV_LAUNCHED\"" << true << QString();
        // This launcher records its arguments and then exits with 3; the text it writes to
        // standard error has to reach the alert.
        QTest::newRow("launcher finds no browser")
            << "printf '%s\\n' \"$@\" > \"$KAV_LAUNCHED\"; echo 'xdg-open: no method available' >&2; exit 3"
            << true << "no method available";
    }
    void desktopLauncherOpensThePageOrHelpSaysWhy()
    {
        QFETCH(QString, launcher);
        QFETCH(bool, opened);
        QFETCH(QString, said);
        QTemporaryDir bin;
        const QString launched = bin.filePath("launched.txt");
        if (!launcher.isEmpty()) {
            QFile script(bin.filePath("xdg-open"));
            QVERIFY(script.open(QIODevice::WriteOnly));
            // The shell is given by its absolute path and the scripts use only printf and echo,
            // which it has built in, since PATH will hold nothing but this folder.
            script.write("#!/bin/sh\n" + launcher.toUtf8() + "\n");
            script.close();
            QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        const QByteArray path = qgetenv("PATH");
        const QByteArray browser = qgetenv("BROWSER");
        qputenv("PATH", bin.path().toUtf8());
        qunsetenv("BROWSER");
        qputenv("KAV_LAUNCHED", launched.toUtf8());
        // An empty function removes the collecting opener, so Help takes the desktop route.
        Module1::setUrlOpener({});
        // A failed QVERIFY returns from the function early, so the restoring is tied to the scope.
        // Declared after bin, the guard runs before the folder on PATH is deleted.
        auto restore = qScopeGuard([&] {
            qputenv("PATH", path);
            if (!browser.isEmpty())
                qputenv("BROWSER", browser);
            Module1::setUrlOpener([this](const QUrl& url) { m_opened << url; });
        });

        Window1& w = Window1::instance();
        kit::dialogs::clearRequests();
        QTest::mouseClick(w.Toolbar11()->widgetForAction(w.Toolbar11()->Help), Qt::LeftButton);
        const QString index = QDir(helpFolder()).filePath("index.htm");
        if (opened) {
            // The shell creates the file before printf fills it, so the wait is for content, not
            // for existence.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(launched).size() > 0, 60000);
            QFile f(launched);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The script writes one argument per line; equality with the single URL means the
            // launcher was given nothing else.
            QCOMPARE(QString::fromUtf8(f.readAll()).trimmed(), QUrl::fromLocalFile(index).toString());
        }
        if (said.isEmpty()) {
            // Nothing more to say: let the launcher end and the timer run once.
            QTest::qWait(300);
            QVERIFY(kit::dialogs::requests().isEmpty());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!kit::dialogs::requests().isEmpty(), 60000);
        const kit::dialogs::Request r = kit::dialogs::requests().first();
        QCOMPARE(r.kind, kit::dialogs::Kind::Message);
        QCOMPARE(r.prompt, QStringLiteral("Kavrelund Help could not be opened."));
        QVERIFY2(r.detail.contains(said), qPrintable(r.detail));
        // The alert shows the local path of the page, not its URL form.
        QVERIFY2(r.detail.contains(index), qPrintable(r.detail));
    }

    void missingPageIsSaid()
    {
        QTemporaryDir resources;
        // An empty folder has no Help/index.htm, which makes the page missing without touching the
        // built resources.
        kit::places::setOverride(kit::places::Place::ResourcesFolder, resources.path());
        auto restore = qScopeGuard([] {
            kit::places::setOverride(kit::places::Place::ResourcesFolder, QStringLiteral(KAV_TEST_RESOURCES_DIR));
        });
        Window1& w = Window1::instance();
        kit::dialogs::clearRequests();
        // The command counts as handled even though the page cannot be opened.
        QVERIFY(Menu::runCommand(QStringLiteral("HelpKavrelundHelp")));
        // Runs the timer's handler directly instead of waiting for it to fire; the alert is looked
        // for only afterwards.
        w.ATimer_Action(w.ATimer());
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(kit::dialogs::requests().size(), qsizetype(1));
        const QString detail = kit::dialogs::requests().first().detail;
        QVERIFY2(detail.contains(resources.filePath("Help/index.htm")), qPrintable(detail));
        QVERIFY2(detail.contains("missing"), qPrintable(detail));
    }

private:
    static QString helpFolder() { return QStringLiteral(KAV_TEST_RESOURCES_DIR "/Help"); }

    QTemporaryDir m_dir;
    QList<QUrl> m_opened;
};

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
