/*
 * Joins the program logic to the main window and keeps the index of the applied password preset.
 * connectWindow installs the Module1 hooks on each call but makes the widget connections once per
 * window. The "Append number" state then runs in a circle: a click on the box writes
 * Module1::DupNumberBox.value, and a change made by the logic comes back through showDupNumberBox.
 */
#include "accounts/pane/PaneWindow.h"

#include "accounts/MasterPassword.h"
#include "accounts/pane/ListPainting.h"
#include "app/Window1.h"

#include <QPalette>

namespace AccountsPane {

namespace {

int g_appliedPreset = -1;

constexpr const char* kConnectedProperty = "accountsPaneConnected";

void masterPasswordRefused()
{
    // The hook can be called while no main window exists; the refusal then has nothing to show.
    Window1* w = Window1::existing();
    if (!w)
        return;
    w->raise();
    w->activateWindow();
    w->TabPanel1()->setValue(1);
    w->TabPanel2()->setValue(2);
    w->MasterKeyField()->clear();
    w->MasterKeyConfirmField()->clear();
    w->MasterKeyField()->setFocus();
}

// The list draws its own stripe after the background hook has run; the column line is drawn again over it, just
// before the text, so that it shows on every row.
void drawLinesOverStripes(kit::GridBox* list)
{
    list->cellTextPaint = [list](kit::Graphics& g, int, int column, int, int) {
        paintColumnLine(list, g, column);
        return false;
    };
}

} // namespace

void connectWindow(Window1& w)
{
    g_appliedPreset = -1;
    Module1::DupNumberBoxChanged = [] {
        if (Window1* win = Window1::existing())
            showDupNumberBox(*win);
    };
    Module1::MasterPasswordRejected = masterPasswordRefused;

    kit::CheckBox* box = w.DupNumberBox();
    // The mark sits on the check box itself, so a second call for the same window skips the
    // connects, which would otherwise pile up and run each handler twice.
    if (!box->property(kConnectedProperty).toBool()) {
        box->setProperty(kConnectedProperty, true);
        QObject::connect(box, &QAbstractButton::toggled, box, [](bool on) { Module1::DupNumberBox.value = on; });
        drawLinesOverStripes(w.Grid1());
        drawLinesOverStripes(w.PreVWindowListBox());
        kit::TextArea* result = w.ResultField();
        Window1* win = &w;
        QObject::connect(result, &kit::TextArea::gotFocus, win, [win, result] { win->ResultField_GotFocus(result); });
        QObject::connect(result, &kit::TextArea::lostFocus, win, [win, result] { win->ResultField_LostFocus(result); });
    }
    showDupNumberBox(w);
}

void showDupNumberBox(Window1& w)
{
    kit::CheckBox* box = w.DupNumberBox();
    // Taken as a copy, because setChecked can emit toggled, and the handler connected above then
    // writes Module1::DupNumberBox.value.
    const Module1::CheckBoxState state = Module1::DupNumberBox;
    box->setChecked(state.value);
    box->setEnabled(state.enabled);
}

int appliedPreset()
{
    return g_appliedPreset;
}

void setAppliedPreset(int menuIndex)
{
    g_appliedPreset = menuIndex;
}

void setTextColour(QWidget* field, unsigned rgb)
{
    // fromRgb ignores the alpha byte, so a plain 0xFF0000 gives an opaque red.
    const QColor colour = QColor::fromRgb(QRgb(rgb));
    QPalette pal = field->palette();
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::Text, colour);
    field->setPalette(pal);
}

bool enabledItself(const QWidget* control)
{
    return !control->testAttribute(Qt::WA_Disabled);
}

} // namespace AccountsPane
