#pragma once

#include "kit/ui/Controls.h"
#include "kit/ui/ControlTable.h"
#include "kit/ui/Window.h"
#include "tools/permissions/AccessControlEntry.h"

#include <functional>

// The access-control entry builder: the sheet on which the administrator composes one access-control entry for the
// chmod arguments of the permission line being edited, with a button per sign, position, qualifier, kind and right.
// Every click composes the whole entry into argsField; OK hands argsField's text back, Cancel closes. The sheet
// does not keep the main window waiting; every opening is a fresh sheet.
class ArgsConstructionWindow : public kit::Window
{
    Q_OBJECT
public:
    ArgsConstructionWindow();

    // The open sheet, or a new one with every button up, the empty position and an empty argsField.
    static ArgsConstructionWindow& instance();
    static ArgsConstructionWindow* existing();

    // Shows the sheet over parent and returns at once; ok receives argsField's text when OK is pressed.
    void showWithin(QWidget* parent, std::function<void(const QString&)> ok);

    // Composes the entry from the buttons into argsField, and sets the buttons from argsField's text.
    void ConstructArgs();
    void RegenInterface();

    bool RegneratingInterface() const { return m_builder.RegneratingInterface; }
    QString newArgs() const { return m_builder.newArgs; }

    // Control accessors, in creation order.
#define KAV_ARGSCONSTRUCTIONWINDOW_CONTROLS(X)                                                                         \
    X(argsField, kit::TextArea)                                                                                        \
    X(CancelButton, kit::PushButton)                                                                                   \
    X(OKButton, kit::PushButton)                                                                                       \
    X(UsernameButton, kit::BevelButton)                                                                                \
    X(PlusButton, kit::BevelButton)                                                                                    \
    X(MinusButton, kit::BevelButton)                                                                                   \
    X(EqualsButton, kit::BevelButton)                                                                                  \
    X(OrderMenu, kit::PopupMenu)                                                                                       \
    X(AllowButton, kit::BevelButton)                                                                                   \
    X(DenyButton, kit::BevelButton)                                                                                    \
    X(readButton, kit::BevelButton)                                                                                    \
    X(deleteButton, kit::BevelButton)                                                                                  \
    X(writeButton, kit::BevelButton)                                                                                   \
    X(listButton, kit::BevelButton)                                                                                    \
    X(searchButton, kit::BevelButton)                                                                                  \
    X(add_fileButton, kit::BevelButton)                                                                                \
    X(add_subdirectoryButton, kit::BevelButton)                                                                        \
    X(delete_childButton, kit::BevelButton)                                                                            \
    X(appendButton, kit::BevelButton)                                                                                  \
    X(executeButton, kit::BevelButton)                                                                                 \
    X(readattrButton, kit::BevelButton)                                                                                \
    X(writeattrButton, kit::BevelButton)                                                                               \
    X(writeextattrButton, kit::BevelButton)                                                                            \
    X(readextattrButton, kit::BevelButton)                                                                             \
    X(readsecurityButton, kit::BevelButton)                                                                            \
    X(writesecurityButton, kit::BevelButton)                                                                           \
    X(chownButton, kit::BevelButton)                                                                                   \
    X(Label1, kit::Label)                                                                                              \
    X(Label2, kit::Label)                                                                                              \
    X(Label3, kit::Label)                                                                                              \
    X(file_inheritButton, kit::BevelButton)                                                                            \
    X(directory_inheritButton, kit::BevelButton)                                                                       \
    X(limit_inheritButton, kit::BevelButton)                                                                           \
    X(only_inheritButton, kit::BevelButton)                                                                            \
    X(Label4, kit::Label)
    KAV_WINDOW_CONTROLS(KAV_ARGSCONSTRUCTIONWINDOW_CONTROLS)

    // The handlers: a click on a sign, qualifier, kind or right button (by its name), a change of the position,
    // OK and Cancel.
    void buttonAction(const QString& buttonName);
    void OrderMenu_Change();
    void OKButton_Action();
    void CancelButton_Action();

protected:
    void Layout() override;
    void CreateControls() override;

private:
    void _CreateControls0();
    void _CreateControls1();
    // Shows the builder's button states (and, after a composition, its text) without running a handler.
    void showState(bool withText);

    permissionstool::ace::ArgsConstruction m_builder;
    std::function<void(const QString&)> m_ok;
    bool m_showing = false;

    // A bevel button of the table with the name the builder knows it by.
    struct BevelControl
    {
        QString name;
        kit::BevelButton* button;
    };
    // Every bevel button of the table, taken from the bound pointers once the controls are made.
    void bindBevelButtons()
    {
#define KAV_ARGSCONSTRUCTIONWINDOW_BEVEL(name, cls) addBevel(QStringLiteral(#name), m_##name);
        KAV_ARGSCONSTRUCTIONWINDOW_CONTROLS(KAV_ARGSCONSTRUCTIONWINDOW_BEVEL)
#undef KAV_ARGSCONSTRUCTIONWINDOW_BEVEL
    }
    template <typename C> void addBevel(const QString&, C*) {}
    void addBevel(const QString& name, kit::BevelButton* button)
    {
        m_bevelButtons.push_back({name, button});
    }
    QList<BevelControl> m_bevelButtons;
};
#undef KAV_ARGSCONSTRUCTIONWINDOW_CONTROLS
