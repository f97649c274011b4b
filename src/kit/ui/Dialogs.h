#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace kit {
class Window;
}

// Every modal dialog of the program goes through this layer: open, save and
// select-folder dialogs, message boxes and modal windows or sheets. A test
// stages the answers in advance, so a whole command runs without a person;
// each staged answer is used once, in order, by the next dialog of its kind.
namespace kit::dialogs {

enum class Kind { OpenFile, SaveFile, SelectFolder, Message, Window };
enum class Icon { Stop = 0, Caution = 1, Note = 2 };

struct Request
{
    Kind kind;
    QString title;     // dialog title or window name
    QString prompt;    // message text
    QString detail;    // explanation of a message, or the suggested file name
    QString fileTypes; // the file type names the dialog filters by
    QStringList buttons;
    Icon icon = Icon::Note;  // of a message
    QString acceptCaption;   // of an open or select-folder dialog's accept button; empty for the platform's own
};

// Staged answers. An empty path stands for Cancel.
void stageOpenFile(const QString& path);
void stageSaveFile(const QString& path);
void stageFolder(const QString& path);
void stageMessageButton(int buttonIndex);
// Runs action on the window (found by objectName) once it is shown modally;
// the action fills its controls and closes it as a person would.
void stageWindow(const QString& windowName, std::function<void(kit::Window*)> action);
void clearStaged();
int stagedCount();

// In unattended mode a dialog with nothing staged is answered with Cancel (or
// the first button, or the window closed) instead of waiting for a person.
void setUnattended(bool unattended);
bool unattended();

// Every dialog asked for, in order; tests read and clear it.
QList<Request> requests();
void clearRequests();

// acceptCaption names the accept button ("Import"); empty keeps the platform's "Open".
QString getOpenFile(QWidget* parent, const QString& title, const QString& fileTypes,
                    const QString& startFolder = QString(), const QString& acceptCaption = QString());
// An open panel for one file or one folder, hidden items listed; a staged open-file answer answers it.
QString getOpenItem(QWidget* parent, const QString& title, const QString& startFolder = QString());
QString getSaveFile(QWidget* parent, const QString& title, const QString& fileTypes,
                    const QString& suggestedName, const QString& startFolder = QString());
// prompt: a line in the dialog saying what the folder is for (empty: none); acceptCaption names the accept button
// ("Select"; empty keeps the platform's own). A staged answer sees both in the request.
QString selectFolder(QWidget* parent, const QString& title, const QString& startFolder = QString(),
                     const QString& prompt = QString(), const QString& acceptCaption = QString());
// Returns the index of the button clicked; buttons empty means one "OK".
int messageBox(QWidget* parent, Icon icon, const QString& text, const QString& explanation,
               const QStringList& buttons = {});
// Shows window modally (application-modal, or as a sheet over parent) and
// returns when it has closed; the result is the window's modalResult().
int showModal(kit::Window* window, QWidget* sheetParent = nullptr);

} // namespace kit::dialogs
