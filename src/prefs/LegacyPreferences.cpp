/*
 * Carries settings over from a line-based text file into an AccountSettings the caller has already
 * filled. The path-based reader opens and decodes the file, then hands the text to the text-based
 * one, which walks it strictly forward through a Lines cursor. Because meaning depends on
 * position, each next() call counts, including those whose result is dropped. What concerns the
 * updater and the window goes back in the LegacyOutcome instead of the settings.
 */
#include "prefs/LegacyPreferences.h"

#include "kit/KitString.h"
#include "kit/OwnFile.h"
#include "kit/TextStream.h"
#include "prefs/PlistText.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace prefs {

namespace {

// Clamps before the cast, since converting a double outside the range of int is undefined:
// 3000000000 becomes 2147483647. NaN gives 0, and a fraction is cut toward zero, so 7.9 gives 7.
int wholeNumber(const QString& text)
{
    const double value = kit::Val(text);
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

// The lines of the file in order; past its end every further line reads as empty.
class Lines
{
public:
    explicit Lines(const QString& text)
    {
        // The two-character break stands first, so that a CR LF pair counts as one break and adds
        // no empty line.
        static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
        m_lines = text.split(breaks);
        // A closing line break leaves an empty last piece; dropping it lets atEnd() turn true
        // right after the last real line.
        if (!m_lines.isEmpty() && m_lines.last().isEmpty())
            m_lines.removeLast();
    }
    QString next() { return m_next < m_lines.size() ? m_lines.at(m_next++) : (++m_next, QString()); }
    bool atEnd() const { return m_next >= m_lines.size(); }

private:
    QStringList m_lines;
    qsizetype m_next = 0;
};

void turnOnWhenTrue(const QString& line, bool& flag)
{
    if (sameText(line, u"true"))
        flag = true;
}

} // namespace

LegacyOutcome readLegacyPreferences(const QString& path, AccountSettings& s)
{
    LegacyOutcome outcome;
    outcome.fileExists = QFileInfo::exists(path);
    if (!outcome.fileExists)
        return outcome;
    // Automatic checks are on from here, whatever stops the reading.
    outcome.checkNow = false;
    // The file is the program's own: another account's link at its name is not read (kit/OwnFile.h).
    QFile file(path);
    if (!kit::openOwnFile(file, &outcome.refusedLink).isEmpty())
        return outcome;
    const QByteArray bytes = file.readAll();
    // A read that breaks off midway returns before any setting is touched.
    if (file.error() != QFileDevice::NoError)
        return outcome;
    bool clean = true;
    QString text = kit::decode(bytes, kit::Encoding::UTF8, &clean);
    if (!clean)
        text = kit::decode(bytes, kit::Encoding::MacRoman);
    return readLegacyText(text, s);
}

LegacyOutcome readLegacyText(const QString& text, AccountSettings& s)
{
    LegacyOutcome outcome;
    outcome.fileExists = true;
    Lines lines(text);

    lines.next();
    const QString formula = lines.next();
    if (!formula.contains(u'\t')) {
        s.pwformulation = formula;
    } else {
        // value() gives an empty string for a field that is absent, so a short line leaves the
        // remaining flags alone.
        const QStringList fields = formula.split(u'\t');
        s.pwformulation = fields.value(0);
        if (sameText(fields.value(1), u"s"))
            s.pwfun = true;
        if (sameText(fields.value(2), u"r"))
            s.removeaccents = true;
        if (sameText(fields.value(3), u"r"))
            s.removeAccentsShort = true;
    }
    s.concformat = lines.next();
    const QString caseChange = lines.next();
    s.casechange = sameText(caseChange, u"true")    ? QStringLiteral("lowercase")
                   : sameText(caseChange, u"false") ? QStringLiteral("none")
                                                    : caseChange;
    turnOnWhenTrue(lines.next(), s.oip);
    turnOnWhenTrue(lines.next(), s.oiu);
    turnOnWhenTrue(lines.next(), s.rh);
    s.fd = wholeNumber(lines.next());
    s.ConcFormatS = lines.next();
    turnOnWhenTrue(lines.next(), s.xlc);
    turnOnWhenTrue(lines.next(), s.xoiu);
    turnOnWhenTrue(lines.next(), s.xrh);

    QString updateLine;
    // Without a matching line this runs to the end of the text: automatic checks stay on, the
    // presets become empty and no bounds are set.
    do {
        updateLine = lines.next();
    } while (!updateLine.contains(QStringLiteral("UpdateCheck"), Qt::CaseInsensitive) && !lines.atEnd());
    outcome.automaticChecks = !sameText(updateLine, u"NoUpdateCheck");
    outcome.checkNow = outcome.automaticChecks;

    const QString presets = lines.next();
    // Splitting an empty line would give a list of one empty preset, not an empty list.
    s.passwordpresets = presets.isEmpty() ? QStringList() : presets.split(u'\t');
    lines.next();
    lines.next();

    const QString window = lines.next();
    const qsizetype equals = window.indexOf(u'=');
    // The test for -1 matters because left(-1) returns the whole line.
    if (equals >= 0 && sameText(window.left(equals), u"WindowDimensions")) {
        // Keeps only what stands before a second equals sign: "WindowDimensions=40,60,800,600=x"
        // yields "40,60,800,600".
        const QString values = window.mid(equals + 1).section(u'=', 0, 0);
        const QStringList fields = values.split(u',');
        outcome.bounds = WindowBounds{wholeNumber(fields.value(0)), wholeNumber(fields.value(1)),
                                      wholeNumber(fields.value(2)), wholeNumber(fields.value(3))};
    }
    outcome.completed = true;
    return outcome;
}

} // namespace prefs
