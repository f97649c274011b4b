/*
 * Turns what the pane's controls hold into a chosen root, a started or stopped run, a saved report
 * and exclusion text. The functions take plain values and give back the text or outcome to show. A
 * start passes its checks in a fixed order before a ThreadM is created; missing users, a missing
 * folder and a failed save are told through Module1::Alert, a busy Mover only through the outcome.
 */
#include "tools/mover/MoverActions.h"

#include "accounts/Module1.h"
#include "tools/mover/MigrationReport.h"
#include "tools/mover/MoverModule.h"

namespace movertool {

QString rootChosen(const kit::FolderItem& answer, kit::FolderItem& root, const QString& shownPath)
{
    // Overwritten even after a cancel, so the field can go on showing a path while the root is
    // invalid; migrateButtonAction therefore tests the roots themselves.
    root = answer;
    return answer.isValid() ? answer.posixPath() : shownPath;
}

bool migrateEnabled(const QString& sourcePathText, const QString& destPathText)
{
    return !sourcePathText.isEmpty() && !destPathText.isEmpty();
}

MigrateOutcome migrateButtonAction(const QString& caption, const Settings& settings, const RunLink& link,
                                   ThreadM** worker)
{
    // Cleared first, so that every outcome but Started leaves the caller a null pointer.
    if (worker)
        *worker = nullptr;
    // Any other caption counts as Stop. The flag set here stays until MoverModule::endRequest
    // clears it.
    if (caption != migrateCaption) {
        Module1::cncld = true;
        return MigrateOutcome::StopRequested;
    }
    if (!Module1::hasusers) {
        Module1::Alert(QStringLiteral("There are no users imported. Choose Import from the File menu."), QString(), 2,
                       false);
        return MigrateOutcome::NoUsers;
    }
    // One run at a time: the button still reads "Migrate All" while a run prepares its names.
    if (MoverModule::busy())
        return MigrateOutcome::Busy;
    auto gone = [](const kit::FolderItem& root) { return !root.isValid() || !root.exists(); };
    if (gone(Module1::df) || gone(Module1::sf)) {
        Module1::Alert(QStringLiteral("One of the folders is unavailable. Operation stopped."), QString(), 0, true);
        return MigrateOutcome::FolderUnavailable;
    }
    auto* thread = new ThreadM;
    // Settings and link are handed over before begin, so the run has them from its first step.
    thread->take(settings);
    thread->link = link;
    thread->begin();
    if (worker)
        *worker = thread;
    return MigrateOutcome::Started;
}

bool saveReportAction(const kit::FolderItem& target, const QString& reportText)
{
    QString error;
    if (saveReport(target, reportText, &error))
        return true;
    Module1::Alert(saveFailedMessage(), saveFailedExplanation(target, error), 0, false);
    return false;
}

QString commonHomeFolderItems()
{
    return QStringList{QStringLiteral("Desktop"),  QStringLiteral("Documents"), QStringLiteral("Downloads"),
                       QStringLiteral("Library"),  QStringLiteral("Movies"),    QStringLiteral("Music"),
                       QStringLiteral("Pictures"), QStringLiteral("Public"),    QStringLiteral("Sites")}
        .join(CR());
}

QString exclusionsForTextArea(const QString& stored)
{
    QString text = stored;
    return text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

QString exclusionsFromTextArea(const QString& text)
{
    QString stored = text;
    // The pair goes first: replacing the line feed alone would turn "a\r\nb" into "a\r\rb", with
    // an empty name between.
    stored.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    stored.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    stored.replace(QChar(0x2029), QLatin1Char('\r'));
    stored.replace(QChar(0x2028), QLatin1Char('\r'));
    return stored;
}

} // namespace movertool
