#pragma once

#include "../../../import/ui/ImportTestSupport.h"
#include "../../../kit/ControlTableProbe.h"
#include "../PupilsTestSupport.h"

#include "app/services/ProgressBox.h"
#include "app/Window1.h"
#include "export/pupils/FolderTreeExport.h"
#include "export/pupils/PupilWriter.h"
#include "export/pupils/ui/CFSetup.h"
#include "export/pupils/ui/PupilSetupWindow.h"
#include "import/ui/ImportUsers.h"
#include "kit/CoopThread.h"
#include "kit/ui/Dialogs.h"
#include "TestData.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

// What the window tests of the pupil and folder exports share: the program started afresh, a class list imported
// through the import window, the Export tab's kinds, and the dialogs and alerts the administrator would see.
namespace pupilswindow {

// The export kinds of the Export tab's menu.
inline constexpr int FoldersKind = 3;
inline constexpr int TapwrightKind = 4;
inline constexpr int LexidrillKind = 5;

inline Window1& w()
{
    return Window1::instance();
}

inline QString roadFixture(const QString& name)
{
    return QStringLiteral(KAV_TEST_DATA_DIR "/export/pupils/road/") + name;
}

// The settings of the pupil and folder exports as at launch, the set-up windows closed, and the dialogs asked for
// forgotten.
inline void launchSettings()
{
    Module1::initPupilSettings();
    Module1::TWGroup.clear();
    Module1::LDGroup.clear();
    Module1::CFInside = QStringList{QString()};
    Module1::CFGInside = QStringList{QString()};
    kit::dialogs::clearStaged();
    kit::dialogs::clearRequests();
}
inline void closeSetupWindows()
{
    delete TWSetup::existing();
    delete LDSetup::existing();
    delete CFSetup::existing();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Imports a tab-delimited file whose first line names its columns, as the administrator does: the source sheet,
// the open dialog and the import window with the columns matched in order.
inline bool importThroughTheWindow(const QString& path, const QStringList& columns)
{
    stageSourceSheet(QStringLiteral("TextButton"), false, 0);
    kit::dialogs::stageOpenFile(path);
    Module1::ImportUsers();
    ImportDialog* importWindow = ImportDialog::existing();
    if (!importWindow)
        return false;
    importWindow->TabRadio()->click();
    if (!importWindow->IgnoreCheckbox()->isChecked())
        importWindow->IgnoreCheckbox()->click();
    for (const QString& column : columns)
        importWindow->AddItem(column);
    importWindow->OKButton()->click();
    return QTest::qWaitFor([] { return !ImportDialog::existing(); }, kTestWaitMs);
}

inline const QStringList& classColumns()
{
    static const QStringList columns{QStringLiteral("First Name"), QStringLiteral("Last Name"),
                                     QStringLiteral("Password"), QStringLiteral("Group(s)")};
    return columns;
}

// User names "First Last", short names "firstl" style, the imported passwords kept, and a master password that
// passes its check.
inline void typeTheFormulas()
{
    w().constructionfield()->setText(QStringLiteral("<f0> <l0>"));
    w().constructionfields()->setText(QStringLiteral("<f0><l1>"));
    // The box is read when the formula changes.
    w().oipbox()->setValue(false);
    w().pwconstructionfield()->clear();
    w().pwconstructionfield()->setText(QStringLiteral("<aw><n2>"));
    w().MasterKeyField()->setText(QStringLiteral("kavrelund"));
    w().MasterKeyConfirmField()->setText(QStringLiteral("kavrelund"));
}

// Chooses the kind and confirms its set-up window through "Setup…"; answer fills the window and presses a button.
inline void setUp(int kind, const QString& window, std::function<void(kit::Window*)> answer)
{
    w().ExportSelPopup()->setListIndex(kind);
    kit::dialogs::stageWindow(window, std::move(answer));
    w().SetupButton()->click();
}

// "Setup…" with the kind chosen afresh, which turns the export buttons off (or, with enabledBefore, leaves them
// on as an earlier OK did), and the window answered; true once it was shown and is gone.
inline bool throughSetup(int kind, const QString& window, const std::function<void(kit::Window*)>& answer,
                         bool enabledBefore = false)
{
    w().ExportSelPopup()->setListIndex(0);
    w().ExportSelPopup()->setListIndex(kind);
    if (enabledBefore) {
        w().CreateButton()->setEnabled(true);
        w().previewbutton()->setEnabled(true);
    }
    bool answered = false;
    kit::dialogs::stageWindow(window, [&](kit::Window* shown) {
        answered = true;
        answer(shown);
    });
    w().SetupButton()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return answered && !TWSetup::existing() && !LDSetup::existing() && !CFSetup::existing();
}

// The Export tab's three buttons, in one line.
inline QString exportButtons()
{
    return QStringLiteral("export %1, preview %2, send %3")
        .arg(w().CreateButton()->isEnabled() ? "on" : "off", w().previewbutton()->isEnabled() ? "on" : "off",
             w().ExportToServerButton()->isEnabled() ? "on" : "off");
}

// The window's controls that Tab reaches, in order, from first round to it again.
inline QStringList tabChain(const kit::Window& window, QWidget* first)
{
    QStringList chain;
    QWidget* c = first;
    do {
        if (c->parentWidget() == window.content() && (c->focusPolicy() & Qt::TabFocus))
            chain << c->objectName();
        c = c->nextInFocusChain();
    } while (c != first);
    return chain;
}

// The dialogs of the given kind asked for since the requests were last cleared.
inline QList<kit::dialogs::Request> asked(kit::dialogs::Kind kind)
{
    QList<kit::dialogs::Request> found;
    for (const kit::dialogs::Request& r : kit::dialogs::requests())
        if (r.kind == kind)
            found << r;
    return found;
}

// Waits for the run under the progress sheet to end: the worker (if any) finished, the sheet closed and the alert
// it queued shown by the main window's timer.
inline bool runEnded(kit::Thread* worker)
{
    if (worker && !pupilstest::ended(worker))
        return false;
    return QTest::qWaitFor([] { return !ProgressBox::existing() && !Module1::alert.pending; }, kTestWaitMs);
}

// The alerts the administrator was shown, as "message | explanation".
inline QStringList alertsShown()
{
    QStringList texts;
    for (const kit::dialogs::Request& r : asked(kit::dialogs::Kind::Message))
        texts << r.prompt + " | " + r.detail;
    return texts;
}

inline QStringList listColumn(const kit::GridBox* list, int column)
{
    QStringList cells;
    for (int r = 0; r < list->rowCount(); ++r)
        cells << list->cell(r, column);
    return cells;
}

inline QStringList headings(const kit::GridBox* list)
{
    QStringList texts;
    for (int c = 0; c < list->columnCount(); ++c)
        texts << list->heading(c);
    return texts;
}

// ---- A kind set up and exported -----------------------------------------------------------------------------

inline QString fileName(int kind, const QString& pupil)
{
    return kind == TapwrightKind ? pupil + ".twp" : pupil;
}

inline QString setupWindow(int kind)
{
    return kind == FoldersKind ? "CFSetup" : kind == TapwrightKind ? "TWSetup" : "LDSetup";
}

// Sets the kind up in its window: "type:TEXT" types into the pupil window's group field, "click:NAME" clicks a
// control, "menu:N" chooses NameMenu's item, "inside:TEXT" and "group inside:TEXT" fill the folders window's areas
// (lines separated by "\r"); OK follows.
inline void setUpKind(int kind, const QStringList& steps)
{
    setUp(kind, setupWindow(kind), [kind, steps](kit::Window* window) {
        for (const QString& step : steps) {
            const qsizetype colon = step.indexOf(':');
            const QString what = step.left(colon);
            const QString arg = step.mid(colon + 1);
            if (what == "type")
                QTest::keyClicks(static_cast<PupilSetupWindow*>(window)->WGField(), arg);
            else if (what == "click")
                window->control<QAbstractButton>(arg)->click();
            else if (what == "menu")
                static_cast<CFSetup*>(window)->NameMenu()->setListIndex(arg.toInt());
            else if (what == "inside")
                static_cast<CFSetup*>(window)->insidefolderfield()->setText(arg);
            else if (what == "group inside")
                static_cast<CFSetup*>(window)->ginsidefolderfield()->setText(arg);
        }
        window->control<kit::PushButton>(kind == FoldersKind ? "OKButton" : "PushButton1")->click();
    });
}

inline kit::Thread* lastWorker(int kind)
{
    if (kind == FoldersKind)
        return exportpupils::lastFolderTreeWorker();
    return exportpupils::lastPupilWriter();
}

// "Export…" with the folder dialog answered by folder (a null string: nothing staged, so it is cancelled).
inline void exportTo(const QString& folder)
{
    if (!folder.isNull())
        kit::dialogs::stageFolder(folder);
    w().CreateButton()->click();
}

} // namespace pupilswindow

// The fixture of the set-up window tests: the program started once with a table of three rows, the settings as at
// launch before each case and the windows closed after it.
class SetupWindowCase : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        startApplication(m_dir);
        QVERIFY(Window1::existing());
    }
    void cleanupTestCase()
    {
        resetImport();
        resetApplication(m_dir);
    }
    void init()
    {
        pupilswindow::launchSettings();
        Module1::numofusers = 3;
    }
    void cleanup() { pupilswindow::closeSetupWindows(); }
};

// The fixture of the road tests: the program started once with its window shown; before each case (after what the
// case's own init imports) a new place to export to, the formulas typed and the settings as at launch; after each, no
// run left and nothing written outside that place.
class PupilRoadCase : public QObject
{
    Q_OBJECT

    QTemporaryDir m_app;

protected:
    std::unique_ptr<pupilstest::ExportPlace> m_place;

    QString chosen() const { return m_place->chosen(); }
    void prepareRun()
    {
        m_place = std::make_unique<pupilstest::ExportPlace>();
        pupilswindow::typeTheFormulas();
        pupilswindow::launchSettings();
    }

private slots:
    void initTestCase()
    {
        startApplication(m_app);
        QVERIFY(Window1::existing());
        pupilswindow::w().show();
    }
    void cleanupTestCase()
    {
        resetImport();
        resetApplication(m_app);
    }
    void cleanup()
    {
        kit::setTimeSliceMs(10);
        QVERIFY(pupilswindow::runEnded(nullptr));
        // None when the case's own init failed before it came to prepareRun().
        QVERIFY(m_place);
        QCOMPARE(pupilstest::tree(m_place->outside()), QStringList{});
    }
};
