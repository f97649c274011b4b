#pragma once

#include "ModeText.h"
#include "ToolWords.h"

#include <string>
#include <vector>

#include <sys/stat.h>

// chmod carried out by the helper, never run: its words read as chmod reads them, its refusals in chmod's own words,
// and each mode change made through a descriptor (chmod -R looks each entry up again by name, so a user who swaps a
// file for a link at that moment would lead it elsewhere), with what -c and -v print and chmod's exit status.
namespace safeop {

// What the helper does with a chmod's words.
struct ChmodWords : SharedOptions
{
    std::string tool;       // chmod as the words name it, which its messages begin with
    std::string mode;       // the mode, or the reference file's mode in octal
    bool surprises = false; // the mode came as options ("-w"): chmod then says where the umask kept bits
    std::string refused;    // an option this program does not carry out, or an operand more
    std::string problem;    // what chmod itself would say of these words: a mode it cannot read, say
    // Below the folder a change starts in, a file that has other names as well (a hard link) and is root's or has
    // another owner than that folder's is left as it is and named (rootwalk::sparedBecause), since it may be a file
    // the user linked there.
    // Set by no word: a change that means to include such files says so here.
    bool includingLinked = false;
};

// Whether words are a chmod, and what they ask, read as chmod reads them: -R (--recursive), -f (--silent, --quiet),
// -v (--verbose), -c (--changes), --reference=F (or --reference F), --preserve-root, --no-preserve-root, and one
// mode, given as a word or as options ("-w", "-x", joined as chmod joins them). chmod itself is never run for them:
// chmod -R looks each entry up again by name after checking it. Any option chmod has that is not carried out here
// (--help, --version), or a further operand (a file chmod would change by name), is named in refused; words chmod
// itself refuses get chmod's own lines in problem.
bool chmodWords(const std::vector<std::string>& words, ChmodWords* out);

// A mode as ls -l shows it (nine letters), and as chmod shows it: four octal digits and those letters.
std::string modeLetters(mode_t mode);
std::string shownMode(mode_t mode);

// Changes the mode of the entry name in the folder fd, of fd itself when name is null, or of the open file whose
// /proc/self/fd path name is when fd is AT_FDCWD; says so as chmod -c or -v would.
bool changeMode(int fd, const char* name, const struct stat& st, const Mode& mode, const ChmodWords& how,
                const std::string& shown);
// What chmod -v says of a file it could not reach.
void sayNotReached(const ChmodWords& how, const std::string& shown);
// chmod -R below the folder fd, by descriptors: links are passed over, as chmod does, and never followed; unless
// how.includingLinked, a file of several names that is root's or whose owner is not the owner of fd is left as it is,
// said so, and makes the result false.
bool changeModesBelow(int fd, const Mode& mode, const ChmodWords& how, const std::string& shown);

} // namespace safeop
