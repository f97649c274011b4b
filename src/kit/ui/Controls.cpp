#include "kit/ui/Controls.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyleOptionTabWidgetFrame>
#include <QStyledItemDelegate>
#include <QValidator>
#include <QVariant>

#include <algorithm>
#include <numeric>

namespace kit {

void setControlIndex(QObject* control, int index)
{
    control->setProperty(kControlIndexProperty, index);
}

int controlIndex(const QObject* control)
{
    const QVariant v = control->property(kControlIndexProperty);
    return v.isValid() ? v.toInt() : -1;
}

QFont layoutFont(const QString& name, int size, bool bold, bool italic, bool underline)
{
    QFont font = name.compare(QLatin1String("Monaco"), Qt::CaseInsensitive) == 0
                     ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                     : QApplication::font();
    if (size > 0)
        font.setPixelSize(size);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

namespace {

// The key as the framework's key handlers see it: the typed character, or the
// control character the framework gives the editing and arrow keys.
QString keyText(const QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Backspace:
        return QString(QChar(8));
    case Qt::Key_Tab:
        return QString(QChar(9));
    case Qt::Key_Return:
        return QString(QChar(13));
    case Qt::Key_Enter:
        return QString(QChar(3));
    case Qt::Key_Escape:
        return QString(QChar(27));
    case Qt::Key_Left:
        return QString(QChar(28));
    case Qt::Key_Right:
        return QString(QChar(29));
    case Qt::Key_Up:
        return QString(QChar(30));
    case Qt::Key_Down:
        return QString(QChar(31));
    case Qt::Key_Delete:
        return QString(QChar(127));
    default:
        return event->text();
    }
}

// Presses the window's visible, enabled default button on Return or Enter and
// its cancel button on Escape, when the key reaches the window unused.
class DefaultButtonFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        const bool accept = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool cancel = key->key() == Qt::Key_Escape;
        if (!accept && !cancel)
            return false;
        auto* window = qobject_cast<QWidget*>(watched);
        if (!window)
            return false;
        for (PushButton* b : window->findChildren<PushButton*>()) {
            const bool role = accept ? b->isDefaultButton() : b->isCancelButton();
            if (role && b->isVisible() && b->isEnabled()) {
                b->click();
                return true;
            }
        }
        return false;
    }
};

} // namespace

QRect TabPanel::pageArea() const
{
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this);
}

void PushButton::setDefaultButton(bool on)
{
    m_default = on;
    setDefault(on);
    watchWindow();
}

void PushButton::setCancelButton(bool on)
{
    m_cancel = on;
    watchWindow();
}

void PushButton::watchWindow()
{
    QWidget* top = window();
    const QString name = QStringLiteral("__defaultButtons");
    if (!top->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) {
        auto* filter = new DefaultButtonFilter(top);
        filter->setObjectName(name);
        top->installEventFilter(filter);
    }
}

BevelButton::BevelButton(QWidget* parent) : QPushButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

BevelButton::BevelButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void BevelButton::setBevel(Bevel bevel)
{
    m_bevel = bevel;
    update();
}

void BevelButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool down = isDown() || isChecked();
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    qreal radius = 0;
    switch (m_bevel) {
    case Bevel::None:
        radius = 0;
        break;
    case Bevel::Rounded:
        radius = 5;
        break;
    case Bevel::Small:
        radius = 2;
        break;
    case Bevel::Normal:
        radius = 3;
        break;
    case Bevel::Large:
        radius = 4;
        break;
    }
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    if (m_bevel == Bevel::None) {
        fill.setColorAt(0, down ? QColor(0xCF, 0xCF, 0xCF) : QColor(0xF8, 0xF8, 0xF8));
        fill.setColorAt(1, down ? QColor(0xCF, 0xCF, 0xCF) : QColor(0xF8, 0xF8, 0xF8));
    } else {
        fill.setColorAt(0, down ? QColor(0xC4, 0xC4, 0xC4) : QColor(0xFE, 0xFE, 0xFE));
        fill.setColorAt(1, down ? QColor(0xB4, 0xB4, 0xB4) : QColor(0xE8, 0xE8, 0xE8));
    }
    p.setRenderHint(QPainter::Antialiasing, radius > 0);
    p.setPen(QColor(0xA0, 0xA0, 0xA0));
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

