// "Preview…" of the custom text export at district scale, as the administrator takes it: the main window offscreen,
// 200,000 imported users, 20 columns chosen in the set-up window, then "Preview…" on the Export tab, which
// formulates the names and fills the preview list (target: the list filled in under 2 s, the window's events let
// through meanwhile so that Stop works). The duplicate checks are answered "no conflict": they have benchmarks of
// their own. Beside it, in the same run, bench/textpreview.py makes the same rows from the same table in the
// plainest Python; the cells are compared and the ratio of the two times is printed, with the peak memory.

#include "BenchWindow.h"
#include "TextExportTable.h"

#include "app/Window1.h"
#include "export/common/ExportPreparation.h"
#include "export/text/ExportText.h"
#include "export/text/TextPreview.h"
#include "export/text/ui/TextSetup.h"
#include "kit/ui/Application.h"
#include "kit/ui/GridBox.h"

#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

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

// The seconds the script says its rows took; -1 when it did not run.
double pythonRun(const QString& table, const QString& out)
{
    QProcess python;
    python.start("python3", {QStringLiteral(KAV_BENCH_DIR "/textpreview.py"), table, out});
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        std::printf("Python script: did not run (%s)\n", python.readAllStandardError().constData());
        return -1;
    }
    return python.readAllStandardOutput().trimmed().toDouble();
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
    const Stopwatch clicked;
    main.previewbutton()->click();
    const Span whole = clicked.span();
    kit::GridBox* list = main.PreVWindowListBox();
    if (list->rowCount() != Rows || list->columnCount() != 20) {
        std::printf("FAIL: the preview list holds %d rows of %d columns\n", list->rowCount(), list->columnCount());
        return 1;
    }
    const bool fast = seconds(filled.wall) < 2.0;
    std::printf("Preview…: 200,000 users x 20 columns: the click %.3f s (names and list), the list filled in %.3f s "
                "(CPU %.3f s, target < 2 s) %s\n",
                seconds(whole.wall), seconds(filled.wall), seconds(filled.cpu), fast ? "PASS" : "FAIL");

    bool pass = fast;
    const QString table = dir.filePath("table.tsv");
    const QString pyOut = dir.filePath("py.txt");
    if (!writeTable(table)) {
        std::printf("FAIL: no table for the Python script\n");
        return 1;
    }
    const double pySeconds = pythonRun(table, pyOut);
    if (pySeconds > 0) {
        const bool same = fileBytes(pyOut) == listText(list);
        pass = pass && same;
        std::printf("Python script, the same rows from the same table in memory: %.3f s (%s); ratio Python / "
                    "Kavrelund (wall clock of the fill) = %.2f\n",
                    pySeconds, same ? "same cells" : "CELLS DIFFER", pySeconds / seconds(filled.wall));
    }
    std::printf("peak memory %.0f MB\n", double(peakMemoryKiB()) / 1024.0);
    return pass ? 0 : 1;
}
