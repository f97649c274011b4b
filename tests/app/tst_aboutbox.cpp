#include "AppTestSupport.h"
#include "app/AboutBox.h"

#include <QTest>

// The about box opens over the main window: its top on the main window's top, its centre on the main window's
// centre, both measured on the windows' inner areas, whatever frame the desktop draws around them.
class TestAboutBox : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void init()
    {
        resetApplication(m_dir);
        app::initModuleState();
        app::startUp();
    }
    void cleanup()
    {
        if (AboutBox* box = AboutBox::existing())
            delete box;
        resetApplication(m_dir);
    }

    void opensOverTheMainWindow_data()
    {
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QPoint>("at");
        QTest::newRow("narrowest") << QRect(40, 130, 855, 558) << QPoint(293, 130);
        QTest::newRow("wider, further down") << QRect(100, 200, 1000, 700) << QPoint(425, 200);
        QTest::newRow("half a pixel rounds") << QRect(10, 120, 856, 600) << QPoint(263, 120);
    }
    void opensOverTheMainWindow()
    {
        QFETCH(QRect, main);
        QFETCH(QPoint, at);
        Window1& w = Window1::instance();
        w.setGeometry(main);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QRect mainArea = w.geometry();
        QCOMPARE(mainArea.topLeft(), main.topLeft());

        AboutBox& box = AboutBox::instance();
        box.showBox();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(box.geometry().size(), QSize(350, 265));
        QCOMPARE(box.geometry().topLeft(), at);
        // Its frame stands as far from the main window's frame as its inner area from the main window's.
        QCOMPARE(box.frameGeometry().top() - w.frameGeometry().top(), 0);
        box.close();
    }
};

QTEST_MAIN(TestAboutBox)
#include "tst_aboutbox.moc"
