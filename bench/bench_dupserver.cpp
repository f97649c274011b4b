// The check against the server at district size: 20,000 new accounts against a node of 200,000 existing ones, with
// numbering on, so that many names are numbered over several passes and the internal checks run again between
// them. Times the whole check (dsexport run, reading the file, the passes) and the passes alone; the target is
// under 5 s. The outcome is compared with the plain transcription of the passes on a slice of the same data
// (the whole of it would take hours that way); --full compares the whole. DUPROWS sets the number of new accounts.
#include "../tests/duplicates/ServerTranscription.h"

#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "duplicates/DuplicateState.h"
#include "duplicates/ServerExport.h"
#include "duplicates/ServerPasses.h"
#include "kit/Places.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const QStringList Firsts{"Anna", "Ben",  "Chloe", "David",  "Emma",  "Finn",   "Grace", "Hugo",  "Isla",
                         "Jack", "Kira", "Liam",  "Maya",   "Noah",  "Olivia", "Paul",  "Quinn", "Rosa",
                         "Sam",  "Tara", "Uma",   "Victor", "Wendy", "Xavier", "Yara",  "Zoe"};

// With --digits, last names carry digits of their own ("smith12"), which numbers appended to them run into: a
// harder case that takes many passes.
bool digitNames = false;

// Last names without digits, so that a name's number is the only one it has.
QString lastName(int i)
{
    static const QStringList stems{"smith",  "jones",  "brown", "taylor", "wilson", "evans", "thomas", "roberts",
                                   "walker", "wright", "green", "hall",   "wood",   "clark", "lewis",  "harris"};
    const int k = i / int(stems.size());
    if (digitNames)
        return stems[i % stems.size()] + (k > 0 ? QString::number(k) : QString());
    QString name = stems[i % stems.size()];
    if (k > 0)
        name += QChar(u'a' + k % 26) + QString(QChar(u'a' + (k / 26) % 26));
    return name;
}

struct Data
{
    dupcheck::server::ServerRecords records;
    QStringList users, shorts;
};

// Server accounts named as the school names them: first initial and last name, a number after the first one of a
// name. New pupils get the same kind of names, so a share of them meets an existing account.
Data makeData(int records, int rows, quint32 seed)
{
    QRandomGenerator g(seed);
    Data d;
    QHash<QString, int> taken;
    for (int s = 0; s < records; ++s) {
        const QString first = Firsts[int(g.bounded(Firsts.size()))];
        const QString last = lastName(int(g.bounded(4000)));
        QString shortName = first.left(1).toLower() + last;
        const int n = taken[shortName]++;
        if (n > 0)
            shortName += QString::number(n);
        dupcheck::server::ServerRecord r;
        r.names = QStringList{shortName};
        r.namesText = shortName;
        r.realName = first + u' ' + last.left(1).toUpper() + last.mid(1) + (n > 0 ? QString::number(n) : QString());
        r.uid = 1025 + s;
        d.records.push_back(r);
    }
    for (int r = 0; r < rows; ++r) {
        const QString first = Firsts[int(g.bounded(Firsts.size()))];
        const QString last = lastName(int(g.bounded(8000)));
        d.users << first + u' ' + last.left(1).toUpper() + last.mid(1);
        d.shorts << first.left(1).toLower() + last;
    }
    return d;
}

void load(const Data& d)
{
    const int n = int(d.users.size());
    Module1::RedimReset();
    Module1::RedimImport(n);
    Module1::numofusers = n;
    for (int r = 1; r <= n; ++r) {
        UsersModule::username[r] = d.users[r - 1];
        UsersModule::ASIPShort[r] = d.shorts[r - 1];
        UsersModule::fullname[r] = d.users[r - 1];
        UsersModule::uid[r] = 0;
        UsersModule::anrn[r] = 0;
        UsersModule::ansn[r] = 0;
    }
    Module1::urpt = 0;
    Module1::UIDStart = 900000;
    Module1::appendreport.clear();
    Module1::duppass = 0;
    Module1::dupinfo = dupcheck::server::reportHeading();
    Module1::progress.clse = false;
}

struct Outcome
{
    bool result;
    QStringList users, shorts;
    QString dupinfo, log;
    bool operator==(const Outcome&) const = default;
};

Outcome outcome(bool result)
{
    return {result, UsersModule::username, UsersModule::ASIPShort, Module1::dupinfo, Module1::appendreport.toString()};
}