Label::Label(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

Label::Label(const QString& text, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
}

ImageWell::ImageWell(QWidget* parent) : QLabel(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setTextFormat(Qt::PlainText);
}

ImageWell::ImageWell(const QString& text, QWidget* parent) : ImageWell(parent)
{
    setText(text);
}

void ImageWell::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void ImageWell::dropEvent(QDropEvent* event)
{
    emit dropObject(event->mimeData(), int(event->dropAction()));
    event->acceptProposedAction();
}

void Canvas::paintEvent(QPaintEvent* event)
{
    if (!paintHandler)
        return;
    QPainter p(this);
    Graphics g{p, width(), height()};
    const QRegion region = event->region();
    paintHandler(g, QList<QRect>(region.begin(), region.end()));
}

namespace {

// Refuses an edit of the user's that makes the text longer than the field's
// limit; text that shrinks, and text that code sets, always pass.
class LimitValidator : public QValidator
{
public:
    LimitValidator(const int& limit, const bool& userEdit, const int& lengthBefore, QObject* parent)
        : QValidator(parent), m_limit(limit), m_userEdit(userEdit), m_lengthBefore(lengthBefore)
    {
    }
    State validate(QString& input, int&) const override
    {
        if (!m_userEdit || m_limit <= 0 || input.size() <= m_limit || input.size() <= m_lengthBefore)
            return Acceptable;
        return Invalid;
    }

private:
    const int& m_limit;
    const bool& m_userEdit;
    const int& m_lengthBefore;
};

} // namespace

TextField::TextField(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new LimitValidator(m_limit, m_userEdit, m_lengthBefore, this));
}

TextField::TextField(const QString& text, QWidget* parent) : TextField(parent)
{
    setText(text);
}

template <typename Fn> void TextField::asUserEdit(Fn&& edit)
{
    const bool was = m_userEdit;
    m_userEdit = true;
    m_lengthBefore = int(text().size());
    edit();
    m_userEdit = was;
}

void TextField::setLimitText(int characters)
{
    m_limit = characters;
}

void TextField::keyPressEvent(QKeyEvent* event)
{
    if (keyDownHandler && keyDownHandler(keyText(event))) {
        event->accept();
        return;
    }
    asUserEdit([&] { QLineEdit::keyPressEvent(event); });
}

void TextField::inputMethodEvent(QInputMethodEvent* event)
{
    asUserEdit([&] { QLineEdit::inputMethodEvent(event); });
}

void TextField::dropEvent(QDropEvent* event)
{
    asUserEdit([&] { QLineEdit::dropEvent(event); });
}

void TextField::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu's Paste runs inside this call.
    asUserEdit([&] { QLineEdit::contextMenuEvent(event); });
}

void TextField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    emit gotFocus();
}

void TextField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    emit lostFocus();
}

QString TextArea::text() const
{
    QString t = toPlainText();
    t.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return t;
}

void TextArea::setText(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setPlainText(t);
}

void TextArea::appendText(const QString& text)
{
    setText(this->text() + text);
    moveCursor(QTextCursor::End);
}

void TextArea::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    emit gotFocus();
}

void TextArea::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    emit lostFocus();
}

namespace {

// Paints a list's cells: the owner's background hook first, else the stripe
// on every second row from the first; then the text, unless the owner's text
// hook drew it.
class ListboxDelegate : public QStyledItemDelegate
{
public:
    explicit ListboxDelegate(Listbox* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const int row = index.row();
        const int column = index.column();
        bool painted = false;
        if (m_list->cellBackgroundPaint)
            painted =
                inCell(painter, opt.rect, [&](Graphics& g) { return m_list->cellBackgroundPaint(g, row, column); });
        if (!painted && m_list->isStriped() && row % 2 == 0 && !(opt.state & QStyle::State_Selected))
            painter->fillRect(opt.rect, Listbox::stripeColor());
        opt.backgroundBrush = Qt::NoBrush;
        // A background the owner drew is the whole background, the
        // selection's highlight included.
        if (painted)
            opt.state &= ~QStyle::State_Selected;
        if (m_list->cellTextPaint) {
            const QFontMetrics fm(opt.font);
            const int x = 3;
            const int y = (opt.rect.height() + fm.ascent() - fm.descent()) / 2;
            if (inCell(painter, opt.rect, [&](Graphics& g) { return m_list->cellTextPaint(g, row, column, x, y); }))
                opt.text.clear();
        }
        const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        const QVariant before = index.data(Qt::CheckStateRole);
        const bool handled = QStyledItemDelegate::editorEvent(event, model, option, index);
        if (handled && before.isValid() && index.data(Qt::CheckStateRole) != before)
            emit m_list->cellAction(index.row(), index.column());
        return handled;
    }

private:
    template <typename Fn> static bool inCell(QPainter* painter, const QRect& cell, Fn&& draw)
    {
        painter->save();
        painter->translate(cell.topLeft());
        painter->setClipRect(QRect(QPoint(0, 0), cell.size()));
        Graphics g{*painter, cell.width(), cell.height()};
        const bool done = draw(g);
        painter->restore();
        return done;
    }
    Listbox* m_list;
};

} // namespace

