#include "tools/mover/ThreadM.h"

#include "accounts/Module1.h"
#include "accounts/ShortNameTemplate.h"
#include "accounts/UserNameAssembly.h"
#include "accounts/UsersModule.h"
#include "duplicates/InternalChecks.h"
#include "kit/FileName.h"
#include "tools/mover/MigrationReport.h"
#include "tools/mover/MoverModule.h"
#include "tools/mover/PairPool.h"
#include "tools/mover/Pairing.h"

#include <cerrno>
#include <cstdlib>
#include <optional>

#include <unistd.h>

namespace movertool {

RunLink::RunLink()
    : Concatenation([] { return Module1::Concatenation(); }),
      ConcatenationShort([] { return Module1::ConcatenationShort(); }),
      DupCheck([] { return Module1::DupCheck(false); }), DupCheckShort([] { return Module1::DupCheckShort(); }),
      now([] { return QDateTime::currentDateTime(); })
{
}

} // namespace movertool

using namespace movertool;

namespace {

// The items of a root as they stand when the pairing begins; the pairing works on this picture, so an item added
// during the run is neither paired nor listed.
struct RootPicture
{
    Path root;
    QList<QByteArray> names;
    QList<Entry::Kind> kinds; // as the listing gives them: None where it does not say
    QStringList texts;        // the names as text, for matching

    // The root's items, listed once through the root's descriptor fd.
    static RootPicture of(FileSystem& fs, const Path& root, int fd)
    {
        RootPicture p{root, {}, {}, {}};
        int error = 0;
        p.names = fs.listKindsIn(fd, root, &error, &p.kinds);
        if (error)
            throw RunFailure("a root folder cannot be read");
        for (const QByteArray& name : p.names)
            p.texts.append(kit::decodeFileName(name));
        return p;
    }
    Path item(qsizetype i) const { return childPath(root, names.at(i)); }
    // The item is a folder itself (a link to one is not): looked at only where the listing does not say.
    bool folder(FileSystem& fs, qsizetype i) const
    {
        const Entry::Kind kind = kinds.at(i);
        return kind == Entry::Folder || (kind == Entry::None && fs.stat(item(i)).kind == Entry::Folder);
    }
};

// A chosen root is the folder it names: a root chosen as a link (or through one) is its target, resolved once here,
// so that the listing and every path below it go to that folder. Below the roots no link is ever followed. A root
// that cannot be resolved stays as chosen, and the run finds it unavailable.
Path rootPath(const kit::FolderItem& root)
{
    const Path chosen = kit::encodeFileName(root.posixPath());
    char* real = ::realpath(chosen.constData(), nullptr);
    if (!real)
        return chosen;
    const Path resolved(real);
    std::free(real);
    return resolved;
}

} // namespace

ThreadM::ThreadM(QObject* parent) : kit::Thread(parent) {}

ThreadM::~ThreadM()
{
    killAndWait();
    if (m_counted)
        MoverModule::workerEnded();
}

void ThreadM::take(const Settings& s)
{
    sfolder = s.sfolder;
    dfolder = s.dfolder;
    cmMenu = s.cmMenu;
    ReplacePopup = s.ReplacePopup;
    VerifyCheckBox = s.VerifyCheckBox;
    smatchmenu = s.smatchmenu;
    dmatchmenu = s.dmatchmenu;
}

void ThreadM::begin()
{
    if (!m_counted) {
        m_counted = true;
        MoverModule::workerStarted();
        connect(this, &kit::Thread::finished, this, [this] {
            if (m_counted) {
                m_counted = false;
                MoverModule::workerEnded();
            }
            deleteLater();
        });
    }
    Start();
}

void ThreadM::Run()
{
    Event_Run();
}

FileSystem& ThreadM::fs() const
{
    return link.fs ? *link.fs : FileSystem::real();
}

bool ThreadM::stopRequested() const
{
    return Module1::cncld;
}

void ThreadM::checkRoots(FileSystem& files) const
{
    if (m_sourceRoot.isEmpty())
        return;
    if (!files.stat(m_sourceRoot).exists() || !files.stat(m_destRoot).exists())
        throw RunFailure("a root folder went away");
}

void ThreadM::Event_Run()
{
    try {
        m_end = migrate();
    } catch (const std::exception&) {
        // A root that cannot be reached, or anything else that goes wrong on the way: the run ends here, and the
        // pane goes back to idle.
        m_end = RunEnd::Failed;
        Module1::Alert(QStringLiteral("One of the root folders is unavailable. Operation stopped."), QString(), 0,
                       true);
        MoverModule::request(2);
    }
}

