#pragma once

#include "Chown.h"

#include "rootwalk/Steps.h"

#include <string>
#include <vector>

// The Distributor's owner step: what chown -R -h -- FOLDER ITEM does, run in the folder served, carried out by the
// helper with no program started for it. The folder's name is chown's owner words, read and looked up as chown reads
// them (a user by name or by number; "user:group" and the old "user.group" where the name says so); the item and all
// it holds take that owner, a link itself and never what it leads to, a folder after what it holds; what cannot be
// changed is said as chown says it, names relative to the folder as chown run there gives them.
//
// No entry a user swaps in takes root's change. A copy of root's is given away while it still lies in root's own
// staging folder, where no one else can reach anything; a copy that is no folder is held open there and given away
// through that descriptor once placed. Only an item of the user's that the copy merged into or left standing is
// walked in the user's folder, through descriptors of what the walk looked at; there a file of another owner's that
// has other names too (a hard link), or of another group where the name gives a group alone, is left as it is and
// named, since it may be root's file the user linked in.
namespace safeop {

class ItemOwner
{
public:
    ItemOwner(const std::string& folder, const std::string& item);

    const std::string& item() const { return m_item; }
    // The copy lies whole in the open staging folder, about to be placed: the item's copy, when it is a folder, is
    // given away there; any other is held open.
    void staged(int staging);
    // The owner and group a copy of a file takes as it replaces the user's file of its name inside the user's item
    // (given as cp gives them): the ones this step gives it next, where its words name them. A copy of several names
    // is then the user's own when this step walks the item, as a copy of root's that it gave away in the staging
    // folder is, and only a file the user linked in is another owner's.
    void replacing(uid_t* uid, gid_t* gid) const;
    // The item's staged copy was moved to the item's name as it was made: not merged into the user's item, nor kept
    // from replacing it.
    void moved() { m_moved = true; }
    // The item's copy, a file placed whole, is held open at fd (which this step now owns), to be given away through
    // it.
    void hold(int fd) { m_held.reset(fd); }
    // Gives away what is not given yet: the staged copy held open, or else the item as it stands in the open folder
    // dir. Says what chown says of its words (a name that is no user's) or of what it could not change; true when
    // every change was made.
    bool finish(int dir);

private:
    void warn();

    ChownWords m_how;
    std::string m_item;
    bool m_warned = false;
    bool m_moved = false;
    bool m_given = false; // the staged folder was given away, m_givenWhole saying whether entirely
    bool m_givenWhole = true;
    rootwalk::Fd m_held; // the staged copy that is no folder, an O_PATH descriptor
};

// Looks up ahead the users and groups that the folders' names ask for as owner words, in a few programs for the whole
// list rather than one for each name the system's files do not hold.
void lookUpOwnersAhead(const std::vector<std::string>& folders);

} // namespace safeop
