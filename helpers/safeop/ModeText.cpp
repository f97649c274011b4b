// chmod's mode texts, read and applied as chmod does (see ModeText.h). Done here rather than by chmod because chmod -R
// looks each entry up again by name after checking it, so a user who swaps a file in their folder for a link at that
// moment would lead it elsewhere.
#include "ModeText.h"

#include <sys/stat.h>

namespace safeop {

namespace {

// The umask this program was started with, read once: the program never sets one of its own, and reading it means
// setting it, twice for every entry a recursive chmod changes.
mode_t umaskNow()
{
    static const mode_t mask = [] {
        const mode_t was = umask(0);
        umask(was);
        return was;
    }();
    return mask;
}

bool octal(const std::string& text, std::size_t* at, mode_t* value)
{
    unsigned long number = 0;
    do {
        number = 8 * number + unsigned(text[(*at)++] - '0');
        if (number > 07777)
            return false;
    } while (*at < text.size() && text[*at] >= '0' && text[*at] <= '7');
    *value = mode_t(number);
    return true;
}

} // namespace

Mode::Mode(const std::string& text)
{
    m_valid = compile(text);
}

mode_t Mode::apply(mode_t old, bool directory, mode_t mask) const
{
    mode_t mode = old & 07777;
    for (const Change& change : m_changes) {
        // A folder's set-ID bits change only where the clause names them.
        const mode_t omit = (directory ? mode_t(06000) : 0) & ~change.mentioned;
        mode_t value = change.value;
        if (change.flag == Flag::CopyExisting) {
            value &= mode;
            value |= ((value & 0444) ? 0444 : 0) | ((value & 0222) ? 0222 : 0) | ((value & 0111) ? 0111 : 0);
        } else if (change.flag == Flag::ExecutableIfAny && ((mode & 0111) || directory)) {
            value |= 0111;
        }
        // A clause that names no class leaves alone what the umask holds.
        value &= (change.affected ? change.affected : ~mask) & ~omit;
        if (change.op == '=') {
            const mode_t preserved = (change.affected ? ~change.affected : 0) | omit;
            mode = (mode & preserved) | value;
        } else if (change.op == '+') {
            mode |= value;
        } else {
            mode &= ~value;
        }
    }
    return mode & 07777;
}

mode_t Mode::apply(mode_t old, bool directory) const
{
    return apply(old, directory, umaskNow());
}

bool Mode::compile(const std::string& text)
{
    std::size_t at = 0;
    const auto peek = [&] { return at < text.size() ? text[at] : '\0'; };
    if (peek() >= '0' && peek() <= '7') {
        mode_t value = 0;
        if (!octal(text, &at, &value) || at != text.size())
            return false;
        // Up to four digits leave a folder's set-ID bits that the number does not set alone.
        const mode_t mentioned = at < 5 ? (value & 06000) | 01000 | 0777 : 07777;
        m_changes.push_back({'=', Flag::Ordinary, 07777, value, mentioned});
        return true;
    }
    for (;; ++at) {
        mode_t affected = 0;
        for (;; ++at) {
            const char c = peek();
            if (c == 'u')
                affected |= 04700;
            else if (c == 'g')
                affected |= 02070;
            else if (c == 'o')
                affected |= 01007;
            else if (c == 'a')
                affected |= 07777;
            else if (c == '=' || c == '+' || c == '-')
                break;
            else
                return false;
        }
        do {
            Change change;
            change.op = text[at++];
            change.affected = affected;
            change.flag = Flag::CopyExisting;
            mode_t mentioned = 0;
            const char c = peek();
            if (c >= '0' && c <= '7') {
                if (!octal(text, &at, &change.value) || affected || (peek() && peek() != ','))
                    return false;
                change.affected = mentioned = 07777;
                change.flag = Flag::Ordinary;
            } else if (c == 'u' || c == 'g' || c == 'o') {
                change.value = c == 'u' ? 0700 : c == 'g' ? 070 : 07;
                ++at;
            } else {
                change.flag = Flag::Ordinary;
                for (;; ++at) {
                    const char letter = peek();
                    if (letter == 'r')
                        change.value |= 0444;
                    else if (letter == 'w')
                        change.value |= 0222;
                    else if (letter == 'x')
                        change.value |= 0111;
                    else if (letter == 'X')
                        change.flag = Flag::ExecutableIfAny;
                    else if (letter == 's')
                        change.value |= 06000;
                    else if (letter == 't')
                        change.value |= 01000;
                    else
                        break;
                }
            }
            change.mentioned = mentioned ? mentioned : affected ? affected & change.value : change.value;
            m_changes.push_back(change);
        } while (peek() == '=' || peek() == '+' || peek() == '-');
        if (peek() != ',')
            break;
    }
    return at == text.size();
}

} // namespace safeop
