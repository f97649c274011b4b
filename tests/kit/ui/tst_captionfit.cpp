/*
 * Puts real controls into a shown window, gives each a layout font and a fixed box, and looks at
 * the sizes and runs of text that come out when it is drawn. The window is made once for all
 * tests; place() builds a control in it by its kind, and cleanup() deletes the controls after each
 * row so that none is left for the next. The drawntext helpers do the measuring: an empty
 * captionProblem() means that the caption came out whole, and drawnSizes() gives the pixel sizes
 * to compare with the layout's size and kit::captionFloor().
 */
#include "kit/ui/CaptionFit.h"
#include "kit/ui/Controls.h"
#include "kit/ui/Window.h"
#include "support/DrawnText.h"

#include <QTest>

// A caption that does not fit its box in the desktop's font is drawn in a smaller pixel size of the control's font
// until it fits, never below the floor; the control keeps its font and its place.
namespace {

const QString Long = QStringLiteral("Create User ID # starting with");
const QString Sentence = QStringLiteral("Lines that begin with a number sign are taken to be comments, to be skipped "
                                        "and not imported");

// The kind is the plain text used in the data rows. A misspelt one ends the whole program in
// qFatal(), which does not return, so no null control gets into a test.
QWidget* makeControl(const QString& kind, QWidget* parent)
{
    if (kind == "label" || kind == "wrapped label") {
        auto* label = new kit::Label(parent);
        label->setWordWrap(kind == "wrapped label");
        return label;
    }
    if (kind == "right-aligned label") {
        auto* label = new kit::Label(parent);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    }
    if (kind == "check box")
        return new kit::CheckBox(parent);
    if (kind == "radio button")
        return new kit::RadioButton(parent);
    if (kind == "push button")
        return new kit::PushButton(parent);
    if (kind == "bevel button")
        return new kit::BevelButton(parent);
    if (kind == "pop-up menu")
        return new kit::PopupMenu(parent);
    if (kind == "group box")
        return new kit::GroupBox(parent);
    qFatal("no control of kind %s", qPrintable(kind));
}

// Finds the setter through the Qt base class, so each kit control made above must derive from one
// of these four. A widget of another class is left without a caption, and nothing reports it.
void setCaption(QWidget* c, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(c))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(c))
        button->setText(text);
    else if (auto* menu = qobject_cast<QComboBox*>(c)) {
        // Emptying the menu first makes the new item the only one, and a combo box makes the first
        // item added to an empty list the current one.
        menu->clear();
        menu->addItem(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(c))
        group->setTitle(text);
}

} // namespace

class TestCaptionFit : public QObject
{
    Q_OBJECT

    kit::Window* m_window = nullptr;

    QWidget* place(const QString& kind, const QRect& at, const QString& caption, int size)
    {
        QWidget* c = makeControl(kind, m_window->content());
        c->setFont(kit::layoutFont(QStringLiteral("System"), size));
        c->setGeometry(at);
        setCaption(c, caption);
        // A child added to a window that is already visible stays hidden until it is shown itself.
        c->show();
        return c;
    }

private slots:
    void initTestCase()
    {
        m_window = new kit::Window;
        m_window->setContentSize(500, 300);
        m_window->show();
        // Waits until the window is really on screen, so that later tests work on a live window
        // and not on one still being set up.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanupTestCase() { delete m_window; }
    // Runs after every data row. Only direct children are listed: deleting them deletes their own
    // children too, and a recursive list would lead to deleting those a second time.
    void cleanup() { qDeleteAll(m_window->content()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)); }

    // QTEST_MAIN makes a plain QApplication, so the style has to be put in place by the kit
    // itself. It must be the application's outermost style; one wrapped inside another would fail
    // the cast.
    void windowsFitCaptions() { QVERIFY(qobject_cast<kit::CaptionFitStyle*>(QApplication::style())); }

