/*
 * Builds the menu bar, decides which items are enabled and carries out the chosen one. Items are
 * found by object name, which is also their key in the handler tables of the front window and of
 * App. An enabling pass runs when a menu opens and before a key is matched: it switches all items
 * off, lets the front window and App switch some on, then adds auto-enable items with a handler
 * and the Edit items the focused text field supports. Chosen items go through
 * App::dispatchMenuCommand, with the focused field as fallback for Edit commands; Quit has its own
 * route.
 */
#include "app/Menu.h"

#include "app/App.h"
#include "kit/ui/Application.h"
#include "kit/ui/SheetBlock.h"
#include "kit/ui/TextView.h"
#include "kit/ui/Window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// A QPointer turns null by itself when the bar is destroyed, so existing() then reports none and
// instance() builds a new one.
QPointer<Menu>& menuSlot()
{
    static QPointer<Menu> menu;
    return menu;
}

// Names of dynamic properties on the actions. An action without the property reads as false, so
// only the Quit item has to set kQuitItem.
constexpr const char* kAutoEnable = "autoEnable";
constexpr const char* kQuitItem = "quitItem";

// The focused text field, when one has the keyboard focus: an editable field, or a read-only report view (the
// Duplicates tab's report, for one), whose text can be selected and copied.
QWidget* focusedTextField()
{
    QWidget* w = QApplication::focusWidget();
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w) ||
        qobject_cast<kit::TextView*>(w))
        return w;
    // The focus may sit on the report view's viewport.
    if (w && qobject_cast<kit::TextView*>(w->parentWidget()))
        return w->parentWidget();
    return nullptr;
}

// The defaults describe a field that permits nothing: no undo, no selection, read-only and empty.
struct FieldState
{
    bool undo = false;
    bool selection = false;
    bool readOnly = true;
    bool hasText = false;
};

FieldState fieldState(QWidget* w)
{
    FieldState s;
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        s.undo = line->isUndoAvailable();
        s.selection = line->hasSelectedText();
        s.readOnly = line->isReadOnly();
        s.hasText = !line->text().isEmpty();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        s.undo = plain->document()->isUndoAvailable();
        s.selection = plain->textCursor().hasSelection();
        s.readOnly = plain->isReadOnly();
        s.hasText = !plain->document()->isEmpty();
    } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
        s.undo = rich->document()->isUndoAvailable();
        s.selection = rich->textCursor().hasSelection();
        s.readOnly = rich->isReadOnly();
        s.hasText = !rich->document()->isEmpty();
    } else if (auto* view = qobject_cast<kit::TextView*>(w)) {
        // undo stays false and readOnly stays true here, so a report view can enable Copy and
        // Select All but none of the commands that change text.
        s.selection = view->hasSelection();
        // Select All is offered whatever the report holds.
        s.hasText = true;
    }
    return s;
}

// What the focused text field enables of the Edit menu.
void enableEditItems(Menu& bar)
{
    QWidget* field = focusedTextField();
    if (!field)
        return;
    const FieldState s = fieldState(field);
    // A clipboard without text, such as one holding just an image, gives an empty string and
    // leaves Paste off.
    const bool clipboardText = QApplication::clipboard() && !QApplication::clipboard()->text().isEmpty();
    // This switches items on and never off, so an item that a window's enabling event has already
    // enabled stays enabled when the field has no use for it.
    auto enable = [&bar](const char* name, bool on) {
        if (QAction* a = bar.item(QString::fromLatin1(name)); a && on)
            a->setEnabled(true);
    };
    enable("EditUndo", s.undo && !s.readOnly);
    enable("EditCut", s.selection && !s.readOnly);
    enable("EditCopy", s.selection);
    enable("EditPaste", clipboardText && !s.readOnly);
    enable("EditClear", s.selection && !s.readOnly);
    enable("EditSelectAll", s.hasText);
}

