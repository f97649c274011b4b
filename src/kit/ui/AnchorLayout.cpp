/*
 * Keeps controls at their distances to the edges of a content widget. place() records a control
 * with its anchors and sets its first geometry; later a Resize event or sync() leads to follow(),
 * which applies the change since m_size. Rectangles are computed in content coordinates and
 * converted by subtracting the parent's originOf(), so a container has to be placed before the
 * controls in it.
 */
#include "kit/ui/AnchorLayout.h"

#include "kit/ui/Controls.h"

#include <QEvent>
#include <QHash>
#include <QWidget>

namespace kit {

namespace {

QRect moved(QRect r, int anchors, int dx, int dy)
{
    // With dx 20, a control at x 10 and 100 wide becomes 120 wide when anchored L and R, moves to
    // x 30 with R alone, and otherwise stays.
    if ((anchors & L) && (anchors & R))
        r.setWidth(r.width() + dx);
    else if (anchors & R)
        r.translate(dx, 0);
    if ((anchors & T) && (anchors & B))
        r.setHeight(r.height() + dy);
    else if (anchors & B)
        r.translate(0, dy);
    return r;
}

} // namespace

AnchorLayout::AnchorLayout(QWidget* content, QSize layoutSize)
    : QObject(content), m_content(content), m_layoutSize(layoutSize), m_size(layoutSize)
{
    // of() finds the layout by this name among the direct children of content.
    setObjectName(QStringLiteral("__anchorLayout"));
    content->installEventFilter(this);
}

AnchorLayout* AnchorLayout::of(const QWidget* content)
{
    return content ? content->findChild<AnchorLayout*>(QStringLiteral("__anchorLayout"), Qt::FindDirectChildrenOnly)
                   : nullptr;
}

QPoint AnchorLayout::originOf(const QWidget* container) const
{
    if (!container || container == m_content)
        return QPoint(0, 0);
    const QWidget* parent = container->parentWidget();
    if (const auto* stack = qobject_cast<const QStackedWidget*>(parent)) {
        // A page. A tab panel keeps its pages in a stack of its own, laid out
        // only while it shows; its page area is known before that.
        if (const auto* tabs = qobject_cast<const kit::TabPanel*>(stack->parentWidget()))
            return originOf(tabs) + tabs->pageArea().topLeft();
        return originOf(stack) + stack->contentsRect().topLeft();
    }
    return originOf(parent) + container->pos();
}

void AnchorLayout::place(QWidget* control, const QRect& rect, int anchors)
{
    m_entries.append({control, anchors});
    // rect is meant for the layout size, so a control placed after a resize is caught up here:
    // layout width 400 and m_size width 450 shift a right-anchored one by 50.
    const QSize delta = m_size - m_layoutSize;
    const QRect r = moved(rect, anchors, delta.width(), delta.height());
    control->setGeometry(QRect(r.topLeft() - originOf(control->parentWidget()), r.size()));
}

void AnchorLayout::sync()
{
    if (m_content->size() != m_size)
        follow(m_content->size());
}

QRect AnchorLayout::contentRect(const QWidget* control) const
{
    return QRect(originOf(control->parentWidget()) + control->pos(), control->size());
}

int AnchorLayout::anchors(const QWidget* control) const
{
    for (const Entry& e : m_entries) {
        if (e.control == control)
            return e.anchors;
    }
    // 0 also stands for a control placed without anchors.
    return 0;
}

QList<QWidget*> AnchorLayout::controls() const
{
    QList<QWidget*> list;
    for (const Entry& e : m_entries) {
        if (e.control)
            list.append(e.control);
    }
    return list;
}

bool AnchorLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && event->type() == QEvent::Resize)
        follow(m_content->size());
    return QObject::eventFilter(watched, event);
}

void AnchorLayout::follow(QSize size)
{
    const int dx = size.width() - m_size.width();
    const int dy = size.height() - m_size.height();
    m_size = size;
    if (dx == 0 && dy == 0)
        return;
    // Where every control stands now, before any container moves.
    QHash<const QWidget*, QRect> now;
    // A control's content position includes its container's, so measuring it after the container
    // had moved would count that shift twice.
    for (const Entry& e : m_entries) {
        if (e.control)
            now.insert(e.control, contentRect(e.control));
    }
    // Containers come before their controls, so each control is converted
    // to the place its container has just been given.
    for (const Entry& e : m_entries) {
        // The QPointer turns null when a control is deleted, while its entry stays in the list.
        if (!e.control)
            continue;
        const QRect r = moved(now.value(e.control), e.anchors, dx, dy);
        e.control->setGeometry(QRect(r.topLeft() - originOf(e.control->parentWidget()), r.size()));
    }
}

} // namespace kit
