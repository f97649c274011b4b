/*
 * Shows a sample table in a modal window. instance() makes and shows the window, whose list starts
 * with placeholder columns; addSample() then sets the real column count and headings and appends
 * the rows. The list calls back for each cell's background, where the stripes and column lines are
 * painted by hand.
 */
#include "export/text/ui/SampleImport.h"

#include "export/text/ui/WindowParts.h"

#include <QPainter>

namespace {

constexpr int kSampleImportWidth = 788;
constexpr int kSampleImportHeight = 289;
constexpr int kColumns = 50;

template <typename C> C* addToSample(SampleImport* w, const char* name, const QRect& r, int anchors)
{
    return textexport::ui::placeControl<C>(w, w->content(), name, r, anchors);
}

} // namespace

SampleImport::SampleImport()
{
    setObjectName(QStringLiteral("SampleImport"));
}

SampleImport& SampleImport::instance()
{
    // Must be asked before openInstance(), after which a window exists in either case.
    const bool made = !existing();
    SampleImport& w = textexport::ui::openInstance<SampleImport>();
    if (made) {
        // Qt applies a window's modality when it is shown, so this has to come before show(). A
        // window that was already open is returned as it is.
        w.setWindowModality(Qt::ApplicationModal);
        w.show();
    }
    return w;
}

SampleImport* SampleImport::existing()
{
    return textexport::ui::openExisting<SampleImport>();
}

void SampleImport::Layout()
{
    setWindowTitle(QStringLiteral("Sample Export"));
    setWindowFlags(textexport::ui::WindowWithoutCloseBox);
    setContentSize(kSampleImportWidth, kSampleImportHeight);
    // Minimum and maximum height are equal, so the window can be resized in width only.
    setMinimumContentSize(289, 289);
    setMaximumContentSize(32000, 289);
}

void SampleImport::CreateControls()
{
    using kit::AnchorLayout;
    using kit::B;
    using kit::L;
    using kit::R;
    using kit::T;
    new AnchorLayout(content(), QSize(kSampleImportWidth, kSampleImportHeight));
    auto* text = addToSample<kit::Label>(this, "StaticText1", QRect(20, 14, 750, 19), L | T);
    text->setText(QStringLiteral("Shown below is the data for the first few records you will export based on the "
                                 "\u201CExporting Fields\u201D that you have specified."));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setFont(kit::layoutFont(QStringLiteral("Geneva"), 10));
    text->setTextInteractionFlags(Qt::NoTextInteraction);
    auto* ok = addToSample<kit::PushButton>(this, "PushButton1", QRect(701, 251, 69, 20), R | B);
    ok->setText(QStringLiteral("OK"));
    ok->setDefaultButton(true);
    ok->setFont(kit::layoutFont(QStringLiteral("System"), 12));
    connect(ok, &QAbstractButton::clicked, this, &SampleImport::PushButton1_Action);
    auto* list = addToSample<kit::Listbox>(this, "ListBox1", QRect(18, 45, 752, 192), L | T | R | B);
    list->setFont(kit::layoutFont(QStringLiteral("System"), 11));
    // Fifty columns are only the starting state; addSample() replaces the count with that of the
    // sample.
    list->setColumnCount(kColumns);
    QStringList widths;
    for (int c = 0; c < kColumns; ++c)
        widths << QStringLiteral("150");
    list->setColumnWidths(widths.join(u','));
    list->setHasHeading(true);
    list->setShowGrid(true);
    // The background painting draws stripes and lines for rows of exactly this height, so the two
    // must change together.
    list->setDefaultRowHeight(18);
    list->setResizableColumns(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The callback captures this window, which also holds the list, and is called with the row and
    // column to paint.
    list->cellBackgroundPaint = [this](kit::Graphics& g, int row, int column) {
        return ListBox1_CellBackgroundPaint(g, row, column);
    };
    setTabOrder(ok, list);
    AddMenuHandlers();
}

void SampleImport::Event_Close()
{
    m_closed = true;
}

// Rows are added below those already there, so a second call extends the list while replacing its
// headings. A row with more cells than headings loses the surplus; one with fewer leaves the
// remaining places without an item.
void SampleImport::addSample(const textexport::SampleTable& sample)
{
    kit::Listbox* list = ListBox1();
    const int columns = int(sample.headings.size());
    list->setColumnCount(columns);
    // The table takes ownership of the items given to it here and below, so they are not deleted
    // in this class.
    for (int c = 0; c < columns; ++c)
        list->setHorizontalHeaderItem(c, new QTableWidgetItem(sample.headings[c]));
    for (const QStringList& cells : sample.rows) {
        const int row = list->rowCount();
        list->insertRow(row);
        for (int c = 0; c < cells.size() && c < columns; ++c)
            list->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
}

void SampleImport::PushButton1_Action()
{
    close();
}

// The x of a column's last pixel, counted from the cell's own left edge: "150,150" gives 149 for
// column 1. A column beyond the end of the list reads as width 0 and gives -1, just left of the
// cell.
int SampleImport::separatorX(const QString& columnWidths, int column)
{
    const QStringList fields = columnWidths.split(u',');
    return int(fields.value(column).trimmed().toDouble()) - 1;
}

bool SampleImport::ListBox1_CellBackgroundPaint(kit::Graphics& g, int row, int column)
{
    // Rows count from 0, so the first, third and fifth rows get the stripe. The rectangle is far
    // wider than a column of 150, so that a widened column is still filled.
    if (row % 2 == 0)
        g.painter.fillRect(QRect(0, 0, 2000, 18), kit::Listbox::stripeColor());
    // Read again at each painting because the columns can be resized, and the line has to follow
    // the current width.
    const int x = separatorX(ListBox1()->columnWidths(), column);
    g.painter.setPen(QColor(0xCF, 0xCF, 0xCF));
    // Starts one pixel above the cell and runs to 18, the row height, so that the lines of
    // neighbouring rows join up.
    g.painter.drawLine(x, -1, x, 18);
    return false;
}

void SampleImport::AddMenuHandlers()
{
    menuHandlers().add(QStringLiteral("FileCloseWindow"), [this] { return _FileCloseWindow_Action(); });
}

void SampleImport::Event_EnableMenuItems()
{
    if (QAction* item = textexport::ui::menuItem(QStringLiteral("FileCloseWindow")))
        item->setEnabled(true);
}

bool SampleImport::_FileCloseWindow_Action()
{
    close();
    // Handled: the application's own Close Window would close the next window in front as well.
    return true;
}
