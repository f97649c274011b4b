#pragma once

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

namespace fieldinput {

// Puts text into a field the two ways text that no key types gets there: pasted (Control-V with text on the
// clipboard) or committed by an input method.
inline void enter(QLineEdit* field, const QString& text, bool paste)
{
    field->setFocus();
    if (paste) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(field, &commit);
}

} // namespace fieldinput
