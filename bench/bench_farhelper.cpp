// A permission run over ssh as the administrator starts it: the Permissions pane offscreen, a set of one line over
// users' folders selected, the far computer's user and address typed, "Set All" pressed. The far computer is this
// one, reached through the ssh stand-in, so the run sends it kav-safeop first and every step goes through that copy.
// Beside it, in the same run: the same pane run with no helper to send (the shell form), and a plain script that
// carries the helper in a here-document and runs the same steps with it, read by bash on the far side. Printed: the
// times, the ratio to the plain script, what the transfer adds, and the peak memory.
//
//   bench_farhelper [folders]      (root: the steps give the folders to root)

#include "app/Window1.h"
#include "kit/Places.h"
#include "kit/ui/Application.h"
#include "tools/permissions/FarHelper.h"
#include "tools/permissions/ui/PermissionsPane.h"

#include "BenchSupport.h"
#include "BenchWindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Helper = QStringLiteral(KAV_BIN_DIR "/kav-safeop");
const QString Ssh = QStringLiteral(KAV_TEST_DATA_DIR "/tools/permissions/stand-ins/ssh");

void makeTree(const QString& base, int folders)
{
    QDir(base).removeRecursively();
    for (int i = 0; i < folders; ++i) {
        const QString home = base + QStringLiteral("/u%1").arg(i, 5, 10, QLatin1Char('0'));
        QDir().mkpath(home + QStringLiteral("/Documents"));
        ::chmod(QFile::encodeName(home).constData(), 0711);
    }
}

