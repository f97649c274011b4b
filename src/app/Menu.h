#pragma once

#include <QMenuBar>
#include <QPointer>

class QAction;
class QMenu;

namespace kit {
class Window;
}

// The application's menu bar: the File, Edit, View, Window and Help menus.
// Every item carries its name (objectName) and is found, bound and dispatched
// by that name, never by its position. Before a menu opens and before a key
// equivalent is matched, the enabling pass decides every item's state afresh:
// all items start disabled, the front window's and the application's enabling
// events enable items, and an item marked for automatic enabling is enabled
// when a handler for its name is reachable from the front window.
class Menu : public QMenuBar
{
    Q_OBJECT
public:
    Menu();
    ~Menu() override;

    // The one menu bar of the process, created on first use.
    static Menu* instance();
    // The menu bar when it exists, without creating it.
    static Menu* existing();

    // The five menu builders, in the order the constructor runs them.
    void Untitled0(); // File
    void Untitled2(); // Edit
    void Untitled3(); // View
    void Untitled4(); // Window
    void Untitled5(); // Help

    // The item of that name anywhere in the bar, the menus' title items
    // included; names match without regard to case. nullptr when none.
    QAction* item(const QString& name) const;
    // Every item of every menu, separators included, in screen order.
    QList<QAction*> items() const;
    // The item is enabled by the pass when a handler for its name is reachable.
    static bool isAutoEnable(const QAction* item);

    // The enabling pass for the given front window (nullptr: no window).
    void enableMenuItems(kit::Window* front);
    // The enabling pass for the current front window.
    void enableMenuItems();

    // Runs the command of an item: the front window's handler for the name,
    // then the application's; an Edit command that neither handles goes to
    // the focused text field. True when it was handled.
    static bool runCommand(const QString& itemName);

private:
    class PassBeforeShortcuts;
    QMenu* appendMenu(const QString& name, bool autoEnable, const QString& caption);
    QAction* appendItem(const QString& menuName, const QString& name, bool autoEnable, const QString& caption,
                        const QString& shortcut);
    void itemChosen(QAction* item);
    PassBeforeShortcuts* m_filter = nullptr;
    bool m_inPass = false;
    // The pass runs for a key about to be matched, not for a menu about to open.
    bool m_forKeys = false;
};

// The accessors of the items that code changes at run time.
namespace app {
QAction* FileImport();
QAction* FileExportMenu();
QAction* PreviewMenu();
QAction* FileSetupMenu();
QAction* ViewEnterFullScreen();
QAction* FileCloseWindow();
QAction* EditSelectAll();
QAction* EditPreferences();
QAction* WindowMinimize();
QAction* KavrelundMenu();
QAction* WindowAboutKavrelund();
QAction* AppleAboutKavrelund();
QAction* UpdateMenu();

// Turns a shortcut of the menu table ("Cmd+I", "Cmd+,", "Cmd+Control+F") into
// this system's key sequence: Command becomes Ctrl and Control becomes Meta.
QKeySequence keySequence(const QString& shortcut);
} // namespace app