    // "whole": drawn at the layout's size; "smaller": drawn whole below it, not below the floor.
    void captionIsDrawnWholeInItsBox_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("at");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("drawn");
        QTest::newRow("label that fits") << "label" << QRect(10, 10, 300, 16) << Long << 13 << "whole";
        QTest::newRow("label too narrow") << "label" << QRect(10, 10, 180, 16) << Long << 13 << "smaller";
        QTest::newRow("label in the small font") << "label" << QRect(10, 10, 150, 14) << Long << 11 << "smaller";
        QTest::newRow("right-aligned label")
            << "right-aligned label" << QRect(10, 10, 33, 16) << "Shell:" << 13 << "smaller";
        QTest::newRow("wrapped label that fits")
            << "wrapped label" << QRect(10, 10, 300, 60) << Sentence << 13 << "whole";
        // Same width and text as the row before; only the height drops from 60 to 40, so for
        // wrapped text the height must count in the fit as well.
        QTest::newRow("wrapped label too short")
            << "wrapped label" << QRect(10, 10, 300, 40) << Sentence << 13 << "smaller";
        QTest::newRow("check box") << "check box" << QRect(10, 10, 100, 18) << "Auto-construct" << 13 << "smaller";
        QTest::newRow("check box that fits")
            << "check box" << QRect(10, 10, 160, 18) << "Auto-construct" << 13 << "whole";
        QTest::newRow("radio button") << "radio button" << QRect(10, 10, 100, 18) << "Auto-construct" << 13
                                      << "smaller";
        QTest::newRow("push button") << "push button" << QRect(10, 10, 110, 20) << "Read & Write (rwx)" << 13
                                     << "smaller";
        QTest::newRow("bevel button") << "bevel button" << QRect(10, 10, 100, 20) << "Read & Write (rwx)" << 13
                                      << "smaller";
        QTest::newRow("pop-up menu") << "pop-up menu" << QRect(10, 10, 140, 20) << "Read & Write (rwx)" << 13
                                     << "smaller";
        // Differs from the row before only in its width, 200 instead of 140, which must be enough
        // to keep the full 13 px.
        QTest::newRow("pop-up menu that fits")
            << "pop-up menu" << QRect(10, 10, 200, 20) << "Read & Write (rwx)" << 13 << "whole";
        QTest::newRow("group box title") << "group box" << QRect(10, 10, 180, 60) << "Available OS X Server Fields"
                                         << 13 << "smaller";
    }
    void captionIsDrawnWholeInItsBox()
    {
        QFETCH(QString, kind);
        QFETCH(QRect, at);
        QFETCH(QString, caption);
        QFETCH(int, size);
        QFETCH(QString, drawn);
        QWidget* c = place(kind, at, caption, size);
        QCOMPARE(drawntext::captionProblem(c), QString());
        const QList<int> sizes = drawntext::drawnSizes(c);
        // Without this, a control that draws no text at all would pass the loop below unchecked.
        QVERIFY(!sizes.isEmpty());
        for (int px : sizes) {
            if (drawn == "whole")
                QCOMPARE(px, size);
            else
                QVERIFY2(px < size && px >= kit::captionFloor(size), qPrintable(QString::number(px)));
        }
        // The control keeps the layout's font and place.
        QCOMPARE(c->font().pixelSize(), size);
        QCOMPARE(c->geometry(), at);
    }

    // A caption too long for any readable size is drawn at the floor, not in a size nobody can read.
    void hopelessCaptionStopsAtTheFloor_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("floor");
        QTest::newRow("system font") << 13 << 10;
        QTest::newRow("small system font") << 11 << 9;
        QTest::newRow("large title") << 24 << 17;
        // Floor and size are the same here, so there is no room to shrink and the caption stays at
        // 9.
        QTest::newRow("already at the floor") << 9 << 9;
    }
    void hopelessCaptionStopsAtTheFloor()
    {
        QFETCH(int, size);
        QFETCH(int, floor);
        QCOMPARE(kit::captionFloor(size), floor);
        QWidget* c = place("label", QRect(10, 10, 40, 16), Long, size);
        for (int px : drawntext::drawnSizes(c))
            QCOMPARE(px, floor);
    }

    // The fit follows the caption, the font and the size as they change.
    void fitFollowsCaptionFontAndSize()
    {
        QWidget* c = place("check box", QRect(10, 10, 100, 18), "Auto-construct", 13);
        QVERIFY(drawntext::drawnSizes(c).first() < 13);
        setCaption(c, "Auto");
        QCOMPARE(drawntext::drawnSizes(c), QList<int>{13});
        // The long caption returns while the box is still narrow, so it is the resize alone that
        // has to bring back 13 px. A fit remembered from the old width would fail here.
        setCaption(c, "Auto-construct");
        c->resize(200, 18);
        QCOMPARE(drawntext::drawnSizes(c), QList<int>{13});
        c->resize(100, 18);
        QVERIFY(drawntext::drawnSizes(c).first() < 13);
        // 9 px is its own floor, so 9 is the one size allowed, and the caption must also be whole
        // at it in the 100 px box.
        c->setFont(kit::layoutFont(QStringLiteral("System"), 9));
        QCOMPARE(drawntext::drawnSizes(c), QList<int>{9});
        QCOMPARE(drawntext::captionProblem(c), QString());
    }

    // A pop-up menu as narrow as its arrow is a pull-down: it draws no item beside the arrow, however narrow; one with
    // room for a few letters shows its item.
    void pullDownArrowDrawsNoItem_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("shown");
        QTest::newRow("17 px") << 17 << false;
        QTest::newRow("23 px") << 23 << false;
        QTest::newRow("80 px") << 80 << true;
    }
    void pullDownArrowDrawsNoItem()
    {
        QFETCH(int, width);
        QFETCH(bool, shown);
        // The cast is unchecked and rests on the kind: "pop-up menu" makes a kit::PopupMenu, which
        // is a QComboBox.
        auto* menu = static_cast<QComboBox*>(place("pop-up menu", QRect(10, 10, width, 20), "/Library/", 13));
        QCOMPARE(drawntext::runsOf(menu).isEmpty(), !shown);
        QCOMPARE(drawntext::cutRuns(menu), QString());
        // Leaving the item undrawn must not change the menu's value: the text is still there to be
        // asked for at 17 px.
        QCOMPARE(menu->currentText(), QString("/Library/"));
    }

    // Every item of a pop-up menu is fitted when it is the one shown.
    void everyItemOfAPopupMenuIsFitted()
    {
        auto* menu = static_cast<QComboBox*>(place("pop-up menu", QRect(10, 10, 150, 20), "Read only (r)", 13));
        menu->addItem(QStringLiteral("Read & Write (rwx)"));
        menu->addItem(QStringLiteral("Read & Execute (r-x)"));
        for (int i = 0; i < menu->count(); ++i) {
            menu->setCurrentIndex(i);
            QVERIFY2(drawntext::captionProblem(menu).isEmpty(), qPrintable(drawntext::captionProblem(menu)));
        }
        menu->setCurrentIndex(0);
        // Back on the short item after the longer ones, the full size must return: the fit belongs
        // to the item shown, not to the menu or its longest item.
        QCOMPARE(drawntext::drawnSizes(menu), QList<int>{13});
    }
};

QTEST_MAIN(TestCaptionFit)
#include "tst_captionfit.moc"
