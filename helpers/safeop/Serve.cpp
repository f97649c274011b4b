// The served line protocol (see Serve.h).
#include "Serve.h"

#include "Output.h"
#include "Step.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace safeop {

namespace {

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

} // namespace

int serveSteps(const std::string& token)
{
    const std::string prompt = "kav-safeop " + token + "# ";
    signWorkWith(token);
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
        int status = 1;
        startStep();
        if (!shellWords(line, &args, &why)) {
            say("kav-safeop: not a step, " + why + ": " + line + ": Invalid argument");
        } else if (!stepWords(args, &root, &path, &fileAs, &words)) {
            say("kav-safeop: not a step: " + line + ": Invalid argument");
        } else {
            status = step(root, path, fileAs, words);
        }
        // A step that did not do all it was asked says so in a line of its own, as the per-call form says it by
        // its exit status, whatever its messages' words: the run counts it as a failure.
        if (status != 0)
            std::printf("kav-safeop %s status %d: %ld entries left as they were\n", token.c_str(), status,
                        entriesLeft());
    }
    std::free(text);
    std::fflush(stdout);
    return 0;
}

} // namespace safeop
