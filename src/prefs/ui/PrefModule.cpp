#include "prefs/ui/PrefModule.h"

#include "accounts/Module1.h"
#include "kit/AsideFile.h"
#include "app/link/StartupTrace.h"
#include "app/link/MainWindowLink.h"
#include "kit/FolderLock.h"
#include "kit/ui/Window.h"
#include "kit/ui/Dialogs.h"
#include "prefs/LegacyPreferences.h"
#include "prefs/PresetFolders.h"
#include "prefs/ui/WidgetStates.h"
#include "tools/mover/MoverModule.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QScreen>

namespace PrefModule {

std::unique_ptr<plist> prefs;

namespace {

::prefs::Updater*& updaterOverride()
{
    static ::prefs::Updater* override = nullptr;
    return override;
}

// The main window, created on first use.
MainWindowLink& mainWindow()
{
    MainWindowLink* w = mainwindow::get();
    if (!w)
        throw kit::NilObjectException();
    return *w;
}

kit::Window* existingMainWindow()
{
    MainWindowLink* w = mainwindow::existing();
    return w ? &w->mainWindow() : nullptr;
}

QSize& screenOverride()
{
    static QSize size;
    return size;
}

// The entries as the start-up read them; the quit writes them again where the window has no control for them.
::prefs::PreferenceEntries& loadedEntries()
{
    static ::prefs::PreferenceEntries entries;
    return entries;
}

// Shows the alert just queued at once, since the program ends before the interface's timer would show it.
void showQueuedAlertNow()
{
    if (!Module1::alert.pending)
        return;
    const Module1::AlertSlot a = Module1::alert;
    Module1::alert.pending = false;
    if (a.beep)
        QApplication::beep();
    const auto icon = a.icon == 0   ? kit::dialogs::Icon::Stop
                      : a.icon == 1 ? kit::dialogs::Icon::Caution
                                    : kit::dialogs::Icon::Note;
    kit::dialogs::messageBox(existingMainWindow(), icon, a.message, a.explanation);
}

// Ends the program once the alert just queued is shown. The quit is queued so that it is not lost when asked for
// before the event loop runs; the alert is shown first, as the interface timer that shows queued alerts never gets to
// run.
void quitAfterAlert()
{
    Module1::quitting = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            showQueuedAlertNow();
            QCoreApplication::exit(0);
        },
        Qt::QueuedConnection);
}

void failReadOnly()
{
    Module1::Alert(
        QStringLiteral("Unable to run in a read-only folder"),
        QStringLiteral("Please move Kavrelund to a writeable folder like the Kavrelund folder in which it is "
                       "normally installed and run it again."),
        2, true);
    quitAfterAlert();
}

// "Preferences" is a link another account made: the folder may well be writable, but it is not the program's.
void failRefusedLink(const QString& refusal)
{
    Module1::Alert(QStringLiteral("Unable to use the Preferences folder"),
                   refusal + QStringLiteral(" Remove the link, or have one of them make it, and run Kavrelund again."),
                   2, true);
    quitAfterAlert();
}

// Another copy of the program runs on this program folder: this one ends before it reads or writes anything, so
// that neither saves over the other's jobs, sets and settings.
// Another copy holds the folder, or (a reason given) its lock file cannot be opened, so that no copy can tell.
void failRunning(const QString& folder, qint64 holder, const QString& reason)
{
    if (!reason.isEmpty()) {
        Module1::Alert(QStringLiteral("The Preferences folder cannot be locked"),
                       kit::withReason(QStringLiteral("Kavrelund cannot open “") + kit::FolderLock::lockFile(folder) +
                                           QStringLiteral("”, which keeps a second copy from using the Preferences "
                                                          "folder at the same time. Try giving read/write "
                                                          "permissions to the Kavrelund folder and all enclosed "
                                                          "files and folders"),
                                       reason),
                       0, true);
    } else {
        Module1::Alert(QStringLiteral("Kavrelund is already running"),
                       QStringLiteral("Another copy of Kavrelund") +
                           (holder > 0 ? QStringLiteral(" (process ") + QString::number(holder) + QStringLiteral(")")
                                       : QString()) +
                           QStringLiteral(" uses the Preferences folder “") + folder +
                           QStringLiteral("”. Quit it first: two copies would each save over the other's work."),
                       0, true);
    }
    quitAfterAlert();
}

