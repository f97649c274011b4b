// Reading XML user exports: 50,000 users of each layout, with and without password elements, from disk into
// records (target under 0.5 s of CPU time each), and each at 25,000, 50,000 and 100,000 users, whose time per user
// must stay level: every record's searches are bounded by the record, so the reading is linear in the file's size.
// The reads keep their memory between runs: on a virtual machine the first touch of fresh pages can cost more than
// the reading itself, and would hide the reader's own growth.

#include "BenchSupport.h"
#include "import/XmlUserExport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

#include <malloc.h>

using bench::peakMemoryKiB;
using bench::seconds;

namespace {

struct Layout
{
    const char* name;
    bool server;
    bool passwords;
};

// Writes an export of the layout with users users; false when the file cannot be written.
bool writeExport(const QString& path, const Layout& layout, int users)
{
    const QByteArray header = layout.server ? "<?xml version=\"1.0\"?>\n<!DOCTYPE accounts>\n"
                                              "<accounts format=\"MacOSXServer\" version=\"1\">\n"
                                            : "<?xml version=\"1.0\"?>\n<!DOCTYPE userlist>\n<userlist>\n";
    return bench::writeRows(path, header, users, [&](QByteArray& block, int i) {
        const QByteArray n = QByteArray::number(i);
        if (layout.server) {
            block += "<user uid = \"" + QByteArray::number(1000 + i) + "\" generateduid = \"A1B2-" + n + "\">\n";
            block += "\t<name text = \"jm" + n + "\"/>\n\t<name text = \"Jos\xC3\xA9 M\xC3\xBCller " + n + "\"/>\n";
        } else {
            block += "<user name = \"Jos\xC3\xA9 M\xC3\xBCller " + n + "\" short = \"jm" + n + "\">\n";
        }
        block += "\t<comment text = \"Class 7a, room 12, afp\\://server.school.example/Users\"/>\n";
        if (layout.passwords)
            block += "\t<password type = \"clearText\" text = \"pa55w0rd" + n + "\"/>\n";
        block += "</user>\n";
    });
}

// The best of five reads of the file, in ns of CPU time (on a busy machine the wall clock says little); -1 when the
// records are not the users written.
qint64 bestRead(const QString& path, int users)
{
    qint64 best = -1;
    for (int run = 0; run < 5; ++run) {
        const qint64 start = bench::cpuNs();
        importer::XmlUserExport read;
        if (!importer::readXmlUserExportFile(path, &read) || read.records.size() != users)
            return -1;
        const qint64 ns = bench::cpuNs() - start;
        best = best < 0 ? ns : qMin(best, ns);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    QTemporaryDir dir;
    bool ok = true;
    const Layout layouts[] = {{"server layout, passwords", true, true},
                              {"server layout, no passwords", true, false},
                              {"plain layout, passwords", false, true},
                              {"plain layout, no passwords", false, false}};
    for (const Layout& layout : layouts) {
        double firstPerUser = 0;
        double lastPerUser = 0;
        qint64 at50k = 0;
        qint64 bytes = 0;
        for (const int users : {25'000, 50'000, 100'000}) {
            const QString path = dir.filePath(QStringLiteral("export-%1.xml").arg(users));
            if (!writeExport(path, layout, users)) {
                std::printf("FAIL: the export could not be written\n");
                return 1;
            }
            const qint64 ns = bestRead(path, users);
            if (ns < 0) {
                std::printf("FAIL: %s, %d users: the records are not the users written\n", layout.name, users);
                return 1;
            }
            const double perUser = double(ns) / users;
            if (firstPerUser == 0)
                firstPerUser = perUser;
            lastPerUser = perUser;
            if (users == 50'000) {
                at50k = ns;
                bytes = QFileInfo(path).size();
            }
        }
        // Four times the users at most twice the time per user: linear, with room for cache effects.
        const bool pass = seconds(at50k) < 0.5 && lastPerUser < 2 * firstPerUser;
        ok = ok && pass;
        std::printf("%-28s 50,000 users (%.1f MB): %.3f s CPU (target < 0.5 s); %.0f ns per user at 25,000, %.0f "
                    "at 100,000: %s\n",
                    layout.name, double(bytes) / 1e6, seconds(at50k), firstPerUser, lastPerUser,
                    pass ? "PASS" : "FAIL");
    }
    std::printf("peak memory %.0f MB\n", double(peakMemoryKiB()) / 1024.0);
    return ok ? 0 : 1;
}
