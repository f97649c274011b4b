// The pupil files and the folder tree at school scale, taken as the administrator takes them through the main
// window (offscreen): a class list imported through the source sheet, the open dialog and the import window, the
// user-name and password formulas typed into their fields, the kind chosen and confirmed in its set-up window, and
// "Export…" with the folder dialog answered, to the worker's end: Tapwright pupil files (plain passwords formulated
// from the built-in word list), and user folders with three inner folders each (names formulated and checked for
// duplicates as the export does). At 4,000, 16,000 and 64,000 pupils (1, 4 and 16 times) and at 10,000, where each
// export has 2 s. Beside each, in the same run, bench/pupils.py does the same file work (the same bytes, the same type
// and creator codes) in the simplest way in Python (by the system's interpreter); each export and the script run twice,
// in turn, into empty folders, and the better time of each is taken. Printed: both times, the ratio Python / Kavrelund
// (at least 1 at 10,000 and 64,000), the time per pupil (growing no faster than the pupils), and the peak memory of the
// program and of the script. Other counts of pupils may be given as arguments ("bench_pupils 100000"); "files" first
// leaves the folder tree out ("bench_pupils files 160000": the pupil files at most 0.5 times the script's time,
// Kavrelund / Python, whose files are written on the cores the writer's own thread leaves, pinned with taskset to 2 and
// to 4 cores).

#include "BenchSupport.h"
#include "BenchWindow.h"
#include "accounts/Module1.h"
#include "app/services/ProgressBox.h"
#include "app/Window1.h"
#include "export/pupils/FileWritePool.h"
#include "export/pupils/FolderTreeExport.h"
#include "export/pupils/PupilWriter.h"
#include "export/pupils/ui/CFSetup.h"
#include "export/pupils/ui/PupilSetupWindow.h"
#include "import/ui/ImportChoices.h"
#include "import/ui/ImportDialog.h"
#include "import/ui/ImportUsers.h"
#include "kit/FolderItem.h"
#include "kit/ui/Application.h"
#include "kit/ui/Dialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int FoldersKind = 3;
constexpr int TapwrightKind = 4;

// The class list: "Pupil" and a number, no passwords of its own (they are formulated), no groups.
bool writeClassList(const QString& path, int rows)
{
    return bench::writeRows(path, "First Name\tLast Name\n", rows,
                            [](QByteArray& block, int row) { block += "Pupil\t" + QByteArray::number(row) + "\n"; });
}

void waitUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The source sheet, the open dialog and the import window: tab-delimited, the first line names the columns.
void importThroughTheWindow(const QString& path)
{
    kit::dialogs::stageWindow(QStringLiteral("ImportChoices"), [](kit::Window* w) {
        auto* sheet = static_cast<ImportChoices*>(w);
        sheet->TextButton()->click();
        sheet->PushButton1()->click();
    });
    kit::dialogs::stageOpenFile(path);
    Module1::ImportUsers();
    ImportDialog* importWindow = ImportDialog::existing();
    if (!importWindow)
        return;
    importWindow->TabRadio()->click();
    if (!importWindow->IgnoreCheckbox()->isChecked())
        importWindow->IgnoreCheckbox()->click();
    importWindow->AddItem(QStringLiteral("First Name"));
    importWindow->AddItem(QStringLiteral("Last Name"));
    importWindow->OKButton()->click();
    waitUntil([] { return !ImportDialog::existing(); });
}

// "Setup…" for the kind, its window confirmed by fill and OK.
void setUp(Window1& w, int kind, const QString& window, std::function<void(kit::Window*)> fill)
{
    w.ExportSelPopup()->setListIndex(kind);
    kit::dialogs::stageWindow(window, std::move(fill));
    w.SetupButton()->click();
}

