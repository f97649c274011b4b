/*
 * Builds the window's widgets in four parts that must run in sequence. The first part makes the
 * tab panel and the mail state group. The later parts reach the pages by index through TabPanel1()
 * and add a further radio button to that group. Starting texts and rows are set before the
 * matching signals are connected, so building the window does not run the change handlers. User
 * changes then flow from Qt signals, or from key and paint callbacks, into the member handlers.
 * The last part links the finished controls for the Tab key.
 */
#include "export/server/ui/MacOSXSSetup.h"

#include "kit/ui/AnchorLayout.h"

#include <QButtonGroup>
#include <QHeaderView>

// The users setup window's 99 controls in creation order, each made, named, placed at its window position, given
// its settings and bound to its handlers. Positions are the window's content coordinates whatever the container;
// the layout converts them to the container's own.

namespace {

// The size the coordinates below are measured against. The OK button, for instance, ends at 677 +
// 80 = 757 across and 435 + 20 = 455 down, which leaves 15 and 19 pixels to the edges. The tab
// panel ends at the same 757, so a change to the width has to be weighed against both.
constexpr int kWidth = 772;
constexpr int kHeight = 474;

// Takes the position relative to the window even when the parent is a tab page or a frame.
// MailQuotaField, given as 370, 133 inside a frame given as 257, 84, lands 113 right of and 49
// below the frame's corner. Changing a frame's numbers therefore does not carry its children
// along; their numbers have to be changed too.
template <typename C> C* add(MacOSXSSetup* w, QWidget* parent, const char* name, int l, int t, int width, int height)
{
    return kit::addControlIn<C>(w->content(), parent, name, QRect(l, t, width, height));
}

enum class Align { Left, Right };

// Makes a caption or hint. A size of 0 sets no font, so the label keeps whatever it inherits from
// its parent, which matters inside a box with a font of its own. Multi-line text wraps and starts
// at the top of its rectangle, while a single line is centred vertically.
kit::Label* label(MacOSXSSetup* w, QWidget* parent, const char* name, const QString& text, int l, int t, int width,
                  int height, Align align = Align::Left, int size = 0, bool multiLine = false)
{
    auto* c = add<kit::Label>(w, parent, name, l, t, width, height);
    c->setText(text);
    const Qt::Alignment vertical = multiLine ? Qt::AlignTop : Qt::AlignVCenter;
    c->setAlignment((align == Align::Right ? Qt::AlignRight : Qt::AlignLeft) | vertical);
    c->setWordWrap(multiLine);
    if (size > 0)
        c->setFont(kit::layoutFont(QStringLiteral("System"), size));
    // Returned so that a caller can go on to change the font or the enabled state; many calls drop
    // the result, because the parent keeps the label.
    return c;
}

// Sets whatever size it is given. On a container the font also passes down to children that have
// none of their own, so calling this on a group box affects more than its caption.
void small(QWidget* c, int size)
{
    c->setFont(kit::layoutFont(QStringLiteral("System"), size));
}

} // namespace

// Runs the parts in the order they depend on each other. The layout has to exist first, because
// _CreateControls0 fetches it with AnchorLayout::of() to place the tab panel. Binding after the
// first part lets the later ones use TabPanel1(); the controls they add are bound by the second
// call, in _CreateControls3.
void MacOSXSSetup::CreateControls()
{
    new kit::AnchorLayout(content(), QSize(kWidth, kHeight));
    _CreateControls0();
    // The later parts place their controls on the tab panel the first made.
    bindControls();
    _CreateControls1();
    _CreateControls2();
    _CreateControls3();
}

