#include "duplicates/InternalChecks.h"

#include "DupTestSupport.h"

#include <QTest>

// How the internal checks read the "Duplicates" tab: once when they start and again after each time they let
// events run, never once per row or per conflict, so a check over a district's table does not touch the controls
// hundreds of thousands of times; a box ticked while a check runs takes effect from its next pass.
class TestDupOptions : public QObject
{
    Q_OBJECT

private slots:
    void readsPerCheckNotPerConflict_data();
    void readsPerCheckNotPerConflict();
    void boxTickedDuringTheCheckCountsFromTheNextPass();
};

namespace {

enum class Method { UserNames, SortedShortNames, PairwiseShortNames };

// Options over plain values that count how often the check asks for each value.
struct CountedOptions
{
    dupcheck::OptionValues values;
    int reads = 0;
    dupcheck::Options options()
    {
        dupcheck::Options o = dupcheck::optionsOf(values);
        o.checkInternally = [this] { ++reads; return values.checkInternally; };
        o.appendNumbers = [this] { ++reads; return values.appendNumbers; };
        o.moreOrderly = [this] { ++reads; return values.moreOrderly; };
        return o;
    }
};

bool run(Method method, const dupcheck::Options& options)
{
    switch (method) {
    case Method::UserNames:
        return dupcheck::checkUserNames(options);
    case Method::SortedShortNames:
        return dupcheck::checkShortNames(options);
    case Method::PairwiseShortNames:
        break;
    }
    return dupcheck::checkShortNames(options);
}

} // namespace

void TestDupOptions::readsPerCheckNotPerConflict_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("append");
    for (const auto& [name, method] : {std::pair{"user names", Method::UserNames},
                                       std::pair{"sorted short names", Method::SortedShortNames},
                                       std::pair{"pairwise short names", Method::PairwiseShortNames}}) {
        QTest::newRow(qPrintable(QString("%1, numbering").arg(name))) << int(method) << true;
        QTest::newRow(qPrintable(QString("%1, reporting").arg(name))) << int(method) << false;
    }
}

void TestDupOptions::readsPerCheckNotPerConflict()
{
    QFETCH(int, method);
    QFETCH(bool, append);
    // 600 rows of three names: every row but three conflicts. The user names of the short-name methods are all
    // different, and the short names as imported are the names, so that numbering appends to them.
    QStringList names;
    QStringList users;
    for (int k = 0; k < 600; ++k) {
        names << QStringLiteral("pupil%1").arg(k % 3);
        users << QStringLiteral("user %1").arg(k);
    }
    freshDupTable(Method(method) == Method::UserNames ? names : users, names);
    UsersModule::ishortname = UsersModule::ASIPShort;
    CountedOptions counted;
    counted.values.appendNumbers = append;
    counted.values.moreOrderly = Method(method) == Method::PairwiseShortNames;
    run(Method(method), counted.options());
    if (append)
        QCOMPARE(rowsOf(Method(method) == Method::UserNames ? UsersModule::username : UsersModule::ASIPShort)
                     .mid(0, 6),
                 (QStringList{"pupil0", "pupil1", "pupil2", "pupil01", "pupil11", "pupil21"}));
    // A few reads per pass and check, whatever the number of conflicts.
    QVERIFY2(counted.reads <= 20, qPrintable(QString("%1 reads").arg(counted.reads)));
}

void TestDupOptions::boxTickedDuringTheCheckCountsFromTheNextPass()
{
    // Unticked at the start: the check reports. The administrator ticks the box while the first pass lets events
    // run; the pass sees it, numbers, and the check ends in numbering mode.
    freshDupTable({"anna", "anna", "ben"});
    CountedOptions counted;
    Module1::setEventPump([&counted] { counted.values.appendNumbers = true; });
    QVERIFY(!dupcheck::checkUserNames(counted.options()));
    QCOMPARE(rowsOf(UsersModule::username), (QStringList{"anna", "anna1", "ben"}));
    // The heading was chosen by the box as the check started: the conflict report's, not the append log's.
    QVERIFY(Module1::appendreport.contains(QStringLiteral("Resolved by changing second Username to anna1")));
    QCOMPARE(Module1::duppass, 0);
    Module1::setEventPump([] {});
}

QTEST_GUILESS_MAIN(TestDupOptions)
#include "tst_dupoptions.moc"
