// The indexed passes of the check against the server against the plain transcription, on many random small tables
// and nodes: the same result, numbered names and numbers, conflict report and append log, repeat mode included.
#include "ServerTranscription.h"

#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "duplicates/DuplicateState.h"
#include "duplicates/ServerPasses.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// One random input for both implementations. The lists of users, short names, full names and uids
// run in parallel, and entry 0 belongs to table row 1.
struct Case
{
    QStringList users, shorts, fulls;
    QList<int> uids;
    dupcheck::server::ServerRecords records;
    double uidStart = 0;
    int repeats = 0;
    int fd = 0;
    bool numbering = false;
    bool internal = false;
};

// Everything a run may change that the two implementations must agree on, copied out of the static
// tables so that the next load cannot overwrite it.
struct Outcome
{
    bool result = false;
    bool clse = false;
    QStringList users, shorts;
    QList<int> anrn, ansn;
    QString dupinfo, appendreport;

    // The defaulted comparison covers every field, so a field added here is compared without
    // further code.
    bool operator==(const Outcome&) const = default;
};

// Names from a small pool, so that equal names (in other cases), numbered names and names that a number makes
// equal to another one turn up often.
QString name(QRandomGenerator& g, bool repeatTag)
{
    static const QStringList pool{"ann", "Ann", "ANN1", "ann2", "bob",   "Bob1", "bob12", "cy",  "cy5", "CY56",
                                  "d",   "d1",  "lee",  "Lee1", "lee10", "lee2", "x9",    "X10", "",    "zed"};
    QString n = pool[int(g.bounded(pool.size()))];
    // The tag can also follow the empty pool name, which gives a bare "<r>".
    if (repeatTag && g.bounded(2) == 0)
        n += QStringLiteral("<r>");
    return n;
}

QString shortNames(QRandomGenerator& g, bool repeatTag)
{
    // Of ten equally likely kinds, one gives no short name, two give a pair joined by a comma and
    // seven give a single name.
    const int kind = int(g.bounded(10));
    if (kind == 0)
        return {};
    if (kind <= 2)
        return name(g, repeatTag) + u',' + name(g, repeatTag);
    return name(g, repeatTag);
}

Case randomCase(QRandomGenerator& g)
{
    // The draws come from one generator in a fixed sequence, so adding, removing or moving one
    // changes the later cases of the same seed.
    Case c;
    // The upper bound of bounded is exclusive: a quarter of the cases repeat 1 to 3 times, and the
    // rest use 0, which is normal mode.
    c.repeats = g.bounded(4) == 0 ? int(g.bounded(1, 4)) : 0;
    c.fd = int(g.bounded(3));
    c.uidStart = g.bounded(3) == 0 ? 1025.0 : 0.0;
    c.numbering = g.bounded(3) != 0;
    c.internal = g.bounded(2) == 0;
    const int rows = int(g.bounded(0, 7));
    for (int r = 0; r < rows; ++r) {
        c.users << name(g, c.repeats > 0);
        c.shorts << shortNames(g, c.repeats > 0);
        c.fulls << QStringLiteral("Person %1").arg(r + 1);
        // A third of the rows carry a uid from 1025 to 1030, a range small enough for equal ones
        // to turn up.
        c.uids << (g.bounded(3) == 0 ? int(g.bounded(1025, 1031)) : 0);
    }
    const int records = int(g.bounded(0, 9));
    for (int s = 0; s < records; ++s) {
        dupcheck::server::ServerRecord rec;
        // A quarter of the records have no names, the others one or two.
        const int names = int(g.bounded(0, 4)) == 0 ? 0 : int(g.bounded(1, 3));
        for (int j = 0; j < names; ++j)
            rec.names << name(g, false);
        rec.namesText = rec.names.join(u',');
        rec.realName = name(g, false);
        // Runs from 1020 to 1035, so server uids fall below, inside and above the range used for
        // the rows.
        rec.uid = g.bounded(1020, 1036);
        c.records.push_back(rec);
    }
    return c;
}

void load(const Case& c)
{
    // Both runs change the same static state, so this is called before each of them and sets every
    // input again. The tables are sized for n rows before they are filled.
    Module1::init();
    Module1::vchr13 = QStringLiteral("\r");
    const int n = int(c.users.size());
    Module1::RedimReset();
    Module1::RedimImport(n);
    Module1::numofusers = n;
    for (int r = 1; r <= n; ++r) {
        // The case lists count from 0 and the tables from 1, so users[0] goes to username[1].
        UsersModule::username[r] = c.users[r - 1];
        UsersModule::ASIPShort[r] = c.shorts[r - 1];
        UsersModule::fullname[r] = c.fulls[r - 1];
        UsersModule::uid[r] = c.uids[r - 1];
        UsersModule::anrn[r] = 0;
        UsersModule::ansn[r] = 0;
    }
    Module1::urpt = c.repeats;
    Module1::fd = c.fd;
    Module1::UIDStart = c.uidStart;
    Module1::appendreport.clear();
    Module1::duppass = 0;
    Module1::dupinfo = dupcheck::server::reportHeading();
    Module1::progress.clse = false;
}

