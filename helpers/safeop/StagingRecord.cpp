// The record of where a run makes staging folders (see StagingRecord.h).
#include "StagingRecord.h"

#include "Output.h"
#include "Program.h"
#include "Staging.h"
#include "Walk.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace safeop {

namespace {

const char RecordPrefix[] = ".kav-run-";
const char RecordHeader[] = "kav-safeop staging record 1\n";
const char* const RecordPlaces[] = {"/var/tmp", "/tmp"};

struct Run
{
    std::string parent, sub;
    const std::vector<std::string>* folders = nullptr;
    std::string place; // the folder the record stands in
    std::string name;
    int fd = -1; // the record, locked for as long as this helper runs
    bool leftBehind = false;
};
Run run;

bool writeAll(int fd, const std::string& text)
{
    for (std::size_t from = 0; from < text.size();) {
        const ssize_t put = write(fd, text.data() + from, text.size() - from);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        from += std::size_t(put);
    }
    return true;
}

// A record's text: the parent folder, the sub-path and the folders.
template <typename Folders>
std::string recordText(const std::string& parent, const std::string& sub, const Folders& folders)
{
    std::string text = RecordHeader;
    for (const std::string* name : {&parent, &sub})
        text.append(*name).push_back('\0');
    for (const std::string& folder : folders)
        text.append(folder).push_back('\0');
    return text;
}

// A new record in the open folder dir, locked: made with no mode at all, so that a helper sweeping meanwhile
// leaves it alone, and given its mode only once whole. -1, errno set, when it cannot be made.
int makeRecord(int dir, std::string* name)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string made = randomStagingName(RecordPrefix);
        if (made.empty())
            return -1;
        const int fd = openat(dir, made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return -1;
        // A sweep that found it before it was locked may have removed it as a record its helper never finished:
        // only a record still at its name, once locked, is this run's.
        struct stat st;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &st) == 0 && st.st_nlink == 1) {
            *name = made;
            return fd;
        }
        close(fd);
    }
    errno = EEXIST;
    return -1;
}

// A new record of text in the open folder dir, whole and on the disk, name and all, and locked: its descriptor, *name
// set; -1, errno set, when it cannot be written so (nothing of it is left).
int writeRecord(int dir, const std::string& text, std::string* name)
{
    const int fd = makeRecord(dir, name);
    if (fd >= 0 && writeAll(fd, text) && fchmod(fd, 0600) == 0 && fsync(fd) == 0 && fsync(dir) == 0)
        return fd;
    const int error = errno;
    if (fd >= 0) {
        unlinkat(dir, name->c_str(), 0);
        close(fd);
    }
    errno = error;
    return -1;
}

// Reads the whole record open at fd: the names it holds, parent and sub-path first; false when it is no record, or
// (*unreadable set) when it could not be read.
bool readRecord(int fd, const struct stat& st, std::vector<std::string>* names, bool* unreadable)
{
    std::string all(std::size_t(st.st_size), '\0');
    for (std::size_t from = 0; from < all.size();) {
        const ssize_t got = pread(fd, all.data() + from, all.size() - from, off_t(from));
        if (got < 0 && errno == EINTR)
            continue;
        *unreadable = got < 0;
        if (got <= 0)
            return false;
        from += std::size_t(got);
    }
    const std::size_t header = sizeof RecordHeader - 1;
    if (all.compare(0, header, RecordHeader) != 0 || all.back() != '\0')
        return false;
    for (std::size_t from = header; from < all.size();) {
        const std::size_t end = all.find('\0', from);
        names->push_back(all.substr(from, end - from));
        from = end + 1;
    }
    return names->size() >= 2;
}