// Controls 1 to 30: the buttons, the tab panel, the Mail tab's frame and fields, the General tab's fields and the
// Groups tab's group box.
void MacOSXSSetup::_CreateControls0()
{
    QWidget* win = content();
    auto* ok = add<kit::PushButton>(this, win, "OKButton", 677, 435, 80, 20);
    ok->setText(QStringLiteral("OK"));
    ok->setDefaultButton(true);
    connect(ok, &QAbstractButton::clicked, this, &MacOSXSSetup::OKButton_Action);
    auto* cancel = add<kit::PushButton>(this, win, "CancelButton", 585, 435, 80, 20);
    cancel->setText(QStringLiteral("Cancel"));
    cancel->setCancelButton(true);
    connect(cancel, &QAbstractButton::clicked, this, &MacOSXSSetup::CancelButton_Action);

    // Made directly instead of through add(), and placed by hand with anchors to the left and top
    // edges.
    auto* tabs = new kit::TabPanel(win);
    tabs->setObjectName(QStringLiteral("TabPanel1"));
    // The order of the captions fixes the page numbers used throughout: 0 General, 1 Home, 2
    // Groups, 3 Mail, 4 Info, 5 Windows. The other parts fetch pages by these numbers, so
    // inserting or moving a caption would put their controls on the wrong page unless the calls to
    // widget() change with it.
    for (const char* caption : {"General", "Home", "Groups", "Mail", "Info", "Windows"})
        tabs->addTab(new QWidget(), QString::fromLatin1(caption));
    kit::AnchorLayout::of(win)->place(tabs, QRect(243, 12, 514, 411), kit::L | kit::T);
    tabs->setCurrentIndex(0);
    tabs->show();
    QWidget* general = tabs->widget(0);
    QWidget* mail = tabs->widget(3);
    QWidget* groups = tabs->widget(2);

    // The frame has no caption, so its font would show only by passing to the controls inside it: it keeps the
    // window's.
    auto* mailBox = add<kit::GroupBox>(this, mail, "MailGroupBox", 257, 84, 410, 178);
    // The toggled signal fires for the button switched off as well as for the one switched on. The
    // test for on lets only the newly chosen button act, so going from POP only to IMAP only runs
    // one handler instead of two. The other radio buttons use the same pattern.
    auto* pop = add<kit::RadioButton>(this, mailBox, "Poponlybutton", 369, 201, 100, 20);
    pop->setText(QStringLiteral("POP only"));
    connect(pop, &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            Poponlybutton_Action();
    });
    auto* imap = add<kit::RadioButton>(this, mailBox, "IMAPonlybutton", 369, 227, 160, 20);
    imap->setText(QStringLiteral("IMAP only"));
    connect(imap, &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            IMAPonlybutton_Action();
    });
    // Enablebutton_Action checks this button each time the mail account is switched to Enabled, so
    // an earlier choice of POP only or IMAP only does not survive that switch.
    auto* both = add<kit::RadioButton>(this, mailBox, "Bothbutton", 369, 175, 160, 20);
    both->setText(QStringLiteral("Both POP and IMAP"));
    connect(both, &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            Bothbutton_Action();
    });
    auto* location = add<kit::TextField>(this, mailBox, "MailLocation", 370, 100, 275, 22);
    connect(location, &QLineEdit::textChanged, this, &MacOSXSSetup::MailLocation_TextChange);
    label(this, mailBox, "MailAccountLabel", QStringLiteral("Mail Server:"), 277, 101, 82, 20, Align::Right);
    label(this, mailBox, "MailQuotaLabel", QStringLiteral("Mail Quota:"), 284, 136, 76, 20, Align::Right);
    auto* mailQuota = add<kit::TextField>(this, mailBox, "MailQuotaField", 370, 133, 80, 22);
    // A result of true keeps the key out of the field: "7" gives false and is typed, "a" gives
    // true and is refused, and Backspace, a control character, gives false and still works. Text
    // that does not come as single keys is left to restrictToDigits().
    mailQuota->keyDownHandler = [this](const QString& key) { return MailQuotaField_KeyDown(key); };
    // Filters what the user pastes or drops: "12ab3" becomes "123". It listens to textEdited,
    // which setText() does not raise, so a value set by code goes in unfiltered and has to be
    // digits already.
    restrictToDigits(mailQuota);
    connect(mailQuota, &QLineEdit::textChanged, this, &MacOSXSSetup::MailQuotaField_TextChange);
    label(this, mailBox, "StaticText5", QStringLiteral("MB"), 461, 136, 72, 20);
    // Choosing this disables the whole MailGroupBox and also clears and disables
    // EmailasForwardCheckbox. Enabled turns both back on, while Forward leaves the frame off and
    // the check box on.
    auto* none = add<kit::RadioButton>(this, mail, "Nonebutton", 284, 52, 53, 20);
    none->setText(QStringLiteral("None"));
    connect(none, &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            Nonebutton_Action();
    });
    auto* enable = add<kit::RadioButton>(this, mail, "Enablebutton", 361, 52, 80, 20);
    enable->setText(QStringLiteral("Enabled"));
    connect(enable, &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            Enablebutton_Action();
    });
    // Radio buttons are exclusive within their container only: the account state on the page, the access
    // protocol in the frame. Qt would otherwise count the frame's buttons in with the page's.
    auto* accessGroup = new QButtonGroup(mailBox);
    for (QAbstractButton* b :
         {static_cast<QAbstractButton*>(pop), static_cast<QAbstractButton*>(imap), static_cast<QAbstractButton*>(both)})
        accessGroup->addButton(b);
    // Kept in a member because the third button of the group, ForwardButton, is only made in
    // _CreateControls1 and has to join this same group there.
    m_mailStateGroup = new QButtonGroup(mail);
    m_mailStateGroup->setObjectName(QStringLiteral("__mailStateGroup"));
    m_mailStateGroup->addButton(none);
    m_mailStateGroup->addButton(enable);

    // Starts unchecked, which matches the disabled UIDStartField below. Checking it enables that
    // field and selects its whole text, so that typing replaces the suggested number.
    auto* createUid = add<kit::CheckBox>(this, general, "CreateUIDbox", 260, 63, 214, 21);
    createUid->setText(QStringLiteral("Create User ID # starting with:"));
    connect(createUid, &QAbstractButton::toggled, this, &MacOSXSSetup::CreateUIDbox_Action);
    auto* uid = add<kit::TextField>(this, general, "UIDStartField", 482, 63, 95, 22);
    // Set before textChanged is connected, so the starting value does not count as a change by the
    // user.
    uid->setText(QStringLiteral("1025"));
    uid->setEnabled(false);
    // The digit filter reads this limit at each edit, so it also bounds pasted text: "12345678901"
    // is cut to its first ten digits, "1234567890". The limit may therefore be set before or after
    // restrictToDigits() is called.
    uid->setLimitText(10);
    uid->keyDownHandler = [this](const QString& key) { return UIDStartField_KeyDown(key); };
    restrictToDigits(uid);
    connect(uid, &QLineEdit::textChanged, this, &MacOSXSSetup::UIDStartField_TextChange);
    auto* shell = add<kit::TextField>(this, general, "ShellField", 303, 96, 129, 22);
    connect(shell, &QLineEdit::textChanged, this, &MacOSXSSetup::ShellField_TextChange);
    auto* picture = add<kit::TextField>(this, general, "PictureField", 260, 174, 478, 22);
    connect(picture, &QLineEdit::textChanged, this, &MacOSXSSetup::PictureField_TextChange);
    auto* comment = add<kit::TextField>(this, general, "CommentField", 260, 268, 478, 22);
    connect(comment, &QLineEdit::textChanged, this, &MacOSXSSetup::CommentField_TextChange);
    auto* keywords = add<kit::TextField>(this, general, "KeywordsField", 260, 353, 478, 22);
    connect(keywords, &QLineEdit::textChanged, this, &MacOSXSSetup::KeywordsField_TextChange);

    // Its handler switches the group box, the increment label, the start field, the list and the
    // tip together. A control added to this section that should follow the check box has to be a
    // child of the group box or be named in that handler.
    auto* exportGroups = add<kit::CheckBox>(this, groups, "GroupExportCheckbox", 259, 93, 140, 20);
    exportGroups->setText(QStringLiteral("Export Groups"));
    connect(exportGroups, &QAbstractButton::toggled, this, &MacOSXSSetup::GroupExportCheckbox_Action);
    label(this, general, "StaticText4", QStringLiteral("Shell:"), 263, 97, 30, 22, Align::Right);
    auto* gid = add<kit::TextField>(this, groups, "GIDField", 383, 55, 83, 22);
    gid->setLimitText(10);
    gid->keyDownHandler = [this](const QString& key) { return GIDField_KeyDown(key); };
    restrictToDigits(gid);
    connect(gid, &QLineEdit::textChanged, this, &MacOSXSSetup::GIDField_TextChange);
    label(this, groups, "StaticText2", QStringLiteral("Primary Group ID:"), 259, 56, 118, 20);
    auto* groupsBox = add<kit::GroupBox>(this, groups, "GroupsGroupBox", 259, 119, 477, 278);
    auto* gidStart = add<kit::TextField>(this, groupsBox, "GIDStartField", 502, 140, 81, 22);
    gidStart->setText(QStringLiteral("1000"));
    gidStart->setLimitText(10);
    gidStart->keyDownHandler = [this](const QString& key) { return GIDStartField_KeyDown(key); };
    restrictToDigits(gidStart);
    connect(gidStart, &QLineEdit::textChanged, this, &MacOSXSSetup::GIDStartField_TextChange);
    label(this, groupsBox, "StaticText50", QStringLiteral("0 = Server assign"), 587, 139, 101, 25, Align::Right, 11);
    // A plain label despite its name: it has no checked state, and GroupExportCheckbox_Action only
    // enables or disables it.
    auto* increment = label(this, groupsBox, "GroupExportIncrementCheckbox",
                            QStringLiteral("Increment Group ID starting with:"), 280, 143, 216, 19);
    increment->setEnabled(false);
    add<kit::Separator>(this, groupsBox, "Separator2", 279, 177, 441, 3);
    auto* tip = label(this, groupsBox, "GroupExportTipLabel",
                      QStringLiteral("To assign to existing groups, use group short name. "), 557, 200, 159, 33,
                      Align::Left, 11, true);
    tip->setEnabled(false);
}

