// Reading a delimited source: a 200,000-row comma file from disk into source rows, with each row also split into
// its fields as the import window and the table builder do (target under 0.5 s); the dropping of blank lines at
// growing sizes, which must grow linearly; and a 200 MB file, which must be read without running out of time or
// memory. Run with --quick to leave the 200 MB file out.

#include "BenchSupport.h"
#include "accounts/Module1.h"
#include "import/HandOver.h"
#include "import/SourceFile.h"
#include "kit/KitString.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using bench::peakMemoryKiB;
using bench::seconds;

namespace {

// Writes rows lines of a roster, with a blank line after every blankEvery-th row (0: none), CR LF line ends.
qint64 writeRoster(const QString& path, qint64 rows, int blankEvery)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return -1;
    QByteArray block;
    block.reserve(1 << 20);
    block += "First Name,Last Name,Short Name,Password,Group(s),Home\r\n";
    for (qint64 i = 1; i <= rows; ++i) {
        block += "Jos\xC3\xA9,M\xC3\xBCller-";
        block += QByteArray::number(i);
        block += ",jm";
        block += QByteArray::number(i);
        block += ",\"pa55w0rd\",class ";
        block += QByteArray::number(i % 40);
        block += ",afp://server.school.example/Users\r\n";
        if (blankEvery && i % blankEvery == 0)
            block += "\r\n";
        if (block.size() > (1 << 20) - 200) {
            f.write(block);
            block.clear();
        }
    }
    f.write(block);
    return f.size();
}

// Reads the file as the import does and returns the rows' count; *splitNs gets the time of splitting every row
// into its fields.
qint64 readAndSplit(const QString& path, qint64* readNs, qint64* splitNs)
{
    QElapsedTimer clock;
    clock.start();
    importer::DelimitedSource source = importer::readDelimitedSource(path, kit::Encoding::UTF8);
    if (source.problem != importer::SourceProblem::None)
        return -1;
    importer::handOverDelimited(source.hints, std::move(source.rows));
    *readNs = clock.nsecsElapsed();
    qint64 fields = 0;
    for (int k = 1; k <= Module1::numofusers; ++k)
        fields += Module1::tline.at(k).split(QLatin1Char(',')).size();
    *splitNs = clock.nsecsElapsed() - *readNs;
    return fields > 0 ? Module1::numofusers : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    Module1::init();
    QTemporaryDir dir;
    bool ok = true;

    // 200,000 rows: read into source rows and split into fields.
    {
        const QString path = dir.filePath(QStringLiteral("roster.csv"));
        const qint64 bytes = writeRoster(path, 200'000, 0);
        qint64 best = -1;
        qint64 bestRead = 0;
        qint64 bestSplit = 0;
        for (int run = 0; run < 5; ++run) {
            qint64 readNs = 0;
            qint64 splitNs = 0;
            if (readAndSplit(path, &readNs, &splitNs) != 200'001) {
                std::printf("FAIL: the 200,000-row file did not give its rows\n");
                return 1;
            }
            if (best < 0 || readNs + splitNs < best) {
                best = readNs + splitNs;
                bestRead = readNs;
                bestSplit = splitNs;
            }
        }
        const bool pass = seconds(best) < 0.5;
        ok = ok && pass;
        std::printf("200,000 rows (%.1f MB): read %.3f s + split into fields %.3f s = %.3f s (target < 0.5 s) %s\n",
                    double(bytes) / 1e6, seconds(bestRead), seconds(bestSplit), seconds(best), pass ? "PASS" : "FAIL");
    }

    // Blank lines: a blank line after every row, at doubling sizes. Linear growth keeps the time per row level.
    {
        double firstPerRow = 0;
        double lastPerRow = 0;
        for (qint64 rows : {50'000, 100'000, 200'000, 400'000, 800'000}) {
            const QString path = dir.filePath(QStringLiteral("blank-%1.csv").arg(rows));
            writeRoster(path, rows, 1);
            qint64 best = -1;
            for (int run = 0; run < 3; ++run) {
                QElapsedTimer clock;
                clock.start();
                const importer::DelimitedSource source = importer::readDelimitedSource(path, kit::Encoding::UTF8);
                const qint64 ns = clock.nsecsElapsed();
                if (source.rows.size() != rows + 2) {
                    std::printf("FAIL: %lld rows with blank lines gave %lld rows\n", static_cast<long long>(rows),
                                static_cast<long long>(source.rows.size() - 1));
                    return 1;
                }
                best = best < 0 ? ns : qMin(best, ns);
            }
            const double perRow = double(best) / double(rows);
            if (firstPerRow == 0)
                firstPerRow = perRow;
            lastPerRow = perRow;
            std::printf("  %7lld rows, %7lld blank lines dropped: %.3f s (%.0f ns per row)\n",
                        static_cast<long long>(rows), static_cast<long long>(rows), seconds(best), perRow);
        }
        // Sixteen times the rows at most three times the time per row: linear, with room for cache effects.
        const bool pass = lastPerRow < 3 * firstPerRow;
        ok = ok && pass;
        std::printf("blank-line removal: time per row %.0f ns at 50,000 rows, %.0f ns at 800,000 rows: %s\n",
                    firstPerRow, lastPerRow, pass ? "linear PASS" : "not linear FAIL");
    }

    // A 200 MB file: read whole, every row kept, within bounded time and memory.
    if (!quick) {
        const QString path = dir.filePath(QStringLiteral("large.csv"));
        const qint64 rows = 2'400'000;
        const qint64 bytes = writeRoster(path, rows, 50);
        QElapsedTimer clock;
        clock.start();
        const importer::SourceProbe probe = importer::probeSource(path, QStringLiteral("UTF-8"));
        importer::DelimitedSource source = importer::readDelimitedSource(path, probe.encoding);
        const qint64 ns = clock.nsecsElapsed();
        const bool pass = probe.problem == importer::SourceProblem::None &&
                          source.problem == importer::SourceProblem::None && source.rows.size() == rows + 2;
        ok = ok && pass;
        std::printf("%.0f MB file: %lld rows read in %.2f s, peak memory %.0f MB: %s\n", double(bytes) / 1e6,
                    static_cast<long long>(source.rows.size() - 1), seconds(ns), double(peakMemoryKiB()) / 1024.0,
                    pass ? "PASS" : "FAIL");
    }
    return ok ? 0 : 1;
}
