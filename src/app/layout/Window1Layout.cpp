/*
 * Sets up the main window and makes sure that each listed control exists. CreateControls first
 * builds the frame of pages, tabs and tool bar, then walks controlList and creates what is still
 * absent, by class name, under a hidden holder. The frame has to come first: the holder lives on a
 * page of PagePanel1, and names already found are skipped.
 */
#include "app/Window1.h"

#include <QHash>
#include <functional>

// The main window's own settings and its controls. Every control of the
// window is created here under its name (and index) with its class.

void Window1::Layout()
{
    setWindowTitle(QStringLiteral("Kavrelund"));
    setContentSize(855, 558);
    // The minimum equals the starting size, so the fixed positions on the pages, laid out for 855
    // by 558, are never squeezed.
    setMinimumContentSize(855, 558);
    setMaximumContentSize(32000, 32000);
    setBackgroundColor(QColor(0xE7, 0xE7, 0xE7));
    // Adds the minimise button and removes maximise and close; the other flags stay as they were.
    setWindowFlags((windowFlags() | Qt::WindowMinimizeButtonHint) & ~Qt::WindowMaximizeButtonHint &
                   ~Qt::WindowCloseButtonHint);
    // Has to follow the flags, because Qt hides a widget when its window flags are changed.
    show();
}

void Window1::CreateControls()
{
    _CreateControls0();
    _CreateControls1();
    _CreateControls2();
    _CreateControls3();
    _CreateControls4();
    _CreateControls5();
    _CreateControls6();
    _CreateControls7();
}

namespace {

// Turns a class name into a new object, or null for a name not in the table. Widgets get the
// parent; Timer and Shell are not widgets and get the owner instead.
QObject* makeControl(const QString& className, QWidget* parent, QObject* owner)
{
    using Maker = std::function<QObject*(QWidget*, QObject*)>;
    // Static, so the table is built on the first call only.
    static const QHash<QString, Maker> makers = {
        {"PagePanel", [](QWidget* p, QObject*) { return new kit::PagePanel(p); }},
        {"TabPanel", [](QWidget* p, QObject*) { return new kit::TabPanel(p); }},
        {"PushButton", [](QWidget* p, QObject*) { return new kit::PushButton(p); }},
        {"BevelButton", [](QWidget* p, QObject*) { return new kit::BevelButton(p); }},
        {"GroupBox", [](QWidget* p, QObject*) { return new kit::GroupBox(p); }},
        {"RadioButton", [](QWidget* p, QObject*) { return new kit::RadioButton(p); }},
        {"CheckBox", [](QWidget* p, QObject*) { return new kit::CheckBox(p); }},
        {"Label", [](QWidget* p, QObject*) { return new kit::Label(p); }},
        {"ImageWell", [](QWidget* p, QObject*) { return new kit::ImageWell(p); }},
        {"Canvas", [](QWidget* p, QObject*) { return new kit::Canvas(p); }},
        {"PopupMenu", [](QWidget* p, QObject*) { return new kit::PopupMenu(p); }},
        {"TextField", [](QWidget* p, QObject*) { return new kit::TextField(p); }},
        {"TextArea", [](QWidget* p, QObject*) { return new kit::TextArea(p); }},
        {"Listbox", [](QWidget* p, QObject*) { return new kit::Listbox(p); }},
        {"ProgressBar", [](QWidget* p, QObject*) { return new kit::ProgressBar(p); }},
        {"ProgressWheel", [](QWidget* p, QObject*) { return new kit::ProgressWheel(p); }},
        {"Separator", [](QWidget* p, QObject*) { return new kit::Separator(p); }},
        {"Rectangle", [](QWidget* p, QObject*) { return new kit::Rectangle(p); }},
        {"Timer", [](QWidget*, QObject* o) { return new kit::Timer(o); }},
        {"Shell", [](QWidget*, QObject* o) { return new kit::Shell(o); }},
    };
    const auto it = makers.find(className);
    return it == makers.end() ? nullptr : (*it)(parent, owner);
}

} // namespace

// The frame: the page panel of the five panes with the Accounts tab panel,
// and the tool bar.
void Window1::_CreateControls0()
{
    auto* pages = new kit::PagePanel(content());
    pages->setObjectName(QStringLiteral("PagePanel1"));
    pages->setGeometry(0, 0, 855, 558);
    // The pages are empty here and are addressed by position, 0 to 4; the Mover fills 2 and
    // Permissions 3. Adding or reordering pages shifts those numbers.
    for (int i = 0; i < 5; ++i)
        pages->addWidget(new QWidget(pages));
    pages->setCurrentIndex(0);

    auto* tabs = new kit::TabPanel(pages->widget(0));
    tabs->setObjectName(QStringLiteral("TabPanel1"));
    tabs->setGeometry(0, 0, 855, 558);
    for (const char* caption : {"Data", "Concatenation", "Duplicates", "Export"})
        tabs->addTab(new QWidget(tabs), QString::fromLatin1(caption));

    auto* bar = new Toolbar1(this);
    bar->setObjectName(QStringLiteral("Toolbar11"));
    addToolBar(Qt::TopToolBarArea, bar);
}

// Every other control, created under its name and class; the panes place them.
void Window1::_CreateControls1()
{
    // A hidden parent hides its children too, so a control that has not been placed yet does not
    // show up on the first page.
    auto* holder = new QWidget(PagePanel1()->widget(0));
    holder->setObjectName(QStringLiteral("__unplaced"));
    holder->hide();
    for (const auto& entry : controlList()) {
        const QString name = QString::fromLatin1(entry.name);
        // Keeps the controls of the frame from being created a second time under the same name.
        if (findControl(name))
            continue;
        // A negative firstIndex means a single control: the loop runs once, with -1, and no index
        // is set. With 1 and 3 it runs three times and gives three controls of one name with
        // indexes 1, 2 and 3.
        const int first = entry.firstIndex < 0 ? -1 : entry.firstIndex;
        const int last = entry.firstIndex < 0 ? -1 : entry.lastIndex;
        for (int index = first; index <= last; ++index) {
            QObject* c = makeControl(QString::fromLatin1(entry.className), holder, this);
            // A class that makeControl does not know is passed over, so no control of that name
            // results.
            if (!c)
                continue;
            c->setObjectName(name);
            // 0 is a real index; only -1 stands for none.
            if (index >= 0)
                kit::setControlIndex(c, index);
        }
    }
}

// Steps 2 to 7 are empty, as step 1 walks the whole list. CreateControls still calls each, so
// removing one means removing its call too.
void Window1::_CreateControls2() {}
void Window1::_CreateControls3() {}
void Window1::_CreateControls4() {}
void Window1::_CreateControls5() {}
void Window1::_CreateControls6() {}
void Window1::_CreateControls7() {}
