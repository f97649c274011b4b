// The module globals and the user table: initial values, sizing for an import, the scratch row, the grid model.

#include "AccountsTestSupport.h"

#include "accounts/Module1.h"
#include "accounts/StringMatrix.h"
#include "accounts/UsersModule.h"

#include <QTest>

#include <functional>

using Reader = std::function<QVariant()>;
// Qt's data tables store only types known to the meta-type system, so addColumn<Reader>() and
// QFETCH(Reader, ...) need this declaration.
Q_DECLARE_METATYPE(Reader)

class TestModuleGlobals : public QObject
{
    Q_OBJECT

private slots:
    void initialValue_data();
    void initialValue();
    void initRestoresAfterUse();
    void perRowArraysStartWithElementZero();
    void sizeFillAndResetKeepTheScratchRow();
    void secondImportReplacesEveryRow();
    void tableInStepFindsAnArrayOutOfStep();
    void stringMatrixRedimKeepsCells();
};

void TestModuleGlobals::initialValue_data()
{
    using namespace Module1;
    // Each row stores a function that reads the global, not its value. The table is filled before
    // initialValue() calls Module1::init(), so a value taken here would be the one from before the
    // reset.
    QTest::addColumn<Reader>("actual");
    QTest::addColumn<QVariant>("expected");
    auto row = [](const char* name, Reader r, QVariant v) { QTest::newRow(name) << r << v; };

    row(
        "concformat", [] { return QVariant(concformat); }, QString("<f0> <l0>"));
    row(
        "ConcFormatS", [] { return QVariant(ConcFormatS); }, QString("<f1><l0>"));
    row(
        "pwformulation", [] { return QVariant(pwformulation); }, QString("<aw><n2>"));
    row(
        "casechange", [] { return QVariant(casechange); }, QString());
    row(
        "urpt", [] { return QVariant(urpt); }, 0);
    row(
        "fd", [] { return QVariant(fd); }, 0);
    // Flags joined with || give false only if each of them is false, so one row covers several
    // globals. When such a row fails, its name lists the candidates.
    row(
        "oiu rh removeaccents", [] { return QVariant(oiu || rh || removeaccents); }, false);
    row(
        "xoiu xrh removeAccentsShort xlc", [] { return QVariant(xoiu || xrh || removeAccentsShort || xlc); }, false);
    row(
        "oip lcap pwfun", [] { return QVariant(oip || lcap || pwfun); }, false);
    row(
        "passwordpresets has no element", [] { return QVariant(passwordpresets.size()); }, 0);
    row(
        "mpass", [] { return QVariant(mpass); }, QString());
    row(
        "tline element 0", [] { return QVariant(tline); }, QStringList{QString()});
    row(
        "sor element 0", [] { return QVariant(sor); }, QStringList{QString()});
    row(
        "ImportedFields element 0", [] { return QVariant(ImportedFields); }, QStringList{QString()});
    row(
        "words element 0", [] { return QVariant(words); }, QStringList{QString()});
    row(
        "WordsCustom element 0", [] { return QVariant(WordsCustom); }, QStringList{QString()});
    row(
        "numofwordsCustom", [] { return QVariant(numofwordsCustom); }, 0);
    row(
        "CFInside element 0", [] { return QVariant(CFInside); }, QStringList{QString()});
    row(
        "CFGInside element 0", [] { return QVariant(CFGInside); }, QStringList{QString()});
    row(
        "LabelNames eight empty", [] { return QVariant(LabelNames); }, QStringList(8, QString()));
    row(
        "numofusers", [] { return QVariant(numofusers); }, 0);
    row(
        "icols", [] { return QVariant(icols); }, 0);
    // Folds both upper bounds into one number: bounds of 1 and 0 would give 10, bounds of 0 and 1
    // would give 1, and the single cell gives 0.
    row(
        "ImportMatrix single cell", [] { return QVariant(ImportMatrix.ubound(1) * 10 + ImportMatrix.ubound(2)); }, 0);
    // The size is tested first, so Users[0] is read only when there is exactly one element. That
    // element is a null pointer here.
    row(
        "Users one empty element", [] { return QVariant(Users.size() == 1 && !Users[0]); }, true);
    row(
        "import flags", [] { return QVariant(ignoreFirstLine || IsXML || isXxML || hasusers); }, false);
    row(
        "ich", [] { return QVariant(ich); }, 0);
    row(
        "importfileencoding", [] { return QVariant(importfileencoding); }, QString());
    row(
        "cncld ThreadCancelled", [] { return QVariant(cncld || ThreadCancelled); }, false);
    row(
        "progress clse", [] { return QVariant(progress.clse); }, false);
    // Both conditions are folded into one expected true: the box has to be enabled and must not be
    // ticked.
    row(
        "DupNumberBox enabled, unticked", [] { return QVariant(DupNumberBox.enabled && !DupNumberBox.value); }, true);
    // Run-time defaults are start-up's: before it they hold the plain initial values.
    row(
        "GID before start-up", [] { return QVariant(GID); }, 0);
    row(
        "GIDStart before start-up", [] { return QVariant(GIDStart); }, 0);
    row(
        "UIDStart before start-up", [] { return QVariant(UIDStart); }, 0.0);
    row(
        "DORURHomeShortname before start-up", [] { return QVariant(DORURHomeShortname); }, false);
    row(
        "delim before start-up", [] { return QVariant(delim); }, QString());
    row(
        "TextDelim before start-up", [] { return QVariant(TextDelim); }, QString());
    row(
        "dupinfo before start-up", [] { return QVariant(dupinfo); }, QString());
    row(
        "legalsnchars before start-up", [] { return QVariant(legalsnchars); }, QString());
    row(
        "line breaks before start-up", [] { return QVariant(vchr9 + vchr10 + vchr13); }, QString());
    row(
        "batch strings empty",
        [] {
            // The joined text is empty only if every string in it is. A new batch string belongs
            // in this sum, or its initial value goes unchecked.
            return QVariant(XShell + XSharepoint + AFPURL + DORURPath + DORURDiskQuota + DORURPicturePath +
                            CommentBatch + DORURKeywords + DORUREmail + DORURWeblog + DORURChatAIM + DORURChatICQ +
                            DORURChatJabber + DORURChatMSN + DORURChatYahoo + ASIPMADm + WinPath + WinHD +
                            WinProfilePath + WinLoginScript + ComputerListNaming);
        },
        QString());
    row(
        "batch flags", [] { return QVariant(DORURUseEmailasForward || DORURExportGroups); }, false);
    row(
        "file references none",
        [] { return QVariant(fim.isValid() || fimg.isValid() || sf.isValid() || df.isValid()); }, false);
    // Sizes cannot be negative, so a sum of 0 means that both lists are empty.
    row(
        "group list empty", [] { return QVariant(UsersModule::MOSXGroups.size() + UsersModule::MOSXGIDs.size()); }, 0);
}

