/*
 * Asks the user for files, folders, message answers and modal window results, and lets a program
 * answer those questions in advance. A request is first recorded, then answered from the staged
 * list if an entry of its kind is waiting; failing that, unattended mode gives a cancel-like
 * answer, and only otherwise does a person get to decide. Modal windows differ in that they are
 * really shown, with the staged action run on them from inside a local event loop. The staged
 * answers, the recorded requests and the unattended switch live in one shared state without
 * locking, so calls belong on the GUI thread.
 */
#include "kit/ui/Dialogs.h"

#include "kit/FileType.h"
#include "kit/ui/Placement.h"
#include "kit/ui/Window.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace kit::dialogs {

namespace {

// One prepared answer. The kind decides which fields count: path for the file and folder dialogs,
// button for a message, windowName and action for a window.
struct Staged
{
    Kind kind = Kind::OpenFile;
    QString path;
    int button = 0;
    QString windowName;
    std::function<void(kit::Window*)> action;
};

// Staged entries go away as they are used, while requests keep growing until clearRequests().
struct State
{
    QList<Staged> staged;
    QList<Request> requests;
    bool unattended = false;
};

State& state()
{
    static State s;
    return s;
}

// Takes the oldest entry that fits and leaves the others in order. With open "A", message 1 and
// open "B" staged, a message takes the 1 and the next two open dialogs get A and then B. When
// nothing fits, out is left untouched.
bool takeStaged(Kind kind, Staged* out, const QString& windowName = QString())
{
    auto& staged = state().staged;
    for (int i = 0; i < staged.size(); ++i) {
        if (staged[i].kind != kind)
            continue;
        if (kind == Kind::Window && staged[i].windowName.compare(windowName, Qt::CaseInsensitive) != 0)
            continue;
        *out = staged.takeAt(i);
        return true;
    }
    return false;
}

void record(const Request& r)
{
    state().requests.append(r);
}

QString filterString(const QString& fileTypes)
{
    // Two semicolons are the separator Qt expects between name filters.
    return nameFilters(fileTypes).join(QStringLiteral(";;"));
}

// The first path the person chose in the dialog, empty after Cancel.
QString chosenPath(QFileDialog& dialog)
{
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                   : QString();
}

// The select-folder dialog with a prompt or an accept caption: Qt's own dialog, which has room for a line of text
// below its list.
QString folderDialog(QWidget* parent, const QString& title, const QString& startFolder, const QString& prompt,
                     const QString& acceptCaption)
{
    QFileDialog dialog(parent, title, startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    // Only Qt's own dialog has a grid to add a row to, so the native one must be ruled out before
    // layout() is asked for below.
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (!acceptCaption.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, acceptCaption);
    // Without a prompt, or if the layout is not a grid, the dialog opens without the extra line.
    // The label takes a new row under the last one and spans all columns.
    if (auto* grid = prompt.isEmpty() ? nullptr : qobject_cast<QGridLayout*>(dialog.layout())) {
        auto* label = new QLabel(prompt, &dialog);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
    return chosenPath(dialog);
}

QString fileDialog(Kind kind, QWidget* parent, const QString& title, const QString& fileTypes,
                   const QString& suggestedName, const QString& startFolder, const QString& acceptCaption = QString(),
                   const QString& prompt = QString())
{
    // Recorded before any answer is looked for, so the request is listed whether it is then
    // staged, refused unattended or shown.
    record({kind, title, prompt, suggestedName, fileTypes, {}, Icon::Note, acceptCaption});
    Staged s;
    // The staged path is returned as it is, without a check that it exists; an empty one reads as
    // Cancel to the caller.
    if (takeStaged(kind, &s))
        return s.path;
    if (state().unattended)
        return QString();
    switch (kind) {
    case Kind::OpenFile: {
        // The static call can use the desktop's native dialog but takes no caption for its button,
        // so a caption needs a dialog object.
        if (acceptCaption.isEmpty())
            return QFileDialog::getOpenFileName(parent, title, startFolder, filterString(fileTypes));
        QFileDialog dialog(parent, title, startFolder, filterString(fileTypes));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setLabelText(QFileDialog::Accept, acceptCaption);
        return chosenPath(dialog);
    }
    case Kind::SaveFile: {
        QString start = startFolder;
        // Folder "/tmp" and name "a.txt" start the dialog at "/tmp/a.txt"; without a folder the
        // name stands alone.
        if (!suggestedName.isEmpty())
            start = start.isEmpty() ? suggestedName : start + QLatin1Char('/') + suggestedName;
        return QFileDialog::getSaveFileName(parent, title, start, filterString(fileTypes));
    }
    case Kind::SelectFolder:
        if (prompt.isEmpty() && acceptCaption.isEmpty())
            return QFileDialog::getExistingDirectory(parent, title, startFolder);
        return folderDialog(parent, title, startFolder, prompt, acceptCaption);
    default:
        return QString();
    }
}

} // namespace

namespace {
Staged staged(Kind kind, const QString& path = QString())
{
    Staged s;
    s.kind = kind;
    s.path = path;
    return s;
}
} // namespace

void stageOpenFile(const QString& path)
{
    state().staged.append(staged(Kind::OpenFile, path));
}

void stageSaveFile(const QString& path)
{
    state().staged.append(staged(Kind::SaveFile, path));
}

void stageFolder(const QString& path)
{
    state().staged.append(staged(Kind::SelectFolder, path));
}

// The index counts the captions from 0 and is returned by messageBox unchecked, so it has to suit
// the buttons of the message it will meet.
void stageMessageButton(int buttonIndex)
{
    Staged s = staged(Kind::Message);
    s.button = buttonIndex;
    state().staged.append(s);
}

// The action waits for a showModal call on a window whose objectName matches without regard to
// case. It runs later, so whatever it captures must still be alive then.
void stageWindow(const QString& windowName, std::function<void(kit::Window*)> action)
{
    Staged s = staged(Kind::Window);
    s.windowName = windowName;
    s.action = std::move(action);
    state().staged.append(s);
}

// Drops only the unused answers; the recorded requests and the unattended switch stay as they are.
void clearStaged()
{
    state().staged.clear();
}

int stagedCount()
{
    return state().staged.size();
}

void setUnattended(bool on)
{
    state().unattended = on;
}

bool unattended()
{
    return state().unattended;
}

QList<Request> requests()
{
    return state().requests;
}

void clearRequests()
{
    state().requests.clear();
}

QString getOpenFile(QWidget* parent, const QString& title, const QString& fileTypes, const QString& startFolder,
                    const QString& acceptCaption)
{
    return fileDialog(Kind::OpenFile, parent, title, fileTypes, QString(), startFolder, acceptCaption);
}

namespace {

// A file dialog whose Open takes a folder as it is, where the plain dialog would enter it; a double click still
// enters a folder.
class ItemDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const QStringList chosen = selectedFiles();
        // A single existing path, file or folder, ends the dialog directly, because the base class
        // would enter the folder. Anything else, such as a typed name that does not exist, gets
        // the base class's usual checks.
        if (chosen.size() == 1 && QFileInfo::exists(chosen.first()))
            done(QDialog::Accepted);
        else
            QFileDialog::accept();
    }
};

} // namespace

