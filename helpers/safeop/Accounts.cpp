// Accounts looked up as chown looks them up (see Accounts.h).
#include "Accounts.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace safeop {

namespace {

// The account a line of /etc/passwd or /etc/group (or of getent's answer, in the same form) describes.
Account accountOf(const std::string& line)
{
    Account account;
    std::vector<std::string> fields;
    for (std::size_t from = 0; from <= line.size();) {
        const std::size_t end = std::min(line.find(':', from), line.size());
        fields.push_back(line.substr(from, end - from));
        from = end + 1;
    }
    if (fields.size() < 3 || fields[0].empty() || fields[0][0] == '+' || fields[0][0] == '-' || fields[2].empty() ||
        fields[2].find_first_not_of("0123456789") != std::string::npos)
        return account;
    account.found = true;
    account.name = fields[0];
    account.id = std::strtoul(fields[2].c_str(), nullptr, 10);
    if (fields.size() > 3)
        account.group = std::strtoul(fields[3].c_str(), nullptr, 10);
    return account;
}

bool matches(const Account& account, const std::string& key, bool byName)
{
    return account.found && (byName ? account.name == key : std::to_string(account.id) == key);
}

// getent's answer for one key of a database ("passwd" or "group"), started without a shell; empty when it has none.
std::string getent(const char* database, const std::string& key)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return std::string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::string db(database);
    std::string word(key);
    std::string program = "/usr/bin/getent";
    char* argv[] = {program.data(), db.data(), word.data(), nullptr};
    pid_t child = -1;
    const int error = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string answer;
    if (error == 0) {
        char chunk[4096];
        for (;;) {
            const ssize_t got = read(out[0], chunk, sizeof chunk);
            if (got > 0)
                answer.append(chunk, std::size_t(got));
            else if (got == 0 || errno != EINTR)
                break;
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    close(out[0]);
    return answer.substr(0, answer.find('\n'));
}

} // namespace

Account lookUp(bool users, const std::string& key, bool byName)
{
    static std::vector<std::pair<std::string, Account>> known;
    const std::string cacheKey = std::string(users ? "u" : "g") + (byName ? "n:" : "i:") + key;
    for (const auto& [k, account] : known)
        if (k == cacheKey)
            return account;
    Account found;
    if (FILE* file = std::fopen(users ? "/etc/passwd" : "/etc/group", "re")) {
        char* text = nullptr;
        std::size_t capacity = 0;
        ssize_t got;
        while (!found.found && (got = getline(&text, &capacity, file)) > 0) {
            std::string line(text, std::size_t(got));
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            const Account account = accountOf(line);
            if (matches(account, key, byName))
                found = account;
        }
        std::free(text);
        std::fclose(file);
    }
    if (!found.found) {
        const Account answer = accountOf(getent(users ? "passwd" : "group", key));
        if (matches(answer, key, byName))
            found = answer;
    }
    known.emplace_back(cacheKey, found);
    return found;
}

std::string nameOfUser(uid_t uid)
{
    const Account account = lookUp(true, std::to_string(uid), false);
    return account.found ? account.name : std::to_string(uid);
}

std::string nameOfGroup(gid_t gid)
{
    const Account account = lookUp(false, std::to_string(gid), false);
    return account.found ? account.name : std::to_string(gid);
}

bool numericId(const std::string& text, unsigned long* id)
{
    const std::string digits = !text.empty() && text[0] == '+' ? text.substr(1) : text;
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long long value = std::strtoull(digits.c_str(), nullptr, 10);
    if (value >= 0xffffffffULL)
        return false;
    *id = static_cast<unsigned long>(value);
    return true;
}

} // namespace safeop
