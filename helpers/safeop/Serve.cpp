// The served line protocol (see Serve.h).
#include "Serve.h"

#include "Output.h"
#include "Step.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <termios.h>
#include <unistd.h>

namespace safeop {

namespace {

// A line as a POSIX shell splits it into commands of words, for the quoting this program's steps use: blanks
// between words, a ";" outside quotes between commands, '...' taken as it stands, "..." with \\, \" and \`
// escaped, a backslash outside quotes taking the next character. Whatever a shell would expand or treat as more than
// words and ";" ($, `, globs, ~, redirections, other command separators, a comment, an empty command) makes it no
// step line: false, with what was found in why.
bool shellCommands(const std::string& line, std::vector<std::vector<std::string>>* commands, std::string* why)
{
    commands->assign(1, {});
    std::string word;
    bool inWord = false;
    for (std::size_t at = 0; at < line.size(); ++at) {
        const char c = line[at];
        if (c == ' ' || c == '\t' || c == ';') {
            if (inWord)
                commands->back().push_back(word);
            word.clear();
            inWord = false;
            if (c == ';') {
                if (commands->back().empty())
                    return *why = "an empty command before ;", false;
                commands->emplace_back();
            }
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
        commands->back().push_back(word);
    if (commands->size() > 1 && commands->back().empty())
        return *why = "an empty command after ;", false;
    return true;
}

// The line ends with a backslash outside quotes, not itself taken by a backslash before it: a shell reads the next
// line as more of this one, and so does the helper.
bool continues(const std::string& line)
{
    char quote = 0;
    bool last = false;
    for (std::size_t at = 0; at < line.size(); ++at) {
        const char c = line[at];
        last = false;
        if (quote == '\'') {
            if (c == '\'')
                quote = 0;
        } else if (quote == '"') {
            if (c == '"')
                quote = 0;
            else if (c == '\\')
                ++at;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '\\') {
            last = at + 1 == line.size();
            ++at;
        }
    }
    return last;
}

// A step that did not do all it was asked says so in a line of its own, as the per-call form says it by its exit
// status, whatever its messages' words: the run counts it as a failure.
void endStep(const std::string& token, int status)
{
    if (status != 0)
        std::printf("kav-safeop %s status %d: %ld entries left as they were\n", token.c_str(), status, entriesLeft());
}

} // namespace

int serveSteps(const std::string& token)
{
    const std::string prompt = "kav-safeop " + token + "# ";
    signWorkWith(token);
    // On a terminal, the lines typed are not said back while the helper serves: the run reads the helper's words, and
    // the echo of its long lines of steps cost more than the steps. The terminal still gathers each line and acts on
    // its own characters (literal-next among them) as it does for a shell, so that a line reaches the helper whole or
    // not at all: were the helper to end in the middle of a line, the shell would read the rest of it from where the
    // helper stopped, its quotes out of step. A line of steps longer than the 4,095 characters a terminal gathers comes
    // as several, each but the last ended by a backslash outside quotes, as a shell continues a line; on a terminal the
    // helper says so before its first prompt (from a pipe a line always comes whole). The terminal is set back as it
    // was once the helper ends.
    termios typed{};
    const bool quiet = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &typed) == 0 && (typed.c_lflag & ECHO);
    if (quiet) {
        termios silent = typed;
        silent.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
    if (isatty(STDIN_FILENO))
        std::printf("kav-safeop %s reads long lines\n", token.c_str());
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
        // A line continued on the next: the backslash and the line end go, as a shell takes them away.
        bool ended = false;
        while (continues(line)) {
            line.pop_back();
            const ssize_t more = getline(&text, &capacity, stdin);
            if (more < 0) {
                ended = true;
                break;
            }
            line.append(text, std::size_t(more));
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
        }
        if (ended)
            break;
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        if (line.substr(first) == "exit")
            break;
        std::vector<std::vector<std::string>> commands;
        std::string why;
        // Each step after a ";" begins with "--token TOKEN": a ";" in a step's own words, which no run puts there
        // but a set's options could, makes the whole line no step rather than a second step.
        bool steps = shellCommands(line, &commands, &why);
        for (std::size_t i = 1; steps && i < commands.size(); ++i) {
            if (commands[i].size() < 2 || commands[i][0] != "--token" || commands[i][1] != token)
                steps = (why = "a step after ; without the run's token", false);
            else
                commands[i].erase(commands[i].begin(), commands[i].begin() + 2);
        }
        if (!steps) {
            startStep();
            say("kav-safeop: not a step, " + why + ": " + line + ": Invalid argument");
            endStep(token, 1);
            continue;
        }
        // Several steps on one line are carried out one after the other, whatever the one before did, as a shell
        // runs commands separated by ";"; each but the last ends with a line of its own, so that the run can tell
        // each step's output from the next one's. The prompt ends the last.
        for (std::size_t i = 0; i < commands.size(); ++i) {
            std::string root, path, fileAs;
            std::vector<std::string> words;
            int status = 1;
            startStep();
            if (!stepWords(commands[i], &root, &path, &fileAs, &words))
                say("kav-safeop: not a step: " + line + ": Invalid argument");
            else
                status = step(root, path, fileAs, words);
            endStep(token, status);
            if (i + 1 < commands.size())
                std::printf("kav-safeop %s end of step\n", token.c_str());
        }
    }
    std::free(text);
    std::fflush(stdout);
    if (quiet)
        tcsetattr(STDIN_FILENO, TCSANOW, &typed);
    return 0;
}

} // namespace safeop
