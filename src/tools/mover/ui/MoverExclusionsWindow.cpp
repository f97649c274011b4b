/*
 * Shows a sheet in which the Mover's exclusion list is edited as plain text. Opening it loads
 * MoverModule::FolderExclusions into the text area, and from then on edits live only there. OK
 * converts the text and stores it back, while Cancel closes without storing. Both ways out go
 * through close(), and the close event gives up the shared instance.
 */
#include "tools/mover/ui/MoverExclusionsWindow.h"

#include "kit/ui/AnchorLayout.h"
#include "tools/mover/MoverActions.h"
#include "tools/mover/MoverModule.h"

namespace {

// The list is 263 wide with a margin of 20 on either side, which makes 303; the OK button ends at
// 283 and keeps the same right margin.
constexpr int kWidth = 303;
constexpr int kHeight = 400;

kit::PushButton* button(QWidget* content, const char* name, const QRect& place, const QString& caption)
{
    auto* b = kit::addControl<kit::PushButton>(content, name, place);
    b->setText(caption);
    return b;
}

} // namespace

MoverExclusionsWindow::MoverExclusionsWindow()
{
    setObjectName(QStringLiteral("MoverExclusionsWindow"));
}

MoverExclusionsWindow& MoverExclusionsWindow::instance()
{
    return kit::ImplicitInstance<MoverExclusionsWindow>::get();
}

MoverExclusionsWindow* MoverExclusionsWindow::existing()
{
    return kit::ImplicitInstance<MoverExclusionsWindow>::existing();
}

void MoverExclusionsWindow::showWithin(QWidget* parent)
{
    showAsSheet(parent);
    TextArea1()->setFocus();
}

void MoverExclusionsWindow::Layout()
{
    setWindowTitle(QStringLiteral("Exclusions"));
    setWindowFlags(Qt::Sheet);
    setWindowModality(Qt::WindowModal);
    setContentSize(kWidth, kHeight);
    // Minimum and maximum equal the content size, so the sheet cannot be resized.
    setMinimumContentSize(kWidth, kHeight);
    setMaximumContentSize(kWidth, kHeight);
}

void MoverExclusionsWindow::CreateControls()
{
    new kit::AnchorLayout(content(), QSize(kWidth, kHeight));
    _CreateControls0();
}

void MoverExclusionsWindow::_CreateControls0()
{
    // Made in the keyboard's order.
    QWidget* c = content();
    auto* list = kit::addControl<kit::TextArea>(c, "TextArea1", QRect(20, 78, 263, 270));
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab leaves the list for the next control instead of typing a tab character, so the order set
    // below can be followed from the keyboard.
    list->setTabChangesFocus(true);

    auto* ok = button(c, "OKButton", QRect(203, 360, 80, 20), QStringLiteral("OK"));
    ok->setDefaultButton(true);
    connect(ok, &QAbstractButton::clicked, this, [this] { OKButton_Action(); });

    auto* cancel = button(c, "CancelButton", QRect(111, 360, 80, 20), QStringLiteral("Cancel"));
    cancel->setCancelButton(true);
    connect(cancel, &QAbstractButton::clicked, this, [this] { CancelButton_Action(); });

    auto* label = kit::addControl<kit::Label>(c, "Label1", QRect(20, 14, 255, 26));
    label->setText(movertool::exclusionsLabel);

    auto* common = button(c, "PushButton3", QRect(20, 46, 206, 20), movertool::commonItemsCaption);
    connect(common, &QAbstractButton::clicked, this, [this] { PushButton3_Action(); });

    setTabOrder(list, ok);
    setTabOrder(ok, cancel);
    setTabOrder(cancel, common);
}

void MoverExclusionsWindow::Event_Open()
{
    showList(MoverModule::FolderExclusions);
}

void MoverExclusionsWindow::Event_Close()
{
    // Closing ends this sheet: the next opening is a new one, loaded from the stored list.
    kit::ImplicitInstance<MoverExclusionsWindow>::forget();
}

void MoverExclusionsWindow::showList(const QString& stored)
{
    // Replaces the whole text, whether it comes from the stored list or from the common items, and
    // puts the cursor at the end so that typing continues after the last entry.
    kit::TextArea* area = TextArea1();
    area->setPlainText(movertool::exclusionsForTextArea(stored));
    area->moveCursor(QTextCursor::End);
}

void MoverExclusionsWindow::PushButton3_Action()
{
    // The common items take the place of whatever was typed and are not added to it. The stored
    // list stays as it was until OK.
    showList(movertool::commonHomeFolderItems());
}

void MoverExclusionsWindow::OKButton_Action()
{
    // The raw text keeps every character as typed (toPlainText would turn no-break spaces into blanks); its
    // paragraph breaks become the carriage returns the list is cut at.
    MoverModule::FolderExclusions = movertool::exclusionsFromTextArea(TextArea1()->document()->toRawText());
    // The text is read and stored before this point, because closing gives up the instance that
    // holds the text area.
    close();
}

void MoverExclusionsWindow::CancelButton_Action()
{
    close();
}