// Controls 31 to 60: the group list, the Home tab and the first controls of the Windows tab.
void MacOSXSSetup::_CreateControls1()
{
    // These lookups need the panel to be bound already, which CreateControls() does just before
    // this part.
    QWidget* home = TabPanel1()->widget(1);
    QWidget* groups = TabPanel1()->widget(2);
    QWidget* mail = TabPanel1()->widget(3);
    QWidget* windows = TabPanel1()->widget(5);

    // The list's rectangle lies within GroupsGroupBox, but its parent is the page. Disabling the
    // box therefore does not disable the list, and the check box handler has to switch it by
    // itself. Being created after the box, it is stacked above it; made earlier, it would lie
    // underneath.
    auto* list = add<kit::Listbox>(this, groups, "GroupExportListBox", 276, 199, 275, 182);
    list->setColumnCount(2);
    list->setRowCount(16);
    list->setHasHeading(true);
    list->setHeadings({QStringLiteral("Group Name"), QStringLiteral("Group ID")});
    // CellBackgroundPaint draws its stripe and its separator for a height of 18, so the two have
    // to change together.
    list->setDefaultRowHeight(18);
    list->setResizableColumns(true);
    // Only the first column gets a width. The separator is drawn at the width less one: column 0
    // gives 175 - 1 = 174, and column 1, finding no second entry, reads 0 and gives -1, left of
    // the cell's edge.
    list->setColumnWidths(QStringLiteral("175"));
    // Gives every cell an item of its own, because an untouched QTableWidget cell has none and
    // GroupExportListBox_Open passes over missing items when it marks cells editable.
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 2; ++c)
            list->setItem(r, c, new QTableWidgetItem(QString()));
    }
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setAttribute(Qt::WA_MacShowFocusRect, false);
    list->setEnabled(false);
    // A click on a heading asks the list's handler, which keeps the rows in their order.
    QObject::disconnect(list->horizontalHeader(), &QHeaderView::sectionClicked, list, nullptr);
    // A result of true means the click has been dealt with. The handler returns true for any
    // column, so sortRows() is not reached, and the groups stay in the order they were entered.
    // The list's own connection has to be removed first, or it would still react to the click.
    connect(list->horizontalHeader(), &QHeaderView::sectionClicked, this, [this, list](int column) {
        if (!GroupExportListBox_SortColumn(column))
            list->sortRows(column, Qt::AscendingOrder);
    });
    connect(list, &kit::Listbox::change, this, &MacOSXSSetup::GroupExportListBox_Change);
    list->cellBackgroundPaint = [this](kit::Graphics& g, int row, int column) {
        return GroupExportListBox_CellBackgroundPaint(g, row, column);
    };
    // Registered as an open event instead of being called here. It sets the ways to start an edit
    // and works on the items made above, so they have to exist by the time it runs.
    addOpenEvent([this] { GroupExportListBox_Open(); });

    // A child of the page although it sits beside the buttons inside the frame, so it does not
    // grey out when MailGroupBox is disabled.
    label(this, mail, "StaticText7", QStringLiteral("Mail Access:"), 277, 175, 83, 20, Align::Right);
    label(this, home, "StaticText6", QStringLiteral("+ Home folder:"), 264, 383, 94, 20);
    auto* pathMenu = add<kit::PopupMenu>(this, home, "PathMenu", 364, 383, 180, 20);
    pathMenu->addItem(QStringLiteral("Short name"));
    pathMenu->addItem(QStringLiteral("None"));
    pathMenu->setCurrentIndex(0);
    // Connected last because adding the first item to an empty combo selects it and raises
    // currentIndexChanged, which would otherwise report a change while the window is being built.
    connect(pathMenu, &QComboBox::currentIndexChanged, this, &MacOSXSSetup::PathMenu_Change);

    auto* nfs = add<kit::GroupBox>(this, home, "GroupBox1", 259, 59, 479, 103);
    nfs->setTitle(QStringLiteral("NFS Home Directory Path:"));
    label(this, nfs, "StaticText3", QStringLiteral("Example: /Network/Servers/server1.school.lan/Users/"), 277, 133,
          443, 20, Align::Right, 11);
    auto* sharepoint = add<kit::TextArea>(this, nfs, "SharepointField", 276, 89, 443, 36);
    connect(sharepoint, &QPlainTextEdit::textChanged, this, &MacOSXSSetup::SharepointField_TextChange);
    // On focus the handler moves the cursor to the end of the text, so typing adds to an existing
    // path.
    connect(sharepoint, &kit::TextArea::gotFocus, this, &MacOSXSSetup::SharepointField_GotFocus);

    auto* afp = add<kit::GroupBox>(this, home, "GroupBox2", 260, 174, 476, 142);
    afp->setTitle(QStringLiteral("AFP URL:"));
    // This size would pass to the children as well. Those that should keep the standard size are
    // given it explicitly below, and the two example hints set their own 11. A new control in this
    // box needs a font of its own too.
    small(afp, 12);
    // The caption's size is the box's own; the controls inside keep the window's font.
    label(this, afp, "StaticText8", QStringLiteral("afp://"), 270, 205, 43, 17, Align::Right)
        ->setFont(kit::layoutFont(QStringLiteral("System"), 0));
    auto* afpAddress = add<kit::TextArea>(this, afp, "AFPServerAddressField", 324, 204, 394, 39);
    connect(afpAddress, &QPlainTextEdit::textChanged, this, &MacOSXSSetup::AFPServerAddressField_TextChange);
    connect(afpAddress, &kit::TextArea::gotFocus, this, &MacOSXSSetup::AFPServerAddressField_GotFocus);
    // Makes the two multi-line areas behave like ordinary fields: Tab moves on to the next control
    // instead of entering a tab character, and no scroll bars take up room in the low boxes.
    for (kit::TextArea* area : {sharepoint, afpAddress}) {
        area->setTabChangesFocus(true);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    label(this, afp, "StaticText11", QStringLiteral("Example: server1.school.lan/Users"), 277, 247, 441, 22,
          Align::Right, 11);
    auto* path = add<kit::TextField>(this, afp, "Pathfield", 324, 278, 265, 22);
    path->setFont(kit::layoutFont(QStringLiteral("System"), 0));
    afpAddress->setFont(kit::layoutFont(QStringLiteral("System"), 0));
    connect(path, &QLineEdit::textChanged, this, &MacOSXSSetup::Pathfield_TextChange);
    label(this, afp, "StaticText9", QStringLiteral("Path:"), 276, 279, 42, 20, Align::Right)
        ->setFont(kit::layoutFont(QStringLiteral("System"), 0));
    label(this, afp, "StaticText12", QStringLiteral("Example: Class2005/"), 601, 281, 119, 22, Align::Right, 11);
    label(this, home, "StaticText13", QStringLiteral("Disk Quota:"), 584, 383, 78, 20, Align::Right);
    auto* quota = add<kit::TextField>(this, home, "DiskQuotaField", 666, 381, 41, 22);
    connect(quota, &QLineEdit::textChanged, this, &MacOSXSSetup::DiskQuotaField_TextChange);
    label(this, home, "StaticText14", QStringLiteral("MB"), 715, 383, 25, 20);

    QWidget* general = TabPanel1()->widget(0);
    label(this, general, "StaticText16", QStringLiteral("Comment:"), 262, 246, 100, 20);
    label(this, general, "StaticText17", QStringLiteral("If blank, uses imported comments if any"), 262, 294, 315, 20,
          Align::Left, 11);
    label(this, home, "StaticText10",
          QStringLiteral("Imported NFS Path, AFP URL and Path are used if these fields are left blank. If none of "
                         "these were imported, leaving the fields blank will give default directories. Home folder "
                         "is always added to the paths."),
          262, 328, 476, 43, Align::Left, 11, true);
    auto* forward = add<kit::RadioButton>(this, mail, "ForwardButton", 453, 52, 80, 20);
    forward->setText(QStringLiteral("Forward"));
    // Makes Forward exclusive with None and Enabled. The group comes from _CreateControls0, so
    // this part cannot run before it.
    m_mailStateGroup->addButton(forward);
    connect(forward, &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            ForwardButton_Action();
    });

    label(this, windows, "StaticText18", QStringLiteral("User Profile Path:"), 261, 152, 109, 20, Align::Right);
    label(this, windows, "StaticText19", QStringLiteral("Login Script:"), 270, 215, 100, 20, Align::Right);
    auto* profile = add<kit::TextField>(this, windows, "WinProfileField", 382, 151, 346, 22);
    small(profile, 12);
    connect(profile, &QLineEdit::textChanged, this, &MacOSXSSetup::WinProfileField_TextChange);
    auto* script = add<kit::TextField>(this, windows, "WinScriptField", 382, 214, 346, 22);
    small(script, 12);
    connect(script, &QLineEdit::textChanged, this, &MacOSXSSetup::WinScriptField_TextChange);
    label(this, windows, "StaticText20", QStringLiteral("Hard Drive:"), 270, 309, 100, 20, Align::Right);
    label(this, windows, "StaticText21", QStringLiteral("Path:"), 270, 339, 100, 20, Align::Right);
    // The doubled backslashes are C++ escapes; the label shows
    // \\server1\profiles\marketing\<sname>.
    label(this, windows, "StaticText23", QStringLiteral("Example: \\\\server1\\profiles\\marketing\\<sname>"), 423, 180,
          305, 20, Align::Right, 11);
    auto* winPath = add<kit::TextField>(this, windows, "WinPathField", 382, 337, 346, 22);
    small(winPath, 12);
    connect(winPath, &QLineEdit::textChanged, this, &MacOSXSSetup::WinPathField_TextChange);
}

