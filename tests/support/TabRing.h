#pragma once

#include <QApplication>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTest>
#include <QWidget>

// The controls that Tab reaches from start, in order, up to and including start again (or until limit Tabs):
// the ring a keyboard user walks through a window. A text area that types Tab as a character is left with
// Control+Tab, as a keyboard user leaves it.
inline QStringList tabRing(QWidget* start, int limit = 100)
{
    start->setFocus(Qt::TabFocusReason);
    QStringList reached;
    for (int i = 0; i < limit; ++i) {
        QWidget* from = QApplication::focusWidget();
        if (!from)
            break;
        auto* area = qobject_cast<QPlainTextEdit*>(from);
        const bool typesTab = area && !area->isReadOnly() && !area->tabChangesFocus();
        QTest::keyClick(from, Qt::Key_Tab, typesTab ? Qt::ControlModifier : Qt::NoModifier);
        QWidget* focus = QApplication::focusWidget();
        if (!focus)
            break;
        reached << focus->objectName();
        if (focus == start)
            break;
    }
    return reached;
}
