#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

// A chmod mode as chmod reads it (an octal number, or symbolic clauses: "u+rwx,go=rX", "a-s", "g=u", "=r", "+644"),
// valid exactly where chmod takes it, and applied to a file's current mode exactly as chmod applies it: a clause
// that names no class leaves alone what the umask holds, and a folder keeps the set-ID bits a mode does not name.
namespace safeop {

class Mode
{
public:
    explicit Mode(const std::string& text);
    bool valid() const { return m_valid; }

    // The mode a file of mode old gets under the umask mask, or under the umask now.
    mode_t apply(mode_t old, bool directory, mode_t mask) const;
    mode_t apply(mode_t old, bool directory) const;

private:
    enum class Flag { Ordinary, CopyExisting, ExecutableIfAny };
    struct Change
    {
        char op = '=';
        Flag flag = Flag::Ordinary;
        mode_t affected = 0; // the classes named; 0 when none is
        mode_t value = 0;
        mode_t mentioned = 0; // the bits the clause speaks of
    };

    bool compile(const std::string& text);

    bool m_valid = false;
    std::vector<Change> m_changes;
};

} // namespace safeop
