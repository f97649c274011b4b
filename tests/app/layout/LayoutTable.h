#pragma once

#include <QList>
#include <QRect>
#include <QString>

// The main window's controls, one row per control in creation order, written
// out independently of the layout code so that a slip in either shows as a
// difference.
//
// parent: "window" for the window's own objects, "content" for the page
// panel, "PagePanel1/n" for page n, "TabPanel1/n" for tab n of a tab panel,
// or the name of the container control.
// rect: window content coordinates at 855 x 558; an empty rect is not checked.
// anchors: the locked edges, "LTRB".
// text: caption or text; the items of a pop-up menu or the captions of a tab
// panel joined by "|"; a list's rows joined by "\n", its cells by "\t".
// state: the settings that differ from the defaults, in the order the test
// describes them (see describeState in tst_window1layout.cpp).
// events: the bound events, joined by "; ".
struct LayoutRow
{
    QString name;
    int index;
    QString className;
    QString parent;
    QRect rect;
    QString anchors;
    QString text;
    QString state;
    QString events;
};

// The rows of one creation run (1 to 15).
QList<LayoutRow> accountsRun(int run);    // 1, 10, 12, 15
QList<LayoutRow> formulasRun();           // 11
QList<LayoutRow> distributorRun(int run); // 2, 4, 8, 13
QList<LayoutRow> moverRun(int run);       // 5, 14
QList<LayoutRow> permissionsRun(int run); // 3, 6, 9
QList<LayoutRow> archiverRun();           // 7

// Every row, in creation order.
QList<LayoutRow> layoutTable();
