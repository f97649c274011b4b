// chmod carried out through descriptors (see Chmod.h): the result, the messages and the exit status are chmod's.
#include "Chmod.h"

#include "Output.h"
#include "Walk.h"
#include "rootwalk/Spared.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>

namespace safeop {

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
        out->problem = tool + ": invalid mode: " + quotedAsQuoteDoes(out->mode) + tryHelp(tool);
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

std::string shownMode(mode_t mode)
{
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", unsigned(mode & 07777));
    return std::string(octal) + " (" + modeLetters(mode) + ")";
}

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
        tell(how.tool + ": " + quotedAsLeadingName(shown) + ": new permissions are " + modeLetters(wanted) + ", not " +
            modeLetters(naive));
        return false;
    };
    if (wanted == old) {
        if (how.telling == Telling::Everything)
            tell("mode of " + quotedAsChmodDoes(shown) + " retained as " + shownMode(old));
        return surprised();
    }
    // A link put in the entry's place since it was looked at is left alone: the change never follows one.
    const int done = !name            ? fchmod(fd, wanted)
                     : fd == AT_FDCWD ? ::chmod(name, wanted)
                                      : fchmodat(fd, name, wanted, AT_SYMLINK_NOFOLLOW);
    if (done == 0) {
        if (how.telling != Telling::Nothing)
            tell("mode of " + quotedAsChmodDoes(shown) + " changed from " + shownMode(old) + " to " + shownMode(wanted));
        return surprised();
    }
    if (name && (errno == EOPNOTSUPP || errno == ENOENT))
        return true;
    const int error = errno;
    if (!how.quiet)
        tell(how.tool + ": changing permissions of " + quotedAsChmodDoes(shown) + ": " + std::strerror(error));
    if (how.telling == Telling::Everything)
        tell("failed to change mode of " + quotedAsChmodDoes(shown) + " from " + shownMode(old) + " to " +
            shownMode(wanted));
    return false;
}

void sayNotReached(const ChmodWords& how, const std::string& shown)
{
    if (how.telling == Telling::Everything)
        tell(quotedAsChmodDoes(shown) + " could not be accessed");
}

bool changeModesBelow(int fd, const Mode& mode, const ChmodWords& how, const std::string& shown)
{
    // The account the change is made for: the owner of the folder it starts in (unknown: every file of several
    // names is another's).
    struct stat top;
    const rootwalk::ChangeFor change{fstat(fd, &top) == 0 ? top.st_uid : uid_t(-2)};
    BelowVisit visit;
    visit.tool = how.tool;
    visit.quiet = how.quiet;
    visit.folderBefore = [&](int folder, const struct stat& st, const std::string& path) {
        return changeMode(folder, nullptr, st, mode, how, path);
    };
    visit.entry = [&](int dir, const std::string& name, const struct stat& st, const std::string& path) {
        if (S_ISLNK(st.st_mode)) {
            if (how.telling == Telling::Everything)
                tell("neither symbolic link " + quotedAsChmodDoes(path) + " nor referent has been changed");
            return true;
        }
        gate("walk");
        // The entry the walk looked at, through its own descriptor, never by its name again: anything put in its
        // place since (a link, or a hard link to another file, or the two in turn) is left alone and said as an
        // entry the walk could not reach.
        const Closing entry{openLookedAt(dir, name, st)};
        if (entry.fd < 0 && errno == ENOENT)
            return true;
        if (entry.fd < 0) {
            if (!how.quiet)
                tell(how.tool + ": cannot access " + quotedAsChmodDoes(path) + ": " + std::strerror(errno));
            sayNotReached(how, path);
            return false;
        }
        struct stat now;
        if (!how.includingLinked && fstat(entry.fd, &now) == 0) {
            if (const rootwalk::Spared why = rootwalk::sparedBecause(now, change); why != rootwalk::Spared::No) {
                say(path + ": " + rootwalk::sparedWords(why, rootwalk::Change::Mode));
                return false;
            }
        }
        return changeMode(AT_FDCWD, viaDescriptor(entry.fd).c_str(), st, mode, how, path);
    };
    visit.unreached = [&](const std::string& path) { sayNotReached(how, path); };
    return walkBelow(fd, shown, visit);
}

} // namespace safeop