void failWrite(const QString& reason = QString())
{
    Module1::Alert(QStringLiteral("The \"Kavrelund Preferences\" file could not be written"),
                   kit::withReason(QStringLiteral("Try giving read/write permissions to the Kavrelund folder and all "
                                                  "enclosed files and folders"),
                                   reason),
                   1, true);
    showQueuedAlertNow();
}

// The preferences file could not be read at the start (no property list, or no permission to read it): it was kept
// under another name and the settings went into a new file.
void tellSetAside(const QString& keptAs)
{
    Module1::Alert(QStringLiteral("The \"Kavrelund Preferences\" file could not be read"),
                   QStringLiteral("It was kept as “") + QFileInfo(keptAs).fileName() +
                       QStringLiteral("” beside the new preferences file, which holds the settings of this session."),
                   1, false);
    showQueuedAlertNow();
}

// The preferences file (or the legacy one) is a link that another account made: it was not read, the program starts
// with its defaults, and nothing of this session is saved over the link.
void tellRefusedLink(const QString& refusal)
{
    Module1::Alert(QStringLiteral("The \"Kavrelund Preferences\" file was not read"),
                   refusal + QStringLiteral(" Kavrelund starts with its default settings and will not save them over "
                                            "the link, which stays as it is. Remove the link, or have one of them "
                                            "make it, and run Kavrelund again."),
                   1, true);
}

void readPropertyList(const QString& file, const QDateTime& start)
{
    prefs = std::make_unique<plist>(file);
    ::prefs::PreferenceEntries& entries = loadedEntries();
    entries = ::prefs::readEntries(*prefs->root);
    Module1::PupilCipherKey =
        entries.pupilCipherKey.isEmpty() ? Module1::defaultPupilCipherKey() : entries.pupilCipherKey;
    Module1::FallbackMasterPassword = entries.fallbackMasterPassword.isEmpty()
                                          ? Module1::defaultFallbackMasterPassword()
                                          : entries.fallbackMasterPassword;
    ::prefs::AccountSettings settings = entries.accounts;
    ::prefs::applyInitialFormulaDefaults(settings);
    accountSettingsToGlobals(settings);
    // The first use of the main window creates it; its opening copies the settings into the Accounts controls.
    MainWindowLink& window = mainWindow();
    applyBounds(window, ::prefs::boundsOnScreen(entries.bounds, contentRoom(window)));
    applyPasswordPresetMenu(window, entries.passwordPresetMenu);
    applyMoverChoices(window, entries.mover);
    ::prefs::Updater* u = updater();
    if (::prefs::updateCheckDue(entries.lastUpdateCheck, start) && u && u->automaticallyChecksForUpdates())
        u->checkForUpdatesInBackground();
    applyFormulaFields(window);
}

void readLegacyFile(const QString& legacyFile, const QString& file)
{
    ::prefs::AccountSettings settings = accountSettingsFromGlobals();
    const ::prefs::LegacyOutcome outcome = ::prefs::readLegacyPreferences(legacyFile, settings);
    if (!outcome.refusedLink.isEmpty())
        tellRefusedLink(outcome.refusedLink);
    if (outcome.completed)
        ::prefs::applyFormulaDefaults(settings);
    if (::prefs::Updater* u = updater()) {
        u->setAutomaticallyChecksForUpdates(outcome.automaticChecks);
        if (outcome.checkNow)
            u->checkForUpdatesInBackground();
    }
    // An empty document for the property list, which the save at quit creates.
    prefs = std::make_unique<plist>(file);
    ::prefs::applyInitialFormulaDefaults(settings);
    accountSettingsToGlobals(settings);
    loadedEntries() = ::prefs::PreferenceEntries();
    loadedEntries().accounts = settings;
    MainWindowLink& window = mainWindow();
    if (outcome.bounds)
        applyBounds(window, ::prefs::legacyBoundsOnScreen(*outcome.bounds, contentRoom(window)));
    takeWindowValues(window, loadedEntries());
    applyFormulaFields(window);
}

enum class ReadOutcome { Read, FolderUnusable, FolderRefused, AnotherCopyRuns };

