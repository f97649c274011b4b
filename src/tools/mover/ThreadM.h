#pragma once

#include "kit/CoopThread.h"
#include "rootwalk/Steps.h"
#include "tools/mover/FileSystem.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <stdexcept>

namespace movertool {

class TreeCopy;
struct PairRecord;

// What a run needs from outside, filled once before it starts. Each step defaults to the account tools' own: the
// formulation, and the internal duplicate checks over the duplicate options the main window installed
// (dupcheck::windowOptions), so the run never reads a window itself. A test replaces any of them; a check left
// empty counts as "Check internally" turned off.
struct RunLink
{
    std::function<bool()> Concatenation;      // user names of every row; false when cancelled
    std::function<bool()> ConcatenationShort; // short names of every row; false when cancelled
    std::function<bool()> DupCheck;           // the user-name check; true when the run must stop
    std::function<bool()> DupCheckShort;      // the short-name check; true when the run must stop
    std::function<QDateTime()> now;           // the clock of the report's time stamps
    FileSystem* fs = nullptr;                 // every file operation; the system's own when null

    RunLink();
};

// The pane's choices, read once when "Migrate All" is pressed.
struct Settings
{
    QString sfolder = QStringLiteral("Documents");
    QString dfolder = QStringLiteral("Documents");
    int cmMenu = 0;       // 0 "Copy", 1 "Move"
    int ReplacePopup = 1; // 0 "Add", 1 "Replace"
    bool VerifyCheckBox = true;
    int smatchmenu = 0; // 0 "Username", 1 "Short Name": the names the source home folders carry
    int dmatchmenu = 0; // the same for the destination home folders
};

// How a run ended.
enum class RunEnd {
    NotRun,        // the run has not ended yet
    RootGone,      // a root no longer existed at the start: nothing happened, nothing was said
    NotFormulated, // the formulation was cancelled: nothing happened
    Duplicates,    // a duplicate check stopped the run; its report is in the Accounts pane
    Completed,     // every pair was done; the tail and ": Migration completed" are in the report
    Incomplete,    // every pair was tried, but some failed, were not verified or were passed over, wholly or in part:
                   // the tail names them, ": Migration incomplete"
    Cancelled,     // the stop request ended the pairing; ": Migration cancelled"
    Failed,        // a root was none or became unreachable: alert "One of the root folders is unavailable..."
};

// What ends a run with the failure alert.
class RunFailure : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace movertool

// The Mover's worker: pairs the users' home folders of the source root Module1::sf with those of the destination
// root Module1::df by the users' formulated names, transfers the chosen subfolder of every pair and writes the
// migration report into MoverModule::Details. It never touches a window; it reaches the pane only through
// MoverModule. Run it with begin(), or call Event_Run() on any context (tests do).
class ThreadM : public kit::Thread
{
    Q_OBJECT

public:
    explicit ThreadM(QObject* parent = nullptr);
    ~ThreadM() override;

    // Destination-side and source-side name of each user row, at rows 1 to Module1::numofusers.
    QStringList destname{QString()};
    QStringList sourcename{QString()};
    // The path additions: the subfolder texts cut into their levels.
    QStringList fda;
    QStringList fsa;
    // The failure lists of the run, entries from index 1 (element 0 is never read).
    QStringList repverify{QString()};
    QStringList repwriteable{QString()}; // destinations that were not writeable
    QStringList reptransfer{QString()};  // pairs where items could not be transferred, with the first reason
    QStringList reppassed{QString()};    // pairs passed over, wholly or in part, with the reason
    // The pane's choices (see movertool::Settings).
    QString sfolder;
    QString dfolder;
    int cmMenu = 0;
    int ReplacePopup = 0;
    bool VerifyCheckBox = false;
    int smatchmenu = 0;
    int dmatchmenu = 0;

    movertool::RunLink link;

    void take(const movertool::Settings& settings);
    // Starts the worker and counts it in MoverModule::busy() until it has ended; the object deletes itself then.
    void begin();

