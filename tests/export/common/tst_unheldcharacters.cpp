// The characters a directory record cannot hold, found in a record with the field that holds them, and the
// attribute a header gives that field.
#include "export/common/UnheldCharacters.h"

#include "export/common/ExportFormat.h"

#include <QTest>

// Passes records to unheldCharacter and checks the zero-based index of the field and the code of
// the first character a record cannot hold. The remaining tests follow that index onward:
// headerAttribute turns it into the attribute's name, and unheldExplanation joins the name and the
// code into the sentence the user reads.
class TestUnheldCharacters : public QObject
{
    Q_OBJECT
private slots:
    void found_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("code");
        // Field -1 means that nothing was found; the code is then 0.
        QTest::newRow("none") << "ann:Ann Lind:a\\:b\\,c" << -1 << 0;
        QTest::newRow("tab, line feed and carriage return are held") << "a\tb:c\\\nd:e\r" << -1 << 0;
        QTest::newRow("letters beyond ASCII are held") << QString::fromUtf8("Zo\u00eb:\u2028:\U0001F600") << -1 << 0;
        QTest::newRow("VT in the second field") << "ann:line1\vline2" << 1 << 0x0B;
        QTest::newRow("FF in the first") << "a\fb:c" << 0 << 0x0C;
        // NUL has code 0 too, so the field alone tells this case from a clean record. The NUL is
        // appended as a QChar because a C string literal would end at it.
        QTest::newRow("NUL") << QStringLiteral("a:b:c") + QChar(0) << 2 << 0;
        QTest::newRow("DEL") << "a:b\x7F" << 1 << 0x7F;
        // The first colon is escaped, so the fields are a\:b and c with the 0x01, which gives
        // index 1.
        QTest::newRow("an escaped separator separates nothing") << "a\\:b:c\x01" << 1 << 0x01;
        QTest::newRow("an escape does not make it held") << "a:b\\\v" << 1 << 0x0B;
        // The record holds two backslashes before the colon: the first escapes the second, and the
        // colon separates after all.
        QTest::newRow("an escaped escape escapes nothing") << "a\\\\:\x1F" << 1 << 0x1F;
        QTest::newRow("the first of two") << "a\x02:b\x03" << 0 << 0x02;
    }
    void found()
    {
        QFETCH(QString, record);
        const exportcommon::UnheldCharacter unheld = exportcommon::unheldCharacter(record);
        QTEST(unheld.field, "field");
        QTEST(int(unheld.code), "code");
    }

    // Under a header that declares other separators, the fields are counted at its field separator.
    void otherSeparators()
    {
        // The slash escapes the comma after b, so the fields are a, then b/,c, then d with the VT:
        // index 2.
        const exportcommon::UnheldCharacter unheld = exportcommon::unheldCharacter(u"a,b/,c,d\ve", u',', u'/');
        QCOMPARE(unheld.field, 2);
        QCOMPARE(int(unheld.code), 0x0B);
    }

    void attributes_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("attribute");
        QTest::newRow("the first") << 0 << "RecordName";
        QTest::newRow("the comment") << 7 << "Comment";
        QTest::newRow("a native attribute") << 46 << "dsAttrTypeNative:_writers_passwd";
        // The users header ends at index 46. An index beyond it yields no name but the position
        // counted from 1, so 47 becomes field 48.
        QTest::newRow("past the header") << 47 << "field 48";
    }
    void attributes()
    {
        QFETCH(int, field);
        QTEST(exportcommon::headerAttribute(exportcommon::usersHeader(), field), "attribute");
    }

    void explanationNamesEverything()
    {
        // Index 7 is the Comment attribute, as in the table above, and the code is written as two
        // hexadecimal digits.
        QCOMPARE(exportcommon::unheldExplanation("The account of row 3", {7, 0x0B}, exportcommon::usersHeader()),
                 QStringLiteral("The account of row 3 holds the control character 0x0B in its attribute Comment, "
                                "which a directory record cannot hold: the directory's import tool would refuse the "
                                "whole file. Remove the character from that value and export again."));
    }
};

QTEST_GUILESS_MAIN(TestUnheldCharacters)
#include "tst_unheldcharacters.moc"
