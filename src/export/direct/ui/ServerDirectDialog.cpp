#include "export/direct/ui/ServerDirectDialog.h"

#include "export/direct/ServerDirect.h"
#include "kit/ui/AnchorLayout.h"
#include "kit/ui/Dialogs.h"

namespace {

constexpr int kWidth = 475;
constexpr int kHeight = 212;

template <typename C> C* addToDialog(kit::Window* w, const char* name, int l, int t, int width, int height, int anchors)
{
    return kit::addControl<C>(w->content(), name, QRect(l, t, width, height), anchors);
}

// Each label stands left of its control and ends where the control begins.
kit::Label* dialogLabel(kit::Window* w, const char* name, const QString& text, int l, int t, int width)
{
    auto* c = addToDialog<kit::Label>(w, name, l, t, width, 20, kit::L | kit::T);
    c->setText(text);
    c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return c;
}

kit::TextField* field(kit::Window* w, const char* name, int t)
{
    return addToDialog<kit::TextField>(w, name, 205, t, 250, 22, kit::L | kit::T);
}

} // namespace

ServerDirectDialog::ServerDirectDialog()
{
    setObjectName(QStringLiteral("ServerDirectDialog"));
}

ServerDirectDialog& ServerDirectDialog::instance()
{
    return kit::ImplicitInstance<ServerDirectDialog>::get();
}

ServerDirectDialog* ServerDirectDialog::existing()
{
    return kit::ImplicitInstance<ServerDirectDialog>::existing();
}

void ServerDirectDialog::ShowModalWithin(QWidget* parent)
{
    kit::dialogs::showModal(this, parent);
}

void ServerDirectDialog::Layout()
{
    setWindowTitle(QString());
    setWindowFlags(Qt::Sheet);
    setContentSize(kWidth, kHeight);
    // Resizable; the buttons keep to the bottom right corner, so it is not made smaller than its controls.
    setMinimumContentSize(kWidth, kHeight);
    setMaximumContentSize(32000, 32000);
}

void ServerDirectDialog::CreateControls()
{
    using kit::AnchorLayout;
    using kit::B;
    using kit::L;
    using kit::R;
    using kit::T;
    new AnchorLayout(content(), QSize(kWidth, kHeight));

    dialogLabel(this, "Label1", QStringLiteral("Directory node path:"), 22, 36, 142);
    // Only its arrow shows; its first item is empty and chosen, set before its handler is bound so that the
    // opening does not empty the path.
    auto* nodes = addToDialog<kit::PopupMenu>(this, "PopupMenu1", 175, 35, 17, 20, L | T);
    nodes->addItems(exportdirect::serverdialog::nodePathItems());
    nodes->setListIndex(0);
    field(this, "DirectoryNodePathField", 34);

    dialogLabel(this, "Label2", QStringLiteral("Directory admin username:"), 7, 67, 186);
    field(this, "DirectoryUsernameField", 66);
    dialogLabel(this, "Label3", QStringLiteral("Password:"), 85, 100, 108);
    auto* password = field(this, "PasswordField", 99);
    password->setEchoMode(QLineEdit::Password);

    dialogLabel(this, "Label4", QStringLiteral("Duplicate Handling:"), 51, 133, 142);
    auto* duplicates = addToDialog<kit::PopupMenu>(this, "DuplicateHandlingMenu", 205, 133, 250, 20, L | T);
    duplicates->addItems(ServerDirect::duplicateHandlingItems());
    duplicates->setListIndex(0);

    auto* cancel = addToDialog<kit::PushButton>(this, "CancelButton", 283, 172, 80, 20, R | B);
    cancel->setText(QStringLiteral("Cancel"));
    cancel->setCancelButton(true);
    auto* ok = addToDialog<kit::PushButton>(this, "OKButton", 375, 172, 80, 20, R | B);
    ok->setText(QStringLiteral("OK"));
    ok->setDefaultButton(true);

    connect(nodes, &QComboBox::currentIndexChanged, this, &ServerDirectDialog::PopupMenu1_Change);
    connect(ok, &QAbstractButton::clicked, this, &ServerDirectDialog::OKButton_Action);
    connect(cancel, &QAbstractButton::clicked, this, &ServerDirectDialog::CancelButton_Action);

    bindControls();
    // The keyboard goes from the pop-up through the fields and the handling menu to OK and then Cancel.
    QWidget* const order[] = {PopupMenu1(),    DirectoryNodePathField(), DirectoryUsernameField(),
                              PasswordField(), DuplicateHandlingMenu(),  OKButton(),
                              CancelButton()};
    QWidget* before = nullptr;
    for (QWidget* c : order) {
        c->setFocusPolicy(Qt::StrongFocus);
        if (before)
            setTabOrder(before, c);
        before = c;
    }
}

void ServerDirectDialog::Event_Open()
{
    const exportdirect::serverdialog::Fields f = exportdirect::serverdialog::Event_Open();
    DirectoryUsernameField()->setText(f.username);
    PasswordField()->setText(f.password);
    DirectoryNodePathField()->setText(f.nodePath);
    DuplicateHandlingMenu()->setListIndex(f.duplicateHandling);
}

void ServerDirectDialog::PopupMenu1_Change()
{
    kit::TextField* path = DirectoryNodePathField();
    path->setText(exportdirect::serverdialog::PopupMenu1_Change(PopupMenu1()->listIndex()));
    path->selectAll();
}

void ServerDirectDialog::OKButton_Action()
{
    exportdirect::serverdialog::OKButton_Action({DirectoryNodePathField()->text(), DirectoryUsernameField()->text(),
                                                 PasswordField()->text(), DuplicateHandlingMenu()->listIndex()});
    m_answered = true;
    setModalResult(1);
    close();
}

void ServerDirectDialog::CancelButton_Action()
{
    exportdirect::serverdialog::CancelButton_Action();
    m_answered = true;
    close();
}

void ServerDirectDialog::Event_Close()
{
    // However else the sheet goes (the window manager's close, the program quitting), nothing is sent: the answer
    // the senders read is that of Cancel.
    if (!m_answered)
        exportdirect::serverdialog::CancelButton_Action();
    kit::ImplicitInstance<ServerDirectDialog>::forget();
}
