// Accounts looked up as chown looks them up (see Accounts.h).
#include "Accounts.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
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

// The answer of getent for keys of a database ("passwd" or "group"), each found one a line in the form of the
// files, started without a shell; empty when it has none. "--" ends its options, so that a key may start with "-".
std::string getent(const char* database, const std::vector<std::string>& keys)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return std::string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> words{"/usr/bin/getent", database, "--"};
    words.insert(words.end(), keys.begin(), keys.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    const int error = posix_spawn(&child, words.front().c_str(), &actions, nullptr, argv.data(), environ);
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
    return answer;
}

// The accounts of /etc/passwd or /etc/group by name and by id (the first line of each wins, as the C library's
// lookups take it), read once; and every answer getent gave, found or not, by kind and key.
struct Accounts
{
    bool read = false;
    std::unordered_map<std::string, Account> byName;
    std::unordered_map<std::string, Account> byId;
    std::unordered_map<std::string, Account> asked;
    // Every source's table was read whole, once for the run, and every source lists all its accounts: a name or id
    // in none of them names nobody, and no getent is started to ask for it.
    bool listed = false;
    bool complete = false;
    // The same for names of digits alone: systemd's user database answers for accounts its whole table does not list
    // (its drop-in records), but never for a name that is a number.
    bool completeForNumbers = false;
};

// Whether every source the system names for its users (or groups) lists all its accounts when asked for the whole
// table: the files do; systemd's user database lists all it would take a name of digits alone for (none), and
// with numbers set counts as one that does; a directory service may list only some, or none.
bool sourcesListAll(bool users, bool numbers)
{
    FILE* file = std::fopen("/etc/nsswitch.conf", "re");
    if (!file)
        return false;
    const std::string database = users ? "passwd:" : "group:";
    bool found = false;
    bool all = true;
    char* text = nullptr;
    std::size_t capacity = 0;
    while (getline(&text, &capacity, file) > 0) {
        std::string line(text);
        line = line.substr(0, line.find('#'));
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, database.size(), database) != 0)
            continue;
        found = true;
        bool inAction = false;
        std::string word;
        const auto source = [&] {
            if (!word.empty() && word != "files" && !(numbers && word == "systemd"))
                all = false;
            word.clear();
        };
        for (const char c : line.substr(start + database.size())) {
            if (c == '[')
                inAction = true;
            if (inAction || c == ' ' || c == '\t' || c == '\n' || c == '\r')
                source();
            else
                word += c;
            if (c == ']')
                inAction = false;
        }
        source();
    }
    std::free(text);
    std::fclose(file);
    return found && all;
}

Accounts& accounts(bool users)
{
    static Accounts userAccounts;
    static Accounts groupAccounts;
    Accounts& known = users ? userAccounts : groupAccounts;
    if (known.read)
        return known;
    known.read = true;
    FILE* file = std::fopen(users ? "/etc/passwd" : "/etc/group", "re");
    if (!file)
        return known;
    char* text = nullptr;
    std::size_t capacity = 0;
    ssize_t got;
    while ((got = getline(&text, &capacity, file)) > 0) {
        std::string line(text, std::size_t(got));
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        const Account account = accountOf(line);
        if (!account.found)
            continue;
        known.byName.emplace(account.name, account);
        known.byId.emplace(std::to_string(account.id), account);
    }
    std::free(text);
    std::fclose(file);
    return known;
}

// The tables are shared by the threads that serve folders side by side.
std::mutex tablesInUse;

std::string askedKey(const std::string& key, bool byName)
{
    return (byName ? "n:" : "i:") + key;
}

// Whether the table read for the run answers for the name or id key on its own: what it does not list is no account.
bool answersAlone(const Accounts& known, const std::string& key, bool byName)
{
    return known.complete || (byName && known.completeForNumbers && !key.empty() &&
                              key.find_first_not_of("0123456789") == std::string::npos);
}

} // namespace