void TestModuleGlobals::initialValue()
{
    QFETCH(Reader, actual);
    QFETCH(QVariant, expected);
    Module1::init();
    QCOMPARE(actual(), expected);
}

void TestModuleGlobals::initRestoresAfterUse()
{
    freshAccounts();
    Module1::concformat = "x";
    Module1::urpt = 4;
    Module1::cncld = true;
    sizeTable(3);
    // Index 2 exists only because sizeTable(3) has made rows 1 to 3 beside element 0. After init()
    // the array is back to one empty element, so this text must be gone.
    UsersModule::username[2] = "kept?";
    Module1::alert.pending = true;
    Module1::init();
    QCOMPARE(Module1::concformat, QString("<f0> <l0>"));
    QCOMPARE(Module1::urpt, 0);
    QVERIFY(!Module1::cncld);
    QCOMPARE(Module1::numofusers, 0);
    QCOMPARE(UsersModule::username, QStringList{QString()});
    QVERIFY(!Module1::alert.pending);
}

void TestModuleGlobals::perRowArraysStartWithElementZero()
{
    Module1::init();
    // The lists hold pointers to the global arrays themselves, so the loop sees the real table and
    // not copies of it.
    for (QStringList* a : UsersModule::stringArrays())
        QCOMPARE(*a, QStringList{QString()});
    for (QList<int>* a : UsersModule::integerArrays())
        QCOMPARE(*a, QList<int>{0});
    // Every array of the table appears once in the lists, studentID among them.
    QVERIFY(UsersModule::stringArrays().contains(&Module1::studentID));
    // These counts change whenever a per-row array is added to the lists or taken out, so the
    // numbers have to be changed along with the table.
    QCOMPARE(UsersModule::stringArrays().size(), 62);
    QCOMPARE(UsersModule::integerArrays().size(), 4);
    // Before start-up puts the scratch record in, Users holds one empty element: the table is not in step yet.
    QVERIFY(!Module1::Users[0]);
}

void TestModuleGlobals::sizeFillAndResetKeepTheScratchRow()
{
    freshAccounts();
    // Element 0 is the scratch row. It gets its record by hand here, because the table counts as
    // in step only once that record exists.
    Module1::Users[0] = std::make_shared<UClass>();
    // Keeps a second pointer to the record, so the later comparisons ask for the very same object
    // and not merely for equal contents.
    const auto scratch = Module1::Users[0];
    UsersModule::username[0] = "typed into the generator";
    UsersModule::uid[0] = 7;

    sizeTable(3);
    QString why;
    QVERIFY2(UsersModule::tableInStep(&why), qPrintable(why));
    // Three users plus the scratch row make four elements, which is why user rows run from 1 to 3.
    QCOMPARE(Module1::Users.size(), 4);
    QVERIFY(Module1::Users[0] == scratch);
    for (int k = 1; k <= 3; ++k) {
        QVERIFY(Module1::Users[k]->Groups.isEmpty());
        QCOMPARE(UsersModule::lastname[k], QString());
        QCOMPARE(UsersModule::anrn[k], 0);
    }

    // Fills cells in several kinds of array and in a record, so that the reset below works on a
    // used table and not on an empty one.
    UsersModule::lastname[2] = "Berg";
    UsersModule::uid[3] = 1025;
    Module1::studentID[1] = "12345678";
    Module1::Users[2]->Groups = {"a", " b"};

    // The reset drops the user rows but keeps row 0 whole: its text, its uid 7 and the same record
    // object.
    Module1::RedimReset();
    Module1::numofusers = 0;
    QVERIFY2(UsersModule::tableInStep(&why), qPrintable(why));
    QCOMPARE(UsersModule::username[0], QString("typed into the generator"));
    QCOMPARE(UsersModule::uid[0], 7);
    QVERIFY(Module1::Users[0] == scratch);
}

