// Building the user table from a large delimited import: 200,000 lines of 20 fields, every field kept under a
// heading of its own (names, IDs, groups, password type, contact values), each line split once. The target is
// under 1 s on one core. Also timed: the rebuild from a grid of the same size, which every edit of a grid cell
// costs when the one-row update cannot be used, and the one-row update itself. Each figure is the best of three
// passes; BENCH_PASSES=1 in the environment prints every pass with the page faults counted so far.

#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "table/TableBuild.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <malloc.h>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int rows = 200'000;

const QStringList headings{
    "First Name",  "Last Name",        "Full Name",  "Short Name",    "Password",     "Password Type", "Group(s)",
    "User ID",     "Primary Group ID", "Student ID", "Email Address", "Phone Number", "Street",        "City",
    "Postal Code", "Comment",          "Title",      "Department",    "Building",     "Server URL"};

QStringList sourceLines()
{
    QStringList lines{QString()};
    lines.reserve(rows + 1);
    for (int i = 1; i <= rows; ++i) {
        lines << QStringLiteral("Anna%1, Berg%2 ,Anna Berg %1,aberg%1,pw%1x9,crypt,class %3,%4,20,2023%1,"
                                "anna%1@school.example,+46 8 123 %1,Skolgatan %2,Uppsala,75%2,pupil,Student,"
                                "Science,House %3,afp<colon>//server.example/Users")
                     .arg(i)
                     .arg(i % 97)
                     .arg(i % 40)
                     .arg(1025 + i);
    }
    return lines;
}

class Grid : public usertable::GridSource
{
public:
    QStringList heads;
    std::vector<QStringList> cells;
    int columnCount() const override { return int(heads.size()); }
    int rowCount() const override { return int(cells.size()); }
    QString heading(int column) const override { return heads.value(column); }
    QString cell(int row, int column) const override { return cells[size_t(row)].value(column); }
};

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

qint64 userCpuNs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_utime.tv_sec) * 1'000'000'000 + qint64(usage.ru_utime.tv_usec) * 1000;
}

// Wall time and the process's user CPU time of a pass. The difference is mostly the kernel's work for memory the
// pass touches for the first time (page faults), whose cost depends on the machine more than on this code.
struct Timing
{
    qint64 wallNs = -1;
    qint64 userNs = -1;
};

template <class F> Timing bestOfThree(F&& f)
{
    Timing best;
    for (int pass = 0; pass < 3; ++pass) {
        QElapsedTimer clock;
        const qint64 user = userCpuNs();
        clock.start();
        f();
        const Timing t{clock.nsecsElapsed(), userCpuNs() - user};
        if (qEnvironmentVariableIsSet("BENCH_PASSES"))
            std::printf("    pass %d: %.1f ms, faults so far %ld\n", pass, double(t.wallNs) / 1e6, minorFaults());
        if (best.wallNs < 0 || t.wallNs < best.wallNs)
            best = t;
    }
    return best;
}

void report(const char* what, Timing t, qint64 limitNs, int perRows = rows)
{
    std::printf("%-40s %8.1f ms wall %8.1f ms user  %6.2f us/row%s\n", what, double(t.wallNs) / 1e6,
                double(t.userNs) / 1e6, double(t.wallNs) / 1e3 / perRows,
                limitNs > 0 && t.wallNs >= limitNs ? "  OVER TARGET" : "");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Module1::init();
    Module1::Users[0] = std::make_shared<UClass>();
    const QStringList lines = sourceLines();
    usertable::WindowLink noWindow;
    // Run with "--keep-freed-memory" the allocator keeps what a pass frees and gives it to the next, so that the
    // best pass shows the builder's own work without the kernel's cost of handing out fresh pages.
    if (argc > 1 && qstrcmp(argv[1], "--keep-freed-memory") == 0) {
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        std::printf("(freed memory kept for the next pass)\n");
    }
    const long faultsBefore = minorFaults();

    const Timing build = bestOfThree([&] {
        Module1::tline = lines;
        Module1::delim = QStringLiteral(",");
        Module1::ignoreFirstLine = false;
        Module1::IsXML = false;
        Module1::hasusers = false;
        if (!usertable::build(headings, noWindow))
            std::printf("no names?\n");
    });
    if (Module1::numofusers != rows || !UsersModule::tableInStep() || UsersModule::uid[rows] != 1025 + rows)
        std::printf("wrong table: %d rows, in step %d, uid %d\n", Module1::numofusers, int(UsersModule::tableInStep()),
                    UsersModule::uid.value(rows));
    report("build, 200,000 rows x 20 columns", build, 1'000'000'000);
    std::printf("  page faults in the three build passes: %ld\n", minorFaults() - faultsBefore);

    // Its parts that do not depend on the columns: sizing the table and the grid model over a full table.
    const Timing sizing = bestOfThree([&] {
        Module1::RedimReset();
        Module1::RedimImport(rows);
    });
    report("  of which the table's sizing", sizing, 0);
    const Timing matrix = bestOfThree([&] {
        Module1::ImportMatrix.redim(0, 0);
        Module1::ImportMatrix.redim(rows, 20);
    });
    report("  of which the grid model's sizing", matrix, 0);

    Grid grid;
    grid.heads = QStringList{QString()} + headings;
    grid.cells.reserve(rows);
    for (int r = 1; r <= rows; ++r) {
        QStringList row{QString()};
        for (int c = 1; c <= Module1::icols; ++c)
            row << Module1::ImportMatrix.at(r, c);
        grid.cells.push_back(std::move(row));
    }
    const Timing rebuild = bestOfThree([&] { usertable::rebuild(grid, noWindow); });
    report("rebuild from the grid, 200,000 x 20", rebuild, 0);

    const Timing oneRow = bestOfThree([&] {
        for (int k = 0; k < 10; ++k)
            usertable::rebuildRow(grid, 1000 * k, noWindow);
    });
    report("one-row update, 10 edits", oneRow, 0, 10);
    return 0;
}