Outcome outcome(bool result)
{
    // The passes are called in the argument of this function, so they have finished before the
    // tables are read. Row 0 is left out of the copies.
    const int n = Module1::numofusers;
    return Outcome{result,
                   Module1::progress.clse,
                   UsersModule::username.mid(1, n),
                   UsersModule::ASIPShort.mid(1, n),
                   UsersModule::anrn.mid(1, n),
                   UsersModule::ansn.mid(1, n),
                   Module1::dupinfo,
                   Module1::appendreport.toString()};
}

QString describe(const Case& c)
{
    // Lists the whole input of a failing case, so that it can be rebuilt by hand as a small test.
    QStringList out;
    out << QStringLiteral("urpt %1 fd %2 UIDStart %3 numbering %4 internal %5")
               .arg(c.repeats)
               .arg(c.fd)
               .arg(c.uidStart)
               .arg(c.numbering)
               .arg(c.internal);
    for (int r = 0; r < c.users.size(); ++r)
        out << QStringLiteral("row %1: %2 / %3 / %4").arg(r + 1).arg(c.users[r], c.shorts[r]).arg(c.uids[r]);
    for (const auto& rec : c.records)
        out << QStringLiteral("server: %1 / %2 / %3").arg(rec.names.join(u','), rec.realName).arg(rec.uid);
    return out.join(u'\n');
}

QString show(const Outcome& o)
{
    QString s = QStringLiteral("result %1 clse %2\nusers %3\nshorts %4\n")
                    .arg(o.result)
                    .arg(o.clse)
                    .arg(o.users.join(u' '), o.shorts.join(u' '));
    // Carriage returns are written out as \r, since a terminal would otherwise print the report's
    // lines over each other.
    s += QStringLiteral("dupinfo: ") + QString(o.dupinfo).replace(u'\r', QStringLiteral("\\r")) + u'\n';
    s += QStringLiteral("log: ") + QString(o.appendreport).replace(u'\r', QStringLiteral("\\r"));
    return s;
}

} // namespace

class TestServerDiff : public QObject
{
    Q_OBJECT

private slots:
    void indexedEqualsTranscription_data();
    void indexedEqualsTranscription();
};

void TestServerDiff::indexedEqualsTranscription_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("cases");
    // Fixed seeds make a failure repeatable: the message gives the seed and the case index.
    QTest::newRow("normal and repeat mode, 1") << quint32(1) << 4000;
    QTest::newRow("normal and repeat mode, 2") << quint32(20261215) << 4000;
}

void TestServerDiff::indexedEqualsTranscription()
{
    QFETCH(quint32, seed);
    QFETCH(int, cases);
    QRandomGenerator g(seed);
    // These count how many cases really exercise numbering, several passes and a repeat-mode stop,
    // so that equal results on trivial tables cannot pass as proof.
    int numbered = 0;
    int multiPass = 0;
    int repeat = 0;
    for (int i = 0; i < cases; ++i) {
        const Case c = randomCase(g);
        dupcheck::OptionValues values;
        values.appendNumbers = c.numbering;
        values.checkInternally = c.internal;
        values.node = 2;
        const dupcheck::Options options = dupcheck::optionsOf(values);

        load(c);
        const Outcome expected = outcome(transcription::passes(c.records, options));
        load(c);
        // One callback does nothing and the other returns 0 each time, so neither brings outside
        // state into the comparison.
        const dupcheck::server::Pump pump{[] {}, [] { return std::int64_t(0); }};
        const Outcome got = outcome(dupcheck::server::runPasses(c.records, options, pump));
        if (!(got == expected))
            QFAIL(qPrintable(QStringLiteral("case %1 of seed %2:\n%3\n--- expected\n%4\n--- got\n%5")
                                 .arg(i)
                                 .arg(seed)
                                 .arg(describe(c), show(expected), show(got))));
        // Adds 1 for a case in which at least one user name or short name got a number, that is,
        // when not all entries are 0.
        numbered += expected.anrn.count(0) != expected.anrn.size() || expected.ansn.count(0) != expected.ansn.size();
        multiPass += expected.appendreport.count(dupcheck::server::passHeading()) > 1;
        repeat += c.repeats > 0 && expected.result;
    }
    // The random cases reach the roads that matter.
    QVERIFY2(numbered > cases / 20, qPrintable(QString::number(numbered)));
    // With 4000 cases, more than 40 must log a second pass and more than 100 must stop in repeat
    // mode. A change to the name pool or the draws can push the counts below these limits.
    QVERIFY2(multiPass > cases / 100, qPrintable(QString::number(multiPass)));
    QVERIFY2(repeat > cases / 40, qPrintable(QString::number(repeat)));
}

QTEST_GUILESS_MAIN(TestServerDiff)
#include "tst_serverdiff.moc"
