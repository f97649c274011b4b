/*
 * Connects the run inherited from Conversation to this pane and its shell, and hands the pane back
 * and forth between the user and the run. connectRun fills link with the callbacks through which
 * the run reads the login fields, reports progress, asks questions and writes to the shell. Output
 * comes back through readShell, which passes it to shellOutput one piece at a time under
 * m_readingShell. lockPane disables the controls for the run; releasePane enables them again from
 * the selection and stores the log. Saving a set as a shell script works apart from the run.
 */
#include "tools/permissions/ui/PermissionsPane.h"

#include "accounts/Module1.h"
#include "kit/AsideFile.h"
#include "app/link/MainWindowLink.h"
#include "kit/ui/Dialogs.h"
#include "kit/ui/Window.h"
#include "tools/permissions/LineEditor.h"
#include "tools/permissions/PermissionScript.h"
#include "tools/permissions/ui/PaneLists.h"
#include "tools/permissions/ui/XPrivPWBox.h"

#include <QFileInfo>
#include <QTextCursor>
#include <QTimer>

using namespace permissionstool::ui;

namespace {

// How often, and how long apart, the run looks at a password question again that the terminal does not hide yet.
constexpr int LooksAgain = 40;
// 40 looks 25 ms apart end after about one second without new output.
constexpr int LookAgainMs = 25;

} // namespace

void PermissionsPane::connectRun()
{
    link.selectedSet = [this]() -> const BPermissionSet* { return permissionstool::setAt(BPSet, setRow()); };
    link.user = [this] { return bpRuserBox()->text(); };
    link.address = [this] { return bpRipbox()->text(); };
    link.whoami = [this] { return m_window.whoami; };
    link.myIP = [this] { return m_window.myIP; };
    link.onlyLogErrors = [this] { return bpLogErrorsCheckbox()->isChecked(); };

    link.lockPane = [this] {
        bpSetAllButton()->setText(QStringLiteral("Stop"));
        bpSetAllButton()->setCancelButton(true);
        bpinterfaceon(false);
    };
    link.releasePane = [this] {
        bpProgressBar()->setValue(0);
        bpSetAllButton()->setText(QStringLiteral("Set All"));
        bpSetAllButton()->setCancelButton(false);
        applySelectionState();
        bpLoginstatfield()->setText(IdleStatus);
        // During the run bpResultField_TextChange only noted which set the log belongs to; here
        // the whole text is stored into it.
        storeLog();
    };
    link.setStatus = [this](const QString& text) { bpLoginstatfield()->setText(text); };
    link.showWheel = [this](bool on) { bpProgressWheel1()->setVisible(on); };
    link.setLoginTimer = [this](bool on) { bpTimer1()->setMode(on ? 1 : 0); };
    link.clearDetails = [this] { bpResultField()->setText(QString()); };
    link.appendDetails = [this](const QString& text, bool failure) { appendDetails(text, failure); };
    link.setProgressMaximum = [this](int maximum) { bpProgressBar()->setMaximum(maximum); };
    link.setProgressValue = [this](int value) { bpProgressBar()->setValue(value); };
    link.askPassword = [this](const QString& label, QString& answer) {
        XPrivPWBox::ask(&m_window.mainWindow(), label, answer);
    };
    link.confirmHostKey = [this](const QString& question) {
        // The answer is compared with the position of the button in the list: Cancel is 0 and
        // Connect 1, so only Connect confirms the host key.
        return kit::dialogs::messageBox(&m_window.mainWindow(), kit::dialogs::Icon::Caution,
                                        QString(question).replace(QLatin1Char('\r'), QLatin1Char('\n')).trimmed(),
                                        QString(), {QStringLiteral("Cancel"), QStringLiteral("Connect")}) == 1;
    };
    link.alert = [](const QString& message, const QString& explanation, bool beep) {
        Module1::Alert(message, explanation, 0, beep);
    };

    link.startShell = [this] {
        kit::Shell* shell = bpsh();
        shell->mode = 2;
        // A run always starts with a shell of its own, so that its prompts can be told from those of ssh's far side.
        if (shell->isRunning())
            shell->close();
        shell->execute(QStringLiteral("bash"));
        // The foreground group is noted before the run sends its first line; atStartedShell later
        // finds another group there while a job such as ssh holds the terminal.
        m_shellGroup = shell->terminal().foregroundGroup();
        m_looksAgain = 0;
        return shell->isRunning();
    };
    link.writeLine = [this](const QString& line) { return bpsh()->writeLine(line); };
    link.pollShell = [this] { bpsh()->poll(); };
    link.closeShell = [this] { bpsh()->close(); };
    link.awaitsHiddenLine = [this] { return bpsh()->terminal().readsWithoutEcho(); };
    // The test for > 0 keeps -1, the value before the first shell, from matching a terminal that
    // also reports -1.
    link.atStartedShell = [this] { return m_shellGroup > 0 && bpsh()->terminal().foregroundGroup() == m_shellGroup; };
    link.lookAgainSoon = [this] {
        if (m_looksAgain >= LooksAgain)
            return;
        ++m_looksAgain;
        // With the shell as the timer's context, Qt drops the call if the shell object is
        // destroyed first.
        QTimer::singleShot(LookAgainMs, bpsh(), [this] {
            if (!isRunning() || m_readingShell)
                return;
            m_readingShell = true;
            // An empty piece makes the run look again without new output. readShell must follow,
            // because output that arrived during the call found m_readingShell raised and was left
            // in the shell.
            shellOutput(QString());
            m_readingShell = false;
            readShell();
        });
    };
}