Listbox::Listbox(QWidget* parent) : QTableWidget(parent)
{
    setItemDelegate(new ListboxDelegate(this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->hide();
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsClickable(true);
    // Column widths are the layout's own; the style's minimum would widen a
    // narrow icon column.
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(this, &QTableWidget::itemSelectionChanged, this, &Listbox::change);
    connect(model(), &QAbstractItemModel::columnsInserted, this, &Listbox::applyColumnWidths);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        const bool again = column == m_sortColumn && m_sortOrder == Qt::AscendingOrder;
        sortRows(column, again ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
}

Listbox::Listbox(int rows, int columns, QWidget* parent) : Listbox(parent)
{
    setColumnCount(columns);
    setRowCount(rows);
}

QColor Listbox::stripeColor()
{
    return QColor(0xF3, 0xF6, 0xFA);
}

void Listbox::setStriped(bool on)
{
    m_striped = on;
    viewport()->update();
}

void Listbox::setColumnWidths(const QString& widths)
{
    m_columnWidths = widths;
    applyColumnWidths();
}

void Listbox::applyColumnWidths()
{
    const int columns = columnCount();
    if (columns == 0)
        return;
    const int available = viewport()->width();
    const QStringList entries = m_columnWidths.split(QLatin1Char(','));
    QList<int> fixed(columns, -1);
    QList<double> stars(columns, 0);
    int used = 0;
    double starSum = 0;
    for (int c = 0; c < columns; ++c) {
        const QString e = c < entries.size() ? entries[c].trimmed() : QString();
        bool ok = false;
        if (e.endsWith(QLatin1Char('%'))) {
            const double pct = e.chopped(1).toDouble(&ok);
            fixed[c] = ok ? int(available * pct / 100.0) : 0;
        } else if (e.isEmpty() || e.endsWith(QLatin1Char('*'))) {
            const QString weight = e.isEmpty() ? QString() : e.chopped(1);
            const double w = weight.isEmpty() ? 1.0 : weight.toDouble(&ok);
            stars[c] = weight.isEmpty() || ok ? w : 1.0;
            starSum += stars[c];
        } else {
            const int px = e.toInt(&ok);
            fixed[c] = ok ? px : 0;
        }
        if (fixed[c] >= 0)
            used += fixed[c];
    }
    const int rest = std::max(0, available - used);
    for (int c = 0; c < columns; ++c) {
        const int w = fixed[c] >= 0 ? fixed[c] : (starSum > 0 ? int(rest * stars[c] / starSum) : 0);
        horizontalHeader()->resizeSection(c, w);
    }
}

bool Listbox::hasHeading() const
{
    return !horizontalHeader()->isHidden();
}

void Listbox::setHasHeading(bool on)
{
    horizontalHeader()->setVisible(on);
}

void Listbox::setHeadings(const QStringList& headings)
{
    if (columnCount() < headings.size())
        setColumnCount(int(headings.size()));
    setHorizontalHeaderLabels(headings);
}

QStringList Listbox::headings() const
{
    QStringList list;
    for (int c = 0; c < columnCount(); ++c) {
        const QTableWidgetItem* h = horizontalHeaderItem(c);
        list.append(h ? h->text() : QString());
    }
    return list;
}

void Listbox::setInitialContent(const QString& content)
{
    QString text = content;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (hasHeading() && !lines.isEmpty())
        setHeadings(lines.takeFirst().split(QLatin1Char('\t')));
    setRowCount(int(lines.size()));
    for (int r = 0; r < lines.size(); ++r) {
        const QStringList cells = lines[r].split(QLatin1Char('\t'));
        if (columnCount() < cells.size())
            setColumnCount(int(cells.size()));
        for (int c = 0; c < cells.size(); ++c)
            setItem(r, c, new QTableWidgetItem(cells[c]));
    }
}

int Listbox::defaultRowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void Listbox::setDefaultRowHeight(int height)
{
    verticalHeader()->setDefaultSectionSize(height);
}

void Listbox::setDragReorderRows(bool on)
{
    m_dragReorder = on;
    setDragEnabled(on);
    setDragDropOverwriteMode(false);
    setDefaultDropAction(Qt::MoveAction);
    setDragDropMode(on ? QAbstractItemView::InternalMove
                       : (m_fileDrops ? QAbstractItemView::DropOnly : QAbstractItemView::NoDragDrop));
}

void Listbox::setResizableColumns(bool on)
{
    m_resizableColumns = on;
    horizontalHeader()->setSectionResizeMode(on ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void Listbox::acceptFileDrop()
{
    m_fileDrops = true;
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    if (!m_dragReorder)
        setDragDropMode(QAbstractItemView::DropOnly);
}

void Listbox::sortRows(int column, Qt::SortOrder order)
{
    const int rows = rowCount();
    const int columns = columnCount();
    if (column < 0 || column >= columns)
        return;
    QList<int> order_(rows);
    std::iota(order_.begin(), order_.end(), 0);
    auto textOf = [this](int r, int c) {
        const QTableWidgetItem* i = item(r, c);
        return i ? i->text() : QString();
    };
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        int result = 0;
        if (!(compareRows && compareRows(a, b, column, result)))
            result = QString::compare(textOf(a, column), textOf(b, column), Qt::CaseInsensitive);
        return order == Qt::AscendingOrder ? result < 0 : result > 0;
    });
    QList<QList<QTableWidgetItem*>> taken(rows);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            taken[r].append(takeItem(r, c));
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            setItem(r, c, taken[order_[r]][c]);
    }
    m_sortColumn = column;
    m_sortOrder = order;
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(column, order);
}

void Listbox::moveRow(int from, int to)
{
    const int columns = columnCount();
    QList<QTableWidgetItem*> cells;
    for (int c = 0; c < columns; ++c)
        cells.append(takeItem(from, c));
    removeRow(from);
    insertRow(to);
    for (int c = 0; c < columns; ++c)
        setItem(to, c, cells[c]);
}

void Listbox::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    applyColumnWidths();
}

bool Listbox::viewportEvent(QEvent* event)
{
    // A scroll bar that comes or goes changes the width the columns share.
    if (event->type() == QEvent::Resize)
        applyColumnWidths();
    return QTableWidget::viewportEvent(event);
}

void Listbox::keyPressEvent(QKeyEvent* event)
{
    if (keyDownHandler && keyDownHandler(keyText(event))) {
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void Listbox::mousePressEvent(QMouseEvent* event)
{
    // A list that requires a selection keeps it when the click hits no row.
    if (m_selectionRequired && !indexAt(event->position().toPoint()).isValid())
        return;
    QTableWidget::mousePressEvent(event);
}

void Listbox::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->source() == this && m_dragReorder)
        QTableWidget::dragEnterEvent(event);
    else if (m_fileDrops && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void Listbox::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() == this && m_dragReorder)
        QTableWidget::dragMoveEvent(event);
    else if (m_fileDrops && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void Listbox::dropEvent(QDropEvent* event)
{
    if (event->source() == this && m_dragReorder) {
        const int from = currentRow();
        int to = rowAt(event->position().toPoint().y());
        if (to < 0)
            to = rowCount();
        else if (dropIndicatorPosition() == QAbstractItemView::BelowItem)
            ++to;
        const int newPosition = to > from ? to - 1 : to;
        // Answered as a copy, so that the view does not remove the dragged row.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        if (from < 0 || newPosition == from)
            return;
        if (dragReorderRowsHandler && dragReorderRowsHandler(newPosition, -1))
            return;
        moveRow(from, newPosition);
        selectRow(newPosition);
        return;
    }
    if (m_fileDrops && event->mimeData()->hasUrls()) {
        emit dropObject(event->mimeData(), int(event->dropAction()));
        event->acceptProposedAction();
        return;
    }
    event->ignore();
}

void Listbox::commitData(QWidget* editor)
{
    QTableWidget::commitData(editor);
    const QModelIndex edited = currentIndex();
    if (!edited.isValid())
        return;
    emit cellTextChange(edited.row(), edited.column());
    emit cellAction(edited.row(), edited.column());
}

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
}

ProgressWheel::ProgressWheel(QWidget* parent) : QProgressBar(parent)
{
    setRange(0, 0);
    setTextVisible(false);
}

Separator::Separator(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::HLine);
    setFrameShadow(QFrame::Sunken);
}

void Separator::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    setFrameShape(height() > width() ? QFrame::VLine : QFrame::HLine);
}