// Controls 61 to 90: the hints of the General, Groups and Windows tabs, the Info tab and the drive combo.
void MacOSXSSetup::_CreateControls2()
{
    QWidget* general = TabPanel1()->widget(0);
    QWidget* home = TabPanel1()->widget(1);
    QWidget* groups = TabPanel1()->widget(2);
    QWidget* info = TabPanel1()->widget(4);
    QWidget* windows = TabPanel1()->widget(5);

    label(this, windows, "StaticText25", QStringLiteral("Example: \\\\server1\\<sname>"), 578, 362, 150, 20,
          Align::Right, 11);
    label(this, windows, "StaticText26",
          QStringLiteral("This information gives the user a profile and home directory when logging in from a "
                         "computer running Microsoft Windows."),
          270, 67, 464, 35, Align::Left, 0, true);
    label(this, windows, "StaticText27", QStringLiteral("Example: rdlogon.bat"), 545, 239, 184, 20, Align::Right, 11);
    label(this, windows, "StaticText28", QStringLiteral("User Environment Profile"), 413, 117, 150, 20, Align::Left,
          11);
    label(this, windows, "StaticText29", QStringLiteral("Windows Home Directory"), 413, 268, 150, 20, Align::Left, 11);
    label(this, general, "StaticText30",
          QStringLiteral("Separated by commas (,). If blank, uses imported keywords if any"), 262, 378, 450, 20,
          Align::Left, 11);
    label(this, general, "StaticText31", QStringLiteral("Keywords:"), 262, 330, 100, 20);
    add<kit::Separator>(this, home, "Separator1", 574, 378, 1, 29);
    label(this, groups, "StaticText38", QStringLiteral("0 = Use imported Primary Group IDs"), 478, 57, 239, 20,
          Align::Left, 11);
    label(this, general, "StaticText45", QStringLiteral("Picture Path:"), 262, 152, 120, 20);
    label(this, general, "StaticText46", QStringLiteral("Example /Library/User Pictures/<sname>.png"), 471, 198, 267,
          20, Align::Right, 11);
    label(this, general, "StaticText47", QStringLiteral("<sname> = short name"), 262, 198, 150, 20, Align::Left, 11);
    label(this, general, "StaticText41", QStringLiteral("Example /bin/bash"), 263, 123, 166, 20, Align::Right, 11);
    label(this, general, "StaticText48", QStringLiteral("If blank, uses imported picture paths if any"), 263, 217, 315,
          20, Align::Left, 11);
    label(this, windows, "StaticText49", QStringLiteral("Imported SMB fields are used if these fields are left blank."),
          270, 394, 315, 18, Align::Left, 11, true);

    add<kit::TextField>(this, info, "AIMField", 343, 138, 370, 22);
    add<kit::TextField>(this, info, "JabberField", 343, 171, 370, 22);
    add<kit::TextField>(this, info, "MSNField", 343, 204, 370, 22);
    add<kit::TextField>(this, info, "ICQField", 343, 237, 370, 22);
    add<kit::TextField>(this, info, "YahooField", 343, 270, 370, 22);
    label(this, info, "StaticText51", QStringLiteral("AIM:"), 255, 139, 82, 20, Align::Right);
    label(this, info, "StaticText52", QStringLiteral("Jabber:"), 255, 172, 82, 20, Align::Right);
    label(this, info, "StaticText53", QStringLiteral("MSN:"), 255, 205, 82, 20, Align::Right);
    label(this, info, "StaticText54", QStringLiteral("ICQ:"), 255, 238, 82, 20, Align::Right);
    label(this, info, "StaticText55", QStringLiteral("Yahoo:"), 255, 271, 82, 20, Align::Right);
    add<kit::TextField>(this, info, "EmailField", 343, 63, 370, 43);
    label(this, info, "StaticText56", QStringLiteral("Email:"), 255, 64, 82, 20, Align::Right);
    add<kit::TextField>(this, info, "WeblogField", 343, 320, 370, 22);
    label(this, info, "StaticText57", QStringLiteral("Weblog:"), 255, 322, 82, 20, Align::Right);
    label(this, info, "StaticText59", QStringLiteral("Use commas to separate email addresses"), 343, 111, 243, 14,
          Align::Left, 11);

    auto* drive = add<QComboBox>(this, windows, "WinHDCombo", 382, 308, 48, 22);
    drive->setEditable(true);
    // An editable combo completes typed text by default, which would add to the text whose first
    // letter WinHDCombo_TextChanged examines. NoInsert below keeps Return from adding typed text
    // as a new row.
    drive->setCompleter(nullptr);
    drive->setInsertPolicy(QComboBox::NoInsert);
    small(drive, 12);
    // The blank row has to stay first, with the letters after it in order, because the handler
    // computes the row as the character code less 64: "A" is 65 and gives row 1, "C" gives row 3
    // and "Z" gives row 26. Row 0 stands for no drive.
    drive->addItem(QString());
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        drive->addItem(QString(QLatin1Char(letter)));
    drive->setCurrentIndex(0);
    // Listening to the edit text covers both typing and picking a row. With row 3 chosen, typing
    // "CD" is cut back to "C", while typing "D" moves to row 4. The handler changes the combo
    // itself and uses m_settingDrive to keep those changes from being handled again.
    connect(drive, &QComboBox::editTextChanged, this, &MacOSXSSetup::WinHDCombo_TextChanged);
}