// Performs an Edit command on the focused text field.
bool runEditCommand(const QString& name)
{
    QWidget* field = focusedTextField();
    if (!field)
        return false;
    // The report view is called directly and knows two commands. Any other returns false, which
    // runCommand passes on as not handled.
    if (auto* view = qobject_cast<kit::TextView*>(field)) {
        if (name.compare(QLatin1String("EditCopy"), Qt::CaseInsensitive) == 0) {
            view->copy();
            return true;
        }
        if (name.compare(QLatin1String("EditSelectAll"), Qt::CaseInsensitive) == 0) {
            view->selectAll();
            return true;
        }
        return false;
    }
    // These are slot names called through the meta-object. QLineEdit, QPlainTextEdit and QTextEdit
    // share no text-editing base class, but all three have slots with these names, so one table
    // serves them.
    static const struct
    {
        const char* item;
        const char* slot;
    } commands[] = {{"EditUndo", "undo"}, {"EditCut", "cut"},     {"EditCopy", "copy"},
                    {"EditPaste", "paste"}, {"EditSelectAll", "selectAll"}};
    for (const auto& c : commands) {
        if (name.compare(QLatin1String(c.item), Qt::CaseInsensitive) == 0)
            return QMetaObject::invokeMethod(field, c.slot);
    }
    // Clear is not in the table because the widgets' clear slot would empty the whole field, while
    // this command removes the selection. With nothing selected, removeSelectedText() does
    // nothing, but del() on a line edit deletes the character to the right of the cursor.
    // textCursor() returns a copy, yet removing text through it changes the document.
    if (name.compare(QLatin1String("EditClear"), Qt::CaseInsensitive) == 0) {
        if (auto* line = qobject_cast<QLineEdit*>(field))
            line->del();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
            plain->textCursor().removeSelectedText();
        else if (auto* rich = qobject_cast<QTextEdit*>(field))
            rich->textCursor().removeSelectedText();
        return true;
    }
    return false;
}

} // namespace

