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
    // On a terminal, the lines typed are not said back while the helper serves: the run reads the helper's words,
    // and the echo of its long lines of steps cost more than the steps. Nor does the terminal gather them into lines
    // itself, which it does only up to 4,095 characters: the helper reads what is typed as it comes, so a line of
    // steps may be as long as the run makes it, and takes the character after the terminal's literal-next one as
    // it stands, as the terminal did. The terminal is set back as it was once the helper ends.
    termios typed{};
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &typed) == 0;
    bool whole = false;
    char literalNext = 0;
    if (terminal && (typed.c_lflag & (ECHO | ICANON))) {
        termios silent = typed;
        silent.c_lflag &= ~tcflag_t(ECHO | ICANON);
        silent.c_cc[VMIN] = 1;
        silent.c_cc[VTIME] = 0;
        termios now{};
        whole = tcsetattr(STDIN_FILENO, TCSANOW, &silent) == 0 && tcgetattr(STDIN_FILENO, &now) == 0 &&
                !(now.c_lflag & ICANON);
        if ((typed.c_lflag & ICANON) && (typed.c_lflag & IEXTEN) && typed.c_cc[VLNEXT] != _POSIX_VDISABLE)
            literalNext = char(typed.c_cc[VLNEXT]);
    } else if (terminal) {
        whole = true;
    }
    // The run types lines longer than a terminal gathers only once it has heard that they are read whole (from a
    // pipe they always are, and a run always types into a terminal).
    if (whole)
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
        if (literalNext && line.find(literalNext) != std::string::npos) {
            std::string taken;
            for (std::size_t at = 0; at < line.size(); ++at)
                taken += line[at] == literalNext && at + 1 < line.size() ? line[++at] : line[at];
            line = taken;
        }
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
    if (terminal)
        tcsetattr(STDIN_FILENO, TCSANOW, &typed);
    return 0;
}

} // namespace safeop
