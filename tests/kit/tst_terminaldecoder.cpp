/*
 * Feeds raw terminal bytes to `TerminalDecoder` and compares the text that comes out. The decoder
 * carries state from one `decode` call to the next, so an escape sequence, a line ending or a
 * UTF-8 character may begin in one read and end in another. `finish` comes last and settles what
 * is still open. The table holds whole sessions, while the last test looks at what each single
 * call returns.
 */
#include "kit/TerminalDecoder.h"

#include <QTest>

using namespace kit;

// What a terminal session wrote, as one byte string, and the text its readers must see. Every case is decoded
// whole and cut at every byte boundary into two reads, and byte by byte: the text may not depend on the cuts.
class TestTerminalDecoder : public QObject
{
    Q_OBJECT

private:
    // The cuts are ascending offsets into the bytes: `hello` with the cut 2 is decoded as `he` and
    // `llo`, and with no cuts in one call. Each run needs a fresh decoder, or state left from one
    // would leak into the next.
    static QString decodeInPieces(const QByteArray& bytes, const QList<qsizetype>& cuts)
    {
        TerminalDecoder decoder;
        QString text;
        qsizetype from = 0;
        for (const qsizetype cut : cuts) {
            text += decoder.decode(bytes.mid(from, cut - from));
            from = cut;
        }
        text += decoder.decode(bytes.mid(from));
        // For `prompt\r` the decode calls give only `prompt`; the held return comes from `finish`.
        return text + decoder.finish();
    }

private slots:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QByteArray("hello") << "hello";
        QTest::newRow("terminal line ending") << QByteArray("one\r\ntwo\r\n") << "one\ntwo\n";
        // The terminal turns the LF of the program's own CR LF into CR LF again, so two returns
        // precede one line feed.
        QTest::newRow("program's CR LF through the terminal") << QByteArray("one\r\r\ntwo") << "one\ntwo";
        QTest::newRow("bare line feed") << QByteArray("one\ntwo") << "one\ntwo";
        QTest::newRow("bare carriage return kept") << QByteArray("50%\r75%\r\n") << "50%\r75%\n";
        QTest::newRow("carriage return at the end kept") << QByteArray("prompt\r") << "prompt\r";
        QTest::newRow("bracketed paste around a prompt")
            << QByteArray("\x1b[?2004hbash-5.2$ \x1b[?2004l\r\n") << "bash-5.2$ \n";
        QTest::newRow("colours") << QByteArray("\x1b[01;31mred\x1b[0m plain") << "red plain";
        QTest::newRow("title set with BEL") << QByteArray("\x1b]0;user@host: ~\x07$ ") << "$ ";
        QTest::newRow("title set with ST") << QByteArray("\x1b]2;title\x1b\\$ ") << "$ ";
        QTest::newRow("device control string") << QByteArray("a\x1bPq#0;1\x1b\\b") << "ab";
        // The literals are split because a hex escape takes in every hex digit after it: `\x1b7`
        // would be read as one number.
        QTest::newRow("keypad and cursor saves") << QByteArray("\x1b=\x1b>\x1b" "7x\x1b" "8") << "x";
        QTest::newRow("character set designation") << QByteArray("\x1b(Bplain\x1b)0") << "plain";
        QTest::newRow("control character ends a broken sequence") << QByteArray("\x1b[12\nrest") << "\nrest";
        QTest::newRow("escape restarts a sequence") << QByteArray("\x1b\x1b[1mbold") << "bold";
        QTest::newRow("backspaces kept") << QByteArray("ab\b\bcd") << "ab\b\bcd";
        QTest::newRow("UTF-8") << QByteArray("Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x99\x82")
                               << QString::fromUtf8("Grüße € 🙂");
        // Unlike a held carriage return, an incomplete sequence gives no text at the end.
        QTest::newRow("unfinished sequence at the end dropped") << QByteArray("text\x1b[3") << "text";
    }

    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(decodeInPieces(bytes, {}), text);
        // Starting at 1 and stopping before the size keeps both pieces non-empty, so `hello` is
        // cut in four ways.
        for (qsizetype cut = 1; cut < bytes.size(); ++cut)
            QCOMPARE(decodeInPieces(bytes, {cut}), text);
        QList<qsizetype> everyByte;
        for (qsizetype cut = 1; cut < bytes.size(); ++cut)
            everyByte.append(cut);
        QCOMPARE(decodeInPieces(bytes, everyByte), text);
    }

    // A carriage return at the end of one read is held until the next read shows whether a line feed follows.
    void heldReturnWaitsForTheNextRead()
    {
        TerminalDecoder decoder;
        QCOMPARE(decoder.decode("line\r"), QStringLiteral("line"));
        // The line feed joins the return held from the first call into one `\n`, and the new
        // return at the end is held in its turn.
        QCOMPARE(decoder.decode("\nnext\r"), QStringLiteral("\nnext"));
        QCOMPARE(decoder.decode("x"), QStringLiteral("\rx"));
    }
};

QTEST_GUILESS_MAIN(TestTerminalDecoder)
#include "tst_terminaldecoder.moc"
