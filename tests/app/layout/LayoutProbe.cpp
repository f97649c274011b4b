/*
 * Reads a live Window1 back into the strings and rectangles that a LayoutRow holds, so that
 * expected and actual values can be compared column by column. A row leads to its control through
 * findRow, and the describing functions then go the other way, from the control to its parent,
 * text and state. They share no data and leave the window as it is, except reveal, which switches
 * pages and tabs. The exact spelling and order of the tokens matter, because the table is written
 * in the same terms.
 */
#include "LayoutProbe.h"

#include "app/Window1.h"

#include <QApplication>
#include <QFontInfo>
#include <QHeaderView>

// A negative index marks a control without one, which is looked up by name alone. Index 0 is a
// real index.
QObject* findRow(Window1& w, const LayoutRow& row)
{
    return row.index >= 0 ? w.findControl(row.name, row.index) : w.findControl(row.name);
}

QString nameOf(const QObject* c)
{
    // Must give the same form as rowName: name "X" with index 2 becomes "X(2)", and a negative
    // index leaves the bare name.
    const int index = kit::controlIndex(c);
    return index >= 0 ? QStringLiteral("%1(%2)").arg(c->objectName()).arg(index) : c->objectName();
}

QString rowName(const LayoutRow& row)
{
    return row.index >= 0 ? QStringLiteral("%1(%2)").arg(row.name).arg(row.index) : row.name;
}

// Keeps the part after the last "::", so "kit::GridBox" becomes "GridBox" and a name without a
// namespace stays whole.
QString className(const QObject* c)
{
    return QString::fromLatin1(c->metaObject()->className()).section(QStringLiteral("::"), -1);
}

// Where a control lies: the window, the content area, a page of a page panel
// or of a tab panel ("TabPanel1/2"), or the control it lies in.
QString describeParent(Window1& w, const QObject* c)
{
    // Timers and shells are not widgets, so only their QObject parent can be checked.
    const auto* widget = qobject_cast<const QWidget*>(c);
    if (!widget)
        return c->parent() == &w ? QStringLiteral("window") : QStringLiteral("?");
    const QWidget* parent = widget->parentWidget();
    if (parent == &w)
        return QStringLiteral("window");
    if (parent == w.content())
        return QStringLiteral("content");
    // A page's own parent is its page panel, or the stack inside a tab panel.
    QWidget* page = const_cast<QWidget*>(parent);
    // From here on a parent widget is required, since it is dereferenced. The number is the page's
    // zero-based position in its panel.
    if (auto* pages = qobject_cast<const kit::PagePanel*>(parent->parentWidget()))
        return QStringLiteral("%1/%2").arg(pages->objectName()).arg(pages->indexOf(page));
    // A tab widget keeps its pages in an inner stack, so the panel is two levels above the page,
    // not one.
    if (auto* stack = qobject_cast<const QStackedWidget*>(parent->parentWidget())) {
        if (auto* tabs = qobject_cast<const kit::TabPanel*>(stack->parentWidget()))
            return QStringLiteral("%1/%2").arg(tabs->objectName()).arg(tabs->indexOf(page));
    }
    // An ordinary container gives just its name, as "Rectangle4" does for the labels inside it.
    return parent->objectName();
}

// Brings the page and tab a control lies on to the front.
void reveal(QWidget* c)
{
    // Climbs to the top-level widget and brings forward each page it passes, so nested panels all
    // open. A control in ExportTabPanel needs its own tab, tab 3 of TabPanel1 and page 0 of
    // PagePanel1.
    for (QWidget* a = c; a && a->parentWidget(); a = a->parentWidget()) {
        QWidget* parent = a->parentWidget();
        if (auto* pages = qobject_cast<kit::PagePanel*>(parent))
            pages->setCurrentWidget(a);
        else if (auto* stack = qobject_cast<QStackedWidget*>(parent)) {
            // The switch goes through the tab panel rather than its inner stack, so that the tab
            // bar changes along with the page.
            if (auto* tabs = qobject_cast<kit::TabPanel*>(stack->parentWidget()))
                tabs->setCurrentWidget(a);
        }
    }
    // Lets pending show and layout events run, so that geometry read afterwards is up to date.
    QCoreApplication::processEvents();
}

// The content area must be an ancestor of the control. Offsets of the containers between them add
// up: a label at 518,18 inside a rectangle at 40,46 is reported at 558,64.
QRect windowRect(Window1& w, const QWidget* c)
{
    return QRect(c->mapTo(w.content(), QPoint(0, 0)), c->size());
}

