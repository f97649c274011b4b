// kav-safeop: the steps that root takes in users' folders.
//
// Root works in folders that their users own, and a user may swap any folder there for a symbolic link at any
// moment. So this program never looks a path below the parent folder up by name twice: it walks from the parent
// folder one component at a time with openat(O_NOFOLLOW | O_DIRECTORY), keeps the descriptor of the folder it
// reached, and does every change relative to descriptors: removing with unlinkat, copying by running cp inside a
// folder of its own (mode 0700, root's) made in the destination, from which the copy is moved into place with
// renameat, and giving the item to the user by running chown -R -h in the folder reached. A rename replaces a
// link that a user plants, it never writes through one.
//
//   kav-safeop distribute --parent P --sub S --item NAME [--remove] [--copy SOURCE --cp CP] [--chown CHOWN]
//                         [--cp-option WORD]... -- FOLDER...
//
// serves every folder of the list in one process. For each it prints the destination path (P/FOLDER/S) as one line,
// with every control character written as a backslash escape, so that no name can print a line of its own; then any
// message, each on one escaped line; then "pp" and the count of folders done. cp's options keep their meaning where
// the staging folder would change it: -n and -i (nobody can answer) keep an existing file, -u keeps a newer one,
// -b, --backup and -S move it to its backup name first; a file that replaces one keeps its owner, group and mode
// unless -p, -a or --preserve keep the source's (and a folder merged into one gets what they keep); with
// --attributes-only an existing file keeps its data; -l and -s, as cp, make no link where an item exists unless -f
// or --remove-destination; -t and -T, which would send the copy elsewhere, and --keep-directory-symlink, which would
// follow a user's link, refuse the whole job before any folder. Interrupted (SIGINT, SIGHUP, SIGTERM), it removes
// its staging folder and ends as the signal ends a program; in each folder it serves, it first removes the staging
// folders that helpers no longer running left. Exit status 0 when every step succeeded, 1 when one failed, 2 when
// the job was refused.
//
//   kav-safeop step --root ROOT --path PATH --file-as name|descriptor -- TOOL WORDS...
//
// a Permissions step: walks ROOT/PATH from the root folder by descriptors, following a link only inside folders no
// ordinary user can change and opening every other component with O_NOFOLLOW, and carries out the chown or chmod
// TOOL WORDS name on the folder reached, or on the regular file the path ends at (see step()), never running either:
// chmod's mode (as chmod reads and applies it, the umask included), chown's owner spec ("user", "user:group",
// "user:", ":group", names or numbers), -R, -f, -v, -c, --reference=F, --preserve-root and --no-preserve-root, and
// chown's -h, -P and --from=OWNER:GROUP, with what they print and their exit status; words chmod refuses get its own
// lines; any other option, or another tool, is refused with one line that reads as a failure, exit status 1.
//
//   kav-safeop serve --token TOKEN
//
// serves a whole Permissions run in one process: it prints the prompt "kav-safeop TOKEN# ", reads a line holding a
// step's words after "step" (shell-quoted, as the per-call form is typed), carries it out as that form does, and
// prompts again, until "exit" or the end of its input. It never runs a shell; a line that is no step gets one line
// that reads as a failure.
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// text with every control character and the backslash written as a C escape.
std::string escaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const unsigned char c : text) {
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                out += hex;
            } else {
                out += char(c);
            }
        }
    }
    return out;
}

// Set once the helper is on its way out, so that what it still says on the way (its staging folder's removal)
// cannot end it a second time.
bool leaving = false;

void say(const std::string& line)
{
    const std::string text = escaped(line) + "\n";
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && !leaving) {
        leaving = true;
        std::exit(3);
    }
}

// Says each line of text (lines separated by line feeds).
void sayLines(const std::string& text)
{
    for (std::size_t from = 0; from <= text.size();) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        say(text.substr(from, end - from));
        from = end + 1;
    }
}

void fail(const std::string& path, const char* what, int error)
{
    say(path + ": " + what + ": " + std::strerror(error));
}

// SIGINT, SIGHUP or SIGTERM arrived during a distribution: the helper stops at the next step, removes its staging
// folder and ends as that signal ends a program. The copy under way is sent the signal too.
volatile sig_atomic_t stopSignal = 0;
volatile pid_t runningChild = 0;

bool stopping()
{
    return stopSignal != 0;
}

void onStopSignal(int signal)
{
    stopSignal = signal;
    if (const pid_t child = runningChild; child > 0)
        kill(child, signal);
}

// The test seam: with KAV_SAFEOP_GATE set to "kind:fifo", the step of that kind waits before it acts until a
// reader has opened the fifo and a writer has answered on "fifo.go", so that a test can change the folders at
// exactly that moment.
void gate(const char* kind)
{
    const char* setting = std::getenv("KAV_SAFEOP_GATE");
    if (!setting)
        return;
    const std::string value(setting);
    const std::string prefix = std::string(kind) + ":";
    if (value.compare(0, prefix.size(), prefix) != 0)
        return;
    const std::string fifo = value.substr(prefix.size());
    std::fflush(stdout);
    if (const int arrived = open(fifo.c_str(), O_WRONLY | O_CLOEXEC); arrived >= 0)
        close(arrived);
    if (const int go = open((fifo + ".go").c_str(), O_RDONLY | O_CLOEXEC); go >= 0) {
        char c;
        while (read(go, &c, 1) < 0 && errno == EINTR) {
        }
        close(go);
    }
}

int openFolder(int at, const char* name)
{
    return openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens the folder name in at when it is a real folder and still the one st describes.
int openChecked(int at, const char* name, const struct stat& st)
{
    const int fd = openFolder(at, name);
    if (fd < 0)
        return -1;
    struct stat now;
    if (fstat(fd, &now) != 0 || !sameFile(now, st)) {
        close(fd);
        errno = ESTALE;
        return -1;
    }
    return fd;
}

std::vector<std::string> entries(int fd)
{
    std::vector<std::string> names;
    const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return names;
    DIR* dir = fdopendir(own);
    if (!dir) {
        close(own);
        return names;
    }
    rewinddir(dir);
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, ".."))
            names.emplace_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

