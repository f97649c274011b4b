// The words and messages chmod and chown share (see ToolWords.h).
#include "ToolWords.h"

#include <cctype>
#include <cwchar>
#include <cwctype>
#include <cstring>
#include <algorithm>

#include <langinfo.h>

namespace safeop {

namespace {

// The length of the character at the start of text (a byte in a single-byte locale, a whole sequence in a multibyte
// one) and whether it is printable; an invalid byte is one unprintable character, an unfinished sequence unprintable
// to its end.
std::size_t characterAt(const std::string& text, std::size_t at, bool* printable)
{
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (MB_CUR_MAX == 1) {
        *printable = std::isprint(c) != 0;
        return 1;
    }
    std::mbstate_t state{};
    wchar_t w = 0;
    const std::size_t got = std::mbrtowc(&w, text.data() + at, text.size() - at, &state);
    if (got == std::size_t(-1) || got == 0) {
        *printable = false;
        return 1;
    }
    if (got == std::size_t(-2)) {
        *printable = false;
        return text.size() - at;
    }
    *printable = std::iswprint(wint_t(w)) != 0;
    return got;
}

// The quoting of the tools' messages, with every name in single quotes: what no shell reads as it is comes as
// $'...' escapes ($'\n', $'\303'), a single quote as '\'' (or, where the name needs nothing else, the whole name in
// double quotes), a backslash as itself. startEscaped carries the state the tools' own second pass starts in, so
// that the text is theirs to the byte.
std::string quotedAlways(const std::string& name, bool startEscaped, bool* sawQuote, bool* allPlain,
                         bool* endEscaped)
{
    std::string out = "'";
    bool pending = startEscaped; // inside a $'...' segment
    *sawQuote = false;
    *allPlain = true;
    for (std::size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        bool escaping = false;
        bool plain = false; // one that double quotes take as it is
        const auto startEscape = [&] {
            escaping = true;
            if (!pending) {
                out += "'$'";
                pending = true;
            }
            out += '\\';
        };
        const auto store = [&](char byte) {
            if (pending && !escaping) {
                out += "''";
                pending = false;
            }
            out += byte;
        };
        std::size_t length = 1;
        static const char letters[] = "\a\b\f\n\r\t\v";
        if (c != 0 && std::strchr(letters, c)) {
            startEscape();
            out += "abfnrtv"[std::strchr(letters, c) - letters];
        } else if (c == '\'') {
            *sawQuote = true;
            plain = true;
            out += "'\\'";
            pending = false;
            store('\'');
        } else if (c == ' ' || ((c == '{' || c == '}') && name.size() == 1) || ((c == '#' || c == '~') && i == 0) ||
                   std::isalnum(c) || std::strchr("%+,-./:]_", c)) {
            plain = true;
            store(char(c));
        } else if (c < 0x80 && std::strchr("!\"$&()*;<=>[^`|{}#~\\?", c)) {
            store(char(c));
        } else {
            bool printable = false;
            length = characterAt(name, i, &printable);
            plain = printable;
            for (std::size_t k = 0; k < length; ++k) {
                const unsigned char byte = static_cast<unsigned char>(name[i + k]);
                if (printable) {
                    store(char(byte));
                } else {
                    startEscape();
                    out += char('0' + (byte >> 6));
                    out += char('0' + ((byte >> 3) & 7));
                    out += char('0' + (byte & 7));
                }
            }
        }
        if (!plain)
            *allPlain = false;
        i += length;
    }
    *endEscaped = pending;
    return out + "'";
}

// Whether a name must be quoted at all where the tools leave a plain name as it is.
bool needsQuotes(const std::string& name)
{
    if (name.empty())
        return true;
    for (std::size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (std::isalnum(c) || std::strchr("%+,-./]_@", c) || (c == '#' && i > 0) || (c == '~' && i > 0) ||
            ((c == '{' || c == '}') && name.size() > 1)) {
            ++i;
            continue;
        }
        if (c < 0x80 && c >= 0x20 && c != 0x7f)
            return true; // a shell's special character, a quote, a backslash, a blank, a colon
        bool printable = false;
        i += characterAt(name, i, &printable);
        if (!printable || c < 0x80)
            return true;
    }
    return false;
}

} // namespace

std::string quotedAsChmodDoes(const std::string& name)
{
    bool sawQuote = false;
    bool allPlain = true;
    bool endEscaped = false;
    const std::string once = quotedAlways(name, false, &sawQuote, &allPlain, &endEscaped);
    if (!sawQuote)
        return once;
    if (allPlain)
        return "\"" + name + "\"";
    return quotedAlways(name, endEscaped, &sawQuote, &allPlain, &endEscaped);
}

std::string quotedAsQuoteDoes(const std::string& name)
{
    const char* codeset = nl_langinfo(CODESET);
    const bool curly = codeset && std::strcmp(codeset, "UTF-8") == 0;
    const std::string left = curly ? "\xe2\x80\x98" : "'";
    const std::string right = curly ? "\xe2\x80\x99" : "'";
    std::string out = left;
    static const char letters[] = "\a\b\f\n\r\t\v";
    for (std::size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (name.compare(i, right.size(), right) == 0) {
            // The closing quote inside the name is escaped, so that the quotes still show where it ends.
            out += "\\" + right;
            i += right.size();
        } else if (c != 0 && std::strchr(letters, c)) {
            out += '\\';
            out += "abfnrtv"[std::strchr(letters, c) - letters];
            ++i;
        } else if (c == '\\') {
            out += "\\\\";
            ++i;
        } else {
            bool printable = false;
            const std::size_t length = characterAt(name, i, &printable);
            for (std::size_t k = 0; k < length; ++k) {
                const unsigned char byte = static_cast<unsigned char>(name[i + k]);
                if (printable) {
                    out += char(byte);
                } else {
                    out += '\\';
                    out += char('0' + (byte >> 6));
                    out += char('0' + ((byte >> 3) & 7));
                    out += char('0' + (byte & 7));
                }
            }
            i += length;
        }
    }
    return out + right;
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
    return needsQuotes(name) ? quotedAsChmodDoes(name) : name;
}

} // namespace safeop
