#include "duplicates/InternalChecks.h"

#include "DupTestSupport.h"
#include "LiteralChecks.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>

// The internal checks against their plain step-by-step forms (LiteralChecks.cpp): on many random small
// tables full of near-equal names, both must leave the same table, the same reports and the same append log.
class TestDupDifferential : public QObject
{
    Q_OBJECT

private slots:
    void userNames();
    void sortedShortNames();
    void pairwiseShortNames();
    void wholeSequence();
    void longRunsOfNumberedNames();
    void numberingThatSettlesARowAPass();
    void cancelAtRandomPoints();
    void sameNameAgreesWithTheFrameworkComparison();
};

namespace {

struct Outcome
{
    QStringList username, shortname, fullname;
    QList<int> anrn, ansn, uid;
    QString dupinfo, appendreport, shown;
    int duppass = 0;
    bool result = false, clse = false;
    int shownCount = 0;

    bool operator==(const Outcome&) const = default;
};

QString pick(QRandomGenerator& r, const QStringList& from)
{
    return from.at(int(r.bounded(int(from.size()))));
}

// Near-equal names, among them characters that fold to ASCII letters (the Kelvin sign) and pairs outside the Basic
// Multilingual Plane that are equal without regard to case.
// Names with the repeat number in them are written alike in some repeats ("a<r>1" and "a1<r>" are both "a11" in
// repeat 1).
const QStringList Pool{"a",  "A",  "a1",     "A1",      "a11", "a2",          "b",          "B1",
                       "ab", "1",  "é",      "É",       "straße", "STRASSE", "x", "kb",
                       "Kb", "\u212Ab", "\U00010400a", "\U00010428A", "a<r>", "A<R>", "a<r>1", "a1<r>"};

QString randomName(QRandomGenerator& r, int emptyOneIn)
{
    if (emptyOneIn > 0 && r.bounded(emptyOneIn) == 0)
        return QString();
    return pick(r, Pool);
}

QString randomList(QRandomGenerator& r, bool lists)
{
    if (r.bounded(25) == 0)
        return QString();
    QString s = randomName(r, 0);
    while (lists && r.bounded(3) == 0)
        s += QLatin1Char(',') + (r.bounded(8) == 0 ? QString() : randomName(r, 0));
    return s;
}

struct Setup
{
    quint32 seed;
    bool lists;     // short names may be lists
    int emptyOneIn; // one user name in this many is empty (0: none)
};

// Builds the table and settings of one random case; the same seed gives the same state.
dupcheck::OptionValues build(const Setup& s)
{
    QRandomGenerator r(s.seed);
    const int n = int(r.bounded(13));
    QStringList users, shorts, people;
    for (int k = 0; k < n; ++k) {
        users << randomName(r, s.emptyOneIn);
        shorts << (r.bounded(4) == 0 ? users.last() : randomList(r, s.lists));
        people << QStringLiteral("Person %1").arg(k + 1);
    }
    freshDupTable(users, shorts, people);
    for (int k = 1; k <= n; ++k) {
        UsersModule::uid[k] = int(r.bounded(3));
        UsersModule::firstname[k] = pick(r, {"John", "Jane", "Al", "Éva"});
        UsersModule::lastname[k] = pick(r, {"Smith", "Lee", "a"});
        UsersModule::ishortname[k] = r.bounded(3) == 0 ? UsersModule::ASIPShort[k] : QString();
        UsersModule::anrn[k] = r.bounded(5) == 0 ? int(r.bounded(3)) : 0;
        UsersModule::ansn[k] = r.bounded(5) == 0 ? int(r.bounded(3)) : 0;
    }
    Module1::ConcFormatS = pick(r, {"<f1><l0>", "<f#><l0>", "<l0>", "<f1#><l0>"});
    Module1::xoiu = r.bounded(2) == 0;
    Module1::xlc = r.bounded(2) == 0;
    Module1::urpt = r.bounded(8) == 0 ? 1 + int(r.bounded(3)) : 0;
    Module1::fd = int(r.bounded(3));
    Module1::duppass = int(r.bounded(2));
    dupcheck::OptionValues values;
    values.appendNumbers = r.bounded(3) != 0;
    values.moreOrderly = r.bounded(2) == 0;
    values.checkInternally = r.bounded(20) != 0;
    return values;
}

Outcome outcome(bool result, const dupcheck::OptionValues& values)
{
    Outcome o;
    o.username = UsersModule::username;
    o.shortname = UsersModule::ASIPShort;
    o.fullname = UsersModule::fullname;
    o.anrn = UsersModule::anrn;
    o.ansn = UsersModule::ansn;
    o.uid = UsersModule::uid;
    o.dupinfo = Module1::dupinfo;
    o.appendreport = Module1::appendreport.toString();
    o.duppass = Module1::duppass;
    o.result = result;
    o.clse = Module1::progress.clse;
    o.shown = values.shownReport;
    o.shownCount = values.reportsShown;
    return o;
}

QByteArray describe(const Setup& s, const Outcome& ours, const Outcome& theirs)
{
    return QStringLiteral("seed %1: ours %2 / %3 / [%4] / [%5]\n  literal %6 / %7 / [%8] / [%9]")
        .arg(s.seed)
        .arg(ours.shortname.join(';'), ours.username.join(';'), shown(ours.dupinfo), shown(ours.appendreport))
        .arg(theirs.shortname.join(';'), theirs.username.join(';'), shown(theirs.dupinfo), shown(theirs.appendreport))
        .toUtf8();
}

// How often the random cases reached the roads worth comparing.
struct Tally
{
    int stopped = 0;
    int numbered = 0;
    int clean = 0;
};
Tally tally;

template <typename Ours, typename Theirs>
void compareOn(const Setup& s, Ours ours, Theirs theirs)
{
    dupcheck::OptionValues v1 = build(s);
    const bool r1 = ours(dupcheck::optionsOf(v1));
    const Outcome a = outcome(r1, v1);
    dupcheck::OptionValues v2 = build(s);
    const bool r2 = theirs(dupcheck::optionsOf(v2));
    const Outcome b = outcome(r2, v2);
    QVERIFY2(a == b, describe(s, a, b).constData());
    ++(a.result ? tally.stopped : tally.clean);
    if (a.appendreport.contains(QStringLiteral("Resolved by")))
        ++tally.numbered;
}

// Every comparison run must have reached stops, numbering and clean endings often.
void checkTally(int cases)
{
    QVERIFY2(tally.stopped > cases / 10 && tally.numbered > cases / 10 && tally.clean > cases / 10,
             qPrintable(QStringLiteral("%1 stopped, %2 numbered, %3 clean")
                            .arg(tally.stopped)
                            .arg(tally.numbered)
                            .arg(tally.clean)));
    tally = Tally();
}

} // namespace