QString getOpenItem(QWidget* parent, const QString& title, const QString& startFolder)
{
    // Recorded and staged as an ordinary open-file request, so stageOpenFile() answers this dialog
    // too, with a folder's path if need be.
    record({Kind::OpenFile, title, QString(), QString(), QString(), {}, Icon::Note, QString()});
    Staged s;
    if (takeStaged(Kind::OpenFile, &s))
        return s.path;
    if (state().unattended)
        return QString();
    ItemDialog dialog(parent, title, startFolder);
    // The Open button of Qt's own dialog goes through accept(), which ItemDialog overrides; a
    // native dialog decides for itself what Open does with a folder.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setFilter(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                    : QString();
}

QString getSaveFile(QWidget* parent, const QString& title, const QString& fileTypes, const QString& suggestedName,
                    const QString& startFolder)
{
    return fileDialog(Kind::SaveFile, parent, title, fileTypes, suggestedName, startFolder);
}

QString selectFolder(QWidget* parent, const QString& title, const QString& startFolder, const QString& prompt,
                     const QString& acceptCaption)
{
    return fileDialog(Kind::SelectFolder, parent, title, QString(), QString(), startFolder, acceptCaption, prompt);
}

// Returns the position of the pressed button in buttons: with "Save" and "Cancel", Cancel gives 1.
// An empty list stands for a single OK button. Unattended and with nothing staged, the answer is
// 0, the first button.
int messageBox(QWidget* parent, Icon icon, const QString& text, const QString& explanation,
               const QStringList& buttons)
{
    const QStringList captions = buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : buttons;
    record({Kind::Message, QString(), text, explanation, QString(), captions, icon, QString()});
    Staged s;
    if (takeStaged(Kind::Message, &s))
        return s.button;
    if (state().unattended)
        return 0;
    // An alert opens over the window the user works in, else over the main window, rather than wherever the
    // desktop puts a window of its own.
    QWidget* over = parent ? parent : QApplication::activeWindow();
    QMessageBox box(over ? over : placement::mainWindow());
    // An alert carries the program's name, so that it is never a window without a title.
    box.setWindowTitle(QGuiApplication::applicationDisplayName());
    box.setText(text);
    box.setInformativeText(explanation);
    box.setIcon(icon == Icon::Stop      ? QMessageBox::Critical
                : icon == Icon::Caution ? QMessageBox::Warning
                                        : QMessageBox::Information);
    QList<QPushButton*> pushButtons;
    for (const QString& caption : captions)
        pushButtons << box.addButton(caption, QMessageBox::AcceptRole);
    box.setDefaultButton(pushButtons.first());
    box.exec();
    // A box that ends without one of these buttons gives -1 from indexOf, which is raised to 0, so
    // callers get a valid index.
    return qMax(0, int(pushButtons.indexOf(qobject_cast<QPushButton*>(box.clickedButton()))));
}

