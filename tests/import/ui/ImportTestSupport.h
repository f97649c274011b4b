#pragma once

#include "../../app/AppTestSupport.h"
#include "TestData.h"
#include "import/HandOver.h"
#include "import/ui/ImportChoices.h"
#include "import/ui/ImportDialog.h"

#include <QTest>

inline QString importFixture(const QString& name)
{
    return QStringLiteral(KAV_TEST_DATA_DIR "/import/") + name;
}

// Closes what an earlier case left open and puts the import's seams back to their defaults.
inline void resetImport()
{
    if (ImportDialog* d = ImportDialog::existing()) {
        d->OKPressed = true; // no clean-up of the main window from a case's leftovers
        delete d;
    }
    if (ImportChoices* c = ImportChoices::existing())
        delete c;
    importDialogExtensions() = ImportDialogExtensions();
    importDialogExtensions().revealFolder = [](const QString&) {};
    importer::setTableBuilder({});
    importer::sourceReaders() = importer::SourceReaders();
    kit::dialogs::clearStaged();
    kit::dialogs::clearRequests();
    Module1::alert = Module1::AlertSlot();
}

// The application started afresh, its folders in dir.
inline void startApplication(const QTemporaryDir& dir)
{
    resetImport();
    resetApplication(dir);
    app::initModuleState();
    app::startUp();
}

// Answers the next source sheet: a radio button by name, the group box, an encoding item, OK or Cancel.
inline void stageSourceSheet(const QString& radio, bool groups, int encodingItem, bool ok = true)
{
    kit::dialogs::stageWindow(QStringLiteral("ImportChoices"), [=](kit::Window* w) {
        auto* sheet = static_cast<ImportChoices*>(w);
        sheet->control<kit::RadioButton>(radio)->click();
        if (groups)
            sheet->CheckBox1()->click();
        sheet->EncodingMenu()->setListIndex(encodingItem);
        (ok ? sheet->PushButton1() : sheet->CancelButton())->click();
    });
}

inline QStringList listTexts(const kit::Listbox* list)
{
    QStringList texts;
    for (int r = 0; r < list->rowCount(); ++r)
        texts << (list->item(r, 0) ? list->item(r, 0)->text() : QString());
    return texts;
}