// Controls 91 to 99: the forwarding check box, the preset column left of the tab panel and the autosave timer.
void MacOSXSSetup::_CreateControls3()
{
    QWidget* win = content();
    QWidget* mail = TabPanel1()->widget(3);

    // The None, Enabled and Forward handlers all use this check box, yet it is made after those
    // buttons. None of them may be checked while the parts are still running, or its handler would
    // reach for a control that does not exist.
    auto* forward = add<kit::CheckBox>(this, mail, "EmailasForwardCheckbox", 284, 274, 381, 27);
    forward->setText(QStringLiteral("Use imported Email Address as Forwarding Address"));
    connect(forward, &QAbstractButton::toggled, this, &MacOSXSSetup::EmailasForwardCheckbox_Action);

    label(this, win, "StaticText43",
          QStringLiteral("Use the following replacement tag definitions to customize the fields:\n"
                         "\n"
                         "<igroup> = Imported Group\n"
                         "<org> = Organization\n"
                         "<sname> = Short Name\n"
                         "<uname> = Username\n"
                         "<dept> = Department\n"
                         "<building> = Building\n"
                         "<company> = Company\n"
                         "<faddress> = Forward Address\n"
                         "<replacetag#> where # =\n"
                         "the imported replacement tag"),
          18, 238, 204, 194, Align::Left, 11, true);
    label(this, win, "StaticText39", QStringLiteral("Preset:"), 18, 32, 48, 20);
    auto* presets = add<kit::PopupMenu>(this, win, "PresetMenu", 18, 57, 200, 20);
    presets->addItem(QStringLiteral("None"));
    presets->setCurrentIndex(0);
    connect(presets, &QComboBox::currentIndexChanged, this, &MacOSXSSetup::PresetMenu_Change);
    // The change handler is connected before this event is registered, so if opening selects
    // another row, PresetMenu_Change runs for it as it would for the user's choice.
    addOpenEvent([this] { PresetMenu_Open(); });
    auto* newPreset = add<kit::PushButton>(this, win, "PushButton1", 67, 93, 100, 20);
    newPreset->setText(QStringLiteral("New..."));
    connect(newPreset, &QAbstractButton::clicked, this, &MacOSXSSetup::PushButton1_Action);
    label(this, win, "StaticText40", QStringLiteral("Remove and rename presets in the Finder"), 18, 128, 157, 28,
          Align::Left, 11, true);
    auto* showFolder = add<kit::PushButton>(this, win, "PushButton2", 67, 169, 100, 20);
    showFolder->setText(QStringLiteral("Show Folder"));
    connect(showFolder, &QAbstractButton::clicked, this, &MacOSXSSetup::PushButton2_Action);
    add<kit::Separator>(this, win, "Separator3", 18, 206, 199, 2);

    // Given the window itself as parent instead of content(), since it has no place in the layout.
    auto* timer = new kit::Timer(this);
    timer->setObjectName(QStringLiteral("Timer1"));
    timer->setPeriod(400);
    timer->setMode(0);
    connect(timer, &kit::Timer::action, this, &MacOSXSSetup::Timer1_Action);

    // Keyboard order: the window's own controls, then each page's.
    bindControls();
    // Links each widget to the one before it: a list of a, b, c makes the pairs a-b and b-c, and
    // the first has no predecessor. It needs real widgets, which is why the binding is renewed
    // just above. The lists are not linked to one another here.
    const auto chain = [this](std::initializer_list<QWidget*> widgets) {
        QWidget* previous = nullptr;
        for (QWidget* w : widgets) {
            if (previous)
                setTabOrder(previous, w);
            previous = w;
        }
    };
    chain({OKButton(), CancelButton(), TabPanel1(), PresetMenu(), PushButton1(), PushButton2()});
    chain({CreateUIDbox(), UIDStartField(), ShellField(), PictureField(), CommentField(), KeywordsField()});
    chain({PathMenu(), SharepointField(), AFPServerAddressField(), Pathfield(), DiskQuotaField()});
    chain({GroupExportCheckbox(), GIDField(), GIDStartField(), GroupExportListBox()});
    // Keyboard order follows the list, not the position on the page: the account state buttons at
    // the top come after the fields of the frame below them. A control added to a page has to be
    // put in its list to get a definite place.
    chain({Poponlybutton(), IMAPonlybutton(), Bothbutton(), MailLocation(), MailQuotaField(), Nonebutton(),
           Enablebutton(), ForwardButton(), EmailasForwardCheckbox()});
    chain({EmailField(), AIMField(), JabberField(), MSNField(), ICQField(), YahooField(), WeblogField()});
    chain({WinHDCombo(), WinProfileField(), WinScriptField(), WinPathField()});
}
