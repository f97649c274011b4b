#include "Output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <atomic>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace safeop {

namespace {

// Set once the helper is on its way out, so that what it still says on the way (its staging folder's removal)
// cannot end it a second time.
bool leaving = false;

// The working signs of a served run (see signWorkWith).
struct Signs
{
    std::string line; // "kav-safeop TOKEN working: "; empty: no signs
    bool everyEntry = false;
    std::atomic<long> done = 0;
    std::atomic<long> left = 0;
    long last = 0; // the monotonic second of the last sign, times 1000
};
Signs signs;

long nowMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return long(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

// text with every control character and the backslash written as a C escape.
std::string escaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const unsigned char c : text) {
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                out += hex;
            } else {
                out += char(c);
            }
        }
    }
    return out;
}

namespace {

// The lines this thread says, kept while it serves a folder beside others (see keepSaidIn).
thread_local std::string* kept = nullptr;
// Called once before a helper that can no longer write ends.
void (*beforeLeaving)() = nullptr;

void print(const std::string& text)
{
    if (kept) {
        kept->append(text);
        return;
    }
    printKept(text);
}

} // namespace

void keepSaidIn(std::string* lines)
{
    kept = lines;
}

void whenLeaving(void (*hook)())
{
    beforeLeaving = hook;
}

void printKept(const std::string& text)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && !leaving) {
        leaving = true;
        if (beforeLeaving)
            beforeLeaving();
        std::exit(3);
    }
}

void say(const std::string& line)
{
    print(escaped(line) + "\n");
}

void tell(const std::string& line)
{
    std::string text;
    text.reserve(line.size() + 1);
    for (const unsigned char c : line) {
        if (c < 0x20 || c == 0x7f) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            text += octal;
        } else {
            text += char(c);
        }
    }
    print(text + "\n");
}

void tellLines(const std::string& text)
{
    for (std::size_t from = 0; from <= text.size();) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        tell(text.substr(from, end - from));
        from = end + 1;
    }
}

// Says each line of text (lines separated by line feeds).
void sayLines(const std::string& text)
{
    for (std::size_t from = 0; from <= text.size();) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        say(text.substr(from, end - from));
        from = end + 1;
    }
}

void fail(const std::string& path, const char* what, int error)
{
    say(path + ": " + what + ": " + std::strerror(error));
}

void signWorkWith(const std::string& token)
{
    signs.line = "kav-safeop " + token + " working: ";
    const char* setting = std::getenv("KAV_SAFEOP_GATE");
    signs.everyEntry = setting && std::strncmp(setting, "working:", 8) == 0;
}

void startStep()
{
    signs.done = signs.left = 0;
    signs.last = nowMilliseconds();
}

void entryDone(bool changed)
{
    static const bool slowEntries = [] {
        const char* setting = std::getenv("KAV_SAFEOP_GATE");
        return setting && std::strncmp(setting, "entry:", 6) == 0;
    }();
    if (slowEntries)
        gate("entry");
    ++signs.done;
    if (!changed)
        ++signs.left;
    if (signs.line.empty())
        return;
    // Two seconds leave the run's ten-second time-out four signs to hear at least one of, however busy the link. The
    // clock is asked at every entry (a coarse clock costs next to nothing beside the entry's own system call): on
    // storage where an entry takes a good part of a second, a sign only every so many entries would come too late.
    if (!signs.everyEntry && nowMilliseconds() - signs.last < 2000)
        return;
    signs.last = nowMilliseconds();
    print(signs.line + std::to_string(signs.done.load()) + " entries\n");
    std::fflush(stdout);
    gate("working");
}

long entriesLeft()
{
    return signs.left;
}

void gate(const char* kind)
{
    const char* setting = std::getenv("KAV_SAFEOP_GATE");
    if (!setting)
        return;
    const std::string value(setting);
    const std::string prefix = std::string(kind) + ":";
    if (value.compare(0, prefix.size(), prefix) != 0)
        return;
    const std::string fifo = value.substr(prefix.size());
    std::fflush(stdout);
    if (const int arrived = open(fifo.c_str(), O_WRONLY | O_CLOEXEC); arrived >= 0)
        close(arrived);
    if (const int go = open((fifo + ".go").c_str(), O_RDONLY | O_CLOEXEC); go >= 0) {
        char c;
        while (read(go, &c, 1) < 0 && errno == EINTR) {
        }
        close(go);
    }
}

} // namespace safeop
