/*
 * Carries the preferences between the root node of a property list and a PreferenceEntries value,
 * and works out where a saved window goes on a given screen. readEntries and writeEntries name the
 * same keys, so a key changed in one must change in the other. Reading fills empty formulas but
 * hands the window bounds over as stored; boundsOnScreen, or legacyBoundsOnScreen for the legacy
 * file, fits them in a separate step. Both fit the size first, because the left edge is judged by
 * the fitted width. Nothing is kept here between calls.
 */
#include "prefs/PreferencesFile.h"

namespace prefs {

namespace {

// The minimum size wins over the screen: on a smaller screen the window still gets this size.
constexpr int kMinimumWidth = 855;
constexpr int kMinimumHeight = 558;
constexpr int kDefaultLeft = 20;
// Also the smallest top that legacyTop accepts.
constexpr int kDefaultTop = 102;

// A window as the preferences file stores it: a title and bounds.
class StoredWindow : public WindowState
{
public:
    // Lets plain bounds be passed to SetWindow as a WindowState. Title and bounds are held as
    // members of its own, so the setters don't reach the PreferenceEntries they came from.
    StoredWindow(const QString& title, const WindowBounds& bounds) : m_title(title), m_bounds(bounds) {}
    QString title() const override { return m_title; }
    void setTitle(const QString& title) override { m_title = title; }
    int left() const override { return m_bounds.left; }
    int top() const override { return m_bounds.top; }
    int width() const override { return m_bounds.width; }
    int height() const override { return m_bounds.height; }
    void setLeft(int left) override { m_bounds.left = left; }
    void setTop(int top) override { m_bounds.top = top; }
    void setWidth(int width) override { m_bounds.width = width; }
    void setHeight(int height) override { m_bounds.height = height; }

private:
    QString m_title;
    WindowBounds m_bounds;
};

constexpr int kMaximumSize = 32000;

// No bounds were ever saved: the file lacks them (they read as 0) or was written before the window had a size.
bool nothingSaved(const WindowBounds& saved)
{
    // Both must be missing: a width of 900 with a height of 0 still counts as saved, and its left
    // and top are looked at.
    return saved.width <= 0 && saved.height <= 0;
}

// A content size between the window's minimum and the screen (and never beyond the largest content size).
int sizeOnScreen(int saved, int minimum, int screen)
{
    // The outer qMax keeps the upper bound from falling below the minimum, which qBound requires.
    // For widths on a screen of 1440, a saved 2000 gives 1440 and 600 gives 855; on a screen of
    // 800 the result is 855.
    return qBound(minimum, saved, qMax(minimum, qMin(kMaximumSize, screen)));
}

// The saved left when the window, at its width, lies on the screen; a window that runs off the right edge moves
// left until it fits; one wholly off the screen takes the default place.
int leftOnScreen(const WindowBounds& saved, int width, const QSize& screen)
{
    if (nothingSaved(saved))
        return kDefaultLeft;
    // At a width of 900, a left of -900 leaves nothing visible and gives 20, while -899 is kept.
    // The sum is taken in 64 bits so that extreme numbers from a file can't overflow.
    if (saved.left >= screen.width() || qint64(saved.left) + width <= 0)
        return kDefaultLeft;
    // On a screen of 1440, a left of 700 and a width of 900 end at 1600, so the window moves to
    // 540. A window wider than the screen would get a negative left and starts at 0 instead.
    if (qint64(saved.left) + width > screen.width())
        return qMax(0, screen.width() - width);
    return saved.left;
}

// The saved top when the window's top edge is on the screen.
int topOnScreen(const WindowBounds& saved, const QSize& screen)
{
    // The height plays no part, so the bottom may hang below the screen: on a screen 900 high, a
    // top of 899 stays and 900 gives 102.
    if (nothingSaved(saved) || saved.top < 0 || saved.top >= screen.height())
        return kDefaultTop;
    return saved.top;
}

// The legacy file's rules: a left of 0 and a top above 102 (under the menu bar of the system that wrote it) were
// never real places, and a window wider than the screen less a margin starts at the default left.
int legacyLeft(const WindowBounds& saved, int width, const QSize& screen)
{
    // Unlike leftOnScreen, a window that merely runs off the right edge keeps its left. On a
    // screen of 1024, a width above 994 starts at 20. Bounds never saved need no test of their
    // own, since their left of 0 takes the default.
    const bool offScreen = saved.left >= screen.width() || qint64(saved.left) + width <= 0;
    if (saved.left == 0 || screen.width() - 30 < width || offScreen)
        return kDefaultLeft;
    return saved.left;
}

int legacyTop(const WindowBounds& saved, const QSize& screen)
{
    // A top that was never saved reads as 0 and so falls under this rule as well.
    if (saved.top < kDefaultTop || screen.height() < saved.top)
        return kDefaultTop;
    return saved.top;
}

} // namespace

PreferenceEntries readEntries(plistDict& root)
{
    PreferenceEntries e;
    AccountSettings& a = e.accounts;
    root.GetList(QStringLiteral("PasswordPresets"), a.passwordpresets, 0);
    a.pwformulation = root.GetString(QStringLiteral("PasswordFormula"));
    a.pwfun = root.GetBoolean(QStringLiteral("PasswordBasedOnShortName"));
    a.removeaccents = root.GetBoolean(QStringLiteral("RealNameRemoveAccents"));
    a.removeAccentsShort = root.GetBoolean(QStringLiteral("ShortNameRemoveAccents"));
    a.concformat = root.GetString(QStringLiteral("UsernameFormula"));
    a.casechange = root.GetString(QStringLiteral("UsernameCaseChange"));
    a.oip = root.GetBoolean(QStringLiteral("OverwriteImportedPassword"));
    a.oiu = root.GetBoolean(QStringLiteral("OverwriteImportedUsernames"));
    a.rh = root.GetBoolean(QStringLiteral("RemoveHyphensFromUsernames"));
    a.fd = root.GetInteger(QStringLiteral("RepeatingUsernameLeadingZeros"));
    a.ConcFormatS = root.GetString(QStringLiteral("ShortNameFormula"));
    a.xlc = root.GetBoolean(QStringLiteral("LowercaseShortNames"));
    a.xoiu = root.GetBoolean(QStringLiteral("OverwriteImportedShortNames"));
    a.xrh = root.GetBoolean(QStringLiteral("RemoveHyphensFromShortNames"));
    // Runs once all three formulas are read, so no caller gets an empty one.
    applyFormulaDefaults(a);

    // These are the raw numbers of the file; they still have to pass through one of the functions
    // that fit them to a screen.
    plistDict& position = root.child(QStringLiteral("Window1")).child(QStringLiteral("WindowPos"));
    e.bounds.left = position.GetInteger(QStringLiteral("left"));
    e.bounds.top = position.GetInteger(QStringLiteral("top"));
    e.bounds.width = position.GetInteger(QStringLiteral("width"));
    e.bounds.height = position.GetInteger(QStringLiteral("height"));
    e.passwordPresetMenu = root.GetInteger(QStringLiteral("PasswordPresetMenu"));

    // A file from before the Mover's keys takes the pane's own initial choices, not empty texts: an empty
    // subfolder text would move or copy the users' whole home folders.
    MoverChoices& m = e.mover;
    m.FolderExclusions = root.GetString(QStringLiteral("MoverExclusions"));
    m.SMatch = root.GetInteger(QStringLiteral("MoverSMatch"));
    m.SLoc = root.GetString(QStringLiteral("MoverSLoc"));
    m.CM = root.GetInteger(QStringLiteral("MoverCM"));
    m.SFolder = root.GetString(QStringLiteral("MoverSFolder"), QStringLiteral("Documents"));
    m.DFolder = root.GetString(QStringLiteral("MoverDFolder"), QStringLiteral("Documents"));
    m.DMatch = root.GetInteger(QStringLiteral("MoverDMatch"));
    m.DLoc = root.GetString(QStringLiteral("MoverDLoc"));
    m.Replace = root.GetInteger(QStringLiteral("MoverReplace"), 1);
    m.Verify = root.GetBoolean(QStringLiteral("MoverVerify"));

    e.lastUpdateCheck = root.GetDate(QStringLiteral("LastUpdateCheck"));
    // Asks for the key first, so that without it the field keeps what a new PreferenceEntries
    // starts with. The fallback password below is read the same way.
    if (root.types.contains(QStringLiteral("PupilCipherKey")))
        e.pupilCipherKey = root.GetString(QStringLiteral("PupilCipherKey"));
    if (root.types.contains(QStringLiteral("FallbackMasterPassword")))
        e.fallbackMasterPassword = root.GetString(QStringLiteral("FallbackMasterPassword"));
    return e;
}

void writeEntries(plistDict& root, const PreferenceEntries& e, const QDateTime& writingBegan)
{
    const AccountSettings& a = e.accounts;
    // The last argument is the index of the last preset, not a count: three presets give 0 to 2,
    // and an empty list gives -1.
    root.SetList(QStringLiteral("PasswordPresets"), a.passwordpresets, 0, int(a.passwordpresets.size()) - 1);
    root.SetString(QStringLiteral("PasswordFormula"), a.pwformulation);
    root.SetInteger(QStringLiteral("PasswordPresetMenu"), e.passwordPresetMenu);
    root.SetBoolean(QStringLiteral("PasswordBasedOnShortName"), a.pwfun);
    root.SetBoolean(QStringLiteral("RealNameRemoveAccents"), a.removeaccents);
    root.SetBoolean(QStringLiteral("ShortNameRemoveAccents"), a.removeAccentsShort);
    root.SetString(QStringLiteral("UsernameFormula"), a.concformat);
    root.SetString(QStringLiteral("UsernameCaseChange"), a.casechange);
    root.SetBoolean(QStringLiteral("OverwriteImportedPassword"), a.oip);
    root.SetBoolean(QStringLiteral("OverwriteImportedUsernames"), a.oiu);
    root.SetBoolean(QStringLiteral("RemoveHyphensFromUsernames"), a.rh);
    root.SetInteger(QStringLiteral("RepeatingUsernameLeadingZeros"), a.fd);
    root.SetString(QStringLiteral("ShortNameFormula"), a.ConcFormatS);
    root.SetBoolean(QStringLiteral("LowercaseShortNames"), a.xlc);
    root.SetBoolean(QStringLiteral("OverwriteImportedShortNames"), a.xoiu);
    root.SetBoolean(QStringLiteral("RemoveHyphensFromShortNames"), a.xrh);
    // The date comes from writingBegan; e.lastUpdateCheck is not written, so a save replaces the
    // date that was read.
    root.SetDate(QStringLiteral("LastUpdateCheck"), writingBegan);
    // The StoredWindow is a temporary that ends with this statement.
    root.SetWindow(QStringLiteral("Window1"), StoredWindow(e.windowTitle, e.bounds));

    const MoverChoices& m = e.mover;
    root.SetString(QStringLiteral("MoverExclusions"), m.FolderExclusions);
    root.SetInteger(QStringLiteral("MoverSMatch"), m.SMatch);
    root.SetString(QStringLiteral("MoverSLoc"), m.SLoc);
    root.SetInteger(QStringLiteral("MoverCM"), m.CM);
    root.SetString(QStringLiteral("MoverSFolder"), m.SFolder);
    root.SetString(QStringLiteral("MoverDFolder"), m.DFolder);
    root.SetInteger(QStringLiteral("MoverDMatch"), m.DMatch);
    root.SetString(QStringLiteral("MoverDLoc"), m.DLoc);
    root.SetInteger(QStringLiteral("MoverReplace"), m.Replace);
    root.SetBoolean(QStringLiteral("MoverVerify"), m.Verify);
    // An empty text writes nothing, so a key that root already holds stays as it is. The same goes
    // for the fallback password.
    if (!e.pupilCipherKey.isEmpty())
        root.SetString(QStringLiteral("PupilCipherKey"), e.pupilCipherKey);
    if (!e.fallbackMasterPassword.isEmpty())
        root.SetString(QStringLiteral("FallbackMasterPassword"), e.fallbackMasterPassword);
}

// Touches only empty formulas, so calling it again changes nothing.
void applyFormulaDefaults(AccountSettings& settings)
{
    if (settings.pwformulation.isEmpty())
        settings.pwformulation = QStringLiteral("<aw><n2>");
    if (settings.concformat.isEmpty())
        settings.concformat = QStringLiteral("<f0><l0>");
    if (settings.ConcFormatS.isEmpty())
        settings.ConcFormatS = QStringLiteral("<u8>");
}

// Differs from applyFormulaDefaults in two formulas: the user name has a space between its parts,
// and the short name is built from <f1><l0>. It has no effect on settings that went through
// readEntries, as their formulas are already filled.
void applyInitialFormulaDefaults(AccountSettings& settings)
{
    if (settings.pwformulation.isEmpty())
        settings.pwformulation = QStringLiteral("<aw><n2>");
    if (settings.concformat.isEmpty())
        settings.concformat = QStringLiteral("<f0> <l0>");
    if (settings.ConcFormatS.isEmpty())
        settings.ConcFormatS = QStringLiteral("<f1><l0>");
}

WindowBounds boundsOnScreen(const WindowBounds& saved, const QSize& screen)
{
    // The saved bounds 700, 50, 900 by 600 on a screen of 1440 by 900 keep their size and top and
    // move to a left of 540. Bounds of all zeros become 855 by 558 at 20, 102.
    const int width = sizeOnScreen(saved.width, kMinimumWidth, screen.width());
    const int height = sizeOnScreen(saved.height, kMinimumHeight, screen.height());
    return {leftOnScreen(saved, width, screen), topOnScreen(saved, screen), width, height};
}

// Sizes follow the same rule as in boundsOnScreen, only the place differs: left 700 and top 50 at
// 900 by 600 on a screen of 1440 by 900 give 700 and 102.
WindowBounds legacyBoundsOnScreen(const WindowBounds& saved, const QSize& screen)
{
    const int width = sizeOnScreen(saved.width, kMinimumWidth, screen.width());
    const int height = sizeOnScreen(saved.height, kMinimumHeight, screen.height());
    return {legacyLeft(saved, width, screen), legacyTop(saved, screen), width, height};
}

bool updateCheckDue(const QDateTime& lastCheck, const QDateTime& startTime)
{
    // Without a recorded date no check is due.
    if (!lastCheck.isValid())
        return false;
    // Compares calendar days in local time, not hours passed: 23:50 and 00:10 the next day are
    // due, 00:10 and 23:50 of one day are not. A last check dated after the start's day counts as
    // due too.
    return lastCheck.toLocalTime().date() != startTime.toLocalTime().date();
}

} // namespace prefs
