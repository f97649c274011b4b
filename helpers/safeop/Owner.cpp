// The Distributor's owner step (see Owner.h): chown -R -h's result, with no program started and nothing swapped in
// changed.
#include "Owner.h"

#include "Accounts.h"
#include "Output.h"
#include "ToolWords.h"
#include "Walk.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

namespace safeop {

namespace {

// The tool the owner step stands for, as its messages begin.
const std::string Tool = "chown";

// chown -R -h on the open folder fd, which st describes: everything below it, then the folder.
bool giveFolder(int fd, const struct stat& st, const ChownWords& how, const std::string& shown)
{
    const bool below = changeOwnersBelow(fd, how, Tool, shown);
    return changeOwner(fd, st, how, Tool, shown) && below;
}

} // namespace

ItemOwner::ItemOwner(const std::string& folder, const std::string& item) : m_item(item)
{
    chownWords({Tool, "-R", "-h", "--", folder}, &m_how);
}

void ItemOwner::warn()
{
    if (!m_warned && !m_how.warning.empty())
        tell(m_how.warning);
    m_warned = true;
}

void ItemOwner::staged(int staging)
{
    if (!m_how.problem.empty())
        return;
    struct stat st;
    if (fstatat(staging, m_item.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (!S_ISDIR(st.st_mode)) {
        m_held.reset(rootwalk::openEntry(staging, m_item.c_str(), st));
        return;
    }
    const rootwalk::Fd folder(openChecked(staging, m_item.c_str(), st));
    if (!folder.valid())
        return;
    warn();
    // Root's own copy, in a folder only root can enter: a file of several names there is one cp made (-a keeps the
    // source's hard links), never one a user linked in, and takes the owner as every other does.
    ChownWords how = m_how;
    how.includingLinked = true;
    m_givenWhole = giveFolder(folder.get(), st, how, m_item);
    m_given = true;
}

void ItemOwner::replacing(uid_t* uid, gid_t* gid) const
{
    if (!m_how.problem.empty())
        return;
    if (m_how.uid != uid_t(-1))
        *uid = m_how.uid;
    if (m_how.gid != gid_t(-1))
        *gid = m_how.gid;
}

bool ItemOwner::finish(int dir)
{
    // chown reads its words before it looks at any file: a name that is no user's changes nothing.
    if (!m_how.problem.empty()) {
        tellLines(m_how.problem);
        return false;
    }
    warn();
    if (m_moved && m_given)
        return m_givenWhole;
    struct stat st;
    if (m_moved && m_held.valid()) {
        // Wherever the user has moved it since, the copy root made, and nothing put at its name.
        if (fstat(m_held.get(), &st) != 0) {
            tell(Tool + ": cannot access " + quotedAsChmodDoes(m_item) + ": " + std::strerror(errno));
            return false;
        }
        return changeOwner(m_held.get(), st, m_how, Tool, m_item);
    }
    // The user's own item, which the copy merged into or did not replace, or no copy at all: what the user may have
    // linked into it is spared, as in every change below a user's folder.
    const ChownWords& how = m_how;
    if (fstatat(dir, m_item.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        tell(Tool + ": cannot access " + quotedAsChmodDoes(m_item) + ": " + std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode))
        return changeOwnerOfEntry(dir, m_item, st, how, Tool, m_item);
    const rootwalk::Fd folder(openChecked(dir, m_item.c_str(), st));
    if (!folder.valid()) {
        tell(Tool + ": cannot access " + quotedAsChmodDoes(m_item) + ": " + std::strerror(errno));
        return false;
    }
    return giveFolder(folder.get(), st, how, m_item);
}

void lookUpOwnersAhead(const std::vector<std::string>& folders)
{
    // The names chown's owner words look up, as chownWords() reads them: the whole name, or the user and the group
    // either side of a colon; a name starting with "+" is a number and never looked up.
    const auto lookedUp = [](const std::string& name) { return !name.empty() && name[0] != '+'; };
    std::vector<std::string> users;
    std::vector<std::string> groups;
    for (const std::string& spec : folders) {
        const std::size_t colon = spec.find(':');
        const std::string user = spec.substr(0, colon);
        if (lookedUp(user))
            users.push_back(user);
        if (colon != std::string::npos && lookedUp(spec.substr(colon + 1)))
            groups.push_back(spec.substr(colon + 1));
    }
    lookUpAhead(true, users);
    // The old "user.group", tried only where no user has the whole name.
    std::vector<std::string> dottedUsers;
    for (const std::string& spec : folders) {
        const std::size_t dot = spec.find('.');
        if (spec.find(':') != std::string::npos || dot == std::string::npos ||
            (lookedUp(spec) && lookUp(true, spec, true).found))
            continue;
        if (lookedUp(spec.substr(0, dot)))
            dottedUsers.push_back(spec.substr(0, dot));
        if (lookedUp(spec.substr(dot + 1)))
            groups.push_back(spec.substr(dot + 1));
    }
    lookUpAhead(true, dottedUsers);
    lookUpAhead(false, groups);
}

} // namespace safeop
