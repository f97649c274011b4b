// The main road of the users export at district scale: 200,000 rows of a comma file read, built into the user
// table, formulated (user names, short names, passwords), checked internally for duplicate user names and short
// names, and written as the users file and the groups file (targets on one core: at most 1.2 s, and at least 5 times
// faster than the plain script). Beside it, in the same run, bench/mainroad.py does the same import-to-file work in
// the simplest way in Python; the ratio of the two times is printed.

#include "BenchSupport.h"
#include "accounts/Module1.h"
#include "accounts/ShortNameTemplate.h"
#include "accounts/UserNameAssembly.h"
#include "accounts/UsersModule.h"
#include "accounts/WordList.h"
#include "duplicates/InternalChecks.h"
#include "export/server/ExportThread.h"
#include "import/HandOver.h"
#include "import/SourceFile.h"
#include "table/TableBuild.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

using bench::cpuNs;
using bench::seconds;

namespace {

constexpr int Rows = 200'000;

bool writeRoster(const QString& path)
{
    return bench::writeRows(
        path, "First Name,Last Name,Password,Group(s),Comment,Email Address\n", Rows, [](QByteArray& block, int i) {
            const QByteArray n = QByteArray::number(i);
            block += "Pupil" + n + ",Name" + n + ",,Class " + QByteArray::number(i % 400) +
                     ",\"Room: " + QByteArray::number(i % 30) + ", east\",p" + n + "@school.example\n";
        });
}

struct Timings
{
    qint64 read = 0, build = 0, formulate = 0, check = 0, write = 0;
    qint64 cpu = 0, writeCpu = 0;
    qint64 total() const { return read + build + formulate + check + write; }
};

bool runOnce(const QString& csv, const QString& out, Timings* t)
{
    Module1::init();
    UsersModule::init();
    Module1::vchr9 = "\t";
    Module1::vchr10 = "\n";
    Module1::vchr13 = "\r";
    Module1::ReadSourceText();
    // The field separator the program starts with (a comma file carries no hint of its own).
    Module1::delim = QStringLiteral(",");
    Module1::concformat = "<f0> <l0>";
    Module1::ConcFormatS = "<f1><l0>";
    Module1::xlc = true;
    Module1::pwformulation = "<aw><n2>";
    Module1::mpass = "kavrelund";
    Module1::legalsnchars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.";
    Module1::UIDStart = 1025;
    Module1::GID = 20;
    Module1::GIDStart = 1000;
    Module1::XSharepoint = "/Users/";
    Module1::DORURHomeShortname = true;
    Module1::DORURExportGroups = true;
    UsersModule::MOSXGroups = QStringList{"Pupils"};
    UsersModule::MOSXGIDs = QList<int>{0};

    const qint64 cpuStart = cpuNs();
    QElapsedTimer clock;
    clock.start();
    importer::DelimitedSource source = importer::readDelimitedSource(csv, kit::Encoding::UTF8);
    if (source.problem != importer::SourceProblem::None)
        return false;
    importer::handOverDelimited(source.hints, std::move(source.rows));
    Module1::ignoreFirstLine = true;
    t->read = clock.nsecsElapsed();

    clock.restart();
    // The build as the import window's OK runs it, without drawing the grid.
    if (!usertable::build({"First Name", "Last Name", "Password", "Group(s)", "Comment", "Email Address"}, {}))
        return false;
    t->build = clock.nsecsElapsed();
    if (Module1::numofusers != Rows || UsersModule::firstname.value(Rows) != QStringLiteral("Pupil%1").arg(Rows)) {
        std::printf("FAIL: the table holds %d rows, the last first name \"%s\"\n", Module1::numofusers,
                    qPrintable(UsersModule::firstname.value(Rows)));
        return false;
    }

    clock.restart();
    if (!Module1::Concatenation() || !Module1::ConcatenationShort())
        return false;
    t->formulate = clock.nsecsElapsed();

    clock.restart();
    dupcheck::OptionValues values;
    values.checkInternally = true;
    values.appendNumbers = true;
    const dupcheck::Options options = dupcheck::optionsOf(values);
    UsersModule::anrn.fill(0);
    if (dupcheck::checkUserNames(options))
        return false;
    UsersModule::ansn.fill(0);
    if (dupcheck::checkShortNames(options))
        return false;
    t->check = clock.nsecsElapsed();

    clock.restart();
    const qint64 writeCpuStart = cpuNs();
    Module1::fim = kit::FolderItem(out);
    Module1::fimg = kit::FolderItem();
    if (Module1::RunUsersExport() != Module1::UsersExportEnd::Finished)
        return false;
    t->write = clock.nsecsElapsed();
    t->writeCpu = cpuNs() - writeCpuStart;
    t->cpu = cpuNs() - cpuStart;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Some steps reach for the program's widgets (the duplicate report); they need an application but no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString csv = dir.filePath("roster.csv");
    if (!writeRoster(csv)) {
        std::printf("FAIL: no roster\n");
        return 1;
    }

    Timings best;
    for (int run = 0; run < 3; ++run) {
        Timings t;
        if (!runOnce(csv, dir.filePath("users.txt"), &t)) {
            std::printf("FAIL: the main road did not finish\n");
            return 1;
        }
        if (run == 0 || t.total() < best.total())
            best = t;
    }
    const qint64 usersBytes = QFile(dir.filePath("users.txt")).size();
    const qint64 groupsBytes = QFile(dir.filePath("users-groups.txt")).size();
    const bool inTime = seconds(best.total()) <= 1.2;
    std::printf("200,000 rows to users file (%.1f MB) and groups file (%.1f MB): read %.3f s, table %.3f s, "
                "names %.3f s, duplicate checks %.3f s, files %.3f s = %.3f s (target <= 1.2 s) %s\n",
                double(usersBytes) / 1e6, double(groupsBytes) / 1e6, seconds(best.read), seconds(best.build),
                seconds(best.formulate), seconds(best.check), seconds(best.write), seconds(best.total()),
                inTime ? "PASS" : "FAIL");
    std::printf("CPU time of the same run: %.3f s, of which the two files %.3f s (wall clock and CPU differ on a busy "
                "machine)\n",
                seconds(best.cpu), seconds(best.writeCpu));

    // The same work in the plainest Python.
    bench::printPythonInterpreter();
    const bench::ScriptRun python =
        bench::runPython(QStringLiteral(KAV_BENCH_DIR "/mainroad.py"), {csv, dir.filePath("py-users.txt")});
    bool fastEnough = false;
    if (!python.ok) {
        std::printf("Python script: did not run (%s)\n", python.err.constData());
    } else {
        const double ratio = python.seconds / seconds(best.total());
        fastEnough = ratio >= 5.0;
        std::printf("Python script, same rows to the same two files: %.3f s, peak %ld MB; ratio Python / Kavrelund = "
                    "%.1f (target >= 5) %s\n",
                    python.seconds, python.peakKiB / 1024, ratio, fastEnough ? "PASS" : "FAIL");
    }
    const bool pass = inTime && fastEnough;
    return pass ? 0 : 1;
}
