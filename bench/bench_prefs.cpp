// The start and the quit of the program on the preferences files a user may find in the Preferences folder,
// taken as the user takes them: the program started (offscreen) with the file in place, its main window shown,
// then closed, which saves the file. Each start runs in a process of its own, so that its peak memory is its own.
//  - XML files of 20,000, 40,000 and 80,000 empty dictionaries in an entry the program does not name (the 80,000
//    file is 640 KB), beside a start with no file at all: the start and the quit should grow with the file, and
//    the 80,000 file start in about the time of no file.
//  - A binary file that refers 10,000 times to one 10,000-byte string (20 KB), and one of 30 KB: refused as damaged
//    with a peak of a few MB, never the hundreds of MB the references would expand to, and no large " temp" copy.
//  - Binary files of 250 KB, 1 MB and 4 MB (1, 4 and 16 times): one-byte references to one empty dictionary, and to
//    one true, as a writer that shares its objects makes them (each a hundred bytes and more once read), refused as
//    damaged; and files read whole, an array of distinct integers (as plistlib writes one), and the same beside
//    references to one shared integer, near the most the bound lets a file of that size hold. For every binary
//    file the start's peak memory above a start with no file stays within 50 times the file's size and a few MB,
//    and no " temp" copy stays after the quit.
//  - Lists read whole, XML and binary as the program writes them: 50,000 small dictionaries (a name, a number and a
//    flag each) and 700,000 empty ones. The start's peak above a start with no file should stay under 20 times the
//    file.
// Beside each, in the same run, the system's interpreter (/usr/bin/python3, bench::pythonInterpreter(); the benchmark
// says which) reads the same file with plistlib; the ratio of the two times and each peak memory (the child's
// maximum resident set, as /usr/bin/time -v gives it) are printed.

