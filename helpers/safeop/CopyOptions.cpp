// cp's options read as cp reads them (see CopyOptions.h).
#include "CopyOptions.h"

#include "Walk.h"

#include <cstdlib>
#include <cstring>
#include <algorithm>

namespace safeop {

namespace {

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
    // Only the part between the dashes and the first "=" is compared: "--backup=numbered" gives
    // "backup" and the value "numbered". The value comes out empty both for "--backup" and for
    // "--backup=", so a caller that must tell them apart looks for the "=" itself.
    const std::size_t equals = word.find('=');
    const std::string given = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    if (value)
        *value = equals == std::string::npos ? std::string() : word.substr(equals + 1);
    std::string found;
    for (const char* name : LongOptions) {
        const std::string option(name);
        if (option == given)
            return option;
        // A start shared by two names settles on neither: "--re" fits "recursive" and then
        // "reflink", so the result is empty and the caller passes the word over.
        if (!given.empty() && option.compare(0, given.size(), given) == 0) {
            if (!found.empty())
                return std::string();
            found = option;
        }
    }
    return found;
}

// The attributes a --preserve or --no-preserve list names, set to keep.
void preserveList(const std::string& list, bool keep, CopyRules* rules)
{
    // "mode,ownership" is cut at 0 to 4 and at 5 to 14; from then becomes 15, past the size, and
    // the loop ends. An empty list makes one round with an empty name, which matches nothing.
    for (std::size_t from = 0; from <= list.size();) {
        const std::size_t end = std::min(list.find(',', from), list.size());
        const std::string name = list.substr(from, end - from);
        // The last list to name the mode wins: "-a --no-preserve=mode" ends with keepMode false
        // and modeDropped true, the other order with the reverse. The tests are separate ifs so
        // that "all" reaches each of them; a name not tested here, such as "links", changes
        // nothing.
        if (name == "mode" || name == "all") {
            rules->keepMode = keep;
            rules->modeDropped = !keep;
        }
        if (name == "ownership" || name == "all")
            rules->keepOwnership = keep;
        if (name == "timestamps" || name == "all")
            rules->keepTimes = keep;
        if (name == "xattr" || name == "all")
            rules->keepXattrs = keep;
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

} // namespace

// Words are read from left to right, a later one overriding an earlier one where both set the same
// rule. What depends on several words is worked out after the loop.
CopyRules copyRules(const std::vector<std::string>& options)
{
    CopyRules rules;
    bool backup = false;
    std::string control;
    // Read before the words, so that -S or --suffix replaces it. An empty value, or one with a
    // slash, which would make the backup's name a path, leaves the suffix as it was.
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
            // This has to come before the plain update case, which would otherwise take
            // "--update=none" too and set update instead of noClobber.
            if (option == "no-clobber" || (option == "update" && value == "none")) {
                rules.noClobber = true;
            } else if (option == "update") {
                rules.update = true;
            } else if (option == "interactive") {
                rules.interactive = true;
            } else if (option == "backup") {
                backup = true;
                // A bare --backup or -b after "--backup=numbered" leaves the control as given.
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
                // The list is optional, so it is taken only after "="; the next word is never
                // consumed. Without one, the attributes are those of -p.
                preserveList(inlineValue ? value : "mode,ownership,timestamps", true, &rules);
            } else if (option == "no-preserve") {
                // Here the list is required, so without "=" the next word is it, and is stepped
                // over.
                preserveList(inlineValue ? value : hasNext ? options[++at] : std::string(), false, &rules);
            } else if (option == "attributes-only") {
                rules.attributesOnly = true;
            } else if (option == "link") {
                rules.linkOnly = true;
            } else if (option == "reflink") {
                // A bare --reflink means "always"; a later "--reflink=auto" takes it back.
                rules.reflinkAlways = !inlineValue || value == "always";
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
                // The folder is the next word: it is skipped lest it be read as an option.
                if (option == "target-directory" && !inlineValue)
                    ++at;
            }
        } else if (word.size() > 1 && word[0] == '-' && word[1] != '-') {
            for (std::size_t i = 1; i < word.size(); ++i) {
                const char c = word[i];
                // In "-bS.old" the b is read first, then S takes ".old".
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
                    // Without this stop the argument's own letters would be read as options: the
                    // "l" of ".old" would set linkOnly.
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
    // Set after the loop, since a later --reflink value may have changed reflinkAlways.
    rules.inEachFolder = rules.linkOnly || rules.reflinkAlways;
    if (backup) {
        // The control on the command line goes before the environment's, and "existing" is the
        // last resort. The variable alone never turns backups on.
        const char* fromEnvironment = std::getenv("VERSION_CONTROL");
        rules.backup = backupControl(!control.empty() ? control : fromEnvironment ? fromEnvironment : "existing");
    }
    return rules;
}

// With "a.~1~" and "a.~3~" in the folder, the numbered name is "a.~4~": one above the highest,
// gaps left unfilled. Simple backups skip the scan, as no number matters to them.
std::string backupName(int dir, const std::string& name, const CopyRules& rules)
{
    int highest = 0;
    if (rules.backup != Backup::Simple) {
        const std::string start = name + ".~";
        for (const std::string& entry : entries(dir)) {
            // The length test asks for at least one character between ".~" and the last "~". It
            // turns away "a.~" itself, whose one "~" would pass for both, and keeps the length
            // computed below from wrapping.
            if (entry.size() <= start.size() + 1 || entry.compare(0, start.size(), start) != 0 || entry.back() != '~')
                continue;
            const std::string digits = entry.substr(start.size(), entry.size() - start.size() - 1);
            // At most eight digits are read, so the number and the one added to it fit in an int.
            if (!digits.empty() && digits.size() < 9 && digits.find_first_not_of("0123456789") == std::string::npos)
                highest = std::max(highest, std::atoi(digits.c_str()));
        }
    }
    // Existing numbers its backup only where a numbered one is already there; otherwise it uses
    // the suffix, as Simple does.
    if (rules.backup == Backup::Numbered || (rules.backup == Backup::Existing && highest > 0))
        return name + ".~" + std::to_string(highest + 1) + "~";
    return name + rules.suffix;
}

} // namespace safeop