void TestDupDifferential::userNames()
{
    for (quint32 seed = 1; seed <= 3000; ++seed)
        compareOn({seed, false, seed % 7 == 0 ? 6 : 0}, dupcheck::checkUserNames, literal::DupCheck);
    checkTally(3000);
}

void TestDupDifferential::sortedShortNames()
{
    for (quint32 seed = 1; seed <= 3000; ++seed)
        compareOn(
            {seed, false, 0},
            [](const dupcheck::Options& o) {
                dupcheck::Options sorted = o;
                sorted.moreOrderly = [] { return false; };
                return dupcheck::checkShortNames(sorted);
            },
            [](const dupcheck::Options& o) {
                dupcheck::Options sorted = o;
                sorted.moreOrderly = [] { return false; };
                return literal::DupCheckShort(sorted);
            });
    checkTally(3000);
}

void TestDupDifferential::pairwiseShortNames()
{
    for (quint32 seed = 1; seed <= 3000; ++seed)
        compareOn({seed, true, 0}, dupcheck::checkShortNames, literal::DupCheckShort);
    checkTally(3000);
}

void TestDupDifferential::wholeSequence()
{
    // An export's order: user names, then short names over the numbered user names.
    const auto sequence = [](auto userCheck, auto shortCheck) {
        return [=](const dupcheck::Options& o) {
            for (int k = 1; k <= Module1::numofusers; ++k)
                UsersModule::anrn[k] = 0;
            if (userCheck(o))
                return true;
            for (int k = 1; k <= Module1::numofusers; ++k)
                UsersModule::ansn[k] = 0;
            return shortCheck(o);
        };
    };
    for (quint32 seed = 1; seed <= 2000; ++seed)
        compareOn({seed, seed % 2 == 0, 0}, sequence(dupcheck::checkUserNames, dupcheck::checkShortNames),
                  sequence(literal::DupCheck, literal::DupCheckShort));
    checkTally(2000);
}

