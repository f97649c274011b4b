/*
 * Turns the counts and paths of a run into log text and bar positions, through functions that keep
 * no state between calls.
 */
#include "tools/archiver/ZipModule.h"

#include <QLocale>

#include <limits>

// What the archiving run shows of itself: the texts of its log and the values of its two bars.
namespace ZipModule {

namespace {

int toBar(double value)
{
    // Written as a negated test so that NaN also gives 0.
    if (!(value > 0))
        return 0;
    // Converting a double beyond the range of int is undefined, so larger values stop at the
    // maximum.
    return value >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(value);
}

} // namespace

QString folderLogLine(const QString& path, quint64 items, quint64 bytes)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // One arg call fills all three places in a single pass, so a "%2" within the path stays as it
    // is.
    return QStringLiteral("%1 (%2 items, %3 MB)")
               .arg(path, english.toString(items), english.toString(double(bytes) / 1024.0 / 1024.0, 'f', 2)) +
           QLatin1Char('\r');
}

QString replacedNote(const QString& archivePath, Earlier earlier)
{
    if (earlier == Earlier::Link)
        return QStringLiteral("Replaced the link %1; what it pointed to is unchanged.").arg(archivePath);
    return QStringLiteral("Replaced the earlier archive %1.").arg(archivePath);
}

QString endOfLog(const RunResult& result)
{
    QString end;
    if (result.archived > 0)
        end = QStringLiteral("Archives: %1 new, %2 replaced an earlier one.")
                  .arg(result.archived - result.replaced)
                  .arg(result.replaced) +
              QLatin1Char('\r');
    // A stop takes precedence over the error count, which is then left out.
    if (result.stopped)
        return end + QStringLiteral("Stopped, incomplete.");
    if (result.errors == 0)
        return end + QStringLiteral("Done.");
    return end + (result.errors == 1 ? QStringLiteral("Finished with 1 error.")
                                     : QStringLiteral("Finished with %1 errors.").arg(result.errors));
}

BarValues barValues(int p, quint64 done, quint64 total)
{
    const double fraction = total > 0 ? double(done) / double(total) : 0.0;
    // With p = 3 and half the bytes read, the folder's bar gets 250 and the overall bar 20 + 5.25,
    // cut to 25.
    return {toBar(fraction * 500.0), toBar(double(p - 1) * 10.0 + fraction * 10.5)};
}

} // namespace ZipModule
