// kav-safeop: the one step of a distribution that root takes in a user's folder.
//
// Root works in folders that their users own, and a user may swap any folder there for a symbolic link at any
// moment. So this program never looks a path below the parent folder up by name twice: it walks from the parent
// folder one component at a time with openat(O_NOFOLLOW | O_DIRECTORY), keeps the descriptor of the folder it
// reached, and does every change relative to descriptors: removing with unlinkat, copying by running cp inside a
// folder of its own (mode 0700, root's) made in the destination, from which the copy is moved into place with
// renameat, and giving the item to the user by running chown -R -h in the folder reached. A rename replaces a
// link that a user plants, it never writes through one.
//
//   kav-safeop distribute --parent P --folder F --sub S --item NAME [--remove] [--copy SOURCE --cp CP]
//                         [--chown CHOWN] [-- CP-OPTIONS...]
//
// prints the destination path (P/F followed by S) as one line, with every control character written as a
// backslash escape, so that no name can print a line of its own; then any message, each on one escaped line.
// Exit status 0 when every step succeeded.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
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

void say(const std::string& line)
{
    const std::string text = escaped(line) + "\n";
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
        std::exit(3);
    std::fflush(stdout);
}

void fail(const std::string& path, const char* what, int error)
{
    say(path + ": " + what + ": " + std::strerror(error));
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

struct CopyRules
{
    bool noClobber = false; // -n, --no-clobber, --update=none: an existing file stays
    bool update = false;    // -u, --update[=older]: an existing file is replaced only by a newer one
};

// What cp's options say about files that exist already: the one thing a copy made in a folder of its own cannot
// see, and which the placing of it does instead.
CopyRules copyRules(const std::vector<std::string>& options)
{
    CopyRules rules;
    for (const std::string& word : options) {
        if (word == "--no-clobber" || word == "--update=none") {
            rules.noClobber = true;
        } else if (word == "--update" || word == "--update=older") {
            rules.update = true;
        } else if (word.size() > 1 && word[0] == '-' && word[1] != '-') {
            for (std::size_t i = 1; i < word.size(); ++i) {
                if (word[i] == 'S' || word[i] == 't')
                    break; // the rest of the word is that option's argument
                if (word[i] == 'n')
                    rules.noClobber = true;
                if (word[i] == 'u')
                    rules.update = true;
            }
        }
    }
    return rules;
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

// Moves name from the staging folder into dir. Where dir holds a folder of that name already, the copy is merged
// into it as cp merges a folder into an existing one; an existing file (or link) is replaced, as the rules say.
bool place(int from, const std::string& name, int to, const CopyRules& rules, const std::string& shown)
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
            ok = place(in, child, out, rules, shown + "/" + child) && ok;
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
    if (rules.noClobber || (rules.update && !newer(source, target)))
        return true;
    if (renameat(from, name.c_str(), to, name.c_str()) != 0) {
        fail(shown, "cannot copy", errno);
        return false;
    }
    return true;
}

// Runs the program with its words in the folder fd; true when it succeeded.
bool runIn(int fd, std::vector<std::string> words)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        if (fchdir(fd) != 0)
            _exit(126);
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(words.front().c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The copy made in a new folder of root's own inside dir, then moved into place.
bool copyInto(int dir, const std::string& cp, const std::vector<std::string>& options, const std::string& source,
              const std::string& shown)
{
    unsigned char random[8];
    if (getrandom(random, sizeof random, 0) != sizeof random) {
        fail(shown, "cannot copy", errno);
        return false;
    }
    std::string stage = ".kav-copy-";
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
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        fail(shown, "cannot copy", fd < 0 ? errno : EPERM);
        if (fd >= 0)
            close(fd);
        return false;
    }
    std::vector<std::string> words{cp};
    words.insert(words.end(), options.begin(), options.end());
    words.insert(words.end(), {"--", source, "."});
    bool ok = runIn(fd, words);
    gate("copy");
    const CopyRules rules = copyRules(options);
    for (const std::string& name : entries(fd))
        ok = place(fd, name, dir, rules, shown + name) && ok;
    // What could not be placed goes with the staging folder; the folder is emptied through its descriptor, so a
    // link put in its place is never followed.
    for (const std::string& name : entries(fd))
        removeTree(fd, name, shown + name);
    close(fd);
    unlinkat(dir, stage.c_str(), AT_REMOVEDIR);
    return ok;
}

struct Job
{
    std::string parent, folder, sub, item, source, cp, chown;
    bool remove = false;
    std::vector<std::string> options;
};

int distribute(const Job& job)
{
    const std::string target = job.parent + "/" + job.folder + job.sub;
    say(target);
    const std::string itemPath = target + (target.back() == '/' ? "" : "/") + job.item;

    // The parent folder is the administrator's choice and is taken as named; below it, every step is a real
    // folder reached through the one before.
    int dir = open(job.parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        fail(job.parent, "cannot open", errno);
        return 1;
    }
    std::vector<std::string> parts{job.folder};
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
            return 1;
        }
        close(dir);
        dir = next;
    }

    bool ok = true;
    if (job.remove) {
        gate("remove");
        struct stat st;
        if (fstatat(dir, job.item.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            ok = removeTree(dir, job.item, itemPath);
        else if (errno != ENOENT)
            fail(itemPath, "cannot remove", errno), ok = false;
    }
    if (!job.source.empty())
        ok = copyInto(dir, job.cp, job.options, job.source, target + (target.back() == '/' ? "" : "/")) && ok;
    if (!job.chown.empty() && ok) {
        // Only a copy placed whole is given away. chown with -h changes links themselves and with -R descends
        // into no link; it gets the item's bare name, looked up in the folder reached here.
        gate("owner");
        ok = runIn(dir, {job.chown, "-R", "-h", "--", job.folder, job.item}) && ok;
    }
    close(dir);
    return ok ? 0 : 1;
}

int usage()
{
    say("usage: kav-safeop distribute --parent P --folder F --sub S --item NAME [--remove] [--copy SOURCE --cp CP] "
        "[--chown CHOWN] [-- CP-OPTIONS...]");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "distribute") != 0)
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
        } else if (hasValue && word == "--folder") {
            job.folder = argv[++i];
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
        } else {
            return usage();
        }
    }
    for (; i < argc; ++i)
        job.options.emplace_back(argv[i]);
    if (job.parent.empty() || job.folder.empty() || job.item.empty() || job.folder.find('/') != std::string::npos ||
        job.item.find('/') != std::string::npos || (!job.source.empty() && job.cp.empty()))
        return usage();
    return distribute(job);
}
