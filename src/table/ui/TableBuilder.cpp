#include "table/ui/TableBuilder.h"

#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "app/link/MainControls.h"
#include "app/link/MainWindowLink.h"
#include "kit/ui/Controls.h"
#include "kit/ui/GridBox.h"
#include "import/HandOver.h"
#include "table/TableBuild.h"

#include <QPointer>

namespace {

// The main window, created on first use.
MainWindowLink& window()
{
    MainWindowLink* w = mainwindow::get();
    if (!w)
        throw kit::NilObjectException();
    return *w;
}

const MainControls& controls()
{
    return window().controls();
}

// The main window as the builder uses it.
usertable::WindowLink mainWindow()
{
    usertable::WindowLink link;
    link.showRowCount = [](int rows) { controls().NOULabel()->setText(QStringLiteral("Rows: %1").arg(rows)); };
    link.showStatus = [](const QString& path) { controls().StaticText1()->setText(path); };
    link.clearGridRows = [] { controls().Grid1()->removeAllRows(); };
    link.resetButtons = [] { window().ResetButtons(); };
    link.viewData = [] { window().ViewData(); };
    return link;
}

class AccountsGrid : public usertable::GridSource
{
public:
    explicit AccountsGrid(const kit::GridBox& grid) : m_grid(grid) {}
    int columnCount() const override { return m_grid.columnCount(); }
    int rowCount() const override { return m_grid.rowCount(); }
    QString heading(int column) const override { return m_grid.heading(column); }
    QString cell(int row, int column) const override { return m_grid.cell(row, column); }

private:
    const kit::GridBox& m_grid;
};

// What became of the grid since the table was last rebuilt from it: whether the table still is what a rebuild of
// the grid gives, except for the cells of at most one row. Any change to the grid's rows, columns or headings, any
// second changed row and any other sizing of the table end that.
class GridWatch
{
public:
    void follow(kit::GridModel* model)
    {
        if (model == m_model)
            return;
        for (const QMetaObject::Connection& c : m_connections)
            QObject::disconnect(c);
        m_connections.clear();
        m_model = model;
        m_inStep = false;
        if (!model)
            return;
        auto lost = [this] { m_inStep = false; };
        m_connections = {
            QObject::connect(model, &QAbstractItemModel::modelReset, model, lost),
            QObject::connect(model, &QAbstractItemModel::layoutChanged, model, lost),
            QObject::connect(model, &QAbstractItemModel::rowsInserted, model, lost),
            QObject::connect(model, &QAbstractItemModel::rowsRemoved, model, lost),
            QObject::connect(model, &QAbstractItemModel::rowsMoved, model, lost),
            QObject::connect(model, &QAbstractItemModel::columnsInserted, model, lost),
            QObject::connect(model, &QAbstractItemModel::columnsRemoved, model, lost),
            QObject::connect(model, &QAbstractItemModel::headerDataChanged, model, lost),
            QObject::connect(model, &QAbstractItemModel::dataChanged, model,
                             [this](const QModelIndex& from, const QModelIndex& to) { changed(from.row(), to.row()); }),
        };
    }

    void rebuilt()
    {
        m_inStep = true;
        m_changedRow = -1;
        m_sizing = Module1::RedimCount();
    }
    void lose() { m_inStep = false; }

    // Whether rewriting this one row gives the table a whole rebuild would.
    bool rowWillDo(int row) const
    {
        return m_inStep && m_model && m_sizing == Module1::RedimCount() && (m_changedRow == -1 || m_changedRow == row);
    }

private:
    void changed(int from, int to)
    {
        if (from != to || (m_changedRow != -1 && m_changedRow != from))
            m_inStep = false;
        m_changedRow = from;
    }

    QPointer<kit::GridModel> m_model;
    QList<QMetaObject::Connection> m_connections;
    bool m_inStep = false;
    int m_changedRow = -1;
    quint64 m_sizing = 0;
};

GridWatch& watch()
{
    static GridWatch w;
    return w;
}

// An edit or a removal that comes in while a rebuild runs (a worker processing events at one of its yields) is
// carried out once the running one has ended.
bool rebuildAgain = false;

} // namespace

namespace Module1 {

bool FormatData(const QStringList& importingFields)
{
    watch().lose();
    const bool named = usertable::build(importingFields, mainWindow());
    // The grid was emptied and drawn anew: an edit that came in meanwhile has nothing left to carry back.
    if (!usertable::busy())
        rebuildAgain = false;
    return named;
}

void ReformatData()
{
    if (usertable::busy()) {
        rebuildAgain = true;
        return;
    }
    kit::GridBox* grid = controls().Grid1();
    do {
        rebuildAgain = false;
        watch().follow(grid->gridModel());
        if (usertable::rebuild(AccountsGrid(*grid), mainWindow()))
            watch().rebuilt();
        else
            watch().lose();
    } while (rebuildAgain);
}

void ReformatRow(int gridRow)
{
    if (usertable::busy()) {
        rebuildAgain = true;
        return;
    }
    kit::GridBox* grid = controls().Grid1();
    watch().follow(grid->gridModel());
    if (watch().rowWillDo(gridRow) && usertable::rebuildRow(AccountsGrid(*grid), gridRow, mainWindow())) {
        watch().rebuilt();
        if (!rebuildAgain)
            return;
    }
    ReformatData();
}

} // namespace Module1

namespace usertable::ui {

void install()
{
    importer::setTableBuilder([](const QStringList& fields) { return Module1::FormatData(fields); });
}

} // namespace usertable::ui