// Runs the enabling pass before a key equivalent is matched: the shortcut
// override comes to the focus widget ahead of the shortcut map.
class Menu::PassBeforeShortcuts : public QObject
{
public:
    explicit PassBeforeShortcuts(Menu* bar) : QObject(bar), m_bar(bar) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A disabled action does not answer its shortcut, so the states must be fresh by now;
        // those from the last time a menu opened may no longer fit the front window or the focus.
        // The event itself is passed on unconsumed.
        if (event->type() == QEvent::ShortcutOverride) {
            // Tells the pass that a key press started it, which matters for Quit while a sheet is
            // open.
            m_bar->m_forKeys = true;
            m_bar->enableMenuItems();
            m_bar->m_forKeys = false;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Menu* m_bar;
};

Menu::Menu()
{
    setObjectName(QStringLiteral("Menu"));
    // The bar lives in the main window on this system; it never moves to a
    // desktop-wide menu, so that every window's keys reach the same items.
    setNativeMenuBar(false);
    menuSlot() = this;
    // The order of these calls is the order of the menus from left to right: File, Edit, View,
    // Window, Help.
    Untitled0();
    Untitled2();
    Untitled3();
    Untitled4();
    Untitled5();
    m_filter = new PassBeforeShortcuts(this);
    // Installed on the application rather than on the bar, so that keys pressed in other windows
    // also refresh the items first.
    qApp->installEventFilter(m_filter);
    // A menu left open while a sheet of running work closes offers its items again at once.
    kit::SheetBlock::setOnEnded([this] {
        for (QMenu* menu : findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (menu->isVisible()) {
                // One pass covers the items of all menus, so the search can stop at the first
                // visible one.
                enableMenuItems();
                return;
            }
        }
    });
}

Menu::~Menu()
{
    // The callback captures this bar and must not outlive it.
    kit::SheetBlock::setOnEnded({});
    // The filter is a child and is deleted only after this body, in QObject's destructor, yet it
    // holds a plain pointer to the bar. Removing it now keeps a late key event from reaching a
    // half-destroyed bar. qApp is null when the application object has gone first.
    if (qApp)
        qApp->removeEventFilter(m_filter);
}

Menu* Menu::instance()
{
    // The constructor stores the new bar in the slot, so the result of new is not needed here. The
    // bar is created without a parent and belongs to the window that hosts it.
    if (!menuSlot())
        new Menu();
    return menuSlot();
}

Menu* Menu::existing()
{
    return menuSlot();
}

QMenu* Menu::appendMenu(const QString& name, bool autoEnable, const QString& caption)
{
    auto* menu = new QMenu(caption, this);
    menu->setObjectName(name);
    QAction* title = menu->menuAction();
    // The menu and its title action carry the same name: appendItem finds the menu by it, and
    // item() returns the title action for it.
    title->setObjectName(name);
    title->setProperty(kAutoEnable, autoEnable);
    addMenu(menu);
    // Refreshes the states just before the menu appears, so they match the window that is in front
    // at that moment.
    connect(menu, &QMenu::aboutToShow, this, [this] { enableMenuItems(); });
    return menu;
}

QAction* Menu::appendItem(const QString& menuName, const QString& name, bool autoEnable, const QString& caption,
                          const QString& shortcut)
{
    // The menu must already have been added by appendMenu under exactly this name; this lookup is
    // case-sensitive, unlike the one in item().
    QMenu* menu = findChild<QMenu*>(menuName, Qt::FindDirectChildrenOnly);
    auto* a = new QAction(menu);
    a->setObjectName(name);
    a->setProperty(kAutoEnable, autoEnable);
    // A caption of "-" makes a separator, which gets no text, keys or connection and so can never
    // be chosen.
    if (caption == QLatin1String("-")) {
        a->setSeparator(true);
    } else {
        a->setText(caption);
        QList<QKeySequence> keys;
        if (!shortcut.isEmpty())
            keys << app::keySequence(shortcut);
        // Full screen also answers the key this desktop uses for it.
        if (name == QLatin1String("ViewEnterFullScreen"))
            keys << QKeySequence(Qt::Key_F11);
        a->setShortcuts(keys);
        // The bar sits in one window, but with this context its keys work while any window of the
        // application is active.
        a->setShortcutContext(Qt::ApplicationShortcut);
        connect(a, &QAction::triggered, this, [this, a] { itemChosen(a); });
    }
    menu->addAction(a);
    return a;
}

void Menu::Untitled0()
{
    // Apart from Quit, the entries of this menu do not auto-enable: a handler alone leaves them
    // grey until an enabling event switches them on.
    const QString m = QStringLiteral("UntitledMenu6");
    appendMenu(m, false, QStringLiteral("File"));
    appendItem(m, QStringLiteral("FileImport"), false, QStringLiteral("Import…"), QStringLiteral("Cmd+I"));
    appendItem(m, QStringLiteral("UntitledMenu9"), false, QStringLiteral("-"), {});
    appendItem(m, QStringLiteral("FileSetupMenu"), false, QStringLiteral("Setup…"), QStringLiteral("Cmd+T"));
    appendItem(m, QStringLiteral("PreviewMenu"), false, QStringLiteral("Preview…"), {});
    appendItem(m, QStringLiteral("FileExportMenu"), false, QStringLiteral("Export…"), QStringLiteral("Cmd+E"));
    appendItem(m, QStringLiteral("UntitledMenu8"), false, QStringLiteral("-"), {});
    appendItem(m, QStringLiteral("FileCloseWindow"), false, QStringLiteral("Close Window"), QStringLiteral("Cmd+W"));
    appendItem(m, QStringLiteral("UntitledMenu7"), false, QStringLiteral("-"), {});
    QAction* quit = appendItem(m, QStringLiteral("FileQuit"), true, QStringLiteral("Quit Kavrelund"),
                               QStringLiteral("Cmd+Q"));
    quit->setMenuRole(QAction::QuitRole);
    // The mark has two effects: the item stays available while a sheet of running work is open,
    // and itemChosen sends it to the quit route instead of a handler.
    quit->setProperty(kQuitItem, true);
}

void Menu::Untitled2()
{
    const QString m = QStringLiteral("UntitledMenu2");
    appendMenu(m, false, QStringLiteral("Edit"));
    appendItem(m, QStringLiteral("EditUndo"), false, QStringLiteral("Undo"), QStringLiteral("Cmd+Z"));
    appendItem(m, QStringLiteral("UntitledMenu5"), false, QStringLiteral("-"), {});
    appendItem(m, QStringLiteral("EditCut"), false, QStringLiteral("Cut"), QStringLiteral("Cmd+X"));
    appendItem(m, QStringLiteral("EditCopy"), false, QStringLiteral("Copy"), QStringLiteral("Cmd+C"));
    appendItem(m, QStringLiteral("EditPaste"), false, QStringLiteral("Paste"), QStringLiteral("Cmd+V"));
    appendItem(m, QStringLiteral("EditClear"), false, QStringLiteral("Clear"), {});
    appendItem(m, QStringLiteral("UntitledMenu4"), false, QStringLiteral("-"), {});
    appendItem(m, QStringLiteral("EditSelectAll"), false, QStringLiteral("Select All"), QStringLiteral("Cmd+A"));
    appendItem(m, QStringLiteral("UntitledMenu3"), true, QStringLiteral("-"), {});
    QAction* prefs = appendItem(m, QStringLiteral("EditPreferences"), false, QStringLiteral("Preferences…"),
                                QStringLiteral("Cmd+,"));
    prefs->setMenuRole(QAction::PreferencesRole);
}

void Menu::Untitled3()
{
    // The entries of this menu auto-enable: ViewMover, for example, becomes available once the
    // front window or App has a handler under that name, without a line in an enabling event.
    const QString m = QStringLiteral("ViewMenu");
    appendMenu(m, true, QStringLiteral("View"));
    appendItem(m, QStringLiteral("ViewAccounts"), true, QStringLiteral("Accounts"), QStringLiteral("Cmd+1"));
    appendItem(m, QStringLiteral("ViewDistributor"), true, QStringLiteral("Distributor"), QStringLiteral("Cmd+2"));
    appendItem(m, QStringLiteral("ViewMover"), true, QStringLiteral("Mover"), QStringLiteral("Cmd+3"));
    appendItem(m, QStringLiteral("ViewPermissions"), true, QStringLiteral("Permissions"), QStringLiteral("Cmd+4"));
    appendItem(m, QStringLiteral("ViewArchiver"), true, QStringLiteral("Archiver"), QStringLiteral("Cmd+5"));
    appendItem(m, QStringLiteral("UntitledSeparator"), true, QStringLiteral("-"), {});
    appendItem(m, QStringLiteral("ViewEnterFullScreen"), true, QStringLiteral("Enter Full Screen"),
               QStringLiteral("Cmd+Control+F"));
}

void Menu::Untitled4()
{
    const QString m = QStringLiteral("WindowMenu1");
    appendMenu(m, false, QStringLiteral("Window"));
    appendItem(m, QStringLiteral("WindowMinimize"), false, QStringLiteral("Minimize"), QStringLiteral("Cmd+M"));
    appendItem(m, QStringLiteral("UntitledMenu0"), true, QStringLiteral("-"), {});
    appendItem(m, QStringLiteral("KavrelundMenu"), false, QStringLiteral("Kavrelund Window"), {});
    appendItem(m, QStringLiteral("WindowAboutKavrelund"), true, QStringLiteral("About Kavrelund"), {});
}

void Menu::Untitled5()
{
    // This system has no application menu: the items that go there on other
    // systems stay in the Help menu, below the help itself.
    const QString m = QStringLiteral("HelpMenu");
    appendMenu(m, false, QStringLiteral("Help"));
    QAction* help = appendItem(m, QStringLiteral("HelpKavrelundHelp"), true, QStringLiteral("Kavrelund Help"), {});
    appendItem(m, QStringLiteral("UntitledItem"), true, QStringLiteral("-"), {});
    QAction* about = appendItem(m, QStringLiteral("AppleAboutKavrelund"), false, QStringLiteral("About Kavrelund..."),
                                {});
    about->setMenuRole(QAction::AboutRole);
    QAction* update = appendItem(m, QStringLiteral("UpdateMenu"), false, QStringLiteral("Check for update…"), {});
    update->setMenuRole(QAction::ApplicationSpecificRole);
    Q_UNUSED(help);
}

QAction* Menu::item(const QString& name) const
{
    // Menus are searched in the order they were added, each title before its entries, ignoring
    // case. The first match wins, so names must differ by more than case. An unknown name gives
    // nullptr.
    for (QMenu* menu : findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (menu->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return menu->menuAction();
        for (QAction* a : menu->actions()) {
            if (a->objectName().compare(name, Qt::CaseInsensitive) == 0)
                return a;
        }
    }
    return nullptr;
}

QList<QAction*> Menu::items() const
{
    // Titles are left out, so the enabling pass cannot grey out a whole menu. Separators are
    // included, and callers have to skip them where it matters.
    QList<QAction*> out;
    for (QAction* title : actions()) {
        if (QMenu* menu = title->menu())
            out += menu->actions();
    }
    return out;
}

bool Menu::isAutoEnable(const QAction* item)
{
    return item && item->property(kAutoEnable).toBool();
}

void Menu::enableMenuItems(kit::Window* front)
{
    // A pass started from inside another one, for instance by an enabling event that lets events
    // run, would switch off what the outer pass has already enabled.
    if (m_inPass)
        return;
    m_inPass = true;
    const QList<QAction*> all = items();
    // Starting from everything disabled means an item is on afterwards only if this pass found a
    // reason for it; nothing carries over from the previous front window.
    for (QAction* a : all)
        a->setEnabled(false);
    // While a sheet of running work hangs over the window of the bar, the bar offers Quit alone: the work
    // reads the table and the settings, and nothing else may start beside it. While the sheet itself takes the
    // keys, its own Quit key serves, and the bar's would make the key ambiguous there.
    if (kit::Window* sheet = kit::SheetBlock::sheetOver(window())) {
        // Opening a menu with the mouse leaves m_forKeys false, so Quit stays enabled even with
        // the sheet in front. A key press with the sheet in front disables it; a key press in
        // another window does not.
        const bool sheetTakesTheKey = m_forKeys && front == sheet;
        for (QAction* a : all) {
            if (a->property(kQuitItem).toBool())
                a->setEnabled(!sheetTakesTheKey);
        }
        m_inPass = false;
        return;
    }
    // An exception leaving this method would leave m_inPass set, and each later pass would return
    // at once with the items frozen.
    try {
        if (front)
            front->Event_EnableMenuItems();
    } catch (...) {
        // A failing enabling event leaves the items it had not reached disabled.
    }
    // There is no application object before App is constructed or after it is destroyed. App's
    // event runs second and only switches items on, so it adds to the window's choices and takes
    // none back.
    App* app = App::instance();
    try {
        if (app)
            app->Event_EnableMenuItems();
    } catch (...) {
    }
    for (QAction* a : all) {
        if (a->isSeparator())
            continue;
        // Quit needs no handler, because itemChosen deals with it before any handler table is
        // consulted.
        if (a->property(kQuitItem).toBool()) {
            a->setEnabled(true);
            continue;
        }
        // Items without the auto-enable mark keep exactly what the enabling events gave them.
        if (!isAutoEnable(a) || a->isEnabled())
            continue;
        const QString name = a->objectName();
        // These are the same two tables that App::dispatchMenuCommand consults, so an item enabled
        // here has a handler to run.
        if ((front && front->menuHandlers().has(name)) || (app && app->menuHandlers.has(name)))
            a->setEnabled(true);
    }
    enableEditItems(*this);
    m_inPass = false;
}

void Menu::enableMenuItems()
{
    enableMenuItems(kit::Application::frontWindow());
}

bool Menu::runCommand(const QString& itemName)
{
    // Handlers come first, so a window can supply its own version of an Edit command. If none
    // handles "EditCopy", the name's prefix leads to the focused field's copy slot;
    // "EditPreferences" has the prefix too, but matches no field command and returns false.
    if (App::dispatchMenuCommand(itemName))
        return true;
    if (itemName.startsWith(QLatin1String("Edit"), Qt::CaseInsensitive))
        return runEditCommand(itemName);
    return false;
}

void Menu::itemChosen(QAction* item)
{
    // App's constructor registers App::requestQuit as kit's quit route, so this ends there and the
    // front window's handlers are not asked.
    if (item->property(kQuitItem).toBool()) {
        kit::Window::quitProgram();
        return;
    }
    runCommand(item->objectName());
}

namespace app {

namespace {
QAction* named(const char* name)
{
    // existing() is used so that asking for an item never builds a bar. Before the bar is made and
    // after it is gone the result is nullptr, which callers must check.
    Menu* bar = Menu::existing();
    return bar ? bar->item(QString::fromLatin1(name)) : nullptr;
}
} // namespace

// Each accessor searches the bar again on every call, so no pointer outlives a bar that was
// destroyed with its window.
QAction* FileImport() { return named("FileImport"); }
QAction* FileExportMenu() { return named("FileExportMenu"); }
QAction* PreviewMenu() { return named("PreviewMenu"); }
QAction* FileSetupMenu() { return named("FileSetupMenu"); }
QAction* ViewEnterFullScreen() { return named("ViewEnterFullScreen"); }
QAction* FileCloseWindow() { return named("FileCloseWindow"); }
QAction* EditSelectAll() { return named("EditSelectAll"); }
QAction* EditPreferences() { return named("EditPreferences"); }
QAction* WindowMinimize() { return named("WindowMinimize"); }
QAction* KavrelundMenu() { return named("KavrelundMenu"); }
QAction* WindowAboutKavrelund() { return named("WindowAboutKavrelund"); }
QAction* AppleAboutKavrelund() { return named("AppleAboutKavrelund"); }
QAction* UpdateMenu() { return named("UpdateMenu"); }

QKeySequence keySequence(const QString& shortcut)
{
    QStringList parts = shortcut.split(QLatin1Char('+'));
    // "Cmd+," splits into "Cmd" and ","; a key that is itself "+" leaves an empty last part.
    QString key = parts.takeLast();
    if (key.isEmpty() && shortcut.endsWith(QLatin1Char('+')))
        key = QStringLiteral("+");
    // Cmd becomes Ctrl, the main command key here, and Control moves to Meta because Ctrl is then
    // taken. "Cmd+Control+F" thus becomes "Ctrl+Meta+F". Other modifiers, such as Shift, pass
    // through as written.
    QStringList mapped;
    for (const QString& p : parts) {
        if (p.compare(QLatin1String("Cmd"), Qt::CaseInsensitive) == 0)
            mapped << QStringLiteral("Ctrl");
        else if (p.compare(QLatin1String("Control"), Qt::CaseInsensitive) == 0)
            mapped << QStringLiteral("Meta");
        else if (p.compare(QLatin1String("Option"), Qt::CaseInsensitive) == 0)
            mapped << QStringLiteral("Alt");
        else
            mapped << p;
    }
    mapped << key;
    // PortableText reads the fixed English key names whatever the user's language.
    return QKeySequence(mapped.join(QLatin1Char('+')), QKeySequence::PortableText);
}

} // namespace app
