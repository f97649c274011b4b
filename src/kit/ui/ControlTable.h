#pragma once

#include "kit/Exceptions.h"

#include <QString>

// A window's controls, listed once in a table and each held by a pointer bound when the window has made its
// controls, so that an accessor costs one load and a misspelt control name fails to compile. A window writes its
// table as a macro of rows X(name, class) and declares it in a public part of its class:
//
//     #define KAV_FOO_CONTROLS(X) X(OKButton, kit::PushButton) X(NameField, kit::TextField)
//         KAV_WINDOW_CONTROLS(KAV_FOO_CONTROLS)
//     #undef KAV_FOO_CONTROLS
//
// which gives an accessor per row and the window's bindControls(). An accessor raises NilObjectException for a
// control the window never made (or made of another class), as the framework does for a missing control; the
// controls keep their names, so a test still finds them by name.
#define KAV_WINDOW_CONTROL_ACCESSOR(name, cls)                                                                         \
    cls* name() const                                                                                                  \
    {                                                                                                                  \
        return m_##name ? m_##name : throw kit::NilObjectException();                                                  \
    }
#define KAV_WINDOW_CONTROL_BIND(name, cls) m_##name = qobject_cast<cls*>(findControl(QStringLiteral(#name)));
#define KAV_WINDOW_CONTROL_SLOT(name, cls) cls* m_##name = nullptr;

#define KAV_WINDOW_CONTROLS(TABLE)                                                                                     \
    TABLE(KAV_WINDOW_CONTROL_ACCESSOR)                                                                                 \
                                                                                                                       \
protected:                                                                                                             \
    void bindControls() override                                                                                       \
    {                                                                                                                  \
        TABLE(KAV_WINDOW_CONTROL_BIND)                                                                                 \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    TABLE(KAV_WINDOW_CONTROL_SLOT)                                                                                     \
                                                                                                                       \
public:
