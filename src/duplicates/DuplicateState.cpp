/*
 * Holds the state and helpers that the duplicate checks share: option values, ways to end a check,
 * a re-entrant hold on the user table, and name and list text rules. The Module1 entry points
 * fetch the window's options, or start-up defaults when none are installed, and pass them to the
 * checks. The stop and busy outcomes publish Module1::dupinfo through those options, so that text
 * must be complete before they are called.
 */
#include "duplicates/DuplicateState.h"

#include "accounts/Module1.h"
#include "duplicates/InternalChecks.h"
#include "kit/CoopThread.h"

namespace Module1 {

int duppass = 0;
bool stillhasdupsg = false;

} // namespace Module1

namespace dupcheck {

bool Options::numbering() const
{
    return appendNumbers && appendNumbers() && Module1::urpt == 0;
}

// A missing checkInternally function counts as ticked, while the other two count as unticked. The
// results are cached so that loops over rows don't call into the controls.
void OptionState::refresh()
{
    m_checkInternally = !m_options.checkInternally || m_options.checkInternally();
    m_appendNumbers = m_options.appendNumbers && m_options.appendNumbers();
    m_moreOrderly = m_options.moreOrderly && m_options.moreOrderly();
}

// Only the tick box is cached here. Module1::urpt is read afresh on each call, so a change to it
// shows without refresh().
bool OptionState::numbering() const
{
    return m_appendNumbers && Module1::urpt == 0;
}

Options optionsOf(OptionValues& values)
{
    Options o;
    o.checkInternally = [&values] { return values.checkInternally; };
    o.appendNumbers = [&values] { return values.appendNumbers; };
    o.moreOrderly = [&values] { return values.moreOrderly; };
    o.node = [&values] { return values.node; };
    o.showReport = [&values](const QString& report) {
        values.shownReport = report;
        ++values.reportsShown;
    };
    o.showAppendLog = [&values](const kit::LogText& log) {
        values.shownLog = log.toString();
        ++values.logsShown;
    };
    o.markRows = [&values](const QList<int>& rows) { values.markedRows = rows; };
    return o;
}

bool stopOutcome(const Options& options)
{
    Module1::progress.clse = true;
    if (options.showReport)
        options.showReport(Module1::dupinfo);
    return true;
}

bool cancelOutcome()
{
    Module1::progress.clse = true;
    return true;
}

namespace {

// The holder of the table and how many times its thread took it.
struct GuardState
{
    // Kept apart from owner, so that a hold whose owner is null still differs from a free table.
    bool held = false;
    kit::Thread* owner = nullptr;
    int depth = 0;
};
GuardState guardState;

} // namespace

TableGuard::TableGuard()
{
    kit::Thread* self = kit::Thread::current();
    // There is no lock here; the test and the updates below rely on threads taking turns
    // cooperatively. For example, a check takes the table (depth 1) and a nested check on the same
    // thread takes it again (depth 2). The inner guard's end brings depth to 1 and the table stays
    // held; the outer one's end brings it to 0 and frees it.
    m_acquired = !guardState.held || guardState.owner == self;
    if (!m_acquired)
        return;
    guardState.held = true;
    guardState.owner = self;
    ++guardState.depth;
}

TableGuard::~TableGuard()
{
    // A guard that found the table busy must not lower depth, or it would release the other
    // thread's hold.
    if (!m_acquired)
        return;
    if (--guardState.depth == 0) {
        guardState.held = false;
        guardState.owner = nullptr;
    }
}

bool TableGuard::busy()
{
    return guardState.held && guardState.owner != kit::Thread::current();
}

bool busyOutcome(const Options& options)
{
    // Set before stopOutcome, which shows dupinfo as the report.
    Module1::dupinfo = QStringLiteral("Duplicate checking did not start because another duplicate check is running.");
    Module1::Alert(QStringLiteral("Another duplicate check is running."),
                   QStringLiteral("Wait until it has finished, then try again."), 1, true);
    return stopOutcome(options);
}

QString CR()
{
    return Module1::vchr13.isEmpty() ? QStringLiteral("\r") : Module1::vchr13;
}

QString numberText(qint64 n)
{
    return QString::number(n);
}

bool sameName(QStringView a, QStringView b)
{
    // Simple case folding doesn't change a name's length, so "ß" and "ss" are different names
    // here.
    if (a.size() != b.size())
        return false;
    // Names that are equal unit for unit, or differ only in the case of ASCII letters, are settled here; from the
    // first other difference on, the full comparison decides (a character outside ASCII may fold to a letter).
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    for (qsizetype k = 0; k < a.size(); ++k) {
        const char16_t c = x[k];
        const char16_t d = y[k];
        if (c == d)
            continue;
        if (c < 128 && d < 128) {
            const char16_t lc = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
            const char16_t ld = d >= u'A' && d <= u'Z' ? char16_t(d + 32) : d;
            if (lc == ld)
                continue;
            return false;
        }
        // A surrogate pair is compared whole.
        if (k > 0 && QChar::isHighSurrogate(x[k - 1]))
            --k;
        // Everything before k has already matched, so only the rest is compared. The Kelvin sign
        // U+212A against "k" is settled here and counts as equal.
        return QtPrivate::compareStrings(QStringView(x + k, a.size() - k), QStringView(y + k, a.size() - k),
                                         Qt::CaseInsensitive) == 0;
    }
    return true;
}

int partCount(const QString& shortNames)
{
    return shortNames.isEmpty() ? 0 : int(shortNames.count(QLatin1Char(','))) + 1;
}

QString partOf(const QString& shortNames, int n)
{
    if (n < 1 || shortNames.isEmpty())
        return QString();
    // For "a,bc,d" and n = 2, the loop runs once and sets from to 2. The next comma is at 4, so
    // mid(2, 2) gives "bc". The last part has no comma after it, and length -1 takes the rest of
    // the text.
    qsizetype from = 0;
    for (int field = 1; field < n; ++field) {
        const qsizetype at = shortNames.indexOf(QLatin1Char(','), from);
        if (at < 0)
            return QString();
        from = at + 1;
    }
    const qsizetype end = shortNames.indexOf(QLatin1Char(','), from);
    return shortNames.mid(from, end < 0 ? -1 : end - from);
}

} // namespace dupcheck

