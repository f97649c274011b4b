/*
 * Holds the direct-send settings as namespace variables, together with the server dialog's logic
 * free of controls. Opening copies the settings into a Fields value and OK copies one back. Both
 * answers write the Cancel flag, so a sender can read the outcome once the dialog has closed.
 */
#include "export/direct/ServerDirect.h"

namespace ServerDirect {

QString NodePath = QStringLiteral("/LDAPv3/127.0.0.1");
QString username = QStringLiteral("diradmin");
QString password;
int DuplicateHandling = 0;
bool Cancel = false;

// These values repeat the initialisers above, so a new start value has to go in both places.
void init()
{
    NodePath = QStringLiteral("/LDAPv3/127.0.0.1");
    username = QStringLiteral("diradmin");
    password.clear();
    DuplicateHandling = 0;
    Cancel = false;
}

const QStringList& duplicateHandlingItems()
{
    // DuplicateHandling stores a position in this list, so the order carries meaning: 2 is "Add to
    // empty fields".
    static const QStringList items{
        QStringLiteral("Overwrite existing record"),  QStringLiteral("Ignore new record"),
        QStringLiteral("Add to empty fields"),        QStringLiteral("Append to existing record"),
        QStringLiteral("Don't check for duplicates"),
    };
    return items;
}

} // namespace ServerDirect

namespace exportdirect::serverdialog {

const QStringList& nodePathItems()
{
    static const QStringList items{QString(), QStringLiteral("/LDAPv3/127.0.0.1"), QStringLiteral("/Local/Default")};
    return items;
}

Fields Event_Open()
{
    return Fields{ServerDirect::NodePath, ServerDirect::username, ServerDirect::password,
                  ServerDirect::DuplicateHandling};
}

QString PopupMenu1_Change(int index)
{
    // value() gives an empty string for an index outside the list, so -1 empties the path as item
    // 0 does.
    return nodePathItems().value(index);
}

void OKButton_Action(const Fields& fields)
{
    ServerDirect::DuplicateHandling = fields.duplicateHandling;
    ServerDirect::NodePath = fields.nodePath;
    ServerDirect::password = fields.password;
    ServerDirect::username = fields.username;
    ServerDirect::Cancel = false;
}

void CancelButton_Action()
{
    ServerDirect::Cancel = true;
}

} // namespace exportdirect::serverdialog