// Removes name in the folder dir and, when it is a folder, everything in it, never leaving the tree it started in.
bool removeTree(int dir, const std::string& name, const std::string& shown)
{
    struct stat st;
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        fail(shown, "cannot remove", errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (unlinkat(dir, name.c_str(), 0) == 0 || errno == ENOENT)
            return true;
        fail(shown, "cannot remove", errno);
        return false;
    }
    const int fd = openChecked(dir, name.c_str(), st);
    if (fd < 0) {
        fail(shown, "cannot remove", errno);
        return false;
    }
    bool ok = true;
    for (const std::string& child : entries(fd))
        ok = removeTree(fd, child, shown + "/" + child) && ok;
    close(fd);
    if (unlinkat(dir, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
        fail(shown, "cannot remove", errno);
        return false;
    }
    return ok;
}

// cp's long options, so that an abbreviation (GNU cp takes any unambiguous start of one) is read as cp reads it.
const char* const LongOptions[] = {
    "archive",
    "attributes-only",
    "backup",
    "copy-contents",
    "context",
    "debug",
    "dereference",
    "force",
    "help",
    "interactive",
    "keep-directory-symlink",
    "link",
    "no-clobber",
    "no-dereference",
    "no-preserve",
    "no-target-directory",
    "one-file-system",
    "parents",
    "path",
    "preserve",
    "recursive",
    "reflink",
    "remove-destination",
    "sparse",
    "strip-trailing-slashes",
    "suffix",
    "symbolic-link",
    "target-directory",
    "update",
    "verbose",
    "version",
};

// The long option a word names ("--no-clob" is "no-clobber"), with its "=value" if it has one; empty when it names
// none or more than one.
std::string longOption(const std::string& word, std::string* value)
{
    const std::size_t equals = word.find('=');
    const std::string given = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    if (value)
        *value = equals == std::string::npos ? std::string() : word.substr(equals + 1);
    std::string found;
    for (const char* name : LongOptions) {
        const std::string option(name);
        if (option == given)
            return option;
        if (!given.empty() && option.compare(0, given.size(), given) == 0) {
            if (!found.empty())
                return std::string();
            found = option;
        }
    }
    return found;
}

enum class Backup { None, Simple, Numbered, Existing };

struct CopyRules
{
    bool noClobber = false;       // -n, --no-clobber, --update=none: an existing file stays
    bool interactive = false;     // -i: nobody can answer in this run, so an existing file stays, as with -n
    bool update = false;          // -u, --update[=older]: an existing file is replaced only by a newer one
    Backup backup = Backup::None; // -b, --backup[=CONTROL], -S: an existing file is kept under a backup name
    std::string suffix = "~";
    std::string target;  // -t, -T or their long forms: the option that would send the copy elsewhere
    std::string follows; // --keep-directory-symlink: the option that would follow a user's link to a folder
    // -p, -a, --preserve[=LIST], less --no-preserve=LIST: what a copy takes from its source. A file that replaces
    // one takes the rest from the file it replaces, and a folder merged into one gets these from its source.
    bool keepMode = false;
    bool keepOwnership = false;
    bool keepTimes = false;
    bool attributesOnly = false;    // --attributes-only: an existing file keeps its data and gets only attributes
    bool linkOnly = false;          // -l, --link
    bool symbolic = false;          // -s, --symbolic-link
    bool force = false;             // -f, --force
    bool removeDestination = false; // --remove-destination: an existing file goes first, with its attributes
};

// The attributes a --preserve or --no-preserve list names, set to keep.
void preserveList(const std::string& list, bool keep, CopyRules* rules)
{
    for (std::size_t from = 0; from <= list.size();) {
        const std::size_t end = std::min(list.find(',', from), list.size());
        const std::string name = list.substr(from, end - from);
        if (name == "mode" || name == "all")
            rules->keepMode = keep;
        if (name == "ownership" || name == "all")
            rules->keepOwnership = keep;
        if (name == "timestamps" || name == "all")
            rules->keepTimes = keep;
        from = end + 1;
    }
}

Backup backupControl(const std::string& control)
{
    if (control == "none" || control == "off")
        return Backup::None;
    if (control == "numbered" || control == "t")
        return Backup::Numbered;
    if (control == "simple" || control == "never")
        return Backup::Simple;
    return Backup::Existing; // "existing", "nil" and what cp would refuse anyway
}

// What cp's options say about files that exist already: the one thing a copy made in a folder of its own cannot
// see, and which the placing of it does instead.
CopyRules copyRules(const std::vector<std::string>& options)
{
    CopyRules rules;
    bool backup = false;
    std::string control;
    if (const char* suffix = std::getenv("SIMPLE_BACKUP_SUFFIX"); suffix && *suffix && !std::strchr(suffix, '/'))
        rules.suffix = suffix;
    for (std::size_t at = 0; at < options.size(); ++at) {
        const std::string& word = options[at];
        const bool hasNext = at + 1 < options.size();
        if (word == "--")
            break;
        if (word.size() > 2 && word[0] == '-' && word[1] == '-') {
            std::string value;
            const std::string option = longOption(word, &value);
            const bool inlineValue = word.find('=') != std::string::npos;
            if (option == "no-clobber" || (option == "update" && value == "none")) {
                rules.noClobber = true;
            } else if (option == "update") {
                rules.update = true;
            } else if (option == "interactive") {
                rules.interactive = true;
            } else if (option == "backup") {
                backup = true;
                if (inlineValue)
                    control = value;
            } else if (option == "suffix") {
                backup = true;
                if (inlineValue)
                    rules.suffix = value;
                else if (hasNext)
                    rules.suffix = options[++at];
            } else if (option == "archive") {
                preserveList("all", true, &rules);
            } else if (option == "preserve") {
                preserveList(inlineValue ? value : "mode,ownership,timestamps", true, &rules);
            } else if (option == "no-preserve") {
                preserveList(inlineValue ? value : hasNext ? options[++at] : std::string(), false, &rules);
            } else if (option == "attributes-only") {
                rules.attributesOnly = true;
            } else if (option == "link") {
                rules.linkOnly = true;
            } else if (option == "symbolic-link") {
                rules.symbolic = true;
            } else if (option == "force") {
                rules.force = true;
            } else if (option == "remove-destination") {
                rules.removeDestination = true;
            } else if (option == "keep-directory-symlink") {
                rules.follows = "--" + option;
            } else if (option == "target-directory" || option == "no-target-directory") {
                rules.target = "--" + option;
                if (option == "target-directory" && !inlineValue)
                    ++at;
            }
        } else if (word.size() > 1 && word[0] == '-' && word[1] != '-') {
            for (std::size_t i = 1; i < word.size(); ++i) {
                const char c = word[i];
                if (c == 'S' || c == 't') {
                    // the rest of the word, or the next word, is that option's argument
                    const std::string argument = i + 1 < word.size() ? word.substr(i + 1)
                                                 : hasNext           ? options[++at]
                                                                     : std::string();
                    if (c == 'S') {
                        backup = true;
                        rules.suffix = argument;
                    } else {
                        rules.target = "-t";
                    }
                    break;
                }
                if (c == 'n')
                    rules.noClobber = true;
                if (c == 'u')
                    rules.update = true;
                if (c == 'i')
                    rules.interactive = true;
                if (c == 'b')
                    backup = true;
                if (c == 'T')
                    rules.target = "-T";
                if (c == 'a')
                    preserveList("all", true, &rules);
                if (c == 'p')
                    preserveList("mode,ownership,timestamps", true, &rules);
                if (c == 'l')
                    rules.linkOnly = true;
                if (c == 's')
                    rules.symbolic = true;
                if (c == 'f')
                    rules.force = true;
            }
        }
    }
    if (backup) {
        const char* fromEnvironment = std::getenv("VERSION_CONTROL");
        rules.backup = backupControl(!control.empty() ? control : fromEnvironment ? fromEnvironment : "existing");
    }
    return rules;
}

// The name an existing item is kept under: "name~" (the suffix), or "name.~N~" one above the highest numbered
// backup in the folder; numbered only where one exists already when the control is "existing".
std::string backupName(int dir, const std::string& name, const CopyRules& rules)
{
    int highest = 0;
    if (rules.backup != Backup::Simple) {
        const std::string start = name + ".~";
        for (const std::string& entry : entries(dir)) {
            if (entry.size() <= start.size() + 1 || entry.compare(0, start.size(), start) != 0 || entry.back() != '~')
                continue;
            const std::string digits = entry.substr(start.size(), entry.size() - start.size() - 1);
            if (!digits.empty() && digits.size() < 9 && digits.find_first_not_of("0123456789") == std::string::npos)
                highest = std::max(highest, std::atoi(digits.c_str()));
        }
    }
    if (rules.backup == Backup::Numbered || (rules.backup == Backup::Existing && highest > 0))
        return name + ".~" + std::to_string(highest + 1) + "~";
    return name + rules.suffix;
}

bool newer(const struct stat& a, const struct stat& b)
{
    return a.st_mtim.tv_sec > b.st_mtim.tv_sec ||
           (a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec > b.st_mtim.tv_nsec);
}

int renameNoReplace(int from, const char* name, int to)
{
#ifdef SYS_renameat2
    const long done = syscall(SYS_renameat2, from, name, to, name, 1 /* RENAME_NOREPLACE */);
    if (done == 0 || (errno != EINVAL && errno != ENOSYS))
        return int(done);
#endif
    struct stat st;
    if (fstatat(to, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return renameat(from, name, to, name);
}

// Gives the item open at fd (a folder, or a file by an O_PATH descriptor) what the copy options keep of the source,
// whose copy st describes: owner and group, then mode (a change of owner clears the set-ID bits), then times.
bool keepAttributes(int fd, const struct stat& st, const CopyRules& rules)
{
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (rules.keepOwnership && fchownat(fd, "", st.st_uid, st.st_gid, AT_EMPTY_PATH) != 0)
        return false;
    if (rules.keepMode && ::chmod(path.c_str(), st.st_mode & 07777) != 0)
        return false;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    return !rules.keepTimes || utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// Moves name from the staging folder into dir. Where dir holds a folder of that name already, the copy is merged
// into it as cp merges a folder into an existing one; an existing file (or link) is replaced, as the rules say.
// original is the item's path in the source, whose time -u compares (the staged copy's is now, unless kept).
bool place(int from, const std::string& name, int to, const CopyRules& rules, const std::string& shown,
           const std::string& original)
{
    if (renameNoReplace(from, name.c_str(), to) == 0)
        return true;
    if (errno != EEXIST && errno != ENOTEMPTY) {
        fail(shown, "cannot copy", errno);
        return false;
    }
    struct stat source;
    struct stat target;
    if (fstatat(from, name.c_str(), &source, AT_SYMLINK_NOFOLLOW) != 0 ||
        fstatat(to, name.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0) {
        fail(shown, "cannot copy", errno);
        return false;
    }
    if (S_ISDIR(source.st_mode) && S_ISDIR(target.st_mode)) {
        const int in = openChecked(from, name.c_str(), source);
        const int out = openChecked(to, name.c_str(), target);
        bool ok = in >= 0 && out >= 0;
        if (!ok)
            fail(shown, "cannot copy", errno);
        for (const std::string& child : ok ? entries(in) : std::vector<std::string>())
            ok = !stopping() && place(in, child, out, rules, shown + "/" + child, original + "/" + child) && ok;
        // The folder merged into takes what the options keep of its source, as cp gives it.
        if (ok && !keepAttributes(out, source, rules))
            fail(shown, "cannot copy", errno), ok = false;
        if (in >= 0)
            close(in);
        if (out >= 0)
            close(out);
        return ok;
    }
    if (S_ISDIR(target.st_mode)) {
        say(shown + ": cannot overwrite directory with non-directory");
        return false;
    }
    if (S_ISDIR(source.st_mode)) {
        say(shown + ": cannot overwrite non-directory with directory");
        return false;
    }
    if ((rules.linkOnly || rules.symbolic) && !rules.force && !rules.removeDestination) {
        // cp makes no link where an item exists, unless told to remove it.
        say("cp: cannot create " + std::string(rules.linkOnly ? "hard" : "symbolic") + " link '" + shown + "' to '" +
            original + "': File exists");
        return false;
    }
    struct stat originalStat;
    const bool originalKnown = lstat(original.c_str(), &originalStat) == 0;
    if (rules.noClobber || rules.interactive || (rules.update && !newer(originalKnown ? originalStat : source, target)))
        return true;
    if (rules.attributesOnly && S_ISREG(target.st_mode) && S_ISREG(source.st_mode)) {
        // The existing file keeps its data: it takes only the attributes the options keep of the source.
        const int file = openat(to, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat now;
        const bool ok =
            file >= 0 && fstat(file, &now) == 0 && sameFile(now, target) && keepAttributes(file, source, rules);
        if (!ok)
            fail(shown, "cannot copy", file < 0 ? errno : errno ? errno : ESTALE);
        if (file >= 0)
            close(file);
        return ok;
    }
    if (!rules.removeDestination && !rules.linkOnly && rules.backup == Backup::None && S_ISREG(target.st_mode) &&
        S_ISREG(source.st_mode)) {
        // cp writes into the file it replaces (unless it removes it, or moves it to its backup name, first), which
        // keeps its owner, group and mode; the copy takes them, less what the options keep of the source. The owner
        // goes first: a change of owner clears the set-ID bits.
        const uid_t uid = rules.keepOwnership ? source.st_uid : target.st_uid;
        const gid_t gid = rules.keepOwnership ? source.st_gid : target.st_gid;
        const mode_t mode = (rules.keepMode ? source.st_mode : target.st_mode) & 07777;
        if (fchownat(from, name.c_str(), uid, gid, AT_SYMLINK_NOFOLLOW) != 0 ||
            fchmodat(from, name.c_str(), mode, 0) != 0) {
            fail(shown, "cannot copy", errno);
            return false;
        }
    }
    if (rules.backup != Backup::None) {
        // The existing item goes aside first, in the same folder and by descriptor; a backup of that name is
        // replaced, as cp replaces it.
        const std::string backup = backupName(to, name, rules);
        if (backup != name && renameat(to, name.c_str(), to, backup.c_str()) != 0) {
            fail(shown, "cannot back up", errno);
            return false;
        }
    }
    if (renameat(from, name.c_str(), to, name.c_str()) != 0) {
        fail(shown, "cannot copy", errno);
        return false;
    }
    return true;
}

// Runs the program with its words in the folder fd; true when it succeeded. The child is spawned without copying
// this process, and in the folder by descriptor, never by a name that could have been swapped.
bool runIn(int fd, const std::vector<std::string>& words)
{
    std::fflush(stdout);
    std::vector<char*> argv;
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addfchdir_np(&actions, fd);
    pid_t child = -1;
    const int error = posix_spawn(&child, words.front().c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return false;
    runningChild = child;
    if (stopping())
        kill(child, stopSignal);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    runningChild = 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The staging folder of the copy under way: removed when the copy has been placed, and when the helper is
// interrupted or ends early, so that no partial copy of root's is left in a user's folder.
struct Staging
{
    int dir = -1; // the folder it was made in
    std::string name;
    int fd = -1; // the staging folder itself, locked for as long as this helper uses it
};
Staging staging;

const char StagePrefix[] = ".kav-copy-";

// Empties the folder fd and removes it, named name in dir, through descriptors: a link put in its place is never
// followed, and only an empty folder of that name goes.
void removeStage(int dir, const std::string& name, int fd, const std::string& shown)
{
    for (const std::string& entry : entries(fd))
        removeTree(fd, entry, shown + entry);
    unlinkat(dir, name.c_str(), AT_REMOVEDIR);
}

void removeStaging()
{
    if (staging.fd < 0)
        return;
    removeStage(staging.dir, staging.name, staging.fd, std::string());
    close(staging.fd);
    staging = Staging();
}

// Removes the staging folders that helpers no longer running left in dir (killed, or the computer went down): only
// folders of the staging name's form (the prefix and 16 hexadecimal digits), root's (this helper's user's) and of
// mode 0700, whose lock no running helper holds.
void sweepStagings(int dir)
{
    const std::size_t prefix = sizeof StagePrefix - 1;
    for (const std::string& name : entries(dir)) {
        if (name.size() != prefix + 16 || name.compare(0, prefix, StagePrefix) != 0 ||
            name.find_first_not_of("0123456789abcdef", prefix) != std::string::npos)
            continue;
        struct stat st;
        if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != geteuid() || (st.st_mode & 07777) != 0700)
            continue;
        const int fd = openChecked(dir, name.c_str(), st);
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            removeStage(dir, name, fd, std::string());
        close(fd);
    }
}

// The copy made in a new folder of root's own inside dir, then moved into place.
bool copyInto(int dir, const std::string& cp, const std::vector<std::string>& options, const CopyRules& rules,
              const std::string& source, const std::string& shown)
{
    unsigned char random[8];
    if (getrandom(random, sizeof random, 0) != sizeof random) {
        fail(shown, "cannot copy", errno);
        return false;
    }
    std::string stage = StagePrefix;
    for (const unsigned char c : random) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", c);
        stage += hex;
    }
    if (mkdirat(dir, stage.c_str(), 0700) != 0) {
        fail(shown, "cannot copy", errno);
        return false;
    }
    const int fd = openFolder(dir, stage.c_str());
    struct stat st;
    // The lock tells a later run that this helper still uses the folder.
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &st) != 0 || st.st_uid != geteuid() ||
        (st.st_mode & 077) != 0) {
        fail(shown, "cannot copy", fd < 0 ? errno : EPERM);
        if (fd >= 0)
            close(fd);
        return false;
    }
    staging = Staging{dir, stage, fd};
    std::vector<std::string> words{cp};
    words.insert(words.end(), options.begin(), options.end());
    words.insert(words.end(), {"--", source, "."});
    bool ok = !stopping() && runIn(fd, words);
    gate("copy");
    for (const std::string& name : entries(fd))
        ok = !stopping() && place(fd, name, dir, rules, shown + name, source) && ok;
    // What could not be placed goes with the staging folder.
    removeStaging();
    return ok;
}

struct Job
{
    std::string parent, sub, item, source, cp, chown;
    bool remove = false;
    std::vector<std::string> options;
    CopyRules rules;
};

// Serves one folder: prints its destination path, then does the job's steps in it. True when every step succeeded.
bool serve(const Job& job, const std::string& folder)
{
    // The path the helper works in: a sub-path typed without its leading "/" is still below the folder.
    const std::string target = job.parent + "/" + folder + (job.sub.empty() || job.sub[0] == '/' ? "" : "/") + job.sub;
    say(target);
    const std::string shown = target + (target.back() == '/' ? "" : "/");
    if (folder.empty() || folder.find('/') != std::string::npos || folder == "." || folder == "..") {
        say("Skipped: not a folder name");
        return false;
    }

    // The parent folder is the administrator's choice and is taken as named; below it, every step is a real
    // folder reached through the one before.
    int dir = open(job.parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        fail(job.parent, "cannot open", errno);
        return false;
    }
    std::vector<std::string> parts{folder};
    for (std::size_t from = 0; from <= job.sub.size();) {
        std::size_t end = job.sub.find('/', from);
        if (end == std::string::npos)
            end = job.sub.size();
        parts.push_back(job.sub.substr(from, end - from));
        from = end + 1;
    }
    for (const std::string& part : parts) {
        if (part.empty() || part == ".")
            continue;
        const int next = part == ".." ? -1 : openFolder(dir, part.c_str());
        if (next < 0) {
            struct stat st;
            const int error = errno;
            const bool link = part == ".." || error == ELOOP ||
                              (fstatat(dir, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode));
            close(dir);
            if (link) {
                say("Skipped: a symbolic link in the path");
            } else {
                fail(target, "cannot enter", error);
            }
            return false;
        }
        close(dir);
        dir = next;
    }

    // A copy that an interrupted or killed helper left here goes before anything else happens in the folder.
    sweepStagings(dir);
    bool ok = true;
    if (job.remove) {
        gate("remove");
        struct stat st;
        if (fstatat(dir, job.item.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            ok = removeTree(dir, job.item, shown + job.item);
        else if (errno != ENOENT)
            fail(shown + job.item, "cannot remove", errno), ok = false;
    }
    if (!job.source.empty())
        ok = copyInto(dir, job.cp, job.options, job.rules, job.source, shown) && ok;
    if (!job.chown.empty() && ok && !stopping()) {
        // Only a copy placed whole is given away. chown with -h changes links themselves and with -R descends
        // into no link; it gets the item's bare name, looked up in the folder reached here.
        gate("owner");
        ok = runIn(dir, {job.chown, "-R", "-h", "--", folder, job.item}) && ok;
    }
    close(dir);
    return ok;
}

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
    if (job.rules.interactive && !job.source.empty())
        say("The copy option -i cannot ask in this run: an item that exists already is kept, as with -n");
    bool ok = true;
    std::size_t done = 0;
    for (const std::string& folder : folders) {
        if (stopping())
            break;
        ok = serve(job, folder) && ok;
        say("pp" + std::to_string(++done));
        std::fflush(stdout);
    }
    if (stopping()) {
        // Interrupted: the staging folder is gone already; the helper ends as the signal ends a program.
        std::fflush(stdout);
        const int signal = stopSignal;
        std::signal(signal, SIG_DFL);
        raise(signal);
        return 128 + signal;
    }
    return ok ? 0 : 1;
}

// A chmod mode as chmod reads it: an octal number, or symbolic clauses ("u+rwx,go=rX", "a-s", "g=u", "=r", "+644"),
// applied to a file's current mode exactly as chmod applies it, the umask included for clauses that name no class.
// Done here rather than by chmod because chmod -R looks each entry up again by name after checking it, so a user who
// swaps a file in their folder for a link at that moment would lead it elsewhere.
class Mode
{
public:
    explicit Mode(const std::string& text) { m_valid = compile(text); }
    bool valid() const { return m_valid; }

    // The mode a file of mode old gets under the umask mask.
    mode_t apply(mode_t old, bool directory, mode_t mask) const
    {
        mode_t mode = old & 07777;
        for (const Change& change : m_changes) {
            // A folder's set-ID bits change only where the clause names them.
            const mode_t omit = (directory ? mode_t(06000) : 0) & ~change.mentioned;
            mode_t value = change.value;
            if (change.flag == Flag::CopyExisting) {
                value &= mode;
                value |= ((value & 0444) ? 0444 : 0) | ((value & 0222) ? 0222 : 0) | ((value & 0111) ? 0111 : 0);
            } else if (change.flag == Flag::ExecutableIfAny && ((mode & 0111) || directory)) {
                value |= 0111;
            }
            // A clause that names no class leaves alone what the umask holds.
            value &= (change.affected ? change.affected : ~mask) & ~omit;
            if (change.op == '=') {
                const mode_t preserved = (change.affected ? ~change.affected : 0) | omit;
                mode = (mode & preserved) | value;
            } else if (change.op == '+') {
                mode |= value;
            } else {
                mode &= ~value;
            }
        }
        return mode & 07777;
    }
    mode_t apply(mode_t old, bool directory) const { return apply(old, directory, umaskNow()); }

private:
    enum class Flag { Ordinary, CopyExisting, ExecutableIfAny };
    struct Change
    {
        char op = '=';
        Flag flag = Flag::Ordinary;
        mode_t affected = 0; // the classes named; 0 when none is
        mode_t value = 0;
        mode_t mentioned = 0; // the bits the clause speaks of
    };

    static mode_t umaskNow()
    {
        const mode_t mask = umask(0);
        umask(mask);
        return mask;
    }

    static bool octal(const std::string& text, std::size_t* at, mode_t* value)
    {
        unsigned long number = 0;
        do {
            number = 8 * number + unsigned(text[(*at)++] - '0');
            if (number > 07777)
                return false;
        } while (*at < text.size() && text[*at] >= '0' && text[*at] <= '7');
        *value = mode_t(number);
        return true;
    }

    bool compile(const std::string& text)
    {
        std::size_t at = 0;
        const auto peek = [&] { return at < text.size() ? text[at] : '\0'; };
        if (peek() >= '0' && peek() <= '7') {
            mode_t value = 0;
            if (!octal(text, &at, &value) || at != text.size())
                return false;
            // Up to four digits leave a folder's set-ID bits that the number does not set alone.
            const mode_t mentioned = at < 5 ? (value & 06000) | 01000 | 0777 : 07777;
            m_changes.push_back({'=', Flag::Ordinary, 07777, value, mentioned});
            return true;
        }
        for (;; ++at) {
            mode_t affected = 0;
            for (;; ++at) {
                const char c = peek();
                if (c == 'u')
                    affected |= 04700;
                else if (c == 'g')
                    affected |= 02070;
                else if (c == 'o')
                    affected |= 01007;
                else if (c == 'a')
                    affected |= 07777;
                else if (c == '=' || c == '+' || c == '-')
                    break;
                else
                    return false;
            }
            do {
                Change change;
                change.op = text[at++];
                change.affected = affected;
                change.flag = Flag::CopyExisting;
                mode_t mentioned = 0;
                const char c = peek();
                if (c >= '0' && c <= '7') {
                    if (!octal(text, &at, &change.value) || affected || (peek() && peek() != ','))
                        return false;
                    change.affected = mentioned = 07777;
                    change.flag = Flag::Ordinary;
                } else if (c == 'u' || c == 'g' || c == 'o') {
                    change.value = c == 'u' ? 0700 : c == 'g' ? 070 : 07;
                    ++at;
                } else {
                    change.flag = Flag::Ordinary;
                    for (;; ++at) {
                        const char letter = peek();
                        if (letter == 'r')
                            change.value |= 0444;
                        else if (letter == 'w')
                            change.value |= 0222;
                        else if (letter == 'x')
                            change.value |= 0111;
                        else if (letter == 'X')
                            change.flag = Flag::ExecutableIfAny;
                        else if (letter == 's')
                            change.value |= 06000;
                        else if (letter == 't')
                            change.value |= 01000;
                        else
                            break;
                    }
                }
                change.mentioned = mentioned ? mentioned : affected ? affected & change.value : change.value;
                m_changes.push_back(change);
            } while (peek() == '=' || peek() == '+' || peek() == '-');
            if (peek() != ',')
                break;
        }
        return at == text.size();
    }

    bool m_valid = false;
    std::vector<Change> m_changes;
};

// A name as chmod quotes it in its messages: in single quotes, or in double quotes when it holds a single quote.
std::string quotedAsChmodDoes(const std::string& name)
{
    if (name.find('\'') != std::string::npos && name.find_first_of("\"$`\\!") == std::string::npos)
        return "\"" + name + "\"";
    std::string out = "'";
    for (const char c : name)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// How much a chmod says about each entry: nothing, its changes (-c), or every entry (-v).
enum class Telling { Nothing, Changes, Everything };

// The options chmod and chown share: -R (--recursive), -f (--silent, --quiet), -v (--verbose), -c (--changes) and
// --reference=F (or --reference F).
struct SharedOptions
{
    bool recursive = false;
    bool quiet = false;
    Telling telling = Telling::Nothing;
    bool hasReference = false;
    std::string reference;     // --reference's file
    bool preserveRoot = false; // --preserve-root: -R refuses the root folder
};

// Reads the option words[*i] into out, moving *i past --reference's file where it is the next word. ignored holds
// the tool's own letters and long options that change nothing here (chown's -h: the helper never follows a link).
// False for an option neither tool shares, which the caller refuses.
bool sharedOption(const std::vector<std::string>& words, std::size_t* i, SharedOptions* out, const char* ignoredLetters,
                  const char* ignoredWord)
{
    const std::string& word = words[*i];
    if (word == "--recursive") {
        out->recursive = true;
    } else if (word == "--silent" || word == "--quiet") {
        out->quiet = true;
    } else if (word == "--verbose") {
        out->telling = Telling::Everything;
    } else if (word == "--changes") {
        out->telling = Telling::Changes;
    } else if (word.rfind("--reference=", 0) == 0 || (word == "--reference" && *i + 1 < words.size())) {
        out->reference = word == "--reference" ? words[++*i] : word.substr(12);
        out->hasReference = true;
    } else if (ignoredWord && word == ignoredWord) {
    } else if (word[1] != '-') {
        for (std::size_t at = 1; at < word.size(); ++at) {
            const char c = word[at];
            if (c == 'R')
                out->recursive = true;
            else if (c == 'f')
                out->quiet = true;
            else if (c == 'v')
                out->telling = Telling::Everything;
            else if (c == 'c')
                out->telling = Telling::Changes;
            else if (!std::strchr(ignoredLetters, c))
                return false;
        }
    } else {
        return false;
    }
    return true;
}

// What the helper does with a chmod's words.
struct ChmodWords : SharedOptions
{
    std::string tool;       // chmod as the words name it, which its messages begin with
    std::string mode;       // the mode, or the reference file's mode in octal
    bool surprises = false; // the mode came as options ("-w"): chmod then says where the umask kept bits
    std::string refused;    // an option this program does not carry out, or an operand more
    std::string problem;    // what chmod itself would say of these words: a mode it cannot read, say
};

// "Try 'chmod --help' for more information.", the line chmod ends a refusal of its words with.
std::string tryHelp(const std::string& tool)
{
    return "\nTry '" + tool + " --help' for more information.";
}

// The long option word names among names, as getopt takes it (any unambiguous start of one); what getopt says of it
// otherwise, in problem.
std::string longOptionOf(const std::string& tool, const std::string& word, const std::vector<std::string>& names,
                         std::string* problem)
{
    const std::string given =
        word.substr(2, word.find('=') == std::string::npos ? std::string::npos : word.find('=') - 2);
    std::vector<std::string> found;
    for (const std::string& name : names) {
        if (name == given)
            return name;
        if (name.compare(0, given.size(), given) == 0)
            found.push_back(name);
    }
    if (found.size() == 1)
        return found.front();
    if (found.empty()) {
        *problem = tool + ": unrecognized option '" + word + "'" + tryHelp(tool);
    } else {
        *problem = tool + ": option '" + word.substr(0, word.find('=')) + "' is ambiguous; possibilities:";
        for (const std::string& name : found)
            *problem += " '--" + name + "'";
        *problem += tryHelp(tool);
    }
    return std::string();
}

// Whether words are a chmod, and what they ask, read as chmod reads them: -R (--recursive), -f (--silent, --quiet),
// -v (--verbose), -c (--changes), --reference=F (or --reference F), --preserve-root, --no-preserve-root, and one
// mode, given as a word or as options ("-w", "-x", joined as chmod joins them). chmod itself is never run for them:
// chmod -R looks each entry up again by name after checking it. Any option chmod has that is not carried out here
// (--help, --version), or a further operand (a file chmod would change by name), is named in refused; words chmod
// itself refuses get chmod's own lines in problem.
bool chmodWords(const std::vector<std::string>& words, ChmodWords* out)
{
    const std::string& tool = words.front();
    const std::size_t slash = tool.rfind('/');
    if (tool.substr(slash == std::string::npos ? 0 : slash + 1) != "chmod")
        return false;
    *out = ChmodWords();
    out->tool = tool;
    static const std::vector<std::string> longOptions{"changes",   "no-preserve-root", "preserve-root", "quiet",
                                                      "recursive", "reference",        "silent",        "verbose",
                                                      "help",      "version"};
    bool optionsEnded = false;
    std::string optionMode;
    std::vector<std::string> operands;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            operands.push_back(word);
        } else if (word == "--") {
            optionsEnded = true;
        } else if (word[1] == '-') {
            const std::string option = longOptionOf(tool, word, longOptions, &out->problem);
            const bool inlineValue = word.find('=') != std::string::npos;
            if (option.empty())
                return true;
            if (inlineValue && option != "reference") {
                out->problem = tool + ": option '--" + option + "' doesn't allow an argument" + tryHelp(tool);
                return true;
            }
            if (option == "recursive") {
                out->recursive = true;
            } else if (option == "quiet" || option == "silent") {
                out->quiet = true;
            } else if (option == "verbose") {
                out->telling = Telling::Everything;
            } else if (option == "changes") {
                out->telling = Telling::Changes;
            } else if (option == "preserve-root" || option == "no-preserve-root") {
                out->preserveRoot = option == "preserve-root";
            } else if (option == "reference") {
                if (!inlineValue && i + 1 >= words.size()) {
                    out->problem = tool + ": option '--reference' requires an argument" + tryHelp(tool);
                    return true;
                }
                out->reference = inlineValue ? word.substr(word.find('=') + 1) : words[++i];
                out->hasReference = true;
            } else {
                out->refused = word;
                return true;
            }
        } else {
            for (std::size_t at = 1; at < word.size(); ++at) {
                const char c = word[at];
                if (c == 'R') {
                    out->recursive = true;
                } else if (c == 'f') {
                    out->quiet = true;
                } else if (c == 'v') {
                    out->telling = Telling::Everything;
                } else if (c == 'c') {
                    out->telling = Telling::Changes;
                } else if (std::strchr("rwxXstugoa,+=01234567", c)) {
                    // A mode letter: the whole word is a piece of the mode, as in "chmod -w".
                    optionMode += (optionMode.empty() ? "" : ",") + word;
                    out->surprises = true;
                    break;
                } else {
                    out->problem = tool + ": invalid option -- '" + std::string(1, c) + "'" + tryHelp(tool);
                    return true;
                }
            }
        }
    }
    std::size_t files = 0;
    if (!out->hasReference) {
        if (!optionMode.empty()) {
            out->mode = optionMode;
        } else if (!operands.empty()) {
            out->mode = operands.front();
            files = 1;
        } else {
            out->problem = "missing operand";
            return true;
        }
    }
    // chmod reads the mode before it looks at any file.
    if (!out->hasReference && !Mode(out->mode).valid()) {
        out->problem = tool + ": invalid mode: " + quotedAsChmodDoes(out->mode) + tryHelp(tool);
        return true;
    }
    if (files < operands.size()) {
        // A further word is a file chmod would change by name.
        out->refused = operands[files];
        return true;
    }
    if (out->hasReference) {
        // The reference file's own mode, all of it: as five octal digits, so that a folder's set-ID bits are set
        // to the reference's too, as chmod --reference does.
        struct stat st;
        if (stat(out->reference.c_str(), &st) != 0) {
            out->problem = tool + ": failed to get attributes of " + quotedAsChmodDoes(out->reference) + ": " +
                           std::strerror(errno);
            return true;
        }
        char octal[8];
        std::snprintf(octal, sizeof octal, "0%04o", unsigned(st.st_mode & 07777));
        out->mode = octal;
    }
    return true;
}

// A file name as chmod and chown write it at the start of a line of their own: as it is when no shell would read it
// otherwise, else quoted.
std::string quotedAsLeadingName(const std::string& name)
{
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("%+,-./=@_", c);
    });
    return plain ? name : quotedAsChmodDoes(name);
}

// The nine letters of ls -l for a mode.
std::string modeLetters(mode_t mode)
{
    char text[16];
    const auto bit = [&](mode_t b, char c) { return (mode & b) ? c : '-'; };
    const auto special = [&](mode_t x, mode_t s, char lower, char upper) {
        return (mode & s) ? ((mode & x) ? lower : upper) : ((mode & x) ? 'x' : '-');
    };
    std::snprintf(text, sizeof text, "%c%c%c%c%c%c%c%c%c", bit(0400, 'r'), bit(0200, 'w'),
                  special(0100, 04000, 's', 'S'), bit(040, 'r'), bit(020, 'w'), special(010, 02000, 's', 'S'),
                  bit(04, 'r'), bit(02, 'w'), special(01, 01000, 't', 'T'));
    return text;
}

// A mode as chmod shows it: four octal digits and the nine letters of ls -l.
std::string shownMode(mode_t mode)
{
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", unsigned(mode & 07777));
    return std::string(octal) + " (" + modeLetters(mode) + ")";
}

// Changes the mode of the entry name in the folder fd, of fd itself when name is null, or of the open file whose
// /proc/self/fd path name is when fd is AT_FDCWD; says so as chmod -c or -v would.
bool changeMode(int fd, const char* name, const struct stat& st, const Mode& mode, const ChmodWords& how,
                const std::string& shown)
{
    const mode_t old = st.st_mode & 07777;
    const bool directory = S_ISDIR(st.st_mode);
    const mode_t wanted = mode.apply(st.st_mode, directory);
    // A mode given as options ("-w") that the umask kept from doing all it says: chmod says so and fails.
    const auto surprised = [&] {
        const mode_t naive = mode.apply(st.st_mode, directory, 0);
        if (!how.surprises || (wanted & ~naive) == 0)
            return true;
        say(how.tool + ": " + quotedAsLeadingName(shown) + ": new permissions are " + modeLetters(wanted) + ", not " +
            modeLetters(naive));
        return false;
    };
    if (wanted == old) {
        if (how.telling == Telling::Everything)
            say("mode of " + quotedAsChmodDoes(shown) + " retained as " + shownMode(old));
        return surprised();
    }
    // A link put in the entry's place since it was looked at is left alone: the change never follows one.
    const int done = !name            ? fchmod(fd, wanted)
                     : fd == AT_FDCWD ? ::chmod(name, wanted)
                                      : fchmodat(fd, name, wanted, AT_SYMLINK_NOFOLLOW);
    if (done == 0) {
        if (how.telling != Telling::Nothing)
            say("mode of " + quotedAsChmodDoes(shown) + " changed from " + shownMode(old) + " to " + shownMode(wanted));
        return surprised();
    }
    if (name && (errno == EOPNOTSUPP || errno == ENOENT))
        return true;
    const int error = errno;
    if (!how.quiet)
        say(how.tool + ": changing permissions of " + quotedAsChmodDoes(shown) + ": " + std::strerror(error));
    if (how.telling == Telling::Everything)
        say("failed to change mode of " + quotedAsChmodDoes(shown) + " from " + shownMode(old) + " to " +
            shownMode(wanted));
    return false;
}

// chmod -R below the folder fd, by descriptors: links are passed over, as chmod does, and never followed.
bool changeModesBelow(int fd, const Mode& mode, const ChmodWords& how, const std::string& shown)
{
    bool ok = true;
    for (const std::string& name : entries(fd)) {
        struct stat st;
        if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const std::string path = shown + "/" + name;
        if (S_ISLNK(st.st_mode)) {
            if (how.telling == Telling::Everything)
                say("neither symbolic link " + quotedAsChmodDoes(path) + " nor referent has been changed");
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const int child = openChecked(fd, name.c_str(), st);
            if (child < 0)
                continue;
            ok = changeMode(child, nullptr, st, mode, how, path) && ok;
            ok = changeModesBelow(child, mode, how, path) && ok;
            close(child);
        } else {
            gate("walk");
            ok = changeMode(fd, name.c_str(), st, mode, how, path) && ok;
        }
    }
    return ok;
}

// What the helper does with a chown's words.
struct ChownWords : SharedOptions
{
    uid_t uid = uid_t(-1);
    gid_t gid = gid_t(-1);
    // The names chown's messages give the new owner and group: a name the owner words gave that names one (an id given
    // as a number has none); with a group named and no user named, the user's is the empty name.
    bool userNamed = false;
    bool groupNamed = false;
    std::string userName;
    std::string groupName;
    // --from=OWNER:GROUP: only entries of that owner and group (either may be left out) are changed.
    uid_t fromUid = uid_t(-1);
    gid_t fromGid = gid_t(-1);
    std::string warning; // a line chown says before it acts
    std::string refused; // an option this program does not carry out, or an operand more
    std::string problem; // what chown itself would say of these words
};

// A user or a group of this system: its name, its id and (a user's) login group.
struct Account
{
    bool found = false;
    std::string name;
    unsigned long id = 0;
    unsigned long group = 0;
};

// The account a line of /etc/passwd or /etc/group (or of getent's answer, in the same form) describes.
Account accountOf(const std::string& line)
{
    Account account;
    std::vector<std::string> fields;
    for (std::size_t from = 0; from <= line.size();) {
        const std::size_t end = std::min(line.find(':', from), line.size());
        fields.push_back(line.substr(from, end - from));
        from = end + 1;
    }
    if (fields.size() < 3 || fields[0].empty() || fields[0][0] == '+' || fields[0][0] == '-' || fields[2].empty() ||
        fields[2].find_first_not_of("0123456789") != std::string::npos)
        return account;
    account.found = true;
    account.name = fields[0];
    account.id = std::strtoul(fields[2].c_str(), nullptr, 10);
    if (fields.size() > 3)
        account.group = std::strtoul(fields[3].c_str(), nullptr, 10);
    return account;
}

bool matches(const Account& account, const std::string& key, bool byName)
{
    return account.found && (byName ? account.name == key : std::to_string(account.id) == key);
}

// getent's answer for one key of a database ("passwd" or "group"), started without a shell; empty when it has none.
std::string getent(const char* database, const std::string& key)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return std::string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::string db(database);
    std::string word(key);
    std::string program = "/usr/bin/getent";
    char* argv[] = {program.data(), db.data(), word.data(), nullptr};
    pid_t child = -1;
    const int error = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string answer;
    if (error == 0) {
        char chunk[4096];
        for (;;) {
            const ssize_t got = read(out[0], chunk, sizeof chunk);
            if (got > 0)
                answer.append(chunk, std::size_t(got));
            else if (got == 0 || errno != EINTR)
                break;
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    close(out[0]);
    return answer.substr(0, answer.find('\n'));
}

// A user (users) or group looked up by name or by id, as chown looks it up: in /etc/passwd or /etc/group first,
// then through getent, which asks every source this system names (a directory service among them). The program is
// linked statically, and the C library's own lookups cannot load those sources into it. Answers are kept for the
// run.
Account lookUp(bool users, const std::string& key, bool byName)
{
    static std::vector<std::pair<std::string, Account>> known;
    const std::string cacheKey = std::string(users ? "u" : "g") + (byName ? "n:" : "i:") + key;
    for (const auto& [k, account] : known)
        if (k == cacheKey)
            return account;
    Account found;
    if (FILE* file = std::fopen(users ? "/etc/passwd" : "/etc/group", "re")) {
        char* text = nullptr;
        std::size_t capacity = 0;
        ssize_t got;
        while (!found.found && (got = getline(&text, &capacity, file)) > 0) {
            std::string line(text, std::size_t(got));
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            const Account account = accountOf(line);
            if (matches(account, key, byName))
                found = account;
        }
        std::free(text);
        std::fclose(file);
    }
    if (!found.found) {
        const Account answer = accountOf(getent(users ? "passwd" : "group", key));
        if (matches(answer, key, byName))
            found = answer;
    }
    known.emplace_back(cacheKey, found);
    return found;
}

std::string nameOfUser(uid_t uid)
{
    const Account account = lookUp(true, std::to_string(uid), false);
    return account.found ? account.name : std::to_string(uid);
}

std::string nameOfGroup(gid_t gid)
{
    const Account account = lookUp(false, std::to_string(gid), false);
    return account.found ? account.name : std::to_string(gid);
}

// A user or group id written as a number ("1001", "+1001"), as chown takes one that names nobody.
bool numericId(const std::string& text, unsigned long* id)
{
    const std::string digits = !text.empty() && text[0] == '+' ? text.substr(1) : text;
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long long value = std::strtoull(digits.c_str(), nullptr, 10);
    if (value >= 0xffffffffULL)
        return false;
    *id = static_cast<unsigned long>(value);
    return true;
}

// The user and group of an owner spec split at its separator; the problem chown names when it is none.
std::string splitSpec(const std::string& tool, const std::string& spec, std::size_t at, ChownWords* out)
{
    const bool separated = at != std::string::npos;
    const std::string user = spec.substr(0, at);
    const std::string group = separated ? spec.substr(at + 1) : std::string();
    const std::string invalid = tool + ": invalid ";
    unsigned long id = 0;
    Account entry;
    if (!user.empty()) {
        if (user[0] != '+')
            entry = lookUp(true, user, true);
        if (entry.found) {
            out->uid = uid_t(entry.id);
            out->userNamed = true;
            out->userName = user;
        } else if (numericId(user, &id)) {
            out->uid = uid_t(id);
        } else {
            return invalid + "user: " + quotedAsChmodDoes(spec);
        }
    }
    if (!group.empty()) {
        const Account found = group[0] == '+' ? Account() : lookUp(false, group, true);
        if (found.found) {
            out->gid = gid_t(found.id);
            out->groupNamed = true;
            out->groupName = group;
        } else if (numericId(group, &id)) {
            out->gid = gid_t(id);
        } else {
            return invalid + "group: " + quotedAsChmodDoes(spec);
        }
    } else if (separated && !user.empty()) {
        // "user:": the user's login group.
        if (!entry.found)
            return invalid + "spec: " + quotedAsChmodDoes(spec);
        out->gid = gid_t(entry.group);
        if (const Account login = lookUp(false, std::to_string(entry.group), false); login.found) {
            out->groupNamed = true;
            out->groupName = login.name;
        }
    }
    return std::string();
}

// chown's owner spec: "user", "user:group", "user:" (the user's login group), ":group", with names or numbers, and
// the old "user.group" where no user has the whole name.
void ownerSpec(const std::string& tool, const std::string& spec, ChownWords* out)
{
    const ChownWords given = *out;
    std::string problem = splitSpec(tool, spec, spec.find(':'), out);
    if (!problem.empty() && spec.find(':') == std::string::npos && spec.find('.') != std::string::npos) {
        ChownWords dotted = given;
        if (splitSpec(tool, spec, spec.find('.'), &dotted).empty()) {
            *out = dotted;
            out->warning = tool + ": warning: '.' should be ':': " + quotedAsChmodDoes(spec);
            problem.clear();
        }
    }
    out->problem = problem;
    if (!out->userNamed && out->groupNamed) {
        out->userNamed = true;
        out->userName.clear();
    }
}

// Whether words are a chown, and what they ask: -R (--recursive), -h (--no-dereference: links are never followed
// here anyway), -f (--silent, --quiet), -v (--verbose), -c (--changes), --reference=F (or --reference F) or one
// owner spec. chown itself is never run for them. Any other option, or a further operand (a file chown would
// change by name), is named in refused; words chown itself refuses get chown's own line in problem.
bool chownWords(const std::vector<std::string>& words, ChownWords* out)
{
    const std::string& tool = words.front();
    const std::size_t slash = tool.rfind('/');
    if (tool.substr(slash == std::string::npos ? 0 : slash + 1) != "chown")
        return false;
    *out = ChownWords();
    bool optionsEnded = false;
    std::vector<std::string> operands;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--" && !optionsEnded) {
            optionsEnded = true;
        } else if (optionsEnded || word.size() < 2 || word[0] != '-') {
            operands.push_back(word);
        } else if (word == "--preserve-root" || word == "--no-preserve-root") {
            out->preserveRoot = word == "--preserve-root";
        } else if (word.rfind("--from=", 0) == 0 || (word == "--from" && i + 1 < words.size())) {
            // The old owner and group, read as an owner spec is read; chown refuses the words when it names none.
            ChownWords from;
            ownerSpec(tool, word == "--from" ? words[++i] : word.substr(7), &from);
            if (!from.problem.empty()) {
                out->problem = from.problem;
                return true;
            }
            out->fromUid = from.uid;
            out->fromGid = from.gid;
        } else if (!sharedOption(words, &i, out, "hP", "--no-dereference")) {
            out->refused = word;
            return true;
        }
    }
    if (out->hasReference) {
        // Beside --reference, chown takes every word as a file to change.
        if (!operands.empty()) {
            out->refused = operands.front();
            return true;
        }
        struct stat st;
        if (stat(out->reference.c_str(), &st) != 0) {
            out->problem = tool + ": failed to get attributes of " + quotedAsChmodDoes(out->reference) + ": " +
                           std::strerror(errno);
            return true;
        }
        out->uid = st.st_uid;
        out->gid = st.st_gid;
        out->userNamed = out->groupNamed = true;
        out->userName = nameOfUser(st.st_uid);
        out->groupName = nameOfGroup(st.st_gid);
        return true;
    }
    if (operands.empty()) {
        out->problem = tool + ": missing operand";
        return true;
    }
    if (operands.size() > 1) {
        out->refused = operands.at(1);
        return true;
    }
    ownerSpec(tool, operands.front(), out);
    return true;
}

// Gives the entry name in the folder fd, fd itself when name is null, or the file open at fd (an O_PATH
// descriptor) when name is empty, to the owner; never follows a link. Says so as chown -c or -v would.
bool changeOwner(int fd, const char* name, const struct stat& st, const ChownWords& how, const std::string& tool,
                 const std::string& shown)
{
    // An entry that --from does not name is left as it is, as chown leaves it.
    const bool named = (how.fromUid == uid_t(-1) || how.fromUid == st.st_uid) &&
                       (how.fromGid == gid_t(-1) || how.fromGid == st.st_gid);
    const int done = !named  ? 0
                     : !name ? fchown(fd, how.uid, how.gid)
                     : *name ? fchownat(fd, name, how.uid, how.gid, AT_SYMLINK_NOFOLLOW)
                             : fchownat(fd, "", how.uid, how.gid, AT_EMPTY_PATH);
    const int error = errno;
    if (done != 0 && name && *name && error == ENOENT)
        return true; // gone since it was listed
    if (done != 0 && !how.quiet)
        say(tool + ": " + (how.uid != uid_t(-1) ? "changing ownership of " : "changing group of ") +
            quotedAsChmodDoes(shown) + ": " + std::strerror(error));
    const bool changed =
        done == 0 && named &&
        !((how.uid == uid_t(-1) || how.uid == st.st_uid) && (how.gid == gid_t(-1) || how.gid == st.st_gid));
    if (how.telling == Telling::Nothing || (!changed && how.telling != Telling::Everything))
        return done == 0;
    // The new owner and group as chown names them, and the old ones of the parts it names.
    const bool user = how.userNamed || how.uid != uid_t(-1);
    const bool group = how.groupNamed || how.gid != gid_t(-1);
    const std::string newUser = how.userNamed ? how.userName : std::to_string(how.uid);
    const std::string newGroup = how.groupNamed ? how.groupName : std::to_string(how.gid);
    const auto spec = [&](const std::string& u, const std::string& g) {
        return user && group ? u + ":" + g : user ? u : g;
    };
    const std::string to = spec(newUser, newGroup);
    const std::string from = spec(nameOfUser(st.st_uid), nameOfGroup(st.st_gid));
    const std::string file = quotedAsChmodDoes(shown);
    const std::string what = user ? "ownership" : "group";
    if (!user && !group) {
        say(done != 0 ? "failed to change ownership of " + file
            : changed ? "no change to ownership of " + file
                      : "ownership of " + file + " retained");
    } else if (done != 0) {
        say("failed to change " + what + " of " + file + " from " + from + " to " + to);
    } else if (changed) {
        say("changed " + what + " of " + file + " from " + from + " to " + to);
    } else {
        say(what + " of " + file + " retained as " + from);
    }
    return done == 0;
}

// chown -R below the folder fd, by descriptors: every entry, a link itself and never what it leads to; a folder
// after what it holds, as chown does.
bool changeOwnersBelow(int fd, const ChownWords& how, const std::string& tool, const std::string& shown)
{
    bool ok = true;
    for (const std::string& name : entries(fd)) {
        struct stat st;
        if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const std::string path = shown + "/" + name;
        if (S_ISDIR(st.st_mode)) {
            const int child = openChecked(fd, name.c_str(), st);
            if (child < 0)
                continue;
            ok = changeOwnersBelow(child, how, tool, path) && ok;
            ok = changeOwner(child, nullptr, st, how, tool, path) && ok;
            close(child);
        } else {
            gate("owners");
            ok = changeOwner(fd, name.c_str(), st, how, tool, path) && ok;
        }
    }
    return ok;
}

// A folder that no ordinary user can change: root's, and writable by no group and nobody else. Whatever it holds,
// links among them, only root can have put there.
bool unchangeable(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == 0 && (st.st_mode & 022) == 0;
}

// Opens what a step acts on, root/parts: the folder the path ends at, or else the regular file (by an O_PATH
// descriptor), with folder saying which; -1 when the path cannot be reached without following a link a user could
// have put there. The walk starts at the root folder ("/") and goes one component at a time: while every folder so
// far is unchangeable, a link in it is root's own and is followed (40 at most, as the system does); from the first
// folder a user could change, every component is opened with O_NOFOLLOW and a link ends the walk.
int openStepTarget(const std::string& root, const std::vector<std::string>& parts, bool* folder)
{
    std::vector<std::string> pending;
    for (std::size_t from = 0; from <= root.size();) {
        const std::size_t end = std::min(root.find('/', from), root.size());
        if (end > from)
            pending.push_back(root.substr(from, end - from));
        from = end + 1;
    }
    pending.insert(pending.end(), parts.begin(), parts.end());
    std::reverse(pending.begin(), pending.end()); // taken from the back
    // The folders walked so far, from the start; the last one is the folder the next component is looked up in.
    std::vector<int> walked;
    bool trusted = false;
    const auto closeAll = [&] {
        for (const int fd : walked)
            close(fd);
        walked.clear();
    };
    const auto restart = [&](const char* at) {
        closeAll();
        const int fd = open(at, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0) {
            if (fd >= 0)
                close(fd);
            return false;
        }
        walked.push_back(fd);
        trusted = *at == '/' && unchangeable(st);
        return true;
    };
    if (!restart(!root.empty() && root[0] == '/' ? "/" : "."))
        return -1;
    int links = 0;
    while (!pending.empty()) {
        const std::string part = pending.back();
        pending.pop_back();
        const int dir = walked.back();
        if (part == ".")
            continue;
        if (part == "..") {
            // Only where no user could have moved a folder does ".." lead where the path says.
            if (!trusted) {
                closeAll();
                return -1;
            }
            if (walked.size() > 1) {
                close(walked.back());
                walked.pop_back();
            }
            continue;
        }
        struct stat st;
        if (fstatat(dir, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || (S_ISLNK(st.st_mode) && !trusted)) {
            closeAll();
            return -1;
        }
        if (S_ISLNK(st.st_mode)) {
            std::string target(4096, '\0');
            const ssize_t got = readlinkat(dir, part.c_str(), target.data(), target.size());
            if (++links > 40 || got <= 0 || std::size_t(got) >= target.size()) {
                closeAll();
                return -1;
            }
            target.resize(std::size_t(got));
            std::vector<std::string> through;
            for (std::size_t from = 0; from <= target.size();) {
                const std::size_t end = std::min(target.find('/', from), target.size());
                if (end > from)
                    through.push_back(target.substr(from, end - from));
                from = end + 1;
            }
            pending.insert(pending.end(), through.rbegin(), through.rend());
            if (target[0] == '/' && !restart("/"))
                return -1;
            continue;
        }
        const int next = openFolder(dir, part.c_str());
        if (next >= 0) {
            struct stat now;
            if (fstat(next, &now) != 0 || !sameFile(now, st)) {
                close(next);
                closeAll();
                return -1;
            }
            trusted = trusted && unchangeable(now);
            walked.push_back(next);
            continue;
        }
        if (!pending.empty()) {
            closeAll();
            return -1;
        }
        // The last component is no folder: a regular file, opened as the entry it is and never through a link.
        const int file = openat(dir, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        closeAll();
        struct stat fileStat;
        if (file < 0 || fstat(file, &fileStat) != 0 || !S_ISREG(fileStat.st_mode)) {
            if (file >= 0)
                close(file);
            return -1;
        }
        *folder = false;
        return file;
    }
    const int reached = walked.back();
    walked.pop_back();
    closeAll();
    *folder = true;
    return reached;
}

// With --preserve-root, -R on the root folder is refused as chmod and chown refuse it: true when st is that folder.
bool refusedAsRoot(const std::string& tool, const std::string& shown, const struct stat& st)
{
    struct stat top;
    if (stat("/", &top) != 0 || !sameFile(top, st))
        return false;
    say(tool + ": it is dangerous to operate recursively on " + quotedAsChmodDoes(shown) +
        (shown == "/" ? "" : " (same as '/')"));
    say(tool + ": use --no-preserve-root to override this failsafe");
    return true;
}

// Closes a descriptor when the step ends, however it ends.
struct Closing
{
    int fd = -1;
    ~Closing()
    {
        if (fd >= 0)
            close(fd);
    }
};

// Carries out a permission step's chown or chmod on root/path without following a link below root: the folders
// on the way are walked by descriptor; the folder at the end is changed through its descriptor, and a regular
// file at the end through a descriptor that names it and never a link put in its place (fileAs "name" or
// "descriptor", both taken). Anything else, another tool among them, is refused with a line that reads as a
// failure. Both tools are carried out here, never run: chmod -R and chown -R look each entry up again by name.
int step(const std::string& root, const std::string& path, const std::string& fileAs,
         const std::vector<std::string>& words)
{
    const std::string shown = root + (root.empty() || root.back() == '/' ? "" : "/") + path;
    const auto refuse = [&] {
        say(shown + ": not changed, a symbolic link is on its way or it is no folder or file: Operation not permitted");
        return 1;
    };
    if (fileAs != "name" && fileAs != "descriptor")
        return refuse();
    std::vector<std::string> parts;
    for (std::size_t from = 0; from <= path.size();) {
        std::size_t end = path.find('/', from);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(from, end - from);
        if (part == "." || part == "..")
            return refuse();
        if (!part.empty())
            parts.push_back(part);
        from = end + 1;
    }
    if (parts.empty())
        return refuse();
    bool folder = false;
    Closing target{openStepTarget(root, parts, &folder)};
    if (target.fd < 0)
        return refuse();
    gate("step");
    struct stat st;
    if (fstat(target.fd, &st) != 0)
        return refuse();
    const std::string& tool = words.front();
    ChmodWords modeHow;
    ChownWords ownerHow;
    if (chmodWords(words, &modeHow)) {
        // A chmod with an option this program does not know is refused rather than handed to a chmod that would
        // follow a link swapped in during its walk.
        if (modeHow.problem == "missing operand")
            modeHow.problem = tool + ": missing operand after " + quotedAsChmodDoes(shown) + tryHelp(tool);
        if (!modeHow.problem.empty() || !modeHow.refused.empty()) {
            sayLines(!modeHow.problem.empty() ? modeHow.problem
                                              : shown + ": not changed, chmod's " + quotedAsChmodDoes(modeHow.refused) +
                                                    " is not carried out safely here: invalid option");
            return 1;
        }
        if (modeHow.recursive && modeHow.preserveRoot && refusedAsRoot(tool, shown, st))
            return 1;
        const Mode mode(modeHow.mode);
        if (!folder)
            return changeMode(AT_FDCWD, ("/proc/self/fd/" + std::to_string(target.fd)).c_str(), st, mode, modeHow,
                              shown)
                       ? 0
                       : 1;
        bool ok = changeMode(target.fd, nullptr, st, mode, modeHow, shown);
        if (modeHow.recursive)
            ok = changeModesBelow(target.fd, mode, modeHow, shown) && ok;
        return ok ? 0 : 1;
    }
    if (chownWords(words, &ownerHow)) {
        if (ownerHow.problem == tool + ": missing operand")
            ownerHow.problem +=
                " after " + quotedAsChmodDoes(shown) + "\nTry '" + tool + " --help' for more information.";
        if (!ownerHow.problem.empty() || !ownerHow.refused.empty()) {
            sayLines(!ownerHow.problem.empty()
                         ? ownerHow.problem
                         : shown + ": not changed, chown's " + quotedAsChmodDoes(ownerHow.refused) +
                               " is not carried out safely here: invalid option");
            return 1;
        }
        if (!ownerHow.warning.empty())
            say(ownerHow.warning);
        if (ownerHow.recursive && ownerHow.preserveRoot && refusedAsRoot(tool, shown, st))
            return 1;
        if (!folder)
            return changeOwner(target.fd, "", st, ownerHow, tool, shown) ? 0 : 1;
        bool ok = true;
        if (ownerHow.recursive)
            ok = changeOwnersBelow(target.fd, ownerHow, tool, shown);
        return changeOwner(target.fd, nullptr, st, ownerHow, tool, shown) && ok ? 0 : 1;
    }
    say(shown + ": not changed, " + quotedAsChmodDoes(tool) + " is not carried out here: invalid option");
    return 1;
}

// A step's words after "step": --root ROOT --path PATH --file-as name|descriptor -- TOOL WORDS...; false when they
// are not that.
bool stepWords(const std::vector<std::string>& args, std::string* root, std::string* path, std::string* fileAs,
               std::vector<std::string>* words)
{
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& word = args[i];
        const bool hasValue = i + 1 < args.size();
        if (word == "--") {
            ++i;
            break;
        } else if (hasValue && word == "--root") {
            *root = args[++i];
        } else if (hasValue && word == "--path") {
            *path = args[++i];
        } else if (hasValue && word == "--file-as") {
            *fileAs = args[++i];
        } else {
            return false;
        }
    }
    words->assign(args.begin() + long(std::min(i, args.size())), args.end());
    return !root->empty() && !words->empty() && !words->front().empty() && words->front()[0] == '/';
}

// A line as a POSIX shell splits it into words, for the quoting this program's steps use: blanks between words,
// '...' taken as it stands, "..." with \\, \" and \` escaped, a backslash outside quotes taking the next
// character. Whatever a shell would expand or treat as more than words ($, `, globs, ~, redirections, command
// separators, a comment) makes it no step line: false, with what was found in why.
bool shellWords(const std::string& line, std::vector<std::string>* words, std::string* why)
{
    words->clear();
    std::string word;
    bool inWord = false;
    for (std::size_t at = 0; at < line.size(); ++at) {
        const char c = line[at];
        if (c == ' ' || c == '\t') {
            if (inWord)
                words->push_back(word);
            word.clear();
            inWord = false;
        } else if (c == '\'') {
            const std::size_t end = line.find('\'', at + 1);
            if (end == std::string::npos)
                return *why = "an unended quote", false;
            word += line.substr(at + 1, end - at - 1);
            at = end;
            inWord = true;
        } else if (c == '"') {
            for (++at;; ++at) {
                if (at >= line.size())
                    return *why = "an unended quote", false;
                const char d = line[at];
                if (d == '"')
                    break;
                if (d == '$' || d == '`' || d == '!')
                    return *why = std::string("an expansion (") + d + ")", false;
                if (d == '\\' && at + 1 < line.size() && std::strchr("\\\"$`", line[at + 1]))
                    word += line[++at];
                else
                    word += d;
            }
            inWord = true;
        } else if (c == '\\') {
            if (at + 1 >= line.size())
                return *why = "a backslash at the end", false;
            word += line[++at];
            inWord = true;
        } else if (std::strchr("$`;&|<>()*?[]{}!", c) || (c == '~' && !inWord) || (c == '#' && !inWord) ||
                   static_cast<unsigned char>(c) < 0x20) {
            return *why = std::string("a shell character (") + c + ")", false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words->push_back(word);
    return true;
}

// Serves a whole Permissions run in one process: after the prompt "kav-safeop TOKEN# " it reads one step a line,
// the words of the per-call step form ("--root ROOT --path PATH --file-as name|descriptor -- TOOL WORDS...") as
// shell-quoted words, carries it out as that form does and prints what that form prints, then the prompt again.
// "exit" or the end of the input ends it. A line that is no step gets one line that reads as a failure. No shell
// is ever run.
int serveSteps(const std::string& token)
{
    const std::string prompt = "kav-safeop " + token + "# ";
    std::string line;
    char* text = nullptr;
    std::size_t capacity = 0;
    for (;;) {
        std::fwrite(prompt.data(), 1, prompt.size(), stdout);
        std::fflush(stdout);
        const ssize_t got = getline(&text, &capacity, stdin);
        if (got < 0)
            break;
        line.assign(text, std::size_t(got));
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        if (line.substr(first) == "exit")
            break;
        std::vector<std::string> args;
        std::string why;
        std::string root, path, fileAs;
        std::vector<std::string> words;
        if (!shellWords(line, &args, &why)) {
            say("kav-safeop: not a step, " + why + ": " + line + ": Invalid argument");
        } else if (!stepWords(args, &root, &path, &fileAs, &words)) {
            say("kav-safeop: not a step: " + line + ": Invalid argument");
        } else {
            step(root, path, fileAs, words);
        }
    }
    std::free(text);
    std::fflush(stdout);
    return 0;
}

int usage()
{
    say("usage: kav-safeop distribute --parent P --sub S --item NAME [--remove] [--copy SOURCE --cp CP] "
        "[--chown CHOWN] [--cp-option WORD]... -- FOLDER...");
    say("       kav-safeop step --root ROOT --path PATH --file-as name|descriptor -- TOOL WORDS...");
    say("       kav-safeop serve --token TOKEN");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Lines go out a folder at a time, and before any program this one starts writes its own.
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    if (command == "step") {
        std::string root, path, fileAs;
        std::vector<std::string> words;
        if (!stepWords(std::vector<std::string>(argv + 2, argv + argc), &root, &path, &fileAs, &words))
            return usage();
        const int status = step(root, path, fileAs, words);
        std::fflush(stdout);
        return status;
    }
    if (command == "serve") {
        const std::string token = argc == 4 && std::strcmp(argv[2], "--token") == 0 ? argv[3] : "";
        if (token.empty() || token.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != std::string::npos)
            return usage();
        return serveSteps(token);
    }
    if (command != "distribute")
        return usage();
    Job job;
    int i = 2;
    for (; i < argc; ++i) {
        const std::string word = argv[i];
        const bool hasValue = i + 1 < argc;
        if (word == "--") {
            ++i;
            break;
        } else if (word == "--remove") {
            job.remove = true;
        } else if (hasValue && word == "--parent") {
            job.parent = argv[++i];
        } else if (hasValue && word == "--sub") {
            job.sub = argv[++i];
        } else if (hasValue && word == "--item") {
            job.item = argv[++i];
        } else if (hasValue && word == "--copy") {
            job.source = argv[++i];
        } else if (hasValue && word == "--cp") {
            job.cp = argv[++i];
        } else if (hasValue && word == "--chown") {
            job.chown = argv[++i];
        } else if (hasValue && word == "--cp-option") {
            job.options.emplace_back(argv[++i]);
        } else {
            return usage();
        }
    }
    std::vector<std::string> rest(argv + i, argv + argc);
    if (job.parent.empty() || job.item.empty() || job.item.find('/') != std::string::npos ||
        (!job.source.empty() && job.cp.empty()))
        return usage();
    job.rules = copyRules(job.options);
    // However the helper ends, no staging folder of its own stays behind.
    std::atexit(removeStaging);
    struct sigaction stop = {};
    stop.sa_handler = onStopSignal;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGHUP, SIGTERM})
        sigaction(signal, &stop, nullptr);
    const int status = distribute(job, rest);
    std::fflush(stdout);
    return status;
}
