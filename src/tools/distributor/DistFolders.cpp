#include "tools/distributor/DistFolders.h"

#include "accounts/Module1.h"
#include "accounts/ShortNameTemplate.h"
#include "accounts/UserNameAssembly.h"
#include "accounts/UsersModule.h"
#include "kit/CoopThread.h"
#include "kit/FileName.h"
#include "tools/distributor/DistScript.h"

namespace distributortool {

std::optional<QString> logHeader(int copydelete, const QString& sourcePath)
{
    const QString cr = QStringLiteral("\r");
    switch (copydelete) {
    case 0:
        return QStringLiteral("Copying ") + sourcePath + cr + QStringLiteral("to the following folders:") + cr + cr;
    case 1:
        return QStringLiteral("Deleting and copying ") + sourcePath + cr + QStringLiteral("to the following folders:") +
               cr + cr;
    case 2:
        return QStringLiteral("Deleting ") + sourcePath + cr + QStringLiteral("from the following folders:") + cr + cr;
    default:
        return std::nullopt;
    }
}

bool tableNames(int within, QSet<QString>* names)
{
    names->clear();
    if (within != 2 && within != 3)
        return true;
    const bool done = within == 2 ? Module1::ConcatenationShort() : Module1::Concatenation();
    if (!done)
        return false;
    const QStringList& column = within == 2 ? UsersModule::ASIPShort : UsersModule::username;
    for (int row = 1; row <= Module1::numofusers; ++row)
        if (const QString name = UsersModule::cell(column, row); !name.isEmpty())
            names->insert(kit::fileNameKey(name));
    return true;
}

kit::FolderItem chosenDestination(const kit::FolderItem& folder)
{
    const kit::FolderItem real = folder.resolved();
    return real.isValid() ? real : folder;
}

// The path of the folder the sub-path names in a destination folder: a sub-path typed without its leading "/" is
// still below that folder.
QString pathBelow(const QString& folder, const QString& subfolder)
{
    return folder + (subfolder.isEmpty() || subfolder.startsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
           subfolder;
}

FolderChoice chooseFolders(const kit::FolderItem& parent, int within, const QString& subfolder,
                           const QSet<QString>& names)
{
    FolderChoice choice;
    for (const kit::FolderItem& entry : parent.children()) {
        // A link is no folder of the parent's own: served under its name the helper would refuse it, and served
        // under its target's name it would serve another entry (or one outside) twice. It is named instead.
        const bool link = entry.isSymlink();
        const kit::FolderItem item = link ? entry.resolved() : entry;
        if (item.isValid() && item.isFolder()) {
            const QString name = entry.name();
            bool accepted = false;
            switch (within) {
            case 0:
                accepted = true;
                break;
            case 1:
                accepted = !name.startsWith(QLatin1Char('.'));
                break;
            case 2:
            case 3:
                accepted = names.contains(kit::fileNameKey(name));
                break;
            default:
                break;
            }
            if (accepted && link) {
                choice.skippedLinks.append(kit::shownFileName(entry.posixPath()));
            } else if (accepted) {
                choice.l.append(quotedName(name));
                choice.LogFolder.append(pathBelow(kit::shownFileName(item.posixPath()), subfolder) + QLatin1Char('\r'));
            }
        }
        kit::YieldToNextThread();
    }
    return choice;
}

QString skippedLinkLine(const QString& path)
{
    return QStringLiteral("Skipped: ") + path + QStringLiteral(" is a link, not a folder") + QLatin1Char('\r');
}

} // namespace distributortool
