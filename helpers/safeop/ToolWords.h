#pragma once

#include <string>
#include <vector>

// The words chmod and chown share, read as those tools read them, and the forms their messages take: a name quoted
// as they quote it, the line that points to --help, getopt's own refusals of a long option. A message the helper
// prints in a tool's place is that tool's message.
namespace safeop {

// A name as chmod and chown quote it in their messages, in the locale's character set: in single quotes, what is
// not printable as $'...' escapes ($'\n', $'\303'), a single quote as '\'' (or the whole name in double quotes
// where it needs nothing else), a backslash as it is; so no name can make a line of its own.
std::string quotedAsChmodDoes(const std::string& name);
// A word as chmod and chown quote the words they refuse (an owner that names nobody, a mode, the operand a missing
// one should follow), as the C library's quote() writes it: between the locale's quotation marks ('...' in the C
// locale, curly ones in a UTF-8 one), what is not printable as backslash escapes (\n, \351), a backslash doubled and
// the closing mark escaped.
std::string quotedAsQuoteDoes(const std::string& word);
// A file name as chmod and chown write it at the start of a line of their own: as it is when no shell would read it
// otherwise (and it holds no colon), else quoted as above.
std::string quotedAsLeadingName(const std::string& name);

// "Try 'TOOL --help' for more information.", after a line feed: the line a tool ends a refusal of its words with.
std::string tryHelp(const std::string& tool);

// The long option word names among names, as getopt takes it (any unambiguous start of one); what getopt says of it
// otherwise, in problem.
std::string longOptionOf(const std::string& tool, const std::string& word, const std::vector<std::string>& names,
                         std::string* problem);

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
                  const char* ignoredWord);

} // namespace safeop
