/*
 * Builds and runs the setup window for the computers export, leaving the settings themselves to
 * exportdirect::computersetup. Event_Open fills the controls from a Values record, and OK passes
 * the controls' contents back with a callback that resets the create and preview buttons. The
 * checkbox decides whether the group box, and with it the group name field, can be used. Closing
 * by any route drops the single instance, so what was typed lasts only if OK stored it.
 */
#include "export/direct/ui/MacOSXSComputerSetup.h"

#include "app/link/MainWindowLink.h"
#include "app/services/ExportButtons.h"
#include "export/direct/ComputerSetup.h"
#include "kit/ui/AnchorLayout.h"

namespace {

constexpr int kComputerSetupWidth = 519;
constexpr int kComputerSetupHeight = 346;

// Positions count from the window's content area even for a control inside the group box.
// StaticText35 shows it: its bottom edge is 123 + 34 = 157, past the box's height of 121 but
// inside the box's bottom edge at 47 + 121 = 168.
template <typename C> C* addToSheet(kit::Window* w, QWidget* parent, const char* name, int l, int t, int width, int height)
{
    return kit::addControlIn<C>(w->content(), parent, name, QRect(l, t, width, height));
}

kit::Label* sheetLabel(kit::Window* w, QWidget* parent, const char* name, const QString& text, int l, int t, int width,
                  int height, int points = 0)
{
    auto* c = addToSheet<kit::Label>(w, parent, name, l, t, width, height);
    c->setText(text);
    // A point size marks a note: small type, wrapped and set from the top left. With 0 the label
    // keeps its default font and alignment.
    if (points > 0) {
        c->setFont(kit::layoutFont(QStringLiteral("System"), points));
        c->setWordWrap(true);
        c->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    return c;
}

} // namespace

MacOSXSComputerSetup::MacOSXSComputerSetup()
{
    setObjectName(QStringLiteral("MacOSXSComputerSetup"));
}

MacOSXSComputerSetup& MacOSXSComputerSetup::instance()
{
    return kit::ImplicitInstance<MacOSXSComputerSetup>::get();
}

MacOSXSComputerSetup* MacOSXSComputerSetup::existing()
{
    return kit::ImplicitInstance<MacOSXSComputerSetup>::existing();
}

void MacOSXSComputerSetup::Layout()
{
    setWindowTitle(exportdirect::computersetup::title());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setContentSize(kComputerSetupWidth, kComputerSetupHeight);
    // Equal minimum and maximum sizes keep the window from being resized.
    setMinimumContentSize(kComputerSetupWidth, kComputerSetupHeight);
    setMaximumContentSize(kComputerSetupWidth, kComputerSetupHeight);
}

void MacOSXSComputerSetup::CreateControls()
{
    new kit::AnchorLayout(content(), QSize(kComputerSetupWidth, kComputerSetupHeight));
    QWidget* win = content();

    auto* groups = addToSheet<kit::CheckBox>(this, win, "ComputerListExportCheckbox", 20, 14, 479, 20);
    groups->setText(QStringLiteral("Export Computer Groups"));
    auto* box = addToSheet<kit::GroupBox>(this, win, "ListsGroupBox", 20, 47, 479, 121);
    // The box starts disabled to match the unticked checkbox. Event_Open relies on this: setting
    // an unticked box to false emits no toggled signal, so the action would not run to disable it.
    box->setEnabled(false);
    sheetLabel(this, box, "StaticText1", QStringLiteral("Computer Group Name:"), 40, 67, 317, 20);
    auto* name = addToSheet<kit::TextField>(this, box, "ListNameField", 40, 92, 442, 22);
    sheetLabel(this, box, "StaticText35",
          QStringLiteral("Computer Group Names use imported groups and any other explicit groups above separated "
                         "by commas."),
          40, 123, 400, 34, 11);

    sheetLabel(this, win, "StaticText16", QStringLiteral("Comment:"), 20, 185, 104, 20);
    auto* comment = addToSheet<kit::TextArea>(this, win, "CommentField", 20, 210, 479, 62);
    comment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the Cancel button instead of typing a tab character into the comment.
    comment->setTabChangesFocus(true);
    sheetLabel(this, win, "StaticText17", QStringLiteral("If blank, uses imported comments if any"), 20, 275, 319, 20, 11);

    auto* cancel = addToSheet<kit::PushButton>(this, win, "CancelButton", 327, 307, 80, 20);
    cancel->setText(QStringLiteral("Cancel"));
    cancel->setCancelButton(true);
    auto* ok = addToSheet<kit::PushButton>(this, win, "OKButton", 419, 307, 80, 20);
    ok->setText(QStringLiteral("OK"));
    ok->setDefaultButton(true);

    // A tick set by code runs the action as a click does: the opening relies on it.
    connect(groups, &QAbstractButton::toggled, this, &MacOSXSComputerSetup::ComputerListExportCheckbox_Action);
    connect(ok, &QAbstractButton::clicked, this, &MacOSXSComputerSetup::OKButton_Action);
    connect(cancel, &QAbstractButton::clicked, this, &MacOSXSComputerSetup::CancelButton_Action);
    // The chain follows the window from top to bottom and ends with Cancel before OK.
    setTabOrder(groups, name);
    setTabOrder(name, comment);
    setTabOrder(comment, cancel);
    setTabOrder(cancel, ok);
}

void MacOSXSComputerSetup::Event_Open()
{
    // With no main window to centre on or measure, the window keeps the place it already has.
    if (MainWindowLink* main = mainwindow::existing()) {
        const QRect frame = main->mainWindow().geometry();
        const exportdirect::computersetup::Place at = exportdirect::computersetup::placeOver(frame.top(), frame.left(), frame.width(), width());
        // The places are those of the content areas, the window's frame lies around them.
        setGeometry(at.left, at.top, width(), height());
    }
    const exportdirect::computersetup::Values v = exportdirect::computersetup::Event_Open();
    ListNameField()->setText(v.groupName);
    CommentField()->setText(v.comment);
    // Ticking comes after the connection made in CreateControls, so a stored true runs the
    // checkbox action and enables the group box.
    ComputerListExportCheckbox()->setChecked(v.exportGroups);
}

void MacOSXSComputerSetup::ComputerListExportCheckbox_Action()
{
    // Qt disables a widget's children along with it, so this one call covers the name field and
    // both labels in the box. The text in the field is kept while it is disabled.
    ListsGroupBox()->setEnabled(
        exportdirect::computersetup::ComputerListExportCheckbox_Action(ComputerListExportCheckbox()->isChecked()));
}

void MacOSXSComputerSetup::OKButton_Action()
{
    // The controls are read before close(), since closing gives up this instance.
    exportdirect::computersetup::OKButton_Action(
        {ComputerListExportCheckbox()->isChecked(), ListNameField()->text(), CommentField()->text()},
        Module1::ResetCreatePreviewButtons);
    // Set before close() so that the result is in place when the modal call returns; Cancel leaves
    // it untouched.
    setModalResult(1);
    close();
}

void MacOSXSComputerSetup::CancelButton_Action()
{
    close();
}

void MacOSXSComputerSetup::Event_Close()
{
    // After this the next instance() builds a new window, which reads the settings again on
    // opening.
    kit::ImplicitInstance<MacOSXSComputerSetup>::forget();
}
