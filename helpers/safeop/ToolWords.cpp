// The words and messages chmod and chown share (see ToolWords.h).
#include "ToolWords.h"

#include <cctype>
#include <cstring>
#include <algorithm>

namespace safeop {

std::string quotedAsChmodDoes(const std::string& name)
{
    if (name.find('\'') != std::string::npos && name.find_first_of("\"$`\\!") == std::string::npos)
        return "\"" + name + "\"";
    std::string out = "'";
    for (const char c : name)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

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

std::string tryHelp(const std::string& tool)
{
    return "\nTry '" + tool + " --help' for more information.";
}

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

std::string quotedAsLeadingName(const std::string& name)
{
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("%+,-./=@_", c);
    });
    return plain ? name : quotedAsChmodDoes(name);
}

} // namespace safeop