// Long runs of equal names that all carry the same number, as the check against the server leaves them: the
// numbering settles about half a run per pass, so these tables need far more passes than rows of most tables. Both
// forms must finish them (no halt) and agree on every row and on the append log, for user names and short names.
void TestDupDifferential::longRunsOfNumberedNames()
{
    const auto numberedRuns = [](quint32 seed, bool shortNames) {
        QRandomGenerator r(seed);
        const int n = 60 + int(r.bounded(150));
        QStringList names;
        QList<int> numbers;
        for (int k = 0; k < n; ++k) {
            const int number = r.bounded(6) == 0 ? 102 + int(r.bounded(3)) : 101;
            names << (r.bounded(5) == 0 ? QStringLiteral("Student%1") : QStringLiteral("student%1")).arg(number);
            numbers << number;
        }
        if (shortNames)
            freshDupTable(QStringList(n, QString()), names);
        else
            freshDupTable(names);
        for (int k = 1; k <= n; ++k) {
            (shortNames ? UsersModule::ansn : UsersModule::anrn)[k] = numbers[k - 1];
            if (shortNames)
                UsersModule::username[k] = QStringLiteral("user%1").arg(k);
        }
        dupcheck::OptionValues values;
        values.appendNumbers = true;
        return values;
    };
    for (const bool shortNames : {false, true}) {
        for (quint32 seed = 1; seed <= 12; ++seed) {
            dupcheck::OptionValues v1 = numberedRuns(seed, shortNames);
            dupcheck::Options sorted = dupcheck::optionsOf(v1);
            sorted.moreOrderly = [] { return false; };
            const bool r1 = shortNames ? dupcheck::checkShortNames(sorted) : dupcheck::checkUserNames(sorted);
            const Outcome a = outcome(r1, v1);
            dupcheck::OptionValues v2 = numberedRuns(seed, shortNames);
            sorted = dupcheck::optionsOf(v2);
            sorted.moreOrderly = [] { return false; };
            const bool r2 = shortNames ? literal::DupCheckShort(sorted) : literal::DupCheck(sorted);
            const Outcome b = outcome(r2, v2);
            QVERIFY2(!a.result, qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(shown(a.dupinfo))));
            QVERIFY2(a == b, describe({seed, false, 0}, a, b).constData());
            const QStringList& settled = shortNames ? a.shortname : a.username;
            QSet<QString> folded;
            for (int k = 1; k <= Module1::numofusers; ++k)
                folded.insert(settled[k].toCaseFolded());
            QCOMPARE(folded.size(), Module1::numofusers);
        }
    }
}