// The node file for dsimport: record name, real name, user ID.
bool writeImportFile(const QString& path, const dupcheck::server::ServerRecords& records)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 3 dsAttrTypeStandard:RecordName dsAttrTypeStandard:RealName "
            "dsAttrTypeStandard:UniqueID\n");
    for (const auto& r : records)
        f.write((r.namesText + u':' + r.realName + u':' + QString::number(r.uid) + u'\n').toUtf8());
    return f.flush();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool full = app.arguments().contains(QStringLiteral("--full"));
    digitNames = app.arguments().contains(QStringLiteral("--digits"));
    Module1::init();
    Module1::vchr13 = QStringLiteral("\r");
    dupcheck::OptionValues values;
    values.appendNumbers = true;
    values.checkInternally = true;
    values.node = 2;
    const dupcheck::Options options = dupcheck::optionsOf(values);
    const dupcheck::server::Pump pump = dupcheck::server::defaultPump();
    bool ok = true;

    // Identity with the transcription, on a slice.
    {
        const Data slice = full ? makeData(200000, 20000, 7) : makeData(8000, 800, 7);
        load(slice);
        const Outcome expected = outcome(transcription::passes(slice.records, options));
        load(slice);
        const Outcome got = outcome(dupcheck::server::runPasses(slice.records, options, pump));
        const int passes = int(expected.log.count(dupcheck::server::passHeading()));
        const bool same = got == expected;
        std::printf("transcription check: %lld rows x %lld records, %d passes: %s\n", qlonglong(slice.users.size()),
                    qlonglong(slice.records.size()), passes, same ? "identical" : "DIFFERENT");
        ok &= same;
    }

    const int rows = qEnvironmentVariableIsSet("DUPROWS") ? qEnvironmentVariableIntValue("DUPROWS") : 20000;
    const Data data = makeData(200000, rows, 11);

    // The passes alone, first without the internal checks between them (the share of the comparisons with the
    // server), then with them.
    {
        dupcheck::OptionValues alone = values;
        alone.checkInternally = false;
        load(data);
        QElapsedTimer t;
        t.start();
        dupcheck::server::runPasses(data.records, dupcheck::optionsOf(alone), pump);
        std::printf("passes without the internal checks: %lld passes: %lld ms\n",
                    qlonglong(Module1::appendreport.count(dupcheck::server::passHeading())), t.elapsed());
    }
    {
        load(data);
        QElapsedTimer t;
        t.start();
        const bool stop = dupcheck::server::runPasses(data.records, options, pump);
        const qint64 ms = t.elapsed();
        int numbered = 0;
        for (int r = 1; r <= Module1::numofusers; ++r)
            numbered += UsersModule::anrn[r] != 0 || UsersModule::ansn[r] != 0;
        std::printf("passes: %lld rows x %lld records, %d rows numbered, %lld passes, result %d: %lld ms\n",
                    qlonglong(data.users.size()), qlonglong(data.records.size()), numbered,
                    qlonglong(Module1::appendreport.count(dupcheck::server::passHeading())), int(stop), ms);
        ok &= ms < 5000;
    }

    // The whole check against a real node: dsexport's run and the file's reading included.
    {
        QTemporaryDir dir;
        qputenv("KAVRELUND_DIRECTORY_DATA", dir.filePath(QStringLiteral("directory")).toUtf8());
        kit::places::setOverride(kit::places::Place::ApplicationSupportFolder, dir.path());
        kit::places::setOverride(kit::places::Place::ToolFolder, QStringLiteral(KAV_BIN_DIR));
        const QString file = dir.filePath(QStringLiteral("node.txt"));
        QProcess import;
        if (!writeImportFile(file, data.records))
            return 2;
        import.start(QStringLiteral(KAV_BIN_DIR "/dsimport"),
                     {file, QStringLiteral("/Local/Default"), QStringLiteral("O"), QStringLiteral("--username"),
                      QStringLiteral("admin")});
        import.waitForStarted();
        import.write("admin\n");
        import.closeWriteChannel();
        if (!import.waitForFinished(600000) || import.exitCode() != 0) {
            std::printf("dsimport failed: %s\n", import.readAllStandardError().constData());
            return 2;
        }
        load(data);
        QElapsedTimer t;
        t.start();
        const dupcheck::server::ExportResult exported = dupcheck::server::exportNodeUsers(dupcheck::server::Node::Local);
        const qint64 exportMs = t.elapsed();
        load(data);
        t.restart();
        const bool stop = dupcheck::server::checkServer(options, pump);
        const qint64 ms = t.elapsed();
        std::printf("whole check: %lld records read (export and reading %lld ms), result %d: %lld ms\n",
                    qlonglong(exported.records.size()), exportMs, int(stop), ms);
        ok &= exported.ok && exported.records.size() == data.records.size() && ms < 5000;
    }
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
