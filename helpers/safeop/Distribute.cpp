// The distribution step in each folder (see Distribute.h): nothing a user planted below the parent folder is followed.
#include "Distribute.h"

#include "CopyOptions.h"
#include "FolderThreads.h"
#include "Output.h"
#include "Owner.h"
#include "Staging.h"
#include "StagingRecord.h"
#include "ToolWords.h"
#include "Walk.h"
#include "WholeFile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace safeop {

namespace {

struct Job
{
    std::string parent, sub, item, source, cp;
    bool remove = false;
    bool setOwner = false;
    std::vector<std::string> options;
    CopyRules rules;
};

// The folder that name, a link in the open parent folder, leads to, when no account but root can have made or changed
// that link: it is root's, and the walk from the root folder to it follows it only where every folder on the way is
// root's and writable by no group and nobody else (see openStepTarget()). -1 otherwise.
int rootsLinkedFolder(const std::string& parentPath, int parent, const std::string& name)
{
    struct stat st;
    if (fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode) || st.st_uid != 0)
        return -1;
    StepReach reach;
    const int fd = openStepTarget(parentPath, {name}, false, &reach);
    if (fd >= 0 && reach.folder)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

// How the walk to a folder to serve ended where it did not reach it.
enum class Unreached { Later, Link, Error };

// Whether folder names one entry of the parent folder.
bool folderName(const std::string& folder)
{
    return !folder.empty() && folder.find('/') == std::string::npos && folder != "." && folder != "..";
}

// The path the helper works in for folder: a sub-path typed without its leading "/" is still below the folder.
std::string servedPath(const std::string& parentPath, const std::string& folder, const std::string& sub)
{
    return parentPath + "/" + folder + (sub.empty() || sub[0] == '/' ? "" : "/") + sub;
}

// Opens the folder served for folder, parentPath/folder/sub, from the parent folder open at parent (never returned
// itself). -1 where it is not reached, *how telling why (and *error, the system's error). With later (a thread
// beside others), what stands in the way or root's link on it is left to the thread that stages: Later.
int reachServed(const std::string& parentPath, int parent, const std::string& folder, const std::string& sub,
                bool later, Unreached* how, int* error)
{
    int dir = parent;
    const auto leave = [&](int fd) {
        if (fd != parent)
            close(fd);
    };
    std::vector<std::string> parts{folder};
    for (std::size_t from = 0; from <= sub.size();) {
        std::size_t end = sub.find('/', from);
        if (end == std::string::npos)
            end = sub.size();
        parts.push_back(sub.substr(from, end - from));
        from = end + 1;
    }
    // In one step where it can be: every component a folder, no link anywhere on the way, never above the parent
    // folder. Any failure leaves the component-by-component walk below to say what stands where.
    std::string below;
    for (const std::string& part : parts) {
        if (part == "..") {
            below.clear();
            break;
        }
        if (!part.empty() && part != ".")
            below += (below.empty() ? "" : "/") + part;
    }
    if (const int reached = below.empty() ? -1 : rootwalk::openFolderBelow(dir, below.c_str()); reached >= 0)
        return reached;
    if (later) {
        *how = Unreached::Later;
        return -1;
    }
    for (const std::string& part : parts) {
        if (part.empty() || part == ".")
            continue;
        int next = part == ".." ? -1 : openFolder(dir, part.c_str());
        if (next < 0 && dir == parent && part != "..") {
            const int failed = errno;
            next = rootsLinkedFolder(parentPath, parent, part);
            errno = next < 0 ? failed : errno;
        }
        if (next < 0) {
            struct stat st;
            *error = errno;
            const bool link = part == ".." || *error == ELOOP ||
                              (fstatat(dir, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode));
            leave(dir);
            *how = link ? Unreached::Link : Unreached::Error;
            return -1;
        }
        leave(dir);
        dir = next;
    }
    return dir == parent ? dup(parent) : dir;
}

// Serves one folder: prints its destination path, then does the job's steps in it. True when every step succeeded.
// Beside others (later given), a folder that needs a staging folder or is reached through root's link is left as it
// was at the point it would need them, *later set, for the thread that stages to serve it again.
bool serve(const Job& job, int parent, const std::string& folder, bool* later = nullptr)
{
    const std::string target = servedPath(job.parent, folder, job.sub);
    say(target);
    const std::string shown = target + (target.back() == '/' ? "" : "/");
    if (!folderName(folder)) {
        say("Skipped: not a folder name");
        return false;
    }

    // The parent folder is the administrator's choice, opened as named once for the run; below it, every step is a
    // real folder reached through the one before.
    if (parent < 0) {
        fail(job.parent, "cannot open", -parent);
        return false;
    }
    Unreached how = Unreached::Error;
    int error = 0;
    const int dir = reachServed(job.parent, parent, folder, job.sub, later != nullptr, &how, &error);
    if (dir < 0) {
        if (how == Unreached::Later)
            *later = true;
        else if (how == Unreached::Link)
            say("Skipped: a symbolic link in the path");
        else
            fail(target, "cannot enter", error);
        return false;
    }
    const auto leave = [](int fd) { close(fd); };

    const auto removeItem = [&] {
        gate("remove");
        struct stat st;
        if (fstatat(dir, job.item.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            return removeTree(dir, job.item, shown + job.item);
        if (errno == ENOENT)
            return true;
        fail(shown + job.item, "cannot remove", errno);
        return false;
    };
    // The folder's user gets the item as chown -R -h -- FOLDER ITEM run here would give it, by this helper itself.
    std::optional<ItemOwner> owner;
    if (job.setOwner)
        owner.emplace(folder, job.item);
    bool ok = true;
    if (job.source.empty()) {
        // A copy that an interrupted or killed helper left here goes too.
        sweepStagings(dir, shown);
        if (job.remove)
            ok = removeItem();
    } else {
        // Delete then copy: the item goes only once its copy is whole, just before the copy takes its place, so a
        // copy that fails leaves the user's item as it was.
        ok = copyInto(dir, job.cp, job.options, job.rules, job.source, shown,
                      job.remove ? std::function<bool()>(removeItem) : std::function<bool()>(),
                      owner ? &*owner : nullptr);
        if (later && stagingWanted()) {
            *later = true;
            leave(dir);
            return false;
        }
    }
    if (owner && ok && !stopping()) {
        // Only a copy placed whole is given away.
        gate("owner");
        ok = owner->finish(dir) && ok;
    }
    leave(dir);
    return ok;
}

// Whether the job's folders may be served side by side: each folder's copy is made from the run's one copy of a
// single file, with no staging folder (or the job only removes), and no test seam asks for one step at a time.
bool sideBySide(const Job& job)
{
    if (std::getenv("KAV_SAFEOP_GATE"))
        return false;
    return job.source.empty() || wholeFileTaken();
}

} // namespace

// Serves every folder in turn, each followed by the line "pp" and the count of folders done. Exit status 0 when
// every folder was served whole, 1 when a step failed somewhere, 2 when the job was refused before any folder.
int distribute(const Job& job, const std::vector<std::string>& folders)
{
    if (!job.rules.target.empty()) {
        say("Refused: the copy option " + job.rules.target +
            " cannot be used, each copy goes into the folder the distribution names");
        return 2;
    }
    if (!job.rules.follows.empty() && !job.source.empty()) {
        say("Refused: the copy option " + job.rules.follows +
            " cannot be used, root follows no link in a user's folder");
        return 2;
    }
    if (job.rules.linkOnly && job.setOwner && !job.source.empty()) {
        // Each folder's copy would be the source's own file: the owner step would take it from its owner and give it
        // to each user in turn, and every user would hold every other's copy.
        say("Refused: the copy option -l cannot be used with --chown, each folder's copy would be the source's own "
            "file, which root gives to no user");
        return 2;
    }
    if (job.rules.interactive && !job.source.empty())
        say("The copy option -i cannot ask in this run: an item that exists already is kept, as with -n");
    // The item is the same for every folder: cp makes it once, and each folder's copy is made from that one in this
    // helper, with no program started per folder. Options that make the copy share the source's own data are left to
    // cp in each folder.
    if (!job.source.empty() && !job.rules.inEachFolder && !folders.empty())
        stageOnce(job.cp, job.options, job.source);
    // Each folder's name names its owner: the accounts the system's files do not hold are asked for all at once.
    if (job.setOwner)
        lookUpOwnersAhead(folders);
    // The staging folders helpers no longer running left go first, where their records say, once for the run; and
    // this run's own record is written before it makes one.
    sweepRecordedRuns([](const std::string& parentPath, int parentFd, const std::string& sub,
                         const std::string& folder, std::string* shown) {
        const std::string target = servedPath(parentPath, folder, sub);
        *shown = target + (target.back() == '/' ? "" : "/");
        Unreached how = Unreached::Error;
        int error = ENOENT;
        const int fd = folderName(folder) ? reachServed(parentPath, parentFd, folder, sub, false, &how, &error) : -1;
        errno = how == Unreached::Link ? ENOENT : error;
        return fd;
    });
    recordRun(job.parent, job.sub, folders);
    // Minus the error when the parent folder cannot be opened: each folder then says so.
    int parent = open(job.parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        parent = -errno;
    std::size_t done = 0;
    std::size_t failed = 0;
    // What the folders printed goes out at least 20 times a second, not after every folder: the progress stays
    // current, and a fast run does not pay a write (and the reader a wake-up) for each folder. Whatever waits (a
    // gate, a program started) has everything printed before it go out first.
    struct timespec flushed = {};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &flushed);
    const auto progress = [&] {
        say("pp" + std::to_string(++done));
        struct timespec now = {};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
        if ((now.tv_sec - flushed.tv_sec) * 1000000000L + (now.tv_nsec - flushed.tv_nsec) >= 50000000L) {
            std::fflush(stdout);
            flushed = now;
        }
    };
    const int threads = sideBySide(job) ? servingThreads() : 1;
    if (threads > 1 && folders.size() > 1) {
        // Each name once beside the others: a folder named again further down is served in its turn, after the
        // first, as one thread would serve it.
        std::unordered_set<std::string_view> seen;
        std::vector<bool> again(folders.size());
        for (std::size_t i = 0; i < folders.size(); ++i)
            again[i] = !seen.insert(folders[i]).second;
        FolderServing serving;
        serving.beside = [&](std::size_t i) {
            bool later = false;
            const bool ok = serve(job, parent, folders[i], &later);
            return later ? Served::Later : ok ? Served::Whole : Served::Failed;
        };
        serving.here = [&](std::size_t i) { return serve(job, parent, folders[i]); };
        serving.hereOnly = [&](std::size_t i) { return bool(again[i]); };
        serving.after = [&](std::size_t) { progress(); };
        failed = serveSideBySide(folders.size(), threads, serving);
    } else {
        for (const std::string& folder : folders) {
            if (stopping())
                break;
            failed += serve(job, parent, folder) ? 0 : 1;
            // A folder under way when the run was stopped may not be whole: it gets no progress line.
            if (stopping())
                break;
            progress();
        }
    }
    std::fflush(stdout);
    if (parent >= 0)
        close(parent);
    removeStagedCopy();
    if (stopping()) {
        // Interrupted: the staging folders are gone already; the helper ends as the signal ends a program.
        std::fflush(stdout);
        const int signal = stopSignal;
        std::signal(signal, SIG_DFL);
        raise(signal);
        return 128 + signal;
    }
    if (failed > 0)
        say("Not served whole: " + std::to_string(failed) + " of " + std::to_string(folders.size()) + " folders");
    return failed > 0 ? 1 : 0;
}

namespace {

// Why rm -R would refuse the item, in its words, or why root refuses an item that is no entry of the folder it is
// served in: "." and ".." (and any path that ends in one) name the folder itself or the one above, an empty name
// names nothing, and a name holding "/" reaches below or, through "..", above the folder. Empty when the item is a
// plain name.
std::string itemRefusal(const std::string& item)
{
    if (item.empty())
        return "rm: cannot remove '': No such file or directory";
    const std::string last = item.substr(item.rfind('/') + 1);
    if (last == "." || last == "..")
        return "rm: refusing to remove '.' or '..' directory: skipping " + quotedAsChmodDoes(item);
    if (item.find('/') != std::string::npos)
        return "Refused: the item " + quotedAsChmodDoes(item) + " is no name of an entry in the folder";
    return std::string();
}

// The folder names on standard input, each ended by a NUL byte (a last one without it counts too): a list of any
// length, which no limit on a command line's size cuts short. False when the input cannot be read.
bool readFolderList(std::vector<std::string>* folders)
{
    std::string all;
    char block[1 << 16];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, block, sizeof block);
        if (got == 0)
            break;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        all.append(block, std::size_t(got));
    }
    for (std::size_t from = 0; from < all.size();) {
        const std::size_t end = std::min(all.find('\0', from), all.size());
        folders->push_back(all.substr(from, end - from));
        from = end + 1;
    }
    // The programs the steps run read nothing of the list.
    if (const int none = open("/dev/null", O_RDONLY | O_CLOEXEC); none >= 0) {
        dup2(none, STDIN_FILENO);
        close(none);
    }
    return true;
}

} // namespace