// Shows the window and waits in a local event loop until it closes or is destroyed, then returns
// its modalResult(). The guarded pointer is needed because closing, or a staged action, may delete
// the window while this function is still using it.
int showModal(kit::Window* window, QWidget* sheetParent)
{
    QPointer<kit::Window> w(window);
    record({Kind::Window, window->objectName(), QString(), QString(), QString(), {}, Icon::Note, QString()});
    if (sheetParent) {
        // Setting the parent with flags hides a window, so this comes before show(). Keeping the
        // present flags preserves its window type, and the sheet then blocks its parent only.
        window->setParent(sheetParent, window->windowFlags() | Qt::Sheet);
        window->setWindowModality(Qt::WindowModal);
    } else {
        window->setWindowModality(Qt::ApplicationModal);
    }
    window->show();
    Staged s;
    const bool haveAction = takeStaged(Kind::Window, &s, window->objectName());
    int result = 0;
    QEventLoop loop;
    QObject::connect(window, &kit::Window::closed, &loop, [&] {
        // The result is read while the window still exists, since it may be gone by the time the
        // loop returns.
        if (w)
            result = w->modalResult();
        loop.quit();
    });
    // A window deleted without the closed signal would otherwise leave the loop waiting for good;
    // the result then stays 0.
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (haveAction) {
        // The zero timer delays the action until events are being processed. With the loop as its
        // context it is dropped if this function has already returned, which matters because the
        // lambda refers to local variables.
        QTimer::singleShot(0, &loop, [&] {
            if (w)
                guarded("staged dialog answer", [&] { s.action(w); });
            // The action may have closed or deleted the window itself. If it is still open,
            // unattended mode closes it so that the wait ends; otherwise it stays for the user.
            if (w && w->isVisible() && state().unattended)
                w->close();
        });
    } else if (state().unattended) {
        QTimer::singleShot(0, &loop, [&] {
            if (w)
                w->close();
        });
    }
    // The window may have closed itself during show(), before closed was connected; entering the
    // loop then would wait for a signal that has already passed.
    if (w && w->isVisible())
        loop.exec();
    // Covers the case where the loop was skipped and the lambda on closed did not run; a deleted
    // window leaves the value read earlier.
    if (w)
        result = w->modalResult();
    return result;
}

} // namespace kit::dialogs
