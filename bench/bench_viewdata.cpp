// The Accounts grid fill: 300,000 rows of 10 columns drawn into the grid from
// the grid model, the way a district-wide import shows its table.

#include "accounts/Module1.h"
#include "app/Startup.h"
#include "app/Window1.h"
#include "kit/ui/Application.h"

#include <QElapsedTimer>

#include <cstdio>

// Fills Module1's static import state once, outside the timed spans, then has the window draw from
// it three times. Each run prints two times: ViewData alone, then showing, scrolling and event
// handling.
int main(int argc, char** argv)
{
    // Qt picks its platform plugin when the application object is constructed, so this must come
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    kit::Application app(argc, argv);
    constexpr int rows = 300000;
    constexpr int cols = 10;
    Window1& w = Window1::instance();
    Module1::icols = cols;
    // The empty entry takes index 0, so field k sits at index k, matching the loops from 1.
    Module1::ImportedFields = {QString()};
    for (int k = 1; k <= cols; ++k)
        Module1::ImportedFields << (k == 4 || k == 7 ? QStringLiteral("Group(s)") : QStringLiteral("Field %1").arg(k));
    Module1::numofusers = rows;
    Module1::ImportMatrix.redim(rows, cols);
    for (int r = 1; r <= rows; ++r)
        for (int k = 1; k <= cols; ++k)
            Module1::ImportMatrix.set(r, k, QStringLiteral("cell %1 %2").arg(r).arg(k));
    for (int run = 0; run < 3; ++run) {
        w.Grid1()->removeAllRows();
        QElapsedTimer t;
        t.start();
        w.ViewData();
        const qint64 fill = t.elapsed();
        t.restart();
        w.show();
        w.Grid1()->scrollToBottom();
        // Paint events are queued, so they must be processed before the clock is read.
        app.processEvents();
        std::printf("ViewData %d x %d: fill %lld ms, first paint at the bottom %lld ms (%d rows shown)\n", rows, cols,
                    static_cast<long long>(fill), static_cast<long long>(t.elapsed()), w.Grid1()->rowCount());
    }
    return 0;
}