    // The whole run.
    void Event_Run();
    // Transfers one pair: the subfolder of the source home folder into that of the destination home folder (the
    // entries through movertool::EntryTransfer; a copy that adds joins folders through movertool::TreeCopy::merge).
    void mv(const movertool::Path& sourceHome, const movertool::Path& destHome);
    // Copies a file, or a folder with everything in it, to target; every copy the Mover makes goes through here.
    // Joining (a copy that adds): a folder is created at target, or entered when one is there, and its entries are
    // copied into it level by level; a file or link whose name is taken stays as it is, and the copy goes on after
    // a failure. Not joining (a copy made complete beside its place): nothing may exist at target, and the copy
    // ends at the first failure. True when nothing failed and no stop was seen.
    static bool CopyAnything(movertool::TreeCopy& copy, const movertool::Path& item, const movertool::Path& target,
                             bool join);
    // Cuts the subfolder texts into levels: "/" separates them, and empty levels (a leading, trailing or doubled
    // "/") are dropped, so the text always names a folder inside the home folder.
    void ExtractPathAdditions();

    movertool::RunEnd result() const { return m_end; }

protected:
    void Run() override;

private:
    // One pair's work, wherever it runs (on the worker, or on a thread of the pool that copies several pairs at
    // once): the file system it goes through, its stop request, and the record it writes its report into.
    struct PairWork
    {
        movertool::FileSystem& fs;
        std::function<bool()> stop;
        movertool::PairRecord& record;
        // The names left out (as nameKey() has them), fixed on the worker before the pair is handed over.
        const QSet<QString>& excluded;
        // The worker looks a pair up itself and hands it over only where it has entries to transfer (set then, and
        // nothing of the pair transferred): a pair with nothing to copy costs no thread's wake.
        bool onlyWithoutEntries = false;
        bool handOver = false;
    };
    // The names left out of every pair, from the exclusions the run split.
    static QSet<QString> excludedNames();

    movertool::RunEnd migrate();
    bool prepareSide(bool shortNames, QStringList& names);
    bool stopRequested() const;
    // The work of mv(), into work's record; reads only what the run fixed before the pairing began.
    void transferPair(PairWork& work, const movertool::Path& sourceHome, const movertool::Path& destHome) const;
    // Adds a pair's record to the report and the failure lists.
    void takeUp(movertool::PairRecord& record);
    // Names the pair of the two home folders among the pairs passed over.
    void passOver(PairWork& work, const movertool::Path& sourceHome, const movertool::Path& destHome,
                  const QString& reason) const;
    // Fails the pair of the two home folders because folder, on the way to or in one of its subfolders, is there but
    // could not be opened (error): the pair's block and the transfer failures name it, and nothing of the pair is
    // touched.
    void failUnopened(PairWork& work, const movertool::Path& sourceHome, const movertool::Path& destHome,
                      const movertool::Path& folder, int error) const;
    // A subfolder that is not there may mean a root that went away (a volume unmounted): that ends the run.
    void checkRoots(movertool::FileSystem& files) const;
    movertool::FileSystem& fs() const;

    movertool::RunEnd m_end = movertool::RunEnd::NotRun;
    bool m_counted = false;
    bool m_stopSeen = false; // a transfer stopped part way on the stop request
    movertool::Path m_sourceRoot;
    movertool::Path m_destRoot;
    // The two roots, opened once and checked, for the whole run: every pair's homes are reached from them.
    rootwalk::Fd m_sourceRootFd;
    rootwalk::Fd m_destRootFd;
    // The path additions as the bytes of their names.
    QList<QByteArray> m_sourceLevels;
    QList<QByteArray> m_destLevels;
};

// The visible files under a folder, all levels, links never followed (see movertool::countVisibleFiles; a folder
// that cannot be listed leaves its errno in *error and its path in *where).
namespace mFileAdditions {
std::int64_t getFileCount(const movertool::Path& folder, movertool::FileSystem& fs = movertool::FileSystem::real(),
                          int* error = nullptr, movertool::Path* where = nullptr);
}

namespace Module1 {
// "Successful!" when the two folders hold as many visible files, else the failure text with both counts; a folder
// of either tree that cannot be listed is a failure that names it.
QString VerifyFolders(const movertool::Path& source, const movertool::Path& destination,
                      movertool::FileSystem& fs = movertool::FileSystem::real());
} // namespace Module1