Account lookUp(bool users, const std::string& key, bool byName)
{
    const std::lock_guard<std::mutex> hold(tablesInUse);
    Accounts& known = accounts(users);
    const auto& table = byName ? known.byName : known.byId;
    if (const auto local = table.find(key); local != table.end())
        return local->second;
    const std::string asked = askedKey(key, byName);
    if (const auto answer = known.asked.find(asked); answer != known.asked.end())
        return answer->second;
    if (answersAlone(known, key, byName))
        return Account();
    const std::string answer = getent(users ? "passwd" : "group", {key});
    Account found = accountOf(answer.substr(0, answer.find('\n')));
    if (!(found.found && (byName ? found.name == key : std::to_string(found.id) == key)))
        found = Account();
    known.asked.emplace(asked, found);
    return found;
}

void lookUpAhead(bool users, const std::vector<std::string>& names)
{
    const std::lock_guard<std::mutex> hold(tablesInUse);
    Accounts& known = accounts(users);
    std::vector<std::string> keys;
    std::unordered_set<std::string> seen;
    for (const std::string& name : names) {
        if (!name.empty() && !known.byName.count(name) && !known.asked.count(askedKey(name, true)) &&
            seen.insert(name).second)
            keys.push_back(name);
    }
    if (keys.empty())
        return;
    if (!known.listed) {
        // The whole table once for the run, in one getent: what it lists is looked up by name and by id.
        known.listed = true;
        const std::string table = getent(users ? "passwd" : "group", {});
        for (std::size_t at = 0; at < table.size();) {
            const std::size_t end = std::min(table.find('\n', at), table.size());
            const Account account = accountOf(table.substr(at, end - at));
            if (account.found) {
                known.asked.emplace(askedKey(account.name, true), account);
                known.asked.emplace(askedKey(std::to_string(account.id), false), account);
            }
            at = end + 1;
        }
        known.complete = !table.empty() && sourcesListAll(users, false);
        known.completeForNumbers = !table.empty() && sourcesListAll(users, true);
    }
    std::erase_if(keys, [&](const std::string& key) {
        return known.asked.count(askedKey(key, true)) > 0 || answersAlone(known, key, true);
    });
    // Many names to one getent, as far as its command line comfortably holds them.
    constexpr std::size_t MostNames = 1000;
    constexpr std::size_t MostBytes = 64 * 1024;
    for (std::size_t from = 0; from < keys.size();) {
        std::size_t to = from;
        std::size_t bytes = 0;
        while (to < keys.size() && to - from < MostNames && bytes + keys[to].size() < MostBytes)
            bytes += keys[to++].size() + 1;
        if (to == from)
            ++to;
        const std::vector<std::string> batch(keys.begin() + long(from), keys.begin() + long(to));
        const std::unordered_set<std::string> wanted(batch.begin(), batch.end());
        const std::string answer = getent(users ? "passwd" : "group", batch);
        for (std::size_t at = 0; at < answer.size();) {
            const std::size_t end = std::min(answer.find('\n', at), answer.size());
            const Account account = accountOf(answer.substr(at, end - at));
            if (account.found && wanted.count(account.name))
                known.asked.emplace(askedKey(account.name, true), account);
            at = end + 1;
        }
        // A name getent did not answer names nobody.
        for (const std::string& key : batch)
            known.asked.emplace(askedKey(key, true), Account());
        from = to;
    }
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
    // strtoul's own form: blanks first, then a "+" at most, then only digits.
    std::size_t at = 0;
    while (at < text.size() && std::string(" \t\n\v\f\r").find(text[at]) != std::string::npos)
        ++at;
    if (at < text.size() && text[at] == '+')
        ++at;
    const std::string digits = text.substr(at);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size() - 1);
    if (digits.size() - first > 10)
        return false;
    const unsigned long long value = std::strtoull(digits.c_str() + first, nullptr, 10);
    if (value >= 0xffffffffULL)
        return false;
    *id = static_cast<unsigned long>(value);
    return true;
}

} // namespace safeop