int modeOf(const QString& path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Presses Set All and waits, handling events, until the pane is given back; sendingNs gets how long the status said
// the helper was being sent (seen every 5 ms).
qint64 runThroughThePane(Window1& w, int row, qint64* sendingNs = nullptr)
{
    w.bpPermissionSetList()->selectRow(row);
    w.bpRuserBox()->setText(QStringLiteral("root"));
    w.bpRipbox()->setText(QStringLiteral("10.9.9.9"));
    QElapsedTimer clock;
    clock.start();
    qint64 firstSending = -1;
    qint64 lastSending = -1;
    w.bpSetAllButton()->click();
    QEventLoop loop;
    QTimer done;
    QObject::connect(&done, &QTimer::timeout, &loop, [&] {
        if (w.bpLoginstatfield()->text().startsWith(QLatin1String("Sending kav-safeop"))) {
            lastSending = clock.nsecsElapsed();
            if (firstSending < 0)
                firstSending = lastSending;
        }
        if (w.bpSetAllButton()->text() == QLatin1String("Set All"))
            loop.quit();
    });
    done.start(5);
    loop.exec();
    if (sendingNs)
        *sendingNs = firstSending < 0 ? 0 : lastSending - firstSending;
    return clock.nsecsElapsed();
}

// The plain way, on the far computer (this one): a script that carries the helper in a here-document, decodes and
// checks it, and runs the same steps with it, read by a non-interactive bash.
qint64 runPlainScript(const QString& users)
{
    QFile file(Helper);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = permissionstool::gzipped(file.readAll()).toBase64();
    const QByteArray root = QFile::encodeName(users) + '/';
    QByteArray script = "d=$(mktemp -d)\nbase64 -d > \"$d/h.gz\" <<'EOF'\n";
    for (qsizetype at = 0; at < text.size(); at += 76)
        script += text.mid(at, 76) + '\n';
    script += "EOF\ngzip -dc < \"$d/h.gz\" > \"$d/kav-safeop\" && sha256sum \"$d/kav-safeop\" >/dev/null && chmod 700 "
              "\"$d/kav-safeop\"\nfor i in '" +
              root + "'*; do\n  \"$d/kav-safeop\" step --root '" + root +
              "' --path \"${i##*/}\" --file-as name -- /usr/bin/chown -R root:root\n  \"$d/kav-safeop\" step --root '" +
              root + "' --path \"${i##*/}\" --file-as descriptor -- /bin/chmod -R 700\ndone\nrm -rf -- \"$d\"\n";
    QElapsedTimer clock;
    clock.start();
    QProcess bash;
    bash.start(QStringLiteral("/bin/bash"), {QStringLiteral("-s")});
    bash.write(script);
    bash.closeWriteChannel();
    bash.waitForFinished(-1);
    return clock.nsecsElapsed();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    kit::Application app(argc, argv);
    const int folders = argc > 1 ? std::atoi(argv[1]) : 100;
    if (::geteuid() != 0) {
        std::printf("bench_farhelper: run as root; the steps give every folder to root.\n");
        return 1;
    }
    QTemporaryDir dir;
    Window1& w = bench::startProgram(dir);
    kit::places::setToolOverride(QStringLiteral("ssh"), Ssh);
    // The helper an installed program has beside its executable.
    kit::places::setToolOverride(QStringLiteral("kav-safeop"), Helper);
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
    w.PagePanel1()->setValue(3);
    // Details keep the line that says whether the helper went over.
    w.bpLogErrorsCheckbox()->setChecked(false);

    const QString users = dir.filePath(QStringLiteral("Users"));
    auto set = std::make_shared<BPermissionSet>();
    set->name = QStringLiteral("Over ssh");
    set->user = QStringLiteral("root");
    set->ip = QStringLiteral("10.9.9.9");
    BPermissionLine line;
    line.path = users + QStringLiteral("/<username>");
    line.owner = QStringLiteral("root");
    line.group = QStringLiteral("root");
    line.chownArgs = QStringLiteral("-R");
    line.chmodArgs = QStringLiteral("-R 700");
    set->bpLine.append(line);
    w.permissions().BPSet.append(set);
    kit::Listbox* list = w.bpPermissionSetList();
    list->insertRow(list->rowCount());
    list->setItem(list->rowCount() - 1, 0, new QTableWidgetItem());
    list->setItem(list->rowCount() - 1, 1, new QTableWidgetItem(set->name));
    const int row = list->rowCount() - 1;

    const permissionstool::HelperPackage& package = permissionstool::packedHelper(Helper);
    std::printf("kav-safeop %lld bytes, %lld base64 lines in batches of %d\n", QFileInfo(Helper).size(),
                qlonglong(package.lines.size()), permissionstool::FarHelper::BatchLines);

    makeTree(users, folders);
    qint64 sendingNs = 0;
    const qint64 sentNs = runThroughThePane(w, row, &sendingNs);
    const bool applied = modeOf(users + QStringLiteral("/u00000")) == 0700;
    const bool helperUsed = w.bpResultField()->toPlainText().contains(QLatin1String("kav-safeop was sent"));

    // No helper to send: the run keeps the shell form, which the transfer's cost is read against.
    makeTree(users, folders);
    kit::places::setToolOverride(QStringLiteral("kav-safeop"), dir.filePath(QStringLiteral("none")));
    const qint64 shellNs = runThroughThePane(w, row);

    makeTree(users, folders);
    const qint64 plainNs = runPlainScript(users);
    const bool plainApplied = modeOf(users + QStringLiteral("/u00000")) == 0700;

    std::printf("%d folders, %d steps over ssh: Set All with the helper sent %.2f s (%s%s), with the shell form "
                "%.2f s; the helper was being sent for %.2f s; plain script %.2f s%s; ratio %.2f\n",
                folders, folders * 2, bench::seconds(sentNs), applied ? "modes set" : "MODES NOT SET",
                helperUsed ? "" : ", HELPER NOT SENT", bench::seconds(shellNs), bench::seconds(sendingNs),
                bench::seconds(plainNs), plainApplied ? "" : " (PLAIN SCRIPT FAILED)",
                double(sentNs) / double(qMax<qint64>(1, plainNs)));
    std::printf("Peak memory: %ld KiB\n", bench::peakMemoryKiB());
    return 0;
}
