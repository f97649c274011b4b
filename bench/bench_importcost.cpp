// What an import costs in memory, taken as the administrator takes it through the main window (offscreen): a roster
// opened from the tool bar's "Import" (the source sheet and the open dialog answered), every column given its
// heading in the import window, OK, and the table built and shown in the grid. Three rosters: one of short values
// (five columns of a few characters, where what a cell costs beside its text counts most), the same typed by hand
// with a blank after every comma, and one of long values (ten columns of twenty to forty characters), each at
// 62,500, 250,000 and 1,000,000 rows (1, 4 and 16 times).
//
// Each import runs in a child process of its own, so that its peak memory is its own. Printed for each: the file's
// size, the import's time, the memory it took (the peak while it ran, less what the program held before it), that
// memory against the file's size, and the cost the import told before it read the file (importer::sourceCost); the
// told cost must lie within a factor of 1.5 of what the import took, either way, and the memory per row must grow no
// faster than the rows. Two more rosters have the shapes that fool an estimate taken from the first block or from
// the fields alone: a block of one-field lines before rows of six fields, and six short fields with 54 empty ones. Beside each,
// in the same run, bench/importcost.py reads the same file into a table of rows and fields in the plainest Python
// (by the system's interpreter), and the ratios of time and of memory are printed.

#include "BenchSupport.h"
#include "BenchWindow.h"
#include "accounts/Module1.h"
#include "app/Window1.h"
#include "import/SourceFile.h"
#include "import/ui/ImportChoices.h"
#include "import/ui/ImportDialog.h"
#include "kit/ui/Application.h"
#include "kit/ui/Controls.h"
#include "kit/ui/Dialogs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

struct Roster
{
    const char* name;
    const char* file;
    QStringList headings;
    QByteArray header;
    void (*row)(QByteArray& block, int i);
};

const Roster rosters[] = {
    {"Short values",
     "short",
     {"First Name", "Last Name", "Short Name", "Password", "Group(s)"},
     "First Name,Last Name,Short Name,Password,Group(s)\n",
     [](QByteArray& block, int i) {
         block += "Al,B" + QByteArray::number(i % 1000) + ",a" + QByteArray::number(i) + ",pw" +
                  QByteArray::number(i % 97) + ",5" + char('A' + i % 6) + '\n';
     }},
    {"Spaced values",
     "spaced",
     {"First Name", "Last Name", "Short Name", "Password", "Group(s)"},
     "First Name, Last Name, Short Name, Password, Group(s)\n",
     [](QByteArray& block, int i) {
         block += "Al, B" + QByteArray::number(i % 1000) + ", a" + QByteArray::number(i) + ", pw" +
                  QByteArray::number(i % 97) + ", 5" + char('A' + i % 6) + '\n';
     }},
    {"Long values",
     "long",
     {"First Name", "Last Name", "Short Name", "Password", "Group(s)", "Email Address", "Street", "City", "Comment",
      "Home Directory Quota"},
     "First Name,Last Name,Short Name,Password,Group(s),Email Address,Street,City,Comment,Home Directory Quota\n",
     [](QByteArray& block, int i) {
         const QByteArray n = QByteArray::number(i);
         block += QByteArray("Alexandrina Josephine,Montgomery-Featherstonehaugh ") + n + ",amontgomeryfeatherst" + n +
                  ",correct-horse-battery-" + n + ",Class 5" + char('A' + i % 6) + " of Northfield Academy," +
                  "alexandrina.montgomery" + n + "@pupils.northfield.example," + n +
                  " Upper Kingsbridge Road,Kirkby-in-Ashfield,Joined the school in the autumn term," +
                  QByteArray::number(1073741824 + i) + '\n';
     }},
    // A block of one-field lines (a school's name, a class heading) before the rows of six fields.
    {"Block first",
     "block",
     {"First Name", "Last Name", "Short Name", "Password", "Group(s)", "City"},
     "First Name,Last Name,Short Name,Password,Group(s),City\n",
     [](QByteArray& block, int i) {
         if (i <= 4000) {
             block += "Northfield Academy " + QByteArray::number(i) + '\n';
             return;
         }
         block += "Al,B" + QByteArray::number(i % 1000) + ",a" + QByteArray::number(i) + ",pw" +
                  QByteArray::number(i % 97) + ",5" + char('A' + i % 6) + ",Leeds\n";
     }},
    // Six short fields and 54 empty ones a row, as a directory's export of every attribute gives them.
    {"Mostly empty",
     "empty",
     {"First Name", "Last Name", "Short Name", "Password", "Group(s)", "City"},
     "First Name,Last Name,Short Name,Password,Group(s),City" + QByteArray(54, ',') + '\n',
     [](QByteArray& block, int i) {
         block += "Al,B" + QByteArray::number(i % 1000) + ",a" + QByteArray::number(i) + ",pw" +
                  QByteArray::number(i % 97) + ",5" + char('A' + i % 6) + ",Leeds" + QByteArray(54, ',') + '\n';
     }},
};

constexpr int BaseRows = 62'500;

long currentKiB()
{
    return bench::currentMemoryKiB();
}

template <typename Done> bool until(Done done)
{
    QDeadlineTimer deadline(600000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        kit::processEvents();
        if (!done())
            QThread::usleep(200);
    }
    return true;
}