int distributeCommand(const std::vector<std::string>& args)
{
    Job job;
    bool fromInput = false;
    bool itemGiven = false;
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& word = args[i];
        const bool hasValue = i + 1 < args.size();
        if (word == "--") {
            ++i;
            break;
        } else if (word == "--folders-from-input") {
            fromInput = true;
        } else if (word == "--remove") {
            job.remove = true;
        } else if (hasValue && word == "--parent") {
            job.parent = args[++i];
        } else if (hasValue && word == "--sub") {
            job.sub = args[++i];
        } else if (hasValue && word == "--item") {
            job.item = args[++i];
            itemGiven = true;
        } else if (hasValue && word == "--copy") {
            job.source = args[++i];
        } else if (hasValue && word == "--cp") {
            job.cp = args[++i];
        } else if (hasValue && word == "--chown") {
            // The chown that helpers before this one started in each folder: this one gives the item away itself, and
            // the word stays, so that a script written for either is read by both.
            job.setOwner = true;
            ++i;
        } else if (hasValue && word == "--cp-option") {
            job.options.push_back(args[++i]);
        } else {
            return -1;
        }
    }
    std::vector<std::string> rest(args.begin() + long(std::min(i, args.size())), args.end());
    if (job.parent.empty() || !itemGiven || (!job.source.empty() && job.cp.empty()))
        return -1;
    // The helper is root's tool whoever calls it: an item that is not an entry of the folder refuses the whole job
    // before any folder is touched.
    if (const std::string refusal = itemRefusal(job.item); !refusal.empty()) {
        tell(refusal);
        std::fflush(stdout);
        return 2;
    }
    if (fromInput && !readFolderList(&rest)) {
        fail("the folder list", "cannot read", errno);
        return 2;
    }
    job.rules = copyRules(job.options);
    catchStopSignals();
    const int status = distribute(job, rest);
    std::fflush(stdout);
    return status;
}

} // namespace safeop
