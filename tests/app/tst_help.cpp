#include "AppTestSupport.h"
#include "app/Menu.h"
#include "app/services/SystemUtil.h"
#include "app/services/Toolbar1.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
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
    void init() { m_opened.clear(); }

    void bundleHoldsTheIndexAndEveryPictureItShows()
    {
        const QDir help(helpFolder());
        QFile index(help.filePath("index.htm"));
        QVERIFY2(index.open(QIODevice::ReadOnly), qPrintable(index.fileName()));
        const QString page = QString::fromUtf8(index.readAll());
        QVERIFY(page.contains("<title>Kavrelund Help</title>"));

        QStringList pictures;
        const QRegularExpression src(QStringLiteral("<img[^>]*\\ssrc=\"([^\"]+)\""));
        for (auto m = src.globalMatch(page); m.hasNext();)
            pictures << m.next().captured(1);
        QVERIFY(pictures.size() >= 5);
        for (const QString& picture : pictures) {
            QVERIFY2(!picture.contains(':') && !picture.startsWith('/'), qPrintable(picture));
            const QFileInfo file(help.filePath(picture));
            QVERIFY2(file.isFile() && file.size() > 0, qPrintable(picture));
        }

        // Every link inside the page leads to a heading that is there.
        const QRegularExpression link(QStringLiteral("href=\"#([^\"]+)\""));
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
            QWidget* button = w.Toolbar11()->widgetForAction(help);
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            QVERIFY(Menu::runCommand(QStringLiteral("HelpKavrelundHelp")));
        }
        const QUrl expected = QUrl::fromLocalFile(QDir(helpFolder()).filePath("index.htm"));
        QCOMPARE(m_opened, QList<QUrl>{expected});
        // Opening help leaves the window on the pane it showed.
        QCOMPARE(w.PagePanel1()->value(), page);
    }

private:
    static QString helpFolder() { return QStringLiteral(KAV_TEST_RESOURCES_DIR "/Help"); }

    QTemporaryDir m_dir;
    QList<QUrl> m_opened;
};

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
