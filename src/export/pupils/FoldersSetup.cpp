/*
 * Moves the four folder settings between Module1 and a form, showing each name list as
 * carriage-return text and parsing it back when stored.
 */
#include "export/pupils/FoldersSetup.h"

#include "accounts/Module1.h"
#include "export/pupils/PupilSettings.h"
#include "kit/KitString.h"

namespace exportpupils {

const QStringList& nameMenuItems()
{
    static const QStringList items{QStringLiteral("Short Names"), QStringLiteral("Names/Usernames")};
    return items;
}

QString joinFolderNames(const QStringList& names)
{
    return names.mid(1).join(QLatin1Char('\r'));
}

QStringList parseFolderNames(const QString& text)
{
    QString kept = text;
    // Only trailing returns go: A, two returns, B, return becomes empty element 0, then A, an
    // empty name, B.
    while (kept.endsWith(QLatin1Char('\r')))
        kept.chop(1);
    QStringList names{QString()};
    // Splitting an empty text would still yield one empty name.
    if (kept.isEmpty())
        return names;
    for (const QString& line : kept.split(QLatin1Char('\r')))
        names.append(kit::Left(line, InnerFolderNameLimit));
    return names;
}

FoldersSetupForm openFoldersSetup()
{
    FoldersSetupForm form;
    form.nameMenu = Module1::CFUseShortName ? 0 : 1;
    form.inside = joinFolderNames(Module1::CFInside);
    form.groupInside = joinFolderNames(Module1::CFGInside);
    // A new form already holds the unticked state, so only a set flag needs the action.
    if (Module1::egf) {
        form.egf = true;
        egfChanged(form);
    }
    return form;
}

void egfChanged(FoldersSetupForm& form)
{
    form.groupInsideEnabled = form.egf;
    form.groupInsideFocused = form.egf;
}

void storeFoldersSetup(const FoldersSetupForm& form)
{
    // Any index but 0, even -1, stores false.
    Module1::CFUseShortName = form.nameMenu == 0;
    Module1::CFInside = parseFolderNames(form.inside);
    Module1::CFGInside = parseFolderNames(form.groupInside);
    Module1::egf = form.egf;
}

} // namespace exportpupils
