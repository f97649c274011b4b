#include "export/pupils/SafeNames.h"

namespace exportpupils {

QString nameProblem(const QString& name, LeadingDash dash)
{
    if (name.isEmpty())
        return QStringLiteral("it is empty");
    for (const QChar c : name) {
        if (c == QLatin1Char('/'))
            return QStringLiteral("it holds a \"/\"");
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("it holds a control character");
    }
    if (name.startsWith(QLatin1Char('.')))
        return QStringLiteral("it begins with \".\"");
    if (dash == LeadingDash::Refused && name.startsWith(QLatin1Char('-')))
        return QStringLiteral("it begins with \"-\"");
    return {};
}

InnerFolder makeInnerFolder(const kit::FolderItem& parent, const QString& name, LeadingDash dash)
{
    InnerFolder folder;
    folder.problem = nameProblem(name, dash);
    if (!folder.problem.isEmpty())
        return folder;
    folder.item = parent.child(name);
    if (!folder.item.exists()) {
        if (folder.item.createAsFolder()) {
            folder.created = true;
            return folder;
        }
        // A folder made by someone else in the meantime is as good; anything else stands in the way.
        if (!folder.item.exists()) {
            folder.failed = true;
            return folder;
        }
    }
    if (!folder.item.isFolder())
        folder.problem = QStringLiteral("an item of that name is in the way that is not a folder");
    return folder;
}

} // namespace exportpupils