// The start-up's reading.
ReadOutcome readSteps()
{
    static ::prefs::ui::SystemClipboard systemClipboard;
    ::prefs::setClipboard(&systemClipboard);
    kit::FolderItem folder;
    QString refusal;
    if (!MakePreferencesFolder(&folder, &refusal)) {
        if (refusal.isEmpty())
            return ReadOutcome::FolderUnusable;
        failRefusedLink(refusal);
        return ReadOutcome::FolderRefused;
    }
    // Before anything in the folder changes: the presets pruned and installed belong to the copy that runs.
    qint64 holder = 0;
    QString reason;
    if (!kit::FolderLock::acquire(folder.path(), &holder, &reason)) {
        failRunning(folder.path(), holder, reason);
        return ReadOutcome::AnotherCopyRuns;
    }
    if (!RemoveOldPresets())
        return ReadOutcome::FolderUnusable;
    const QDateTime start = QDateTime::currentDateTime();
    Module1::openingWindow = true;
    const QString file = folder.child(QString::fromLatin1(::prefs::kPreferencesFileName)).path();
    InstallPresets();
    if (QFileInfo::exists(file))
        readPropertyList(file, start);
    else
        readLegacyFile(folder.child(QString::fromLatin1(::prefs::kLegacyPreferencesFileName)).path(), file);
    if (!prefs->refusedLink.isEmpty())
        tellRefusedLink(prefs->refusedLink);
    Module1::openingWindow = false;
    return ReadOutcome::Read;
}

} // namespace

::prefs::Updater* updater()
{
    return updaterOverride();
}

void setUpdaterOverride(::prefs::Updater* updater)
{
    updaterOverride() = updater;
}

QSize screenSize()
{
    if (screenOverride().isValid())
        return screenOverride();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(1440, 900);
}

void setScreenSizeOverride(const QSize& size)
{
    screenOverride() = size;
}

QSize contentRoom(MainWindowLink& window)
{
    const kit::Window& w = window.mainWindow();
    const QSize chrome = w.size() - w.contentSize();
    return screenSize() - QSize(qMax(0, chrome.width()), qMax(0, chrome.height()));
}

void ReadPreferences()
{
    startupTrace().append(QStringLiteral("ReadPreferences:begin"));
    ReadOutcome outcome = ReadOutcome::FolderUnusable;
    try {
        outcome = readSteps();
    } catch (...) {
        outcome = ReadOutcome::FolderUnusable;
    }
    if (outcome != ReadOutcome::Read) {
        if (outcome == ReadOutcome::FolderUnusable)
            failReadOnly();
        startupTrace().append(QStringLiteral("ReadPreferences:failed"));
        return;
    }
    startupTrace().append(QStringLiteral("ReadPreferences:end"));
}

void WritePreferences()
{
    try {
        const QDateTime began = QDateTime::currentDateTime();
        if (!prefs) {
            kit::FolderItem folder;
            MakePreferencesFolder(&folder);
            prefs = std::make_unique<plist>(folder.child(QString::fromLatin1(::prefs::kPreferencesFileName)).path());
        }
        ::prefs::PreferenceEntries entries = loadedEntries();
        entries.accounts = accountSettingsFromGlobals();
        if (MainWindowLink* window = mainwindow::existing())
            takeWindowValues(*window, entries);
        entries.mover.FolderExclusions = MoverModule::FolderExclusions;
        if (Module1::PupilCipherKey != Module1::defaultPupilCipherKey())
            entries.pupilCipherKey = Module1::PupilCipherKey;
        if (Module1::FallbackMasterPassword != Module1::defaultFallbackMasterPassword())
            entries.fallbackMasterPassword = Module1::FallbackMasterPassword;
        ::prefs::writeEntries(*prefs->root, entries, began);
        if (!prefs->refusedLink.isEmpty()) {
            // Another account's link at the file, not read at the start: it stays as it is.
            Module1::Alert(QStringLiteral("The \"Kavrelund Preferences\" file could not be written"),
                           prefs->refusedLink + QStringLiteral(" The settings of this session were not saved."), 1,
                           true);
            showQueuedAlertNow();
            return;
        }
        prefs->Save();
        if (prefs->saveFailed) {
            failWrite(prefs->saveReason);
        } else {
            // The text copy of a binary file is the document's while the program runs; once the file holds what it
            // was to hold, nothing reads the copy, and the next start makes its own.
            prefs->Cleanup();
            if (!prefs->setAside.isEmpty())
                tellSetAside(prefs->setAside);
        }
    } catch (...) {
        failWrite();
    }
}

} // namespace PrefModule
