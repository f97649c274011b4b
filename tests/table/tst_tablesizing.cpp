#include "TableTestSupport.h"

#include "kit/CoopThread.h"

#include <QTest>

namespace {

// Every per-row array and Module1::Users hold the elements 0 to n.
void verifySize(int n)
{
    for (QStringList* a : UsersModule::stringArrays())
        QCOMPARE(a->size(), qsizetype(n) + 1);
    for (QList<int>* a : UsersModule::integerArrays())
        QCOMPARE(a->size(), qsizetype(n) + 1);
}

// A value in every element 0..n of every array.
void fillAll(int n)
{
    for (QStringList* a : UsersModule::stringArrays())
        for (int r = 0; r <= n; ++r)
            (*a)[r] = QStringLiteral("v%1").arg(r);
    for (QList<int>* a : UsersModule::integerArrays())
        for (int r = 0; r <= n; ++r)
            (*a)[r] = 100 + r;
}

} // namespace

class TestTableSizing : public QObject
{
    Q_OBJECT
private slots:
    void init() { freshTable(); }

    // The arrays sized are the table's 66: 62 of text (Module1::studentID among them) and 4 of numbers.
    void theTableHasSixtySixArrays()
    {
        const QList<QStringList*> strings = UsersModule::stringArrays();
        QCOMPARE(strings.size() + UsersModule::integerArrays().size(), 66);
        for (QStringList* a : {&UsersModule::password, &UsersModule::iGid, &UsersModule::iinternetalias,
                               &Module1::studentID, &UsersModule::rtag5, &UsersModule::ASIPShort})
            QVERIFY(strings.contains(a));
        // Every array a heading rule writes is among them, so that filling rows 1 to n stays inside.
        for (const usertable::HeadingRule& rule : usertable::headingRules())
            QVERIFY2(rule.strings ? strings.contains(rule.strings)
                                  : UsersModule::integerArrays().contains(rule.integers),
                     qPrintable(rule.heading));
    }

    void sizing_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<QList<int>>("imports");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("records");
        QTest::newRow("fresh, none") << 0 << QList<int>{0} << 0 << 0;
        QTest::newRow("10 rows cut to 3") << 10 << QList<int>{3} << 3 << 3;
        QTest::newRow("3 rows grown to 10") << 3 << QList<int>{10} << 10 << 10;
        QTest::newRow("10 rows cut to none") << 10 << QList<int>{0} << 0 << 0;
        QTest::newRow("two imports of 2 after one reset") << 5 << QList<int>{2, 2} << 2 << 4;
        QTest::newRow("negative count") << 4 << QList<int>{-1} << 0 << 0;
    }
    void sizing()
    {
        QFETCH(int, before);
        QFETCH(QList<int>, imports);
        QFETCH(int, rows);
        QFETCH(int, records);
        Module1::RedimReset();
        Module1::RedimImport(before);
        fillAll(before);
        const std::shared_ptr<UClass> scratch = Module1::Users[0];
        scratch->Groups = QStringList{QStringLiteral("scratch")};
        UsersModule::MOSXGroups = QStringList{QStringLiteral("staff")};
        UsersModule::MOSXGIDs = QList<int>{20};

        Module1::RedimReset();
        verifySize(0);
        QCOMPARE(Module1::Users.size(), 1);
        for (int n : imports)
            Module1::RedimImport(n);

        verifySize(rows);
        QCOMPARE(Module1::Users.size(), qsizetype(records) + 1);
        // Element 0 keeps its value and its record; no value of the old rows survives.
        for (QStringList* a : UsersModule::stringArrays()) {
            QCOMPARE(a->at(0), QStringLiteral("v0"));
            for (int r = 1; r <= rows; ++r)
                QCOMPARE(a->at(r), QString());
        }
        for (QList<int>* a : UsersModule::integerArrays()) {
            QCOMPARE(a->at(0), 100);
            for (int r = 1; r <= rows; ++r)
                QCOMPARE(a->at(r), 0);
        }
        QCOMPARE(Module1::Users[0], scratch);
        QCOMPARE(scratch->Groups, QStringList{QStringLiteral("scratch")});
        for (int r = 1; r <= records; ++r) {
            QVERIFY(Module1::Users[r]);
            QVERIFY(Module1::Users[r]->Groups.isEmpty());
            for (int k = 0; k < r; ++k)
                QVERIFY(Module1::Users[r] != Module1::Users[k]);
        }
        // The arrays that are not per row are left alone.
        QCOMPARE(UsersModule::MOSXGroups, QStringList{QStringLiteral("staff")});
        QCOMPARE(UsersModule::MOSXGIDs, QList<int>{20});
        if (rows == records) {
            Module1::numofusers = rows;
            QVERIFY(UsersModule::tableInStep());
        }
    }

    // A newer sizing during one of the record appends' yields (a worker that starts an import) takes the table
    // over: the older appends stop, and the table stays in step with the newer count.
    void aNewerSizingTakesOver()
    {
        Module1::RedimReset();
        int resumedAt = -1;
        kit::Thread worker([&] {
            resumedAt = int(Module1::Users.size());
            Module1::RedimReset();
            Module1::RedimImport(0);
        });
        worker.Start();
        const int slice = kit::timeSliceMs();
        kit::setTimeSliceMs(0);
        Module1::RedimImport(1000);
        kit::setTimeSliceMs(slice);
        QVERIFY2(resumedAt > 0, "the worker never ran at a yield of the appends");
        QVERIFY(resumedAt < 1001);
        Module1::numofusers = 0;
        QString why;
        QVERIFY2(UsersModule::tableInStep(&why), qPrintable(why));
    }

    // The arrays that hold nothing share their empty elements: a district's table costs memory only for the
    // arrays its source fills, and a value written into one array shows in that array alone.
    void emptyArraysShareUntilWritten()
    {
        Module1::RedimReset();
        Module1::RedimImport(1000);
        QCOMPARE(UsersModule::LDAPtitle.constData(), UsersModule::LDAPcity.constData());
        UsersModule::LDAPtitle[5] = QStringLiteral("Teacher");
        UsersModule::firstname[1000] = QStringLiteral("Ida");
        QVERIFY(UsersModule::LDAPtitle.constData() != UsersModule::LDAPcity.constData());
        for (QStringList* a : UsersModule::stringArrays()) {
            QCOMPARE(a->size(), 1001);
            QCOMPARE(a->at(5), a == &UsersModule::LDAPtitle ? QStringLiteral("Teacher") : QString());
            QCOMPARE(a->at(1000), a == &UsersModule::firstname ? QStringLiteral("Ida") : QString());
        }
    }
};

QTEST_GUILESS_MAIN(TestTableSizing)
#include "tst_tablesizing.moc"