// One import in this process: a line the parent reads ("IMPORT <ns> <KiB taken> <told cost in bytes>").
int runImport(const QString& path, int roster)
{
    QTemporaryDir home(QFileInfo(path).absolutePath() + QStringLiteral("/home-XXXXXX"));
    Window1& w = bench::startProgram(home);
    w.show();
    kit::processEvents();
    const importer::SourceProbe probe = importer::probeSource(path, QStringLiteral("UTF-8"));

    kit::dialogs::stageWindow(QStringLiteral("ImportChoices"), [](kit::Window* window) {
        auto* sheet = static_cast<ImportChoices*>(window);
        sheet->control<kit::RadioButton>(QStringLiteral("TextButton"))->click();
        sheet->EncodingMenu()->setListIndex(0);
        sheet->PushButton1()->click();
    });
    kit::dialogs::stageOpenFile(path);
    const long before = currentKiB();
    bench::resetPeakMemory();
    QElapsedTimer clock;
    clock.start();
    w.Toolbar11()->itemNamed(QStringLiteral("Import"))->trigger();
    ImportDialog* importWindow = ImportDialog::existing();
    if (!importWindow) {
        std::printf("FAIL: the import window did not open (%s)\n", qPrintable(Module1::alert.message));
        return 1;
    }
    importWindow->CommaRadio()->click();
    if (!importWindow->IgnoreCheckbox()->isChecked())
        importWindow->IgnoreCheckbox()->click();
    for (const QString& heading : rosters[roster].headings)
        importWindow->AddItem(heading);
    importWindow->OKButton()->click();
    if (!until([] { return !ImportDialog::existing(); }))
        return 1;
    const qint64 ns = clock.nsecsElapsed();
    const long taken = bench::peakMemoryKiB() - before;
    std::printf("IMPORT %lld %ld %lld %d\n", static_cast<long long>(ns), taken, static_cast<long long>(probe.cost),
                Module1::numofusers);
    std::fflush(stdout);
    home.remove();
    std::_Exit(0);
}

struct Figures
{
    double seconds = 0;
    long takenKiB = 0;
    qint64 told = 0;
    int rows = 0;
};

bool runChild(const QString& path, int roster, Figures* f)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--import"), path, QString::number(roster)});
    if (!child.waitForFinished(900000))
        return false;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> v = line.split(' ');
        if (v.size() == 5 && v[0] == "IMPORT") {
            f->seconds = double(v[1].toLongLong()) / 1e9;
            f->takenKiB = v[2].toLong();
            f->told = v[3].toLongLong();
            f->rows = v[4].toInt();
            return child.exitCode() == 0;
        }
        if (!line.isEmpty())
            std::printf("%s\n", line.constData());
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 4 && qstrcmp(argv[1], "--import") == 0) {
        kit::Application app(argc, argv);
        return runImport(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    bench::printPythonInterpreter();
    bool pass = true;
    for (int r = 0; r < int(std::size(rosters)); ++r) {
        const Roster& roster = rosters[r];
        double perRowSmall = 0;
        for (const int times : {1, 4, 16}) {
            const int rows = BaseRows * times;
            const QString path = dir.filePath(QStringLiteral("%1-%2.csv").arg(QLatin1String(roster.file)).arg(rows));
            if (!bench::writeRows(path, roster.header, rows, roster.row)) {
                std::printf("FAIL: no roster\n");
                return 1;
            }
            const double megabytes = double(QFileInfo(path).size()) / 1e6;
            Figures f;
            if (!runChild(path, r, &f) || f.rows != rows) {
                std::printf("FAIL: the import of %d rows did not finish\n", rows);
                return 1;
            }
            const double taken = double(f.takenKiB) / 1024;
            const double told = double(f.told) / (1024 * 1024);
            // The estimate within a factor of 1.5 of what the import took, either way.
            const bool covered = told >= taken / 1.5 && told <= taken * 1.5;
            const double perRow = taken / rows;
            if (times == 1)
                perRowSmall = perRow;
            const bool linear = times == 1 || perRow <= 1.25 * perRowSmall;
            pass = pass && covered && linear;
            std::printf("%-12s %8d rows, %6.1f MB file: import %6.2f s, took %6.0f MB (%4.1f times the file; %3.0f "
                        "bytes a row), told %6.0f MB before reading (%.2f times what it took): %s%s\n",
                        roster.name, rows, megabytes, f.seconds, taken, taken / megabytes, perRow * 1024 * 1024, told,
                        taken > 0 ? told / taken : 0.0, covered ? "within 1.5" : "NOT WITHIN 1.5",
                        linear ? "" : ", GROWS FASTER THAN THE ROWS");
            const bench::ScriptRun py = bench::runPython(QStringLiteral(KAV_BENCH_DIR "/importcost.py"), {path});
            if (py.ok)
                std::printf(
                    "%-12s %8s       Python reads it into rows of fields: %6.2f s, peak %6.0f MB; ratio of time "
                    "Python / Kavrelund = %.1f, of memory Kavrelund / Python = %.2f\n",
                    "", "", py.seconds, double(py.peakKiB) / 1024, py.seconds / f.seconds,
                    py.peakKiB > 0 ? taken * 1024 / double(py.peakKiB) : 0.0);
            else
                std::printf("Python script: did not run (%s)\n", py.err.constData());
            QFile::remove(path);
        }
    }
    std::printf("%s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