// Imported logins, each person twice: a short name that is the next person's user name, and one that is the
// person's own user name in capitals, which another row holds in other case. Numbered short names meet further user
// names (name1 numbered is name11, the user name of another row), so the pairwise method settles about one row a
// pass, over more passes than the table has rows. The passes that compare only the pairs of the rows changed since
// must number as the passes over all pairs do, row for row and line for line of the append log.
void TestDupDifferential::numberingThatSettlesARowAPass()
{
    const auto cascade = [](quint32 seed) {
        QRandomGenerator r(seed);
        const int people = 20 + int(r.bounded(30));
        QStringList users, shorts;
        for (int k = 0; k < people; ++k) {
            users << QStringLiteral("Name%1").arg(k) << QStringLiteral("NAME%1").arg(k);
            shorts << QStringLiteral("name%1").arg(k + 1) << QStringLiteral("NAME%1").arg(k);
        }
        for (qsizetype k = users.size() - 1; k > 0; --k) {
            const qsizetype other = qsizetype(r.bounded(int(k) + 1));
            users.swapItemsAt(k, other);
            shorts.swapItemsAt(k, other);
        }
        freshDupTable(users, shorts);
        for (int k = 1; k <= Module1::numofusers; ++k)
            UsersModule::ishortname[k] = UsersModule::ASIPShort[k];
        dupcheck::OptionValues values;
        values.appendNumbers = true;
        values.moreOrderly = true;
        return values;
    };
    int mostNumbered = 0;
    for (quint32 seed = 1; seed <= 16; ++seed) {
        dupcheck::OptionValues v1 = cascade(seed);
        const bool r1 = dupcheck::checkShortNames(dupcheck::optionsOf(v1));
        const Outcome a = outcome(r1, v1);
        dupcheck::OptionValues v2 = cascade(seed);
        const bool r2 = literal::DupCheckShort(dupcheck::optionsOf(v2));
        const Outcome b = outcome(r2, v2);
        QVERIFY2(a == b, describe({seed, false, 0}, a, b).constData());
        QVERIFY2(!a.result, qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(shown(a.dupinfo))));
        QSet<QString> folded;
        for (int k = 1; k <= Module1::numofusers; ++k)
            folded.insert(a.shortname[k].toCaseFolded());
        QCOMPARE(folded.size(), Module1::numofusers);
        mostNumbered =
            qMax(mostNumbered, int(a.appendreport.count(QStringLiteral("Resolved by"))) / Module1::numofusers);
    }
    // Some tables took several numbers a row: many passes, each of which changed a few rows.
    QVERIFY2(mostNumbered >= 2, qPrintable(QString::number(mostNumbered)));
}

void TestDupDifferential::cancelAtRandomPoints()
{
    // Stop pressed at the k-th event pass; the clock moves 6 ticks per reading, so the pairwise method polls too.
    for (quint32 seed = 1; seed <= 2000; ++seed) {
        const int stopAt = int(seed % 4) + 1;
        const auto withStop = [stopAt](auto check) {
            return [=](const dupcheck::Options& o) {
                int pumps = 0;
                qint64 now = 0;
                Module1::setTickSource([&now] { return now += 6; });
                Module1::setEventPump([&pumps, stopAt] {
                    if (++pumps == stopAt)
                        Module1::cncld = true;
                });
                const bool result = check(o);
                Module1::setTickSource({});
                Module1::setEventPump([] {});
                return result;
            };
        };
        compareOn({seed, seed % 2 == 0, 0}, withStop(dupcheck::checkShortNames), withStop(literal::DupCheckShort));
    }
    tally = Tally();
}

// The checks' name equality takes a short way for names equal unit for unit or in ASCII letters but for case; on
// random names of pieces that fold alike or nearly alike it must agree with the framework's comparison.
void TestDupDifferential::sameNameAgreesWithTheFrameworkComparison()
{
    const QStringList pieces{"a",  "A",      "k",      "K",      "\u212A", "\U00010400", "\U00010428", "\U0001F600",
                             "é",  "É",      "ß",      "ẞ",      "1",      "-",           " ",           "\u00A0"};
    QRandomGenerator r(20261215);
    int equal = 0;
    for (int round = 0; round < 20000; ++round) {
        QString a, b;
        const int length = int(r.bounded(5));
        for (int k = 0; k < length; ++k) {
            const int p = int(r.bounded(int(pieces.size())));
            a += pieces[p];
            // Mostly the same piece, or its neighbour in the list (often the same letter in another case).
            b += r.bounded(3) == 0 ? pieces[int(r.bounded(int(pieces.size())))] : pieces[p ^ int(r.bounded(2))];
        }
        const bool plain = a.size() == b.size() && QString::compare(a, b, Qt::CaseInsensitive) == 0;
        QVERIFY2(dupcheck::sameName(a, b) == plain, qPrintable(shown(a) + " / " + shown(b)));
        equal += plain;
    }
    QVERIFY(equal > 1000);
}

QTEST_GUILESS_MAIN(TestDupDifferential)
#include "tst_dupdifferential.moc"
