#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

namespace kit {

// The edges a control keeps its distance to when the window is resized.
enum Anchor : int { L = 1, T = 2, R = 4, B = 8 };

// Places the controls of a window at the positions of its layout table and
// moves them with the window's edges. Every position is given in the
// window's content coordinates, also for a control that lies inside a
// container (a page, a tab, a group box, a well, a list); the layout converts
// it to the container's own coordinates. A control locked left and right
// stretches with the window's width, locked right only it moves with the
// right edge, locked neither it stays; the same holds for top and bottom.
// Resizing moves each control from where it is, so that a control that code
// has moved or resized keeps that change.
class AnchorLayout : public QObject
{
    Q_OBJECT
public:
    // content: the window's content area; layoutSize: the content size the
    // positions of the table are given for.
    AnchorLayout(QWidget* content, QSize layoutSize);

    // The layout of a content area, or nullptr.
    static AnchorLayout* of(const QWidget* content);

    // Puts control at rect (content coordinates at the layout size) with the
    // given anchors. Its container must be placed, or be a page, already.
    void place(QWidget* control, const QRect& rect, int anchors);

    // Follows the content area to its present size.
    void sync();

    // The control's rectangle in content coordinates, from the geometry the
    // layout gave it (also while its page or tab is hidden).
    QRect contentRect(const QWidget* control) const;
    int anchors(const QWidget* control) const;
    // The placed controls, in the order they were placed.
    QList<QWidget*> controls() const;

    // Content coordinates of a container's origin: the page origin that a
    // page panel or a tab panel gives its pages, or the placed position.
    QPoint originOf(const QWidget* container) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry
    {
        QPointer<QWidget> control;
        int anchors;
    };
    void follow(QSize size);
    QWidget* m_content;
    QSize m_layoutSize;
    QSize m_size; // the content size the controls stand for now
    QList<Entry> m_entries;
};

// Makes a control of class C called name in parent (the content area or a group inside it), placed at rect
// (content coordinates) with the given anchors by the content area's layout, and shows it.
template <typename C>
C* addControlIn(QWidget* content, QWidget* parent, const char* name, const QRect& rect, int anchors = L | T)
{
    auto* c = new C(parent);
    c->setObjectName(QString::fromLatin1(name));
    AnchorLayout::of(content)->place(c, rect, anchors);
    c->show();
    return c;
}

// The same with the content area as the control's parent.
template <typename C> C* addControl(QWidget* content, const char* name, const QRect& rect, int anchors = L | T)
{
    return addControlIn<C>(content, content, name, rect, anchors);
}

} // namespace kit
