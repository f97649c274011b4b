// The internal duplicate checks over 200,000 rows: the user-name check, the sorted short-name method, and the
// pairwise method with two short names per row, each in numbering mode (the common case: duplicates get numbers)
// and in reporting mode; then user names that are other rows' short names, found by both methods, and three
// accounts a person, each checked as it will be written. Target: each check under 2 s of processor time on one core.
// The outcomes are compared with the plain transcription of the checks (tests/duplicates/LiteralChecks.cpp): at full
// size for the user-name check and the sorted method, and for the pairwise method, whose transcription compares
// every pair, and for repeats, whose transcription compares every account with every other, on the first 3,000 rows.
// Imported logins whose numbered short names meet further user names take the pairwise method through more passes
// than the table has rows; each pass costs the pairs of the rows it changed.
// Knobs for profiling: DUPROWS (rows), DUPPAIR=0|1 (only the pairwise method, reporting or numbering),
// DUPNOLITERAL (no comparison with the transcription).

#include "BenchSupport.h"
#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "accounts/ShortNameTemplate.h"
#include "accounts/UsersModule.h"
#include "duplicates/InternalChecks.h"

#include "../tests/duplicates/LiteralChecks.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cstdio>
#include <ctime>

using bench::seconds;

namespace {

struct Outcome
{
    QStringList username, ASIPShort, fullname;
    QList<int> anrn, ansn;
    QString dupinfo, appendreport;
    bool operator==(const Outcome&) const = default;
};

Outcome snapshot()
{
    return {UsersModule::username, UsersModule::ASIPShort, UsersModule::fullname, UsersModule::anrn,
            UsersModule::ansn,     Module1::dupinfo,       Module1::appendreport.toString()};
}

// The tables the checks are timed on.
enum class Table {
    Plain,      // one short name a row
    Lists,      // two short names a row
    LoginNames, // user names that are other rows' short names (imported logins), in no order of the short names
    Repeats,    // three accounts a person, the repeat number in the user names and the short names
    // imported logins, each person twice: a short name that is the next person's user name, and the person's own
    // user name in capitals, in random order; numbered short names meet further user names (name1 numbered is
    // name11), so that numbering settles about one row a pass
    NumberedLogins,
};

// A school district's intake: first and last names from small pools, so that user names and short names collide
// often (most short names are shared by two or more rows); lists give two short names per row.
void fill(int rows, Table table)
{
    const bool lists = table == Table::Lists;
    Module1::init();
    Module1::vchr13 = "\r";
    Module1::legalsnchars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890-_.";
    Module1::Users[0] = std::make_shared<UClass>();
    Module1::RedimReset();
    Module1::numofusers = rows;
    Module1::RedimImport(rows);
    Module1::setEventPump([] {});
    Module1::duppass = 0;
    Module1::ConcFormatS = lists ? QStringLiteral("<f1><l0>,<f0>.<l0>") : QStringLiteral("<f1><l0>");
    Module1::xlc = true;
    QRandomGenerator r(2026);
    // Names of letters only, as real names are: 520 first names over all initials, rows / 40 last names.
    const auto word = [](int n, int letters) {
        QString w;
        for (int k = 0; k < letters; ++k, n /= 26)
            w += QChar(u'a' + n % 26);
        w[0] = w[0].toUpper();
        return w;
    };
    for (int i = 1; i <= rows; ++i) {
        UsersModule::firstname[i] = word(int(r.bounded(520)), 3);
        UsersModule::lastname[i] = word(int(r.bounded(qMax(1, rows / 40))), 5);
        UsersModule::fullname[i] = UsersModule::firstname[i] + QLatin1Char(' ') + UsersModule::lastname[i];
        UsersModule::username[i] = UsersModule::fullname[i];
    }
    if (table == Table::Repeats) {
        Module1::urpt = 3;
        Module1::fd = 0;
        Module1::ConcFormatS = QStringLiteral("<f1><l0><r>");
        for (int i = 1; i <= rows; ++i)
            UsersModule::username[i] += QStringLiteral("<r>");
    }
    Module1::ConcatenationShort();
    if (table == Table::LoginNames) {
        for (int i = 1; i <= rows; ++i)
            UsersModule::username[i] = UsersModule::ASIPShort[i % rows + 1];
    }
    if (table == Table::NumberedLogins) {
        for (int i = 1; i <= rows; ++i) {
            const int person = (i - 1) / 2;
            const bool capitals = (i - 1) % 2 == 1;
            UsersModule::username[i] = (capitals ? QStringLiteral("NAME%1") : QStringLiteral("Name%1")).arg(person);
            UsersModule::ASIPShort[i] =
                capitals ? QStringLiteral("NAME%1").arg(person) : QStringLiteral("name%1").arg(person + 1);
        }
        for (int i = rows; i > 1; --i) {
            const int other = 1 + int(r.bounded(i));
            std::swap(UsersModule::username[i], UsersModule::username[other]);
            std::swap(UsersModule::ASIPShort[i], UsersModule::ASIPShort[other]);
        }
        for (int i = 1; i <= rows; ++i)
            UsersModule::ishortname[i] = UsersModule::ASIPShort[i];
    }
}

bool run(const char* what, int rows, Table table, bool numbering, bool (*ours)(const dupcheck::Options&),
         bool (*theirs)(const dupcheck::Options&), int literalRows, bool moreOrderly = false)
{
    dupcheck::OptionValues values;
    values.appendNumbers = numbering;
    values.moreOrderly = table == Table::Lists || moreOrderly;
    fill(rows, table);
    // Processor time of this process: on a busy build machine the wall clock also counts other programs' work.
    const std::clock_t cpuStart = std::clock();
    QElapsedTimer clock;
    clock.start();
    const bool result = ours(dupcheck::optionsOf(values));
    const double wall = seconds(clock.nsecsElapsed());
    const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    int numbered = 0;
    for (int i = 1; i <= rows; ++i)
        numbered += (UsersModule::anrn[i] > 0 || UsersModule::ansn[i] > 0) ? 1 : 0;

    if (qEnvironmentVariableIsSet("DUPNOLITERAL")) {
        std::printf("%s %.3f s (wall %.3f s), result %d, %d numbered, report %d chars, log %d chars\n", what, cpu, wall, result,
                    numbered, int(Module1::dupinfo.size()), int(Module1::appendreport.size()));
        return cpu < 2.0;
    }
    fill(literalRows, table);
    ours(dupcheck::optionsOf(values));
    const Outcome a = snapshot();
    fill(literalRows, table);
    theirs(dupcheck::optionsOf(values));
    const bool same = a == snapshot();

    const bool fast = cpu < 2.0;
    std::printf("%-48s %7d rows  %6.3f s (wall %6.3f s)  %s  result %d, %d rows numbered; same as transcription on %d "
                "rows: %s\n",
                what, rows, cpu, wall, fast ? "ok  " : "SLOW", result, numbered, literalRows, same ? "yes" : "NO");
    return fast && same;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = qEnvironmentVariableIsSet("DUPROWS") ? qEnvironmentVariableIntValue("DUPROWS") : 200'000;
    bool ok = true;
    if (qEnvironmentVariableIsSet("DUPPAIR"))
        return run("pairwise", rows, Table::Lists, qEnvironmentVariableIntValue("DUPPAIR") == 1,
                   dupcheck::checkShortNames, literal::DupCheckShort, 0) ? 0 : 1;
    ok &= run("user names, numbering", rows, Table::Plain, true, dupcheck::checkUserNames, literal::DupCheck, rows);
    ok &= run("user names, reporting", rows, Table::Plain, false, dupcheck::checkUserNames, literal::DupCheck, rows);
    ok &= run("short names (sorted), numbering", rows, Table::Plain, true, dupcheck::checkShortNames,
              literal::DupCheckShort, rows);
    ok &= run("short names (sorted), reporting", rows, Table::Plain, false, dupcheck::checkShortNames,
              literal::DupCheckShort, rows);
    ok &= run("short names (pairwise, two per row), numbering", rows, Table::Lists, true, dupcheck::checkShortNames,
              literal::DupCheckShort, 3000);
    ok &= run("short names (pairwise, two per row), reporting", rows, Table::Lists, false, dupcheck::checkShortNames,
              literal::DupCheckShort, 3000);
    // Every user name is another row's short name: found whatever the order, by both methods.
    ok &= run("logins as user names (sorted), reporting", rows, Table::LoginNames, false, dupcheck::checkShortNames,
              literal::DupCheckShort, rows);
    ok &= run("logins as user names (pairwise), numbering", rows, Table::LoginNames, true,
              dupcheck::checkShortNames, literal::DupCheckShort, 3000, true);
    ok &= run("numbered logins meet user names (pairwise), numbering", rows, Table::NumberedLogins, true,
              dupcheck::checkShortNames, literal::DupCheckShort, 150, true);
    // Three accounts a person, each checked as it is written.
    ok &= run("repeats (three), user names", rows, Table::Repeats, false, dupcheck::checkUserNames, literal::DupCheck,
              3000);
    ok &= run("repeats (three), short names", rows, Table::Repeats, false, dupcheck::checkShortNames,
              literal::DupCheckShort, 3000);
    return ok ? 0 : 1;
}
