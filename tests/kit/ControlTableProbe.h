#pragma once

#include "kit/ui/Controls.h"

// What the control-table tests of the windows read of a control: its class, as the tables name the framework's
// control classes, and its caption or text.
namespace controltable {

inline QString classOf(const QObject* c)
{
    // Most derived first: a pop-up menu is a combo box too.
    if (qobject_cast<const kit::PushButton*>(c))
        return QStringLiteral("PushButton");
    if (qobject_cast<const kit::TabPanel*>(c))
        return QStringLiteral("TabPanel");
    if (qobject_cast<const kit::GroupBox*>(c))
        return QStringLiteral("GroupBox");
    if (qobject_cast<const kit::RadioButton*>(c))
        return QStringLiteral("RadioButton");
    if (qobject_cast<const kit::CheckBox*>(c))
        return QStringLiteral("CheckBox");
    if (qobject_cast<const kit::TextField*>(c))
        return QStringLiteral("TextField");
    if (qobject_cast<const kit::TextArea*>(c))
        return QStringLiteral("TextArea");
    if (qobject_cast<const kit::Label*>(c))
        return QStringLiteral("Label");
    if (qobject_cast<const kit::Separator*>(c))
        return QStringLiteral("Separator");
    if (qobject_cast<const kit::Listbox*>(c))
        return QStringLiteral("Listbox");
    if (qobject_cast<const kit::PopupMenu*>(c))
        return QStringLiteral("PopupMenu");
    if (qobject_cast<const QComboBox*>(c))
        return QStringLiteral("ComboBox");
    return QStringLiteral("?");
}

inline QString textOf(const QObject* c)
{
    if (auto* b = qobject_cast<const QAbstractButton*>(c))
        return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(c))
        return g->title();
    if (auto* l = qobject_cast<const QLabel*>(c))
        return l->text();
    if (auto* f = qobject_cast<const QLineEdit*>(c))
        return f->text();
    if (auto* a = qobject_cast<const kit::TextArea*>(c))
        return a->text();
    if (auto* m = qobject_cast<const QComboBox*>(c))
        return m->currentText();
    return QString();
}

} // namespace controltable
