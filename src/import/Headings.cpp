/*
 * Supplies the fixed list of column headings and decides whether one more heading may join an
 * importing list. mayAppend asks mayRepeat first and scans the rows only for a heading that may
 * stand once. Both compare through kit::Same, so a difference in letter case does not make a new
 * heading. The list is the only thing kept between calls, and nothing changes it once it is built.
 */
#include "import/Headings.h"

#include "kit/KitString.h"

namespace importer {

const QStringList& attributeHeadings()
{
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid and callers share one list. kMostColumns in import/SourceCost.cpp is the number of
    // these rows, so adding or removing a heading means changing it there too.
    static const QStringList headings{
        QStringLiteral("<ignore>"),
        QStringLiteral("First Name"),
        QStringLiteral("Middle Name"),
        QStringLiteral("Last Name"),
        QStringLiteral("Full Name"),
        QStringLiteral("Username"),
        QStringLiteral("Short Name"),
        QStringLiteral("Generated UID"),
        QStringLiteral("Password"),
        QStringLiteral("Password Type"),
        QStringLiteral("Password Policy Options"),
        QStringLiteral("Expire"),
        QStringLiteral("Change"),
        QStringLiteral("Server URL"),
        QStringLiteral("URL Path"),
        QStringLiteral("NFS Path"),
        QStringLiteral("Home Directory Quota"),
        QStringLiteral("Mail Attribute"),
        QStringLiteral("MCX Settings"),
        QStringLiteral("MCX Flags"),
        QStringLiteral("Print Service User Data"),
        QStringLiteral("Forward Address"),
        QStringLiteral("Group(s)"),
        QStringLiteral("Primary Group ID"),
        QStringLiteral("User ID"),
        QStringLiteral("Comment"),
        QStringLiteral("Keywords separated by ,"),
        QStringLiteral("Shell Path"),
        QStringLiteral("Picture Path"),
        QStringLiteral("Student ID"),
        QStringLiteral("Title"),
        QStringLiteral("Organization"),
        QStringLiteral("Department"),
        QStringLiteral("Building"),
        QStringLiteral("Company"),
        QStringLiteral("Phone Number"),
        QStringLiteral("Mobile Number"),
        QStringLiteral("Fax Number"),
        QStringLiteral("Pager Number"),
        QStringLiteral("Email Address"),
        QStringLiteral("Street"),
        QStringLiteral("City"),
        QStringLiteral("State"),
        QStringLiteral("Country"),
        QStringLiteral("Postal Code"),
        QStringLiteral("SMB Home"),
        QStringLiteral("SMB Home Drive"),
        QStringLiteral("SMB Profile Path"),
        QStringLiteral("SMB Script Path"),
        QStringLiteral("Weblog URI"),
        QStringLiteral("IM Handle"),
        QStringLiteral("Services Locator"),
        QStringLiteral("URL"),
        QStringLiteral("Computer Name"),
        QStringLiteral("Ethernet Address"),
        QStringLiteral("<replacetag1>"),
        QStringLiteral("<replacetag2>"),
        QStringLiteral("<replacetag3>"),
        QStringLiteral("<replacetag4>"),
        QStringLiteral("<replacetag5>"),
    };
    return headings;
}

QString ignoreHeading()
{
    // A literal separate from the first row of attributeHeadings, so the two have to be changed
    // together.
    return QStringLiteral("<ignore>");
}

bool mayRepeat(const QString& heading)
{
    // The framework's string equality, which ignores case.
    return kit::Same(heading, ignoreHeading()) || kit::Same(heading, QStringLiteral("Group(s)"));
}

bool mayAppend(const QStringList& importingRows, const QString& heading)
{
    // Has to come before the scan, which would find the first "Group(s)" and turn the second away.
    if (mayRepeat(heading))
        return true;
    // With the rows "Username" and "City", "username" is refused at the first row, while "Title"
    // matches neither and is let in. An empty list accepts any heading.
    for (const QString& row : importingRows) {
        if (kit::Same(row, heading))
            return false;
    }
    return true;
}

} // namespace importer
