#pragma once

#include "kit/ui/Controls.h"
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
#define KAV_ACE_CONTROL(name, cls)                                                                                     \
    cls* name() const                                                                                                  \
    {                                                                                                                  \
        return control<cls>(QStringLiteral(#name));                                                                    \
    }
    KAV_ACE_CONTROL(argsField, kit::TextArea)
    KAV_ACE_CONTROL(CancelButton, kit::PushButton)
    KAV_ACE_CONTROL(OKButton, kit::PushButton)
    KAV_ACE_CONTROL(UsernameButton, kit::BevelButton)
    KAV_ACE_CONTROL(PlusButton, kit::BevelButton)
    KAV_ACE_CONTROL(MinusButton, kit::BevelButton)
    KAV_ACE_CONTROL(EqualsButton, kit::BevelButton)
    KAV_ACE_CONTROL(OrderMenu, kit::PopupMenu)
    KAV_ACE_CONTROL(AllowButton, kit::BevelButton)
    KAV_ACE_CONTROL(DenyButton, kit::BevelButton)
    KAV_ACE_CONTROL(readButton, kit::BevelButton)
    KAV_ACE_CONTROL(deleteButton, kit::BevelButton)
    KAV_ACE_CONTROL(writeButton, kit::BevelButton)
    KAV_ACE_CONTROL(listButton, kit::BevelButton)
    KAV_ACE_CONTROL(searchButton, kit::BevelButton)
    KAV_ACE_CONTROL(add_fileButton, kit::BevelButton)
    KAV_ACE_CONTROL(add_subdirectoryButton, kit::BevelButton)
    KAV_ACE_CONTROL(delete_childButton, kit::BevelButton)
    KAV_ACE_CONTROL(appendButton, kit::BevelButton)
    KAV_ACE_CONTROL(executeButton, kit::BevelButton)
    KAV_ACE_CONTROL(readattrButton, kit::BevelButton)
    KAV_ACE_CONTROL(writeattrButton, kit::BevelButton)
    KAV_ACE_CONTROL(writeextattrButton, kit::BevelButton)
    KAV_ACE_CONTROL(readextattrButton, kit::BevelButton)
    KAV_ACE_CONTROL(readsecurityButton, kit::BevelButton)
    KAV_ACE_CONTROL(writesecurityButton, kit::BevelButton)
    KAV_ACE_CONTROL(chownButton, kit::BevelButton)
    KAV_ACE_CONTROL(Label1, kit::Label)
    KAV_ACE_CONTROL(Label2, kit::Label)
    KAV_ACE_CONTROL(Label3, kit::Label)
    KAV_ACE_CONTROL(file_inheritButton, kit::BevelButton)
    KAV_ACE_CONTROL(directory_inheritButton, kit::BevelButton)
    KAV_ACE_CONTROL(limit_inheritButton, kit::BevelButton)
    KAV_ACE_CONTROL(only_inheritButton, kit::BevelButton)
    KAV_ACE_CONTROL(Label4, kit::Label)
#undef KAV_ACE_CONTROL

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

    Permissions::Ace::ArgsConstruction m_builder;
    std::function<void(const QString&)> m_ok;
    bool m_showing = false;
};