namespace dupcheck {

namespace {

Options& installedOptions()
{
    // Built on first use, so it exists whichever caller comes first.
    static Options o;
    return o;
}

} // namespace

void installWindowOptions(Options options)
{
    installedOptions() = std::move(options);
}

Options windowOptions()
{
    // checkInternally alone marks an installed window, so an Options without it is treated as
    // none, whatever else it holds. The fallback below leaves markRows empty, and callers must
    // test it before calling.
    if (installedOptions().checkInternally)
        return installedOptions();
    // No window: the tab's start-up states, and nothing shown.
    Options o;
    o.checkInternally = [] { return true; };
    o.appendNumbers = [] { return Module1::DupNumberBox.value; };
    o.moreOrderly = [] { return false; };
    o.node = [] { return 0; };
    o.showReport = [](const QString&) {};
    o.showAppendLog = [](const kit::LogText&) {};
    return o;
}

} // namespace dupcheck

namespace Module1 {

bool DupCheck(bool)
{
    // The temporary Options lives until the check returns. OptionState keeps a reference to its
    // Options, so it must not outlive that.
    return dupcheck::checkUserNames(dupcheck::windowOptions());
}

bool DupCheckShort()
{
    return dupcheck::checkShortNames(dupcheck::windowOptions());
}

void DoAppendReport()
{
    // showAppendLog is called without a test, so an installed Options must provide it.
    dupcheck::windowOptions().showAppendLog(appendreport);
}

} // namespace Module1