// The first matching type wins, and the early tests use Qt base classes so that derived controls
// match too. A kind with no branch gives an empty string.
QString describeText(const QObject* c)
{
    if (auto* l = qobject_cast<const QLabel*>(c))
        return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(c))
        return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(c))
        return g->title();
    if (auto* f = qobject_cast<const QLineEdit*>(c))
        return f->text();
    if (auto* a = qobject_cast<const QPlainTextEdit*>(c))
        return a->toPlainText();
    if (auto* p = qobject_cast<const QComboBox*>(c)) {
        QStringList items;
        for (int i = 0; i < p->count(); ++i)
            items.append(p->itemText(i));
        return items.join('|');
    }
    if (auto* t = qobject_cast<const QTabWidget*>(c)) {
        QStringList tabs;
        for (int i = 0; i < t->count(); ++i)
            tabs.append(t->tabText(i));
        return tabs.join('|');
    }
    if (auto* list = qobject_cast<const kit::Listbox*>(c)) {
        QStringList rows;
        for (int r = 0; r < list->rowCount(); ++r) {
            QStringList cells;
            // A cell without an item counts as empty text, which keeps the tabs in place: the rows
            // "a", "b" and "c", nothing give "a\tb\nc\t".
            for (int col = 0; col < list->columnCount(); ++col)
                cells.append(list->item(r, col) ? list->item(r, col)->text() : QString());
            rows.append(cells.join('\t'));
        }
        return rows.join('\n');
    }
    if (auto* grid = qobject_cast<const kit::GridBox*>(c)) {
        QStringList rows;
        for (int r = 0; r < grid->rowCount(); ++r) {
            QStringList cells;
            for (int col = 0; col < grid->columnCount(); ++col)
                cells.append(grid->cell(r, col));
            rows.append(cells.join('\t'));
        }
        return rows.join('\n');
    }
    return QString();
}

namespace {
// Writes a token only if the widget has a palette of its own and this role differs from the
// default for its class. A palette set for some other role therefore adds nothing.
void colourToken(QStringList& t, const QWidget* w, QPalette::ColorRole role)
{
    if (!w->testAttribute(Qt::WA_SetPalette))
        return;
    const QColor own = w->palette().color(role);
    if (own != QApplication::palette(w).color(role))
        t << QStringLiteral("colour=") + own.name();
}
} // namespace

