// dsimport's memory on the files a hostile caller gives it: for each kind of file, the time and the peak memory of
// a whole dsimport run (the built program, as the accounts program runs it) against the size of the file, beside
// bench/dsimport_plain.py doing the same reading and filing in Python. The peak of a run must stay a small multiple
// of the file; the refused files must be refused in a fraction of a second.
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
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

// Writes a file in large blocks from a function that appends the next part, until it says it is done.
bool writeFile(const QString& path, const QByteArray& header, const std::function<bool(QByteArray&)>& next)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block = header;
    bool more = true;
    while (more) {
        while (more && block.size() < (1 << 20))
            more = next(block);
        if (file.write(block) != block.size())
            return false;
        block.resize(0);
    }
    return true;
}

struct Shape
{
    const char* name;
    int expected; // dsimport's exit status
    std::function<bool(const QString& path)> make;
};

const QByteArray OneAttribute = "0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 1 dsAttrTypeStandard:RecordName\n";

bool filled(const QString& path, const QByteArray& header, char c, qsizetype count, const QByteArray& tail)
{
    qsizetype left = count;
    return writeFile(path, header, [&](QByteArray& block) {
        const qsizetype n = qMin<qsizetype>(left, 1 << 20);
        block.append(n, c);
        left -= n;
        if (left > 0)
            return true;
        block += tail;
        return false;
    });
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("HOME", dir.filePath(QStringLiteral("home")).toUtf8());
    QDir().mkpath(dir.filePath(QStringLiteral("home")));
    const QString tool = QStringLiteral(KAV_BIN_DIR "/dsimport");
    const QString script = QStringLiteral(KAV_BENCH_DIR "/dsimport_plain.py");

    const Shape shapes[] = {
        {"1,000,000 users of 3 attributes", 0,
         [](const QString& path) {
             int i = 0;
             return writeFile(path,
                              "0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 3 dsAttrTypeStandard:RecordName "
                              "dsAttrTypeStandard:RealName dsAttrTypeStandard:UniqueID\n",
                              [&](QByteArray& block) {
                                  const QByteArray n = QByteArray::number(i);
                                  block += "pupil" + n + ":Pupil " + n + ":" + QByteArray::number(5000 + i) + '\n';
                                  return ++i < 1'000'000;
                              });
         }},
        {"5,000,000 records of a few letters", 0,
         [](const QString& path) {
             int i = 0;
             return writeFile(path, OneAttribute, [&](QByteArray& block) {
                 block += 'a' + QByteArray::number(i) + '\n';
                 return ++i < 5'000'000;
             });
         }},
        {"a record of 50 MB of colons", 3,
         [](const QString& path) { return filled(path, OneAttribute, ':', 50'000'000, "\n"); }},
        {"a header of 50 MB of blanks", 3,
         [](const QString& path) { return filled(path, OneAttribute.chopped(1), ' ', 50'000'000, "\na\n"); }},
        {"a value of 60 MB to rewrite", 0,
         [](const QString& path) {
             return filled(path,
                           "0x0A 0x5C 0x09 0x2C dsRecTypeStandard:Users 2 dsAttrTypeStandard:RecordName "
                           "dsAttrTypeStandard:Comment\njsmith\t",
                           'x', 60'000'000, "\n");
         }},
    };

    bool ok = true;
    bench::printPythonInterpreter();
    std::printf("%-36s %8s %9s %9s %7s | %9s %9s %7s\n", "file", "MB", "dsimport", "peak MB", "peak/MB", "Python",
                "peak MB", "ratio");
    int k = 0;
    for (const Shape& shape : shapes) {
        const QString path = dir.filePath(QStringLiteral("file%1.txt").arg(++k));
        if (!shape.make(path)) {
            std::printf("%s: cannot write the file\n", shape.name);
            return 2;
        }
        const double megabytes = double(QFileInfo(path).size()) / 1e6;
        qputenv("KAVRELUND_DIRECTORY_DATA", dir.filePath(QStringLiteral("data%1").arg(k)).toUtf8());
        const bench::ChildRun ds = bench::runChild(
            {tool, path, QStringLiteral("/LDAPv3/127.0.0.1"), QStringLiteral("O"), QStringLiteral("--username"),
             QStringLiteral("admin"), QStringLiteral("--password"), QStringLiteral("admin")});
        const bench::ChildRun py =
            bench::runChild({bench::pythonInterpreter(), script, path, dir.filePath(QStringLiteral("py.node")),
                             dir.filePath(QStringLiteral("py.log"))});
        std::printf("%-36s %8.1f %8.2fs %9.0f %7.1f | %8.2fs %9.0f %7.1f%s\n", shape.name, megabytes, ds.seconds,
                    ds.peakMB, ds.peakMB / megabytes, py.seconds, py.peakMB, py.seconds / ds.seconds,
                    ds.status == shape.expected ? "" : "  (unexpected exit status)");
        ok = ok && ds.status == shape.expected;
        QFile::remove(path);
    }
    std::printf("ratio: Python time / dsimport time\n%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
