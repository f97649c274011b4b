// "Preview…" of the custom text export at district scale, as the administrator takes it: the main window offscreen,
// 200,000 imported users, 20 columns chosen in the set-up window, then "Preview…" on the Export tab, which
// formulates the names and fills the preview list (target: the list filled in under 2 s, the window's events let
// through meanwhile so that Stop works). The duplicate checks are answered "no conflict": they have benchmarks of
// their own. Beside it, in the same run, bench/textpreview.py reads the same table from its file and makes the same
// rows in the plainest Python; the cells are compared, and the ratio is that of the script's whole run (reading
// included) to the click the administrator waits for ("Preview…" to the list shown). Then "Export…" writes the same
// records, and the peak memory of the preview is printed beside the export's.

#include "BenchWindow.h"
#include "TextExportTable.h"

#include "app/Window1.h"
#include "app/services/ProgressBox.h"
#include "export/common/ExportPreparation.h"
#include "export/text/ExportText.h"
#include "export/text/TextExportRun.h"
#include "export/text/TextPreview.h"
#include "export/text/ui/TextSetup.h"
#include "kit/ui/Application.h"
#include "kit/ui/Dialogs.h"
#include "kit/ui/GridBox.h"

#include <QLocale>
#include <QTemporaryDir>

#include <cstdio>

#include <malloc.h>

using bench::peakMemoryKiB;
using bench::seconds;
using namespace benchtext;

namespace {

// The columns chosen in the set-up window; tab delimiter and no header.
void setUp(Window1& main)
{
    TextSetup* w = chooseColumns(main);
    // A plain file: no header (with "Auto-construct" ticked the radio would build a directory-import one).
    w->AutoConstructBox()->click();
    w->tabRadio()->click();
    w->HeaderField()->clear();
    w->OKButton()->click();
}

// The list's cells as the Python script writes its rows.
QByteArray listText(const kit::GridBox* list)
{
    QByteArray text;
    for (int r = 0; r < list->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells << list->cell(r, c);
        text += cells.join('\t').toUtf8() + '\n';
    }
    return text;
}

// "Export…" clicked with the save dialog staged, and the events run until the worker has finished and the sheet is
// gone.
bool exportRoad(Window1& main, const QString& path)
{
    kit::dialogs::stageSaveFile(path);
    main.CreateButton()->click();
    ThreadText* worker = textexport::lastTextExportThread();
    if (!worker)
        return false;
    while (worker->running())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    while (ProgressBox::existing())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return worker->result() == textexport::RunEnd::Finished;
}

// The seconds the script says its rows took; -1 when it did not run.
double pythonRun(const QString& table, const QString& out)
{
    const bench::ScriptRun python = bench::runPython(QStringLiteral(KAV_BENCH_DIR "/textpreview.py"), {table, out});
    if (!python.ok) {
        std::printf("Python script: did not run (%s)\n", python.err.constData());
        return -1;
    }
    return python.out.trimmed().toDouble();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    kit::Application app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QTemporaryDir dir;
    Window1& main = bench::startProgram(dir);
    main.show();
    fillTable();
    Module1::sor.clear();
    setUp(main);

    exportcommon::PreparationSteps& steps = exportcommon::preparationSteps();
    steps.dupCheck = steps.dupCheckShort = steps.dupNetInfo = [] { return false; };
    // The list's fill, timed inside the click.
    textexport::ExportLink& link = textexport::exportLink();
    const auto fill = link.showPreview;
    Span filled;
    link.showPreview = [&](const textexport::PreviewTable& table) {
        const Stopwatch watch;
        fill(table);
        filled = watch.span();
    };
    // The password column asks for the master password.
    main.MasterKeyField()->setText("kavrelund");
    main.MasterKeyConfirmField()->setText("kavrelund");
    const long before = bench::currentMemoryKiB();
    kit::GridBox* list = main.PreVWindowListBox();
    const Stopwatch clicked;
    main.previewbutton()->click();
    // The list shown: the events the click left are handled and the list is painted as the screen would show it.
    QCoreApplication::processEvents();
    list->repaint();
    const Span whole = clicked.span();
    const long previewPeak = peakMemoryKiB();
    if (list->rowCount() != Rows || list->columnCount() != 20) {
        std::printf("FAIL: the preview list holds %d rows of %d columns\n", list->rowCount(), list->columnCount());
        return 1;
    }
    const bool fast = seconds(filled.wall) < 2.0;
    std::printf("Preview…: %s users x %d columns: the click %.3f s (names and list, to the list shown), the list "
                "filled in %.3f s (CPU %.3f s, target < 2 s) %s\n",
                qPrintable(QLocale(QLocale::English).toString(list->rowCount())), list->columnCount(),
                seconds(whole.wall), seconds(filled.wall), seconds(filled.cpu), fast ? "PASS" : "FAIL");

    bool pass = fast;
    const QString table = dir.filePath("table.tsv");
    const QString pyOut = dir.filePath("py.txt");
    if (!writeTable(table)) {
        std::printf("FAIL: no table for the Python script\n");
        return 1;
    }
    bench::printPythonInterpreter();
    const double pySeconds = pythonRun(table, pyOut);
    if (pySeconds > 0) {
        const bool same = fileBytes(pyOut) == listText(list);
        pass = pass && same;
        std::printf("Python script, the same rows from the same table read from its file: %.3f s (%s); ratio "
                    "Python / Kavrelund (wall clock of the click) = %.2f\n",
                    pySeconds, same ? "same cells" : "CELLS DIFFER", pySeconds / seconds(whole.wall));
    }
    // The export of the same records from the same window, its peak beside the preview's: the whole process's
    // high-water mark in each step, the table and the window included, and what each step added to the memory held
    // before it.
    list->removeAllRows();
    ::malloc_trim(0);
    const bool reset = bench::resetPeakMemory();
    const long exportBefore = bench::currentMemoryKiB();
    const bool exported = exportRoad(main, dir.filePath("export.txt"));
    const long exportPeak = peakMemoryKiB();
    // The list's cells are the preview's own cost (some 56 bytes a cell here); the rest of it is the export's.
    const bool fits = reset && exported && previewPeak <= 2 * exportPeak &&
                      double(previewPeak - before) / double(Rows) < 2.0;
    std::printf("memory: Preview… peaks at %.0f MB (%.0f MB above the %.0f MB before it, %.2f KB a record); the export "
                "of the same records at %.0f MB (%.0f MB above the %.0f MB before it)%s; preview / export = %.2f %s\n",
                double(previewPeak) / 1024.0, double(previewPeak - before) / 1024.0, double(before) / 1024.0,
                double(previewPeak - before) / double(Rows), double(exportPeak) / 1024.0,
                double(exportPeak - exportBefore) / 1024.0, double(exportBefore) / 1024.0,
                exported ? "" : " (the export did not finish)", double(previewPeak) / double(qMax(exportPeak, 1L)),
                fits ? "PASS" : "FAIL");
    pass = pass && fits;
    return pass ? 0 : 1;
}
