#pragma once

#include <QString>
#include <QStringList>

// The direct-send settings: where finished directory import files are sent, as whom, and what the import tool does
// with records that exist already. The server dialog's OK and Cancel write them; the direct sends read them. They
// live in memory for the run only: nothing reads them from or writes them to a file, the password included.
namespace ServerDirect {

extern QString NodePath;      // "/LDAPv3/127.0.0.1" at start
extern QString username;      // "diradmin" at start
extern QString password;      // empty at start
extern int DuplicateHandling; // 0 at start: an index into duplicateHandlingItems()
extern bool Cancel;           // the dialog was last closed with Cancel

// Gives the five their start values (done once at start-up, and by tests).
void init();

// The duplicate handling menu's items, index 0 to 4.
const QStringList& duplicateHandlingItems();

} // namespace ServerDirect

// What the server dialog (ServerDirectDialog) shows and does, apart from its controls.
namespace exportdirect::serverdialog {

// The node path pop-up's items: an empty item, then the two nodes of this server.
const QStringList& nodePathItems();

// The texts of the dialog's four fields and the chosen duplicate handling.
struct Fields
{
    QString nodePath;
    QString username;
    QString password;
    int duplicateHandling = 0;
    bool operator==(const Fields&) const = default;
};

// Event_Open: what a fresh dialog shows, from the settings (the pop-up stays on its empty first item).
Fields Event_Open();
// PopupMenu1_Change: the node path field's new text for the chosen pop-up item (the empty item empties it); the
// dialog then selects the whole text.
QString PopupMenu1_Change(int index);
// OKButton_Action: stores the fields exactly as typed and clears ServerDirect::Cancel.
void OKButton_Action(const Fields& fields);
// CancelButton_Action: sets ServerDirect::Cancel; the settings keep their values.
void CancelButton_Action();

} // namespace exportdirect::serverdialog