// Sweeps what the record name in the open folder dir names, when no running helper holds it; then removes it.
void sweepRecord(int dir, const std::string& name, const RecordedFolder& reach)
{
    struct stat st;
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
        st.st_nlink != 1 || ((st.st_mode & 07777) != 0600 && (st.st_mode & 07777) != 0))
        return;
    const int fd = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    // Looked at again once locked: a helper that held it until then has swept it and removed it from its name (what
    // that sweep left stands in a record of its own), and its folders are not read again.
    gate("record");
    struct stat now;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &now) != 0 || !sameFile(now, st) || now.st_nlink != 1) {
        close(fd);
        return;
    }
    // Held now by this helper alone, and still the file looked at, at its name: its helper is gone. One given no mode
    // never became whole, and no staging folder was made after it. Only what is absent has nothing left to sweep: a
    // folder that cannot be reached now for another reason keeps the record.
    const auto absent = [](int error) { return error == ENOENT || error == ENOTDIR; };
    bool allGone = true;
    bool unreadable = false;
    std::vector<std::string> names;
    // The folders still to be swept, where only some are: a record of those takes this one's place, so that the next
    // run reads only them again.
    std::vector<std::string> left;
    if ((now.st_mode & 07777) == 0600 && readRecord(fd, now, &names, &unreadable)) {
        const int parent = open(names[0].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        allGone = parent >= 0 || absent(errno);
        for (std::size_t i = 2; parent >= 0 && i < names.size(); ++i) {
            // A run stopped meanwhile leaves the rest to a later one.
            gate("sweep");
            if (stopping()) {
                left.insert(left.end(), names.begin() + long(i), names.end());
                break;
            }
            std::string shown;
            const int folder = reach(names[0], parent, names[1], names[i], &shown);
            bool swept = folder >= 0 || absent(errno);
            if (folder >= 0) {
                swept = sweepStagings(folder, shown);
                close(folder);
            }
            if (!swept)
                left.push_back(names[i]);
        }
        if (parent >= 0)
            close(parent);
        allGone = allGone && left.empty();
    }
    allGone = allGone && !unreadable;
    int kept = -1;
    if (!allGone && !left.empty() && left.size() < names.size() - 2) {
        std::string rest;
        kept = writeRecord(dir, recordText(names[0], names[1], left), &rest);
        allGone = kept >= 0;
        gate("sweep");
    }
    if (allGone)
        unlinkat(dir, name.c_str(), 0);
    if (kept >= 0)
        close(kept);
    close(fd);
}

} // namespace

void recordRun(const std::string& parent, const std::string& sub, const std::vector<std::string>& folders)
{
    run.parent = parent;
    run.sub = sub;
    run.folders = &folders;
}

bool recordBeforeStaging(std::string* failedIn)
{
    if (run.fd >= 0)
        return true;
    const std::string text =
        recordText(run.parent, run.sub, run.folders ? *run.folders : std::vector<std::string>());
    // Where /var/tmp cannot take it (full, read-only), in /tmp; where neither can, the place last tried is named.
    int error = ENOENT;
    for (const char* place : RecordPlaces) {
        *failedIn = place;
        const int dir = open(place, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir < 0) {
            error = errno;
            continue;
        }
        // Whole and on the disk, name and all, before any staging folder it names is made.
        std::string name;
        const int fd = writeRecord(dir, text, &name);
        error = errno;
        close(dir);
        if (fd >= 0) {
            run.place = place;
            run.name = name;
            run.fd = fd;
            return true;
        }
    }
    errno = error;
    return false;
}

void stagingLeftBehind()
{
    run.leftBehind = true;
}

void dropRunRecord()
{
    if (run.fd < 0)
        return;
    if (!run.leftBehind) {
        // Removed by name in its folder only while this helper holds it: it is still the record this helper made.
        if (const int dir = open(run.place.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); dir >= 0) {
            struct stat mine, there;
            if (fstat(run.fd, &mine) == 0 && fstatat(dir, run.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                sameFile(mine, there))
                unlinkat(dir, run.name.c_str(), 0);
            close(dir);
        }
    }
    close(run.fd);
    run.fd = -1;
}

void sweepRecordedRuns(const RecordedFolder& reach)
{
    for (const char* place : RecordPlaces) {
        const int dir = open(place, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir < 0)
            continue;
        for (const std::string& name : entries(dir))
            if (stagingNameForm(name, RecordPrefix) && !stopping())
                sweepRecord(dir, name, reach);
        close(dir);
    }
}

} // namespace safeop
