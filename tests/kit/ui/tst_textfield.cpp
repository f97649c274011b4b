/*
 * Checks a text field limited to 30 characters, where an emoji counts as one character although
 * QString stores it as two UTF-16 units. A data table covers pasted and committed text, each case
 * setting a start text and cursor before the entry; a separate slot types keys and pastes over a
 * selection. The limit applies to what the user enters, while text set by code is kept whole,
 * which the last slot confirms.
 */
#include "kit/ui/Controls.h"

#include "FieldInput.h"

#include <QApplication>
#include <QTest>

// The character limit of a text field, as the user meets it by typing, pasting and input-method commits.
class TstTextField : public QObject
{
    Q_OBJECT

private slots:
    void limitCountsCharacters_data();
    void limitCountsCharacters();
    void typingStopsAtLimit();
    void codeSetTextIsNotCut();
};

static const QString kFace = QString::fromUtf8("\xF0\x9F\x98\x80"); // one emoji, two UTF-16 units

void TstTextField::limitCountsCharacters_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("cursor"); // where the insertion point is before the entry
    QTest::addColumn<QString>("entered");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("expected");

    const QString abc = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    // Thirty emoji are 60 units, so a limit counted in units would cut this paste in half.
    QTest::newRow("30 emoji pasted fit") << QString() << 0 << kFace.repeated(30) << true << kFace.repeated(30);
    QTest::newRow("40 emoji pasted cut at 30") << QString() << 0 << kFace.repeated(40) << true << kFace.repeated(30);
    QTest::newRow("emoji committed by an input method cut at 30")
        << QString() << 0 << kFace.repeated(31) << false << kFace.repeated(30);
    // Four characters are there already, which leaves room for 26: the whole alphabet, but none of
    // the digits.
    QTest::newRow("long paste at the end keeps the old text")
        << QStringLiteral("<FN>") << 4 << abc + QStringLiteral("0123") << true << QStringLiteral("<FN>") + abc;
    // Eight characters leave room for 22 letters. The paste is shortened, and the text behind the
    // cursor is not pushed out.
    QTest::newRow("long paste in the middle keeps both sides")
        << QStringLiteral("<FN><LN>") << 4 << abc << true << QStringLiteral("<FN>") + abc.left(22) + "<LN>";
    // Two of the three emoji fill the 30 characters, though the field then holds 32 units.
    QTest::newRow("cut never splits an emoji")
        << QStringLiteral("x").repeated(28) << 28 << kFace.repeated(3) << true
        << QStringLiteral("x").repeated(28) + kFace.repeated(2);
    QTest::newRow("full field takes nothing more")
        << QStringLiteral("y").repeated(30) << 30 << QStringLiteral("z") << true << QStringLiteral("y").repeated(30);
}

void TstTextField::limitCountsCharacters()
{
    QFETCH(QString, start);
    QFETCH(int, cursor);
    QFETCH(QString, entered);
    QFETCH(bool, paste);
    QFETCH(QString, expected);

    kit::TextField field;
    field.setLimitText(30);
    field.show();
    field.setText(start);
    // Placed after setText(), which moves the cursor to the end.
    field.setCursorPosition(cursor);
    fieldinput::enter(&field, entered, paste);
    QCOMPARE(field.text(), expected);
}

void TstTextField::typingStopsAtLimit()
{
    kit::TextField field;
    field.setLimitText(30);
    field.show();
    // Leaves room for one character, so of the three keys typed below only the first is taken.
    field.setText(kFace.repeated(29));
    field.setFocus();
    field.end(false);
    QTest::keyClicks(&field, QStringLiteral("abc"));
    QCOMPARE(field.text(), kFace.repeated(29) + QStringLiteral("a"));
    // Replacing a selection with a longer paste still holds the limit.
    field.setSelection(0, 4); // two emoji
    // Selections are measured in units, so four units are two emoji. Replacing them leaves 27
    // emoji and the "a", 28 characters, and two of the six digits fit.
    fieldinput::enter(&field, QStringLiteral("123456"), true);
    QCOMPARE(field.text(), QStringLiteral("12") + kFace.repeated(27) + QStringLiteral("a"));
}

void TstTextField::codeSetTextIsNotCut()
{
    kit::TextField field;
    field.setLimitText(30);
    field.setText(QStringLiteral("q").repeated(40));
    QCOMPARE(field.text().size(), 40);
}

QTEST_MAIN(TstTextField)
#include "tst_textfield.moc"