// The settings that differ from the defaults, in a fixed order: visibility,
// enabling, the kind's own settings, then the font.
QString describeState(const QObject* c)
{
    QStringList t;
    const auto* w = qobject_cast<const QWidget*>(c);
    // isHidden stays false when only a parent or page is hidden, so controls behind another tab
    // are not marked.
    if (w && w->isHidden())
        t << "hidden";
    // This attribute is set on a widget disabled in its own right. Testing isEnabled instead would
    // also mark every child of a disabled container.
    if (w && w->testAttribute(Qt::WA_ForceDisabled))
        t << "disabled";
    if (auto* l = qobject_cast<const kit::Label*>(c)) {
        // The mask drops the vertical flags. Left alignment counts as the default and adds no
        // token.
        const Qt::Alignment h = l->alignment() & Qt::AlignHorizontal_Mask;
        if (h & Qt::AlignHCenter)
            t << "centre";
        else if (h & Qt::AlignRight)
            t << "right";
        if (l->wordWrap())
            t << "multiline";
        colourToken(t, l, QPalette::WindowText);
    } else if (auto* p = qobject_cast<const kit::PushButton*>(c)) {
        if (p->isDefaultButton())
            t << "default";
        if (p->isCancelButton())
            t << "cancel";
    } else if (auto* b = qobject_cast<const kit::BevelButton*>(c)) {
        // Indexed by the bevel's numeric value, so the names must follow the enum's order and
        // cover all its values.
        static const char* names[] = {"small", "normal", "large", "rounded", "flat"};
        t << QStringLiteral("bevel=") + QLatin1String(names[int(b->bevel())]);
    } else if (auto* box = qobject_cast<const kit::CheckBox*>(c)) {
        if (box->isChecked())
            t << "ticked";
    } else if (auto* r = qobject_cast<const kit::RadioButton*>(c)) {
        if (r->isChecked())
            t << "chosen";
    } else if (auto* m = qobject_cast<const kit::PopupMenu*>(c)) {
        // The first item is the default. No selection, index -1, does produce a token.
        if (m->currentIndex() != 0)
            t << QStringLiteral("index=%1").arg(m->currentIndex());
    } else if (auto* f = qobject_cast<const kit::TextField*>(c)) {
        if (f->echoMode() == QLineEdit::Password)
            t << "masked";
        if (f->isReadOnly())
            t << "readonly";
        if (f->limitText() > 0)
            t << QStringLiteral("limit=%1").arg(f->limitText());
        colourToken(t, f, QPalette::Text);
    } else if (auto* a = qobject_cast<const kit::TextArea*>(c)) {
        if (a->isReadOnly())
            t << "readonly";
        // Looks at the scroll bar policy, not at whether a bar is showing, so the amount of text
        // makes no difference.
        if (a->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            t << "vscroll";
        // Here "hscroll" means that lines are not wrapped; the horizontal scroll bar policy is not
        // consulted.
        if (a->lineWrapMode() == QPlainTextEdit::NoWrap)
            t << "hscroll";
    } else if (auto* v = qobject_cast<const kit::TextView*>(c)) {
        if (v->isReadOnly())
            t << "readonly";
        if (v->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            t << "vscroll";
    } else if (auto* list = qobject_cast<const kit::Listbox*>(c)) {
        // The column count and row height are written even at their defaults; the other list
        // tokens appear only when they apply.
        t << QStringLiteral("cols=%1").arg(list->columnCount());
        if (!list->columnWidths().isEmpty())
            t << QStringLiteral("widths=") + list->columnWidths();
        if (list->hasHeading())
            t << QStringLiteral("heading=[%1]").arg(list->headings().join('|'));
        t << QStringLiteral("rowheight=%1").arg(list->defaultRowHeight());
        if (list->selectionMode() == QAbstractItemView::ExtendedSelection)
            t << "multiple";
        if (list->isSelectionRequired())
            t << "required";
        if (list->isDragReorderRows())
            t << "reorder";
        if (list->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            t << "hscroll";
        if (list->hasResizableColumns())
            t << "resizable";
        if (list->isStriped())
            t << "striped";
    } else if (auto* grid = qobject_cast<const kit::GridBox*>(c)) {
        t << QStringLiteral("cols=%1").arg(grid->columnCount());
        if (!grid->columnWidths().isEmpty())
            t << QStringLiteral("widths=") + grid->columnWidths();
        // A single heading of one space gives "heading=[ ]", while an empty list of headings gives
        // "heading=[]".
        if (grid->hasHeading())
            t << QStringLiteral("heading=[%1]").arg(grid->headings().join('|'));
        // This is the height given to new rows, so a row resized on its own does not affect it.
        t << QStringLiteral("rowheight=%1").arg(grid->verticalHeader()->defaultSectionSize());
        if (grid->selectionMode() == QAbstractItemView::ExtendedSelection)
            t << "multiple";
        if (grid->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            t << "hscroll";
        if (grid->hasResizableColumns())
            t << "resizable";
        if (grid->isStriped())
            t << "striped";
    } else if (auto* rect = qobject_cast<const kit::Rectangle*>(c)) {
        // All three tokens are always written, for example "fill=#f3f3f3 border=1
        // edges=#d2d2d2,#d2d2d2".
        t << QStringLiteral("fill=") + rect->fillColor().name() << QStringLiteral("border=%1").arg(rect->borderWidth())
          << QStringLiteral("edges=%1,%2").arg(rect->topLeftColor().name(), rect->bottomRightColor().name());
    } else if (auto* bar = qobject_cast<const kit::ProgressBar*>(c)) {
        t << QStringLiteral("value=%1").arg(bar->value()) << QStringLiteral("max=%1").arg(bar->maximum());
    } else if (auto* pages = qobject_cast<const kit::PagePanel*>(c)) {
        t << QStringLiteral("pages=%1").arg(pages->count());
    } else if (auto* s = qobject_cast<const kit::Separator*>(c)) {
        if (s->frameShape() == QFrame::VLine)
            t << "vertical";
    } else if (auto* timer = qobject_cast<const kit::Timer*>(c)) {
        t << QStringLiteral("mode=%1").arg(timer->mode()) << QStringLiteral("period=%1").arg(timer->period());
    } else if (auto* shell = qobject_cast<const kit::Shell*>(c)) {
        t << QStringLiteral("mode=%1").arg(shell->mode);
    }
    if (w && !qobject_cast<const QToolBar*>(c)) {
        // pixelSize is -1 for a font set in points, so only pixel sizes are written. The font is
        // the effective one, including what the widget inherits from its parent.
        if (w->font().pixelSize() > 0)
            t << QStringLiteral("size=%1").arg(w->font().pixelSize());
        if (w->font().bold())
            t << "bold";
        // QFontInfo reports the font actually matched on the machine, so this token depends on the
        // installed fonts.
        if (QFontInfo(w->font()).fixedPitch())
            t << "fixed";
    }
    return t.join(' ');
}

QStringList sortedEvents(const QString& events)
{
    // Sorting makes the binding order irrelevant: "Open; Change" becomes Change, Open. An empty
    // string gives an empty list, not one empty entry.
    QStringList list = events.split(QStringLiteral("; "), Qt::SkipEmptyParts);
    list.sort();
    return list;
}

QRect movedByAnchors(const QRect& r, const QString& anchors, int dx, int dy)
{
    QRect m = r;
    const bool l = anchors.contains('L'), t = anchors.contains('T');
    const bool rr = anchors.contains('R'), b = anchors.contains('B');
    // Locked on both sides, a control stretches; locked on the right alone, it shifts; otherwise
    // it stays put. With dx 100, an "LTRB" width of 815 becomes 915, while a "TR" button at x 564
    // moves to 664 and keeps its width.
    if (l && rr)
        m.setWidth(m.width() + dx);
    else if (rr)
        m.translate(dx, 0);
    // The same rule applies to height, independently of the width: "LRB" widens the control but
    // moves it down at its old height.
    if (t && b)
        m.setHeight(m.height() + dy);
    else if (b)
        m.translate(0, dy);
    return m;
}