void PermissionsPane::bpSetAllButton_Action(kit::PushButton* control)
{
    // The caption goes along because one button serves both ways: lockPane names it Stop,
    // releasePane Set All.
    setAll(control->text());
}

void PermissionsPane::bpTimer1_Action(kit::Timer*)
{
    loginTimedOut();
}

void PermissionsPane::bpsh_DataAvailable(kit::Shell*)
{
    readShell();
}

void PermissionsPane::readShell()
{
    // A sheet shown while a piece is handled runs the event loop; output that arrives meanwhile waits in the shell
    // and is handled once the piece is done, in order.
    if (m_readingShell) {
        m_moreOutput = true;
        return;
    }
    m_readingShell = true;
    do {
        // Cleared before reading: output arriving during shellOutput raises it again, and the loop
        // takes another turn. Clearing it after the call would leave that output waiting for the
        // next event.
        m_moreOutput = false;
        const QString piece = bpsh()->readAll();
        if (!piece.isEmpty()) {
            // New output gives a later password question its full 40 looks again.
            m_looksAgain = 0;
            shellOutput(piece);
        }
    } while (m_moreOutput);
    m_readingShell = false;
}

void PermissionsPane::appendDetails(const QString& text, bool failure)
{
    kit::TextArea* details = bpResultField();
    QTextCharFormat format;
    format.setForeground(failure ? QColor(255, 0, 0) : QColor(Qt::black));
    format.setFontWeight(failure ? QFont::Bold : QFont::Normal);
    // Each CR its own line end, as the shell's conversation is logged.
    details->appendText(QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')), format);
}

void PermissionsPane::bpinterfaceon(bool enable)
{
    if (enable) {
        endRun();
        return;
    }
    // bpSetAllButton is left out, as it is the Stop button during a run. Each control disabled
    // here must be set again in applySelectionState, or it would stay disabled after the run.
    QList<QWidget*> locked{bpPermissionSetList(), bpRuserBox(),         bpRipbox(),         bpNsetButton(),
                           bpRSetButton(),        bpSaveAsSSButton(),   bpbasepathbutton(), bpPSetList(),
                           bpDeleteButton(),      bpLogErrorsCheckbox()};
    for (QWidget* c : locked + lineControls())
        c->setEnabled(false);
    QTextCharFormat plain;
    plain.setForeground(QColor(Qt::black));
    plain.setFontWeight(QFont::Normal);
    bpResultField()->setCurrentCharFormat(plain);
}

void PermissionsPane::applySelectionState()
{
    // No earlier state is remembered: paneState works out what is enabled from the rows selected
    // now and the number of lines.
    const permissionstool::PaneState state = permissionstool::paneState(setRow(), lineRow(), bpPSetList()->rowCount(), false);
    bpPermissionSetList()->setEnabled(state.setList);
    bpRuserBox()->setEnabled(state.userField);
    bpRipbox()->setEnabled(state.addressField);
    bpNsetButton()->setEnabled(state.newSetButton);
    bpRSetButton()->setEnabled(state.removeSetButton);
    bpSaveAsSSButton()->setEnabled(state.saveScriptButton);
    bpLogErrorsCheckbox()->setEnabled(state.logErrorsBox);
    bpPSetList()->setEnabled(state.lineList);
    for (QWidget* c : lineControls())
        c->setEnabled(state.lineControls);
    bpDeleteButton()->setEnabled(state.deleteLineButton);
    bpbasepathbutton()->setEnabled(state.basePathButton);
    bpSetAllButton()->setEnabled(state.setAllButton);
    setColumnEditable(bpPSetList(), state.pathCellsEditable);
    bpPSetList()->setDragReorderRows(state.lineDragging);
}

// ---- "Save as Shell Script…" ------------------------------------------------------------------------------------

void PermissionsPane::bpSaveAsSSButton_Action(kit::BevelButton*)
{
    const int s = setRow();
    const BPermissionSet* set = permissionstool::setAt(BPSet, s);
    if (!set)
        return;
    const QString script = permissionstool::permissionScript(*set);
    const QString name = permissionstool::scriptFileName(cellText(bpPermissionSetList(), s, 1));
    const QString path =
        kit::dialogs::getSaveFile(&m_window.mainWindow(), QStringLiteral("Save as Shell Script"), QString(), name);
    if (path.isEmpty())
        return;
    // Kept once a path is chosen, whether or not the write below succeeds; cancelling leaves the
    // old value.
    bpf = path;
    QString error;
    if (!permissionstool::saveScript(path, script, &error))
        Module1::Alert(QStringLiteral("Unable to create the file."),
                       kit::withReason(QStringLiteral("Perhaps the permissions don't allow this file to be written "
                                                      "in ") +
                                           QFileInfo(path).absolutePath(),
                                       error),
                       0, false);
}