void TestModuleGlobals::secondImportReplacesEveryRow()
{
    freshAccounts();
    Module1::Users[0] = std::make_shared<UClass>();
    sizeTable(2);
    UsersModule::firstname[1] = "Anna";
    Module1::Users[1]->Groups = {"class 1"};
    // Holding the old record keeps it alive, so a new one cannot be created at the same address
    // and make the inequality below fail by chance.
    const auto oldRecord = Module1::Users[1];

    sizeTable(5);
    QString why;
    QVERIFY2(UsersModule::tableInStep(&why), qPrintable(why));
    QCOMPARE(UsersModule::firstname[1], QString()); // reset keeps element 0 only
    QVERIFY(Module1::Users[1] != oldRecord);
    QVERIFY(Module1::Users[1]->Groups.isEmpty());
}

void TestModuleGlobals::tableInStepFindsAnArrayOutOfStep()
{
    freshAccounts();
    Module1::Users[0] = std::make_shared<UClass>();
    sizeTable(2);
    // Two users and the scratch row make three elements, so this append gives the four that the
    // message must report.
    UsersModule::LDAPURL.append("one too many");
    QString why;
    QVERIFY(!UsersModule::tableInStep(&why));
    QVERIFY(why.contains("has 4 elements"));
    // The first disorder is undone so that the missing record is the only one left. reset()
    // empties the pointer but leaves Users at its length, so the check has to look at each record
    // and not only at sizes.
    UsersModule::LDAPURL.removeLast();
    Module1::Users[2].reset();
    QVERIFY(!UsersModule::tableInStep(&why));
    QCOMPARE(why, QString("row 2 has no record"));
}

void TestModuleGlobals::stringMatrixRedimKeepsCells()
{
    StringMatrix m;
    // ubound() gives the highest index, not a count: 1 asks for rows and 2 for columns. A new
    // matrix therefore has one cell, at row 0 and column 0.
    QCOMPARE(m.ubound(1), 0);
    QCOMPARE(m.ubound(2), 0);
    m.redim(2, 3);
    m.set(1, 1, "a");
    m.set(2, 3, "b");
    // Row 3 lies beyond the bound of 2. Writing there does nothing and reading gives an empty
    // string, so callers get no failure for a cell outside.
    m.set(3, 1, "outside");
    QCOMPARE(m.at(3, 1), QString());
    // Grows the rows from 2 to 4 while it cuts the columns from 3 to 2, so one call tests both
    // directions.
    m.redim(4, 2);
    QCOMPARE(m.at(1, 1), QString("a"));
    QCOMPARE(m.at(2, 3), QString()); // cut away
    QCOMPARE(m.ubound(1), 4);
    QCOMPARE(m.ubound(2), 2);
    // A bound of -1 means no rows, so even the cell at 0, 0 lies outside and reads as empty.
    m.redim(-1, 5);
    QCOMPARE(m.ubound(1), -1);
    QCOMPARE(m.at(0, 0), QString());

    // A column taken over from a per-row array: the same cells, and each side keeps its own after a write.
    m.redim(2, 2);
    QStringList column{QString(), QStringLiteral("x"), QStringLiteral("y")};
    // With bounds of 2 and 2 a column needs three elements, for rows 0 to 2. It is also refused
    // when its element 0 holds text, so nothing from a scratch row gets into the matrix, and when
    // the column number exceeds the bound.
    QVERIFY(!m.shareColumn(1, QStringList{QString(), QStringLiteral("x")})); // one row short
    QVERIFY(!m.shareColumn(1, QStringList{QStringLiteral("scratch"), QStringLiteral("x"), QStringLiteral("y")}));
    QVERIFY(!m.shareColumn(3, column));
    QVERIFY(m.shareColumn(1, column));
    QCOMPARE(m.at(0, 1), QString());
    QCOMPARE(m.at(2, 1), QStringLiteral("y"));
    column[2] = QStringLiteral("changed");
    QCOMPARE(m.at(2, 1), QStringLiteral("y"));
    m.set(1, 1, QStringLiteral("cell"));
    QCOMPARE(column.at(1), QStringLiteral("x"));
    m.set(0, 2, QStringLiteral("row 0"));
    QVERIFY(!m.shareColumn(2, column)); // row 0 of the column holds a cell
    // The column taken over has three elements and the matrix now needs four rows. The written
    // cell must survive the growth, and the new row must read as empty.
    m.redim(3, 2);
    QCOMPARE(m.at(1, 1), QStringLiteral("cell"));
    QCOMPARE(m.at(3, 1), QString());
}

QTEST_GUILESS_MAIN(TestModuleGlobals)
#include "tst_moduleglobals.moc"