Rectangle::Rectangle(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
}

void Rectangle::setFillColor(const QColor& color)
{
    m_fill = color;
    update();
}

void Rectangle::setBorderWidth(int width)
{
    m_borderWidth = width;
    update();
}

void Rectangle::setBorderColors(const QColor& topLeft, const QColor& bottomRight)
{
    m_topLeft = topLeft;
    m_bottomRight = bottomRight;
    update();
}

void Rectangle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_fill);
    const int b = m_borderWidth;
    if (b <= 0)
        return;
    p.fillRect(0, 0, width(), b, m_topLeft);
    p.fillRect(0, 0, b, height(), m_topLeft);
    p.fillRect(0, height() - b, width(), b, m_bottomRight);
    p.fillRect(width() - b, 0, b, height(), m_bottomRight);
}

Timer::Timer(QObject* parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &Timer::fire);
}

void Timer::setMode(int mode)
{
    m_mode = mode;
    reset();
}

void Timer::setPeriod(int ms)
{
    m_timer.setInterval(ms);
    reset();
}

void Timer::reset()
{
    m_timer.stop();
    if (m_mode == 0)
        return;
    m_timer.setSingleShot(m_mode == 1);
    m_timer.start();
}

void Timer::fire()
{
    if (m_mode == 1)
        m_mode = 0;
    emit action();
}

} // namespace kit