#include "BenchSupport.h"
#include "BenchWindow.h"
#include "accounts/Module1.h"
#include "app/Window1.h"
#include "kit/ui/Application.h"
#include "prefs/BinaryPlist.h"
#include "prefs/PlistDict.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const PlistName = "Kavrelund Preferences.plist";

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Makes a file in a process of its own: a child starts with the memory of the process it is forked from, and its
// peak counts it, so what making a large file takes must never stay in this one.
bool writeInChild(const QString& path, const std::function<QByteArray()>& make)
{
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(writeBytes(path, make()) ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A preferences file as the program writes it, with an entry it does not name holding children empty dictionaries.
QByteArray manyChildren(int children)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                      "\t<key>UsernameFormula</key>\n\t<string>&lt;f0&gt;&lt;l0&gt;</string>\n"
                      "\t<key>Kept</key>\n\t<array>\n";
    text += QByteArray("\t\t<dict/>\n").repeated(children);
    text += "\t</array>\n</dict>\n</plist>\n";
    return text;
}

void appendUInt(QByteArray& out, quint64 value, int size)
{
    for (int i = size - 1; i >= 0; --i)
        out += char((value >> (8 * i)) & 0xFF);
}

// A binary list of the objects given, numbered in order (object 0 the top), with four-byte offsets.
QByteArray binaryList(const QList<QByteArray>& objects, int refSize)
{
    QByteArray d("bplist00");
    QList<quint64> offsets;
    for (const QByteArray& object : objects) {
        offsets << quint64(d.size());
        d += object;
    }
    const quint64 table = quint64(d.size());
    for (quint64 offset : offsets)
        appendUInt(d, offset, 4);
    d += QByteArray(6, '\0');
    d += char(4);
    d += char(refSize);
    appendUInt(d, quint64(offsets.size()), 8);
    appendUInt(d, 0, 8);
    appendUInt(d, table, 8);
    return d;
}

// The top dictionary {"Kept": [...]} whose array refers to the objects numbered refs, which follow it (the key is
// object 2, the array object 1).
QByteArray keptArray(const QList<quint64>& refs, const QList<QByteArray>& after, int refSize)
{
    QByteArray top(1, char(0xD1));
    appendUInt(top, 2, refSize);
    appendUInt(top, 1, refSize);
    QByteArray array(1, char(0xAF));
    array += char(0x12);
    appendUInt(array, quint64(refs.size()), 4);
    for (quint64 ref : refs)
        appendUInt(array, ref, refSize);
    return binaryList(QList<QByteArray>{top, array, QByteArray("\x54Kept")} + after, refSize);
}

// About bytes of one-byte references to one object.
QByteArray oneByteReferences(const QByteArray& shared, qint64 bytes)
{
    return keptArray(QList<quint64>(bytes, 3), {shared}, 1);
}

// About bytes of an array of distinct integers, then shared references to one more integer for each shareOf100 in
// a hundred of them.
QByteArray integers(qint64 bytes, int shareOf100)
{
    const qint64 n = bytes * 100 / (13 * 100 + 4 * shareOf100);
    QList<quint64> refs;
    QList<QByteArray> objects;
    for (qint64 i = 0; i < n; ++i) {
        refs << quint64(3 + i);
        QByteArray integer(1, char(0x12));
        appendUInt(integer, quint64(100'000 + i), 4);
        objects << integer;
    }
    for (qint64 i = 0; i < n * shareOf100 / 100; ++i)
        refs << quint64(3 + n);
    objects << QByteArray("\x10\x07", 2);
    return keptArray(refs, objects, 4);
}

// A binary list whose top dictionary holds one array that refers references times to one string of length bytes.
QByteArray sharedString(int length, int references)
{
    // Objects: 0 the top dictionary {"Kept": 1}, 1 the array, 2 the key "Kept", 3 the shared string; references
    // take two bytes, offsets four.
    QByteArray d("bplist00");
    QList<quint64> offsets;
    offsets << quint64(d.size());
    d += char(0xD1);
    appendUInt(d, 2, 2);
    appendUInt(d, 1, 2);
    offsets << quint64(d.size());
    d += char(0xAF);
    d += char(0x12);
    appendUInt(d, quint64(references), 4);
    for (int i = 0; i < references; ++i)
        appendUInt(d, 3, 2);
    offsets << quint64(d.size());
    d += "\x54Kept";
    offsets << quint64(d.size());
    d += char(0x5F);
    d += char(0x12);
    appendUInt(d, quint64(length), 4);
    d += QByteArray(length, 'x');
    const quint64 table = quint64(d.size());
    for (quint64 offset : offsets)
        appendUInt(d, offset, 4);
    d += QByteArray(6, '\0');
    d += char(4);
    d += char(2);
    appendUInt(d, quint64(offsets.size()), 8);
    appendUInt(d, 0, 8);
    appendUInt(d, table, 8);
    return d;
}

// The XML text of a preferences file whose entry "Kept" holds count dictionaries: empty ones, or small ones of a
// name, a number and a flag, one element a line as the program writes them.
QByteArray keptDictionaries(int count, bool small)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                      "\t<key>Kept</key>\n\t<array>\n";
    for (int i = 0; i < count; ++i) {
        if (!small) {
            text += "\t\t<dict/>\n";
            continue;
        }
        text += "\t\t<dict>\n\t\t\t<key>name</key>\n\t\t\t<string>Pupil " + QByteArray::number(i) +
                "</string>\n\t\t\t<key>uid</key>\n\t\t\t<integer>" + QByteArray::number(1000 + i) +
                "</integer>\n\t\t\t<key>on</key>\n\t\t\t<true/>\n\t\t</dict>\n";
    }
    text += "\t</array>\n</dict>\n</plist>\n";
    return text;
}

// The same list in binary, as the program's own writer writes it.
QByteArray keptDictionariesBinary(int count, bool small)
{
    plistDict root;
    root.setName(QStringLiteral("root"));
    plistDict& kept = root.StoreChild(QStringLiteral("Kept"), true);
    for (int i = 0; i < count; ++i) {
        plistDict& entry = kept.StoreChild(QString(), false);
        if (!small)
            continue;
        entry.StoreEntry(QStringLiteral("name"), QStringLiteral("string"), QStringLiteral("Pupil %1").arg(i));
        entry.StoreEntry(QStringLiteral("uid"), QStringLiteral("integer"), QString::number(1000 + i));
        entry.StoreEntry(QStringLiteral("on"), QStringLiteral("boolean"), QStringLiteral("true"));
    }
    return prefs::bplist::write(root);
}

// One start and quit of the program on the file (none when empty), in this process; writes its figures to report.
int startAndQuit(const QString& file, const QString& report, int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    kit::Application app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QTemporaryDir home;
    const QString preferences = home.filePath(QStringLiteral("Preferences"));
    QDir().mkpath(preferences);
    if (!file.isEmpty())
        QFile::copy(file, preferences + u'/' + QLatin1String(PlistName));
    QElapsedTimer clock;
    clock.start();
    Window1& w = bench::startProgram(home);
    w.show();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double start = bench::seconds(clock.nsecsElapsed());
    const QString copy = preferences + u'/' + QLatin1String(PlistName) + QStringLiteral(" temp");
    const qint64 temp = QFileInfo(copy).size();
    const bool quitting = Module1::quitting;
    clock.restart();
    w.close();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double quit = bench::seconds(clock.nsecsElapsed());
    const bool setAside =
        QFileInfo::exists(preferences + u'/' + QLatin1String(PlistName) + QStringLiteral(" unreadable"));
    const bool tempStays = QFileInfo::exists(copy);
    QFile out(report);
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    out.write(QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                  .arg(start, 0, 'f', 3)
                  .arg(quit, 0, 'f', 3)
                  .arg(temp)
                  .arg(quitting ? 1 : 0)
                  .arg(setAside ? 1 : 0)
                  .arg(tempStays ? 1 : 0)
                  .toUtf8());
    return 0;
}

struct Start
{
    bench::ChildRun run;
    double start = 0;
    double quit = 0;
    qint64 temp = 0;
    bool quitting = false;
    bool setAside = false;
    bool tempStays = false;
};

Start measureStart(const QString& self, const QString& file, const QString& report)
{
    Start s;
    s.run = bench::runChild({self, QStringLiteral("--start"), file, report});
    QFile in(report);
    if (in.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> f = in.readAll().trimmed().split(' ');
        if (f.size() == 6) {
            s.start = f[0].toDouble();
            s.quit = f[1].toDouble();
            s.temp = f[2].toLongLong();
            s.quitting = f[3] == "1";
            s.setAside = f[4] == "1";
            s.tempStays = f[5] == "1";
        }
    }
    return s;
}

bench::ChildRun plistlib(const QString& file)
{
    return bench::runChild({bench::pythonInterpreter(), QStringLiteral("-c"),
                            QStringLiteral("import plistlib, sys\n"
                                           "try:\n"
                                           "    plistlib.load(open(sys.argv[1], 'rb'))\n"
                                           "except Exception:\n"
                                           "    sys.exit(3)\n"),
                            file});
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--start")
        return startAndQuit(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), 1, argv);

    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("report"));
    bool pass = true;
    bench::printPythonInterpreter();

    const Start none = measureStart(self, QString(), report);
    std::printf("No preferences file: start %.3f s, quit %.3f s, peak %.1f MB\n", none.start, none.quit,
                none.run.peakMB);

    for (const int children : {20'000, 40'000, 80'000}) {
        const QString file = dir.filePath(QStringLiteral("children-%1.plist").arg(children));
        writeBytes(file, manyChildren(children));
        const Start s = measureStart(self, file, report);
        const bench::ChildRun py = plistlib(file);
        const bool ok = s.run.status == 0 && !s.quitting && (children < 80'000 || s.start < none.start + 1.0);
        pass = pass && ok;
        std::printf("%d children (%lld KB): start %.3f s (%.2f times no file), quit %.3f s, peak %.1f MB; "
                    "plistlib %.3f s, peak %.1f MB; plistlib / Kavrelund start = %.2f %s\n",
                    children, QFileInfo(file).size() / 1024, s.start, s.start / qMax(none.start, 1e-3), s.quit,
                    s.run.peakMB, py.seconds, py.peakMB, py.seconds / qMax(s.start, 1e-3), ok ? "PASS" : "FAIL");
    }

    for (const int references : {10'000, 15'000}) {
        const QString file = dir.filePath(QStringLiteral("shared-%1.plist").arg(references));
        writeBytes(file, sharedString(10'000, references));
        const Start s = measureStart(self, file, report);
        const bench::ChildRun py = plistlib(file);
        const qint64 size = QFileInfo(file).size();
        const bool ok =
            s.run.status == 0 && !s.quitting && s.setAside && s.run.peakMB < none.run.peakMB + 64 && s.temp <= 2 * size;
        pass = pass && ok;
        std::printf("One 10,000-byte string referred to %d times (%lld KB, binary): start %.3f s, peak %.1f MB "
                    "(%.1f MB above no file), \" temp\" copy %lld bytes, %s; plistlib %.3f s, peak %.1f MB %s\n",
                    references, size / 1024, s.start, s.run.peakMB, s.run.peakMB - none.run.peakMB, s.temp,
                    s.setAside ? "refused and kept aside" : "read", py.seconds, py.peakMB, ok ? "PASS" : "FAIL");
    }
    struct Binary
    {
        QString label;
        std::function<QByteArray()> make;
        bool read;
    };
    QList<Binary> binaries;
    for (const qint64 bytes : {250'000, 1'000'000, 4'000'000}) {
        const QString size = QStringLiteral("%1 KB").arg(bytes / 1000);
        binaries << Binary{size + QStringLiteral(" of one-byte references to one empty dictionary"),
                           [bytes] { return oneByteReferences(QByteArray("\xD0", 1), bytes); }, false};
        binaries << Binary{size + QStringLiteral(" of one-byte references to one true"),
                           [bytes] { return oneByteReferences(QByteArray("\x09", 1), bytes); }, false};
    }
    for (const qint64 bytes : {250'000, 1'000'000, 4'000'000}) {
        const QString size = QStringLiteral("%1 KB").arg(bytes / 1000);
        binaries << Binary{size + QStringLiteral(" of distinct integers"), [bytes] { return integers(bytes, 0); },
                           true};
        binaries << Binary{size + QStringLiteral(" of distinct integers and 70 shared for 100"),
                           [bytes] { return integers(bytes, 70); }, true};
    }
    for (const Binary& b : std::as_const(binaries)) {
        const QString file = dir.filePath(QStringLiteral("binary.plist"));
        if (!writeInChild(file, b.make)) {
            std::printf("%s: the file could not be made FAIL\n", qPrintable(b.label));
            pass = false;
            continue;
        }
        const Start s = measureStart(self, file, report);
        const bench::ChildRun py = plistlib(file);
        const qint64 fileBytes = QFileInfo(file).size();
        const double sizeMB = double(fileBytes) / (1024.0 * 1024.0);
        const double above = s.run.peakMB - none.run.peakMB;
        const bool ok = s.run.status == 0 && !s.quitting && s.setAside != b.read && !s.tempStays &&
                        above <= 50 * sizeMB + 8 && py.status == 0;
        pass = pass && ok;
        std::printf("%s (%lld KB, binary): %s; start %.3f s, quit %.3f s, peak %.1f MB (%.1f MB above no file, "
                    "%.1f times the file), \" temp\" copy %lld KB at the start, %s after the quit; plistlib %.3f s, "
                    "peak %.1f MB; plistlib / Kavrelund start = %.2f %s\n",
                    qPrintable(b.label), fileBytes / 1024, s.setAside ? "refused and kept aside" : "read", s.start,
                    s.quit, s.run.peakMB, above, above / sizeMB, s.temp / 1024, s.tempStays ? "kept" : "gone",
                    py.seconds, py.peakMB, py.seconds / qMax(s.start, 1e-3), ok ? "PASS" : "FAIL");
    }

    // Lists read whole take memory like their size: the start's peak above a start with no file under 20 times the
    // file, XML or binary, beside plistlib's peak above its own start on the same file.
    const bench::ChildRun pythonAlone =
        bench::runChild({bench::pythonInterpreter(), QStringLiteral("-c"), QStringLiteral("import plistlib")});
    struct Sized
    {
        QString label;
        std::function<QByteArray()> make;
    };
    const QList<Sized> sized{
        {QStringLiteral("50,000 small dictionaries, XML"), [] { return keptDictionaries(50'000, true); }},
        {QStringLiteral("50,000 small dictionaries, binary"), [] { return keptDictionariesBinary(50'000, true); }},
        {QStringLiteral("700,000 empty dictionaries, XML"), [] { return keptDictionaries(700'000, false); }},
        {QStringLiteral("700,000 empty dictionaries, binary"), [] { return keptDictionariesBinary(700'000, false); }},
    };
    for (const Sized& b : sized) {
        const QString file = dir.filePath(QStringLiteral("sized.plist"));
        if (!writeInChild(file, b.make)) {
            std::printf("%s: the file could not be made FAIL\n", qPrintable(b.label));
            pass = false;
            continue;
        }
        const Start s = measureStart(self, file, report);
        const bench::ChildRun py = plistlib(file);
        const double sizeMB = double(QFileInfo(file).size()) / (1024.0 * 1024.0);
        const double above = s.run.peakMB - none.run.peakMB;
        const double pyAbove = py.peakMB - pythonAlone.peakMB;
        const bool ok = s.run.status == 0 && !s.quitting && !s.setAside && above < 20 * sizeMB;
        pass = pass && ok;
        std::printf("%s (%.1f MB): start %.3f s, quit %.3f s, peak %.1f MB (%.1f MB above no file, %.1f times the "
                    "file); plistlib %.3f s, peak %.1f MB (%.1f MB above its start, %.1f times the file); memory "
                    "Kavrelund / plistlib = %.2f, time plistlib / Kavrelund start = %.2f %s\n",
                    qPrintable(b.label), sizeMB, s.start, s.quit, s.run.peakMB, above, above / sizeMB, py.seconds,
                    py.peakMB, pyAbove, pyAbove / sizeMB, pyAbove > 0 ? above / pyAbove : 0.0,
                    py.seconds / qMax(s.start, 1e-3), ok ? "PASS" : "FAIL");
    }
    std::printf("%s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
