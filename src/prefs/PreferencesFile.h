#pragma once

#include "prefs/PlistDict.h"

#include <QDateTime>
#include <QSize>
#include <QString>
#include <QStringList>

// The entries of the preferences file "Kavrelund Preferences.plist" and the rules applied to them, without the
// windows: the preferences module copies these values to and from the module globals and the main window.
namespace prefs {

inline constexpr const char* kPreferencesFileName = "Kavrelund Preferences.plist";

// The account-formulation settings that outlast a run, named as the Accounts globals that hold them.
struct AccountSettings
{
    QStringList passwordpresets;
    QString pwformulation;
    bool pwfun = false;
    bool removeaccents = false;
    bool removeAccentsShort = false;
    QString concformat;
    QString casechange;
    bool oip = false;
    bool oiu = false;
    bool rh = false;
    int fd = 0;
    QString ConcFormatS;
    bool xlc = false;
    bool xoiu = false;
    bool xrh = false;

    bool operator==(const AccountSettings&) const = default;
};

struct WindowBounds
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool operator==(const WindowBounds&) const = default;
};

// The Mover's choices: its exclusions and the selections and texts of its pane.
struct MoverChoices
{
    QString FolderExclusions;
    int SMatch = 0;
    QString SLoc;
    int CM = 0;
    QString SFolder;
    QString DFolder;
    int DMatch = 0;
    QString DLoc;
    int Replace = 0;
    bool Verify = false;

    bool operator==(const MoverChoices&) const = default;
};

// Everything the file holds.
struct PreferenceEntries
{
    AccountSettings accounts;
    // The main window's bounds as saved, before the screen rules.
    WindowBounds bounds;
    // The main window's title; written only.
    QString windowTitle;
    // The selected entry of the password formula pop-up.
    int passwordPresetMenu = 0;
    MoverChoices mover;
    // The moment of the last quit; invalid when the entry holds no date.
    QDateTime lastUpdateCheck;
    // "PupilCipherKey": the key pupil passwords are enciphered with. Empty when the file holds no such entry (or an
    // empty one), which means the program's default key; the entry is neither added nor written then, so a file
    // stays as earlier releases wrote it.
    QString pupilCipherKey;
    // "FallbackMasterPassword": what passwords are derived from while no master password is typed. Empty, as the
    // cipher key above, when the file holds no such entry (or an empty one): the program's built-in value, and the
    // entry is neither added nor written.
    QString fallbackMasterPassword;
};

// Reads every entry from the root of the preferences document in the file's reading order. A missing entry is
// added with its getter's default (booleans true, numbers 0, texts empty, the date now, the list empty), so that
// the next save writes it. Empty formulas then take their defaults: "<aw><n2>", "<f0><l0>" and "<u8>". The Mover's
// subfolder texts and its add-or-replace choice are the exceptions: missing, they take the pane's initial
// "Documents" and "Replace" (1).
PreferenceEntries readEntries(plistDict& root);

// Stores every entry into the root in the file's writing order; "LastUpdateCheck" gets writingBegan. Entries the
// file does not name stay as they are.
void writeEntries(plistDict& root, const PreferenceEntries& entries, const QDateTime& writingBegan);

// The formula defaults after a property list was read, or after a legacy file was read to its end.
void applyFormulaDefaults(AccountSettings& settings);
// The formula defaults that the start-up applies last, which only empty formulas still take.
void applyInitialFormulaDefaults(AccountSettings& settings);

// The main window's bounds from saved ones on a screen of that size: the saved bounds as they are while the
// window fits on the screen, so that a quit and a start give back the same window. The size lies between
// 855 by 558 and the screen (at most 32000 by 32000); a window that runs off the right edge moves left until it
// fits; left 20 and top 102 when nothing was saved or the window would lie off the screen.
WindowBounds boundsOnScreen(const WindowBounds& saved, const QSize& screen);
// The bounds of a legacy file, written by a system whose window coordinates left room for its menu bar: left 20
// when the saved left is 0, when the width does not fit beside a 30-pixel margin, or when the window would lie
// wholly off the screen; top 102 when the saved top is above 102 or below the screen; the size as above.
WindowBounds legacyBoundsOnScreen(const WindowBounds& saved, const QSize& screen);

// A background update check is due when the last one fell on another calendar day (local time) than the start.
bool updateCheckDue(const QDateTime& lastCheck, const QDateTime& startTime);

} // namespace prefs
