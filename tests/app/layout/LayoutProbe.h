#pragma once

#include "LayoutTable.h"

#include <QRect>
#include <QString>
#include <QStringList>

class QObject;
class QWidget;
class Window1;

// Reads the main window's controls back in the terms of the layout table.
QObject* findRow(Window1& w, const LayoutRow& row);
QString nameOf(const QObject* c);
QString rowName(const LayoutRow& row);
QString className(const QObject* c);
// Where a control lies: the window, the content area, a page of a page panel
// or of a tab panel ("TabPanel1/2"), or the control it lies in.
QString describeParent(Window1& w, const QObject* c);
// Brings the page and tab a control lies on to the front.
void reveal(QWidget* c);
QRect windowRect(Window1& w, const QWidget* c);
// A control's caption, text, items or rows, as the table writes them.
QString describeText(const QObject* c);
// The settings that differ from the defaults, in a fixed order: visibility,
// enabling, the kind's own settings, then the font.
QString describeState(const QObject* c);
QStringList sortedEvents(const QString& events);
// Where a control stands when the window grows by dx, dy.
QRect movedByAnchors(const QRect& r, const QString& anchors, int dx, int dy);