// "Export…" into folder; the seconds to the worker's end (the sheet closes at its next tick after it), and the CPU
// time of this process until then.
struct Run
{
    double seconds = 0;
    double cpuSeconds = 0;
};
Run exportInto(Window1& w, const QString& folder, const std::function<kit::Thread*()>& worker)
{
    kit::dialogs::stageFolder(folder);
    const qint64 cpu = bench::cpuNs();
    QElapsedTimer clock;
    clock.start();
    w.CreateButton()->click();
    kit::Thread* started = worker();
    if (started && started->state() != kit::Thread::NotRunning) {
        QEventLoop loop;
        QObject::connect(started, &kit::Thread::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const Run run{bench::seconds(clock.nsecsElapsed()), bench::seconds(bench::cpuNs() - cpu)};
    waitUntil([] { return !ProgressBox::existing(); });
    return run;
}

// Removes the tree at path, without following a link, each folder's entries in the order of their inode numbers: on
// ext4 a folder of 160,000 files removed in name order takes minutes (each removal reaches a random block of the
// inode table), in inode order seconds. Nothing it does is timed.
void removeInInodeOrder(int parentFd, const QByteArray& name)
{
    struct stat st;
    if (::fstatat(parentFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        const int fd = ::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
        if (!dir)
            return;
        std::vector<std::pair<ino_t, QByteArray>> inner;
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                inner.emplace_back(entry->d_ino, QByteArray(entry->d_name));
        }
        std::sort(inner.begin(), inner.end());
        for (const auto& [inode, innerName] : inner) {
            if (::unlinkat(::dirfd(dir), innerName.constData(), 0) != 0)
                removeInInodeOrder(::dirfd(dir), innerName);
        }
        ::closedir(dir);
    }
    ::unlinkat(parentFd, name.constData(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0);
}

void removeTree(const QString& path)
{
    const QFileInfo info(path);
    const int parentFd = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return;
    removeInInodeOrder(parentFd, QFile::encodeName(info.fileName()));
    ::close(parentFd);
}

int entries(const QString& path)
{
    return int(QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

// The folder each run writes into, empty when its run starts, and removed once the run is over and its result read,
// while its files are still in memory: a file that never reached the disk goes without the disk's work of freeing
// its blocks (on a volume mounted with discard, minutes for 160,000 files written a while before). The disk is then
// made to write away what the removal left, so that no run is timed while the disk still writes for another.
struct RunFolder
{
    QString path;
    explicit RunFolder(const QString& folder) : path(folder) { QDir().mkpath(path); }
    ~RunFolder()
    {
        removeTree(path);
        const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::syncfs(fd);
            ::close(fd);
        }
    }
};

// One export and the script beside it, each run twice in turn; the better wall clock time of each, and the CPU
// time (user and system) of that run.
struct Comparison
{
    double kavrelund = 0;
    double kavrelundCpu = 0;
    double python = 0;
    double pythonCpu = 0;
    long pythonPeakKiB = 0;
    bool ok = true;
    double ratio() const { return kavrelund > 0 ? python / kavrelund : 0; }
};

// ours(folder, &run) runs the export into folder and says whether it made what it should.
template <typename Ours> Comparison compare(const QString& base, const QString& kind, int rows, Ours ours)
{
    Comparison c;
    for (int round = 1; round <= 2; ++round) {
        Run run;
        {
            const RunFolder folder(QStringLiteral("%1/%2-%3-%4").arg(base, kind).arg(rows).arg(round));
            c.ok = ours(folder.path, &run) && c.ok;
        }
        if (round == 1 || run.seconds < c.kavrelund) {
            c.kavrelund = run.seconds;
            c.kavrelundCpu = run.cpuSeconds;
        }
        bench::ScriptRun py;
        {
            const RunFolder pyFolder(QStringLiteral("%1/py-%2-%3-%4").arg(base, kind).arg(rows).arg(round));
            py = bench::runPython(QStringLiteral(KAV_BENCH_DIR "/pupils.py"), {kind, pyFolder.path, QString::number(rows)});
        }
        if (!py.ok) {
            std::printf("Python script: did not run (%s)\n", py.err.constData());
            c.ok = false;
            continue;
        }
        if (round == 1 || py.seconds < c.python) {
            c.python = py.seconds;
            c.pythonCpu = py.cpuSeconds;
        }
        c.pythonPeakKiB = qMax(c.pythonPeakKiB, py.peakKiB);
    }
    return c;
}

struct SizeFigures
{
    int rows = 0;
    Comparison files;
    Comparison folders;
    long peakKiB = 0;
};

// One size: the class list imported and formulated, then both exports beside the script.
bool runSize(Window1& w, const QString& base, int rows, SizeFigures* f, bool filesOnly)
{
    f->rows = rows;
    bench::resetPeakMemory();
    const QString list = QStringLiteral("%1/class-%2.txt").arg(base).arg(rows);
    if (!writeClassList(list, rows)) {
        std::printf("FAIL: could not write the class list\n");
        return false;
    }
    importThroughTheWindow(list);
    QFile::remove(list);
    if (Module1::numofusers != rows) {
        std::printf("FAIL: the import gave %d rows of %d\n", Module1::numofusers, rows);
        return false;
    }
    w.constructionfield()->setText(QStringLiteral("<f0> <l0>"));
    w.oipbox()->setValue(true);
    w.pwconstructionfield()->setText(QStringLiteral("<aw><n2>"));
    w.MasterKeyField()->setText(QStringLiteral("kavrelund"));
    w.MasterKeyConfirmField()->setText(QStringLiteral("kavrelund"));

    setUp(w, TapwrightKind, QStringLiteral("TWSetup"),
          [](kit::Window* window) { static_cast<TWSetup*>(window)->PushButton1()->click(); });
    f->files = compare(base, QStringLiteral("files"), rows, [&](const QString& folder, Run* run) {
        *run = exportInto(w, folder, [] { return exportpupils::lastPupilWriter(); });
        const auto* writer = exportpupils::lastPupilWriter();
        return writer && writer->result().written == rows && entries(folder) == rows;
    });
    if (filesOnly) {
        f->peakKiB = bench::peakMemoryKiB();
        return f->files.ok;
    }

    setUp(w, FoldersKind, QStringLiteral("CFSetup"), [](kit::Window* window) {
        auto* setup = static_cast<CFSetup*>(window);
        setup->insidefolderfield()->setText(QStringLiteral("Documents\rWork\rShared"));
        setup->OKButton()->click();
    });
    f->folders = compare(base, QStringLiteral("folders"), rows, [&](const QString& folder, Run* run) {
        *run = exportInto(w, folder, [] { return exportpupils::lastFolderTreeWorker(); });
        const auto* worker = exportpupils::lastFolderTreeWorker();
        return worker && worker->result().made == rows * 4 && entries(folder) == rows;
    });
    f->peakKiB = bench::peakMemoryKiB();
    return f->files.ok && f->folders.ok;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    kit::Application app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QTemporaryDir home;
    QTemporaryDir dir;
    Window1& w = bench::startProgram(home);
    w.show();
    bench::printPythonInterpreter();

    // Other sizes may be given on the command line (a district's 100,000); the judgements need the four standard.
    std::vector<int> counts{4'000, 10'000, 16'000, 64'000};
    const bool filesOnly = argc > 1 && QByteArray(argv[1]) == "files";
    if (argc > (filesOnly ? 2 : 1)) {
        counts.clear();
        for (int k = filesOnly ? 2 : 1; k < argc; ++k)
            counts.push_back(QByteArray(argv[k]).toInt());
    }
    std::printf("cores this process may run on: %d\n", exportpupils::fileThreads());
    bool pass = true;
    std::vector<SizeFigures> sizes;
    for (const int rows : counts) {
        SizeFigures f;
        if (!runSize(w, dir.path(), rows, &f, filesOnly)) {
            std::printf("FAIL: the run of %d pupils did not make what it should\n", rows);
            return 1;
        }
        sizes.push_back(f);
        for (const auto& [what, c] : {std::pair{"pupil files", &f.files}, std::pair{"user folders (x4)", &f.folders}}) {
            if (filesOnly && c == &f.folders)
                continue;
            // At or below the script's time at 10,000 and 64,000; the export's 2 s at 10,000.
            const bool judged = rows == 10'000 || rows == 64'000;
            const bool held = c->ratio() >= 1.0 && (rows != 10'000 || c->kavrelund < 2.0);
            if (judged)
                pass = pass && held;
            std::printf("%6d %-17s \"Export…\" %6.3f s (CPU %6.3f s; %5.1f us a pupil), Python %6.3f s (CPU %6.3f s, "
                        "peak %3ld MB); ratio Python / Kavrelund = %.2f%s\n",
                        rows, what, c->kavrelund, c->kavrelundCpu, c->kavrelund / rows * 1e6, c->python, c->pythonCpu,
                        c->pythonPeakKiB / 1024, c->ratio(), judged ? (held ? " PASS" : " FAIL") : "");
            if (c == &f.files && rows >= 160'000) {
                const double share = c->python > 0 ? c->kavrelund / c->python : 0;
                const bool halved = share <= 0.5;
                pass = pass && halved;
                std::printf("%6d %-17s ratio Kavrelund / Python = %.2f (goal at most 0.5) %s\n", rows, what, share,
                            halved ? "PASS" : "FAIL");
            }
        }
        std::printf("%6d pupils: peak memory of the program %ld MB\n", rows, f.peakKiB / 1024);
    }
    if (sizes.size() != 4)
        return pass ? 0 : 1;
    // What a pupil costs grows no faster than the pupils: at 16 times the pupils, at most 1.5 times the time each.
    for (const auto& [what, pick] :
         {std::pair{"pupil files", &SizeFigures::files}, std::pair{"user folders", &SizeFigures::folders}}) {
        const double small = (sizes[0].*pick).kavrelund / sizes[0].rows;
        const double large = (sizes[3].*pick).kavrelund / sizes[3].rows;
        const bool linear = large <= 1.5 * small;
        pass = pass && linear;
        std::printf("%s: %.1f us a pupil at 4,000, %.1f us at 64,000: %s\n", what, small * 1e6, large * 1e6,
                    linear ? "PASS" : "FAIL");
    }
    return pass ? 0 : 1;
}