bool ThreadM::prepareSide(bool shortNames, QStringList& names)
{
    const int n = Module1::numofusers;
    QList<int>& numbers = shortNames ? UsersModule::ansn : UsersModule::anrn;
    for (int r = 1; r <= n && r < numbers.size(); ++r) {
        numbers[r] = 0;
        kit::YieldToNextThread();
    }
    const std::function<bool()>& check = shortNames ? link.DupCheckShort : link.DupCheck;
    const bool stop = check && check();
    const QStringList& formulated = shortNames ? UsersModule::ASIPShort : UsersModule::username;
    names = QStringList(n + 1);
    for (int r = 1; r <= n; ++r) {
        names[r] = UsersModule::cell(formulated, r);
        kit::YieldToNextThread();
    }
    return !stop;
}

RunEnd ThreadM::migrate()
{
    FileSystem& files = fs();
    // Every folder of the run is checked against what this run found, never against an earlier run's.
    files.forgetFolders();
    if (!Module1::df.isValid() || !Module1::sf.isValid())
        throw RunFailure("a root folder is not chosen");
    const Path sourceRoot = rootPath(Module1::sf);
    const Path destRoot = rootPath(Module1::df);
    m_sourceRoot = sourceRoot;
    m_destRoot = destRoot;
    // Only a root that is not there ends the run without a word; one that is there but cannot be looked at (too many
    // open files, an I/O error) is a failure, never taken for gone.
    for (const Path& root : {destRoot, sourceRoot}) {
        const Entry e = files.stat(root);
        if (e.exists())
            continue;
        if (e.error != 0 && e.error != ENOENT && e.error != ENOTDIR)
            throw RunFailure("a root folder cannot be looked at");
        return RunEnd::RootGone;
    }

    MoverModule::FolderExcArray = MoverModule::FolderExclusions.split(CR());

    // Names formulated from stale templates could pair one user's folder with another's: a cancelled formulation
    // ends the run as it ends an export.
    if (!link.Concatenation() || !link.ConcatenationShort())
        return RunEnd::NotFormulated;

    const bool sourcePassed = prepareSide(smatchmenu != 0, sourcename);
    const bool destPassed = sourcePassed && prepareSide(dmatchmenu != 0, destname);
    Module1::progress.clse = true;
    if (!destPassed)
        return RunEnd::Duplicates;

    ExtractPathAdditions();
    // Each root is opened once, by the run's checked walk, and held for the whole run.
    int sourceFd = -1, destFd = -1;
    if (files.openFolder(sourceRoot, &sourceFd) != 0 || files.openFolder(destRoot, &destFd) != 0) {
        if (sourceFd >= 0)
            ::close(sourceFd);
        throw RunFailure("a root folder cannot be opened");
    }
    m_sourceRootFd.reset(sourceFd);
    m_destRootFd.reset(destFd);
    const RootPicture source = RootPicture::of(files, sourceRoot, sourceFd);
    const RootPicture dest = RootPicture::of(files, destRoot, destFd);
    const std::int64_t users = Module1::numofusers;
    MoverModule::fmprogressmax = std::int64_t(source.names.size()) * users;
    ReportSettings report;
    report.sourceRoot = Module1::sf.posixPath();
    report.destRoot = Module1::df.posixPath();
    report.sfolder = sfolder;
    report.dfolder = dfolder;
    report.move = cmMenu == 1;
    report.sourceShortNames = smatchmenu != 0;
    report.destShortNames = dmatchmenu != 0;
    MoverModule::Details += header(report, link.now());
    MoverModule::request(1);

    const PairIndex index(sourcename, destname, dest.texts);
    QList<bool> itemMatched(source.names.size(), false);
    QList<bool> userMatched(users + 1, false);
    // On the system's own file system several pairs are copied at once, each on a thread of the pool with a file
    // system of its own; their reports are taken up here in the pairs' order. A test's file system serves the pairs
    // one after the other, here.
    const QSet<QString> excluded = excludedNames();
    const int threads = link.fs ? 1 : pairThreads();
    std::optional<PairPool> pool;
    if (threads > 1)
        pool.emplace(threads, threads * 2);
    // Takes up the pairs that have ended, in order; with all, every pair handed over, waiting for them (Stop still
    // stops them). A pair whose work ended the run ends it here, after the pairs before it.
    const auto takeUpPairs = [&](bool all) {
        PairRecord record;
        while (pool && !pool->empty()) {
            if (!pool->takeOldest(&record)) {
                if (!all)
                    return;
                if (stopRequested())
                    pool->stop();
                pool->waitForNews(5);
                kit::YieldToNextThread();
                continue;
            }
            if (record.failure) {
                // The pairs after it that had begun were stopped at their next entry: what they did is said before
                // the run ends.
                const std::exception_ptr failure = record.failure;
                PairRecord later;
                while (!pool->empty()) {
                    if (pool->takeOldest(&later)) {
                        if (!later.failure)
                            takeUp(later);
                    } else {
                        pool->waitForNews(5);
                        kit::YieldToNextThread();
                    }
                }
                std::rethrow_exception(failure);
            }
            takeUp(record);
            MoverModule::fmprogressbar = record.progress;
        }
    };
    auto cancelled = [&] {
        if (pool) {
            pool->stop();
            takeUpPairs(true);
        }
        MoverModule::Details += cancelledLine(link.now());
        MoverModule::request(2);
        return RunEnd::Cancelled;
    };
    for (qsizetype i = 0; i < source.names.size(); ++i) {
        if (users > 0 && !(pool && !pool->empty()))
            MoverModule::fmprogressbar = std::int64_t(i) * users + 1;
        if (stopRequested())
            return cancelled();
        for (const int j : index.usersNamed(source.texts.at(i))) {
            for (const int k : index.destItemsOf(j)) {
                if (stopRequested())
                    return cancelled();
                const Path sourceHome = source.item(i);
                const Path destHome = dest.item(k - 1);
                if (pool) {
                    while (pool->full()) {
                        takeUpPairs(false);
                        if (pool->full()) {
                            if (stopRequested())
                                return cancelled();
                            pool->waitForNews(5);
                            kit::YieldToNextThread();
                        }
                    }
                    // A pair with nothing to transfer is done here, with no thread woken for it, unless a pair at
                    // work shares one of its homes; one with entries is looked up again on the pool's thread.
                    // With no pair handed over and not taken up, its record is taken up at once.
                    const bool alone = pool->empty();
                    if (alone || pool->mayDoHere({sourceHome, destHome})) {
                        PairRecord record;
                        PairWork work{files, [this] { return stopRequested(); }, record, excluded, true};
                        try {
                            transferPair(work, sourceHome, destHome);
                        } catch (...) {
                            if (alone)
                                throw;
                            record = PairRecord{};
                            record.failure = std::current_exception();
                        }
                        if (!work.handOver) {
                            if (alone) {
                                takeUp(record);
                            } else {
                                pool->addDone(std::move(record), std::int64_t(i) * users + 1);
                                takeUpPairs(false);
                            }
                            itemMatched[i] = true;
                            userMatched[j] = true;
                            kit::YieldToNextThread();
                            continue;
                        }
                    }
                    // The pool's threads read no global: the exclusions go with the pair, fixed here.
                    pool->add(
                        [this, sourceHome, destHome, excluded](FileSystem& files, const std::function<bool()>& stop,
                                                               PairRecord* record) {
                            PairWork work{files, stop, *record, excluded};
                            transferPair(work, sourceHome, destHome);
                        },
                        std::int64_t(i) * users + 1, {sourceHome, destHome});
                    takeUpPairs(false);
                } else {
                    mv(sourceHome, destHome);
                }
                itemMatched[i] = true;
                userMatched[j] = true;
                kit::YieldToNextThread();
            }
        }
        if (!(pool && !pool->empty()))
            MoverModule::fmprogressbar = std::int64_t(i + 1) * users;
        kit::YieldToNextThread();
    }
    if (stopRequested())
        return cancelled();
    takeUpPairs(true);
    if (m_stopSeen || stopRequested())
        return cancelled();

    QStringList unmatchedNames;
    for (int j = 1; j <= users; ++j) {
        if (!userMatched[j])
            unmatchedNames.append(sourcename.value(j));
        kit::YieldToNextThread();
    }
    QStringList unmatchedFolders;
    for (qsizetype i = 0; i < source.names.size(); ++i) {
        if (!itemMatched[i] && source.folder(files, i))
            unmatchedFolders.append(pathText(source.item(i)));
        kit::YieldToNextThread();
    }
    // A pair that failed, was not verified or was passed over, wholly or in part, leaves the migration unfinished.
    const bool incomplete =
        repwriteable.size() > 1 || reptransfer.size() > 1 || repverify.size() > 1 || reppassed.size() > 1;
    MoverModule::Details +=
        tail(repwriteable.mid(1), reptransfer.mid(1), repverify.mid(1), unmatchedNames, unmatchedFolders,
             reppassed.mid(1)) +
        (incomplete ? incompleteLine(link.now()) : completedLine(link.now()));
    MoverModule::request(2);
    return incomplete ? RunEnd::Incomplete : RunEnd::Completed;
}
