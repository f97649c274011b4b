/*
 * Turns the texts of the set-up's fields into stored values and back, without touching a window.
 * The quota conversions and ID checks read their numbers through numericValue and differ in how
 * they treat fractions and limits. mailAttribute and readMailAttribute are a pair: the reader
 * searches for the key names and state words the writer puts out, so a change to one needs the
 * same change in the other. presetText and readPresetText are a second pair, tied together by the
 * spellings in presetKeys. Nothing but constant tables is kept between calls, so no order of calls
 * is needed.
 */
#include "export/server/SetupSettings.h"

#include "kit/FileName.h"
#include "kit/KitString.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace exportusers::setup {

namespace {

// A double holds both 32-bit limits exactly, so comparisons against them are not blurred by
// rounding.
constexpr double kInt32Max = double(std::numeric_limits<int>::max());
constexpr double kInt32Min = double(std::numeric_limits<int>::min());

} // namespace

double numericValue(const QString& text)
{
    return kit::Val(text);
}

QString wholeNumber(double value)
{
    // Infinity and NaN have no whole number, and casting them to qint64 would be undefined.
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    const double rounded = std::round(value);
    // The bound lies just below 2^63 (about 9.22e18), so the cast cannot overflow; larger values
    // are written from the double itself, without an exponent.
    if (std::fabs(rounded) < 9.2e18)
        return QString::number(qint64(rounded));
    return QString::number(rounded, 'f', 0);
}

bool fitsInt32(double value)
{
    // The fraction is dropped before comparing, as toInt32 does, so 2147483647.9 fits and becomes
    // 2147483647.
    return std::isfinite(value) && std::trunc(value) >= kInt32Min && std::trunc(value) <= kInt32Max;
}

int toInt32(double value)
{
    // A value that does not fit gives 0, the same as a real 0, so a caller that must tell them
    // apart asks fitsInt32 first.
    return fitsInt32(value) ? int(std::trunc(value)) : 0;
}

QString quotaBytes(const QString& megabytesField)
{
    const double megabytes = numericValue(megabytesField);
    // Written as "not greater than 0" so that NaN is caught as well.
    if (!(megabytes > 0) || !std::isfinite(megabytes))
        return QString();
    // A field of 1.5 is stored as 1572864 bytes.
    return wholeNumber(megabytes * 1024 * 1024);
}

QString quotaMegabytes(const QString& storedBytes)
{
    if (storedBytes.isEmpty())
        return QStringLiteral("0");
    // Fractions of a megabyte are kept: 1572864 bytes come back as 1.5.
    return kit::Str(numericValue(storedBytes) / 1024 / 1024);
}

IdCheck checkUserIdStart(const QString& text)
{
    const double id = numericValue(text);
    // The untruncated number is compared, so 99.5 and 2147483647.5 are both refused. NaN passes
    // the two comparisons and needs the last test. A field without a number reads as 0 and is
    // refused too.
    if (id < 100 || id > kInt32Max || !std::isfinite(id))
        return {false, QStringLiteral("User ID is out of range."),
                QStringLiteral("User ID must be above 99 and below 2,147,483,648.")};
    return {};
}

IdCheck checkGroupId(const QString& text)
{
    // The directory keeps group IDs from 1 to 2147483647; 0 stands for none.
    const double id = numericValue(text);
    // Here the truncated number counts, unlike in checkUserIdStart: -0.5 passes as 0 and -1 is
    // refused. An empty field reads as 0 and is accepted as no group.
    if (!fitsInt32(id) || std::trunc(id) < 0)
        return {false, QStringLiteral("Group ID is out of range"),
                QStringLiteral("Group ID must be 0 or more and below 2,147,483,648.")};
    return {};
}

// ---- Mail attribute ---------------------------------------------------------------------------------------------

QString xmlEscaped(const QString& text)
{
    QString out = text;
    // The ampersand goes first; otherwise the one in a fresh "&lt;" would be escaped again, giving
    // "&amp;lt;".
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    out.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    out.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return out;
}

QString xmlUnescaped(const QString& text)
{
    QString out = text;
    // The reverse order of xmlEscaped, with the ampersand last: "&amp;lt;" becomes the typed
    // "&lt;" and not "<".
    out.replace(QStringLiteral("&lt;"), QStringLiteral("<"), Qt::CaseInsensitive);
    out.replace(QStringLiteral("&gt;"), QStringLiteral(">"), Qt::CaseInsensitive);
    out.replace(QStringLiteral("&amp;"), QStringLiteral("&"), Qt::CaseInsensitive);
    return out;
}

QString mailAttribute(const MailSettings& mail)
{
    const QString sep = QStringLiteral("\\\n\t");
    const QString end = QStringLiteral("\\\n");
    // Unset writes both protocols as allowed, just like Both, so readMailAttribute returns Both
    // for it.
    const QString imap =
        mail.access == MailAccess::PopOnly ? QStringLiteral("IMAPDeny") : QStringLiteral("IMAPAllowed");
    const QString pop =
        mail.access == MailAccess::ImapOnly ? QStringLiteral("POP3Deny") : QStringLiteral("POP3Allowed");
    const QString state = mail.state == MailState::None      ? QStringLiteral("Off")
                          : mail.state == MailState::Forward ? QStringLiteral("Forward")
                                                             : QStringLiteral("Enabled");
    QString s;
    s += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + sep;
    s += QStringLiteral("<dict>") + sep;
    s += QStringLiteral("<key>kAPOPRequired</key>") + sep;
    s += QStringLiteral("<string>APOPNotRequired</string>") + sep;
    s += QStringLiteral("<key>kAttributeVersion</key>") + sep;
    s += QStringLiteral("<string>Apple Mail 1.0</string>") + sep;
    s += QStringLiteral("<key>kAutoForwardValue</key>") + sep;
    s += QStringLiteral("<string></string>") + sep;
    s += QStringLiteral("<key>kIMAPLoginState</key>") + sep;
    s += QStringLiteral("<string>") + imap + QStringLiteral("</string>") + sep;
    s += QStringLiteral("<key>kMailAccountLocation</key>") + sep;
    // Escaping keeps a typed "</string>" from ending the element early, which is where valueOfKey
    // would stop reading.
    s += QStringLiteral("<string>") + xmlEscaped(mail.location) + QStringLiteral("</string>") + sep;
    s += QStringLiteral("<key>kMailAccountState</key>") + sep;
    s += QStringLiteral("<string>") + state + QStringLiteral("</string>") + sep;
    s += QStringLiteral("<key>kPOP3LoginState</key>") + sep;
    s += QStringLiteral("<string>") + pop + QStringLiteral("</string>") + sep;
    s += QStringLiteral("<key>kUserDiskQuota</key>") + sep;
    s += QStringLiteral("<string>") + xmlEscaped(mail.quota) + QStringLiteral("</string>") + end;
    s += QStringLiteral("</dict>") + end;
    return s;
}

namespace {

// The text of the <string> element that follows <key>key</key>; found tells whether the key is there at all.
QString valueOfKey(const QString& attribute, const QString& key, bool* found)
{
    *found = false;
    // The tags are part of the search, so a key's name inside a typed value is not taken for the
    // key.
    const QString keyTag = QStringLiteral("<key>") + key + QStringLiteral("</key>");
    const qsizetype at = attribute.indexOf(keyTag, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    const QString open = QStringLiteral("<string>");
    const QString close = QStringLiteral("</string>");
    const qsizetype start = attribute.indexOf(open, at + keyTag.size(), Qt::CaseInsensitive);
    if (start < 0)
        return QString();
    // If another key comes before the next <string>, this key has no text of its own, and reading
    // on would return the other key's value.
    const qsizetype nextKey = attribute.indexOf(QStringLiteral("<key>"), at + keyTag.size(), Qt::CaseInsensitive);
    if (nextKey >= 0 && nextKey < start)
        return QString();
    const qsizetype stop = attribute.indexOf(close, start + open.size(), Qt::CaseInsensitive);
    if (stop < 0)
        return QString();
    *found = true;
    // Unescaped only after cutting, so escaped tags inside the value do not count as its end. With
    // start at 100 and stop at 113, the 8 characters of "<string>" are skipped and 5 are taken.
    return xmlUnescaped(attribute.mid(start + open.size(), stop - start - open.size()));
}

} // namespace

MailSettings readMailAttribute(const QString& attribute)
{
    MailSettings mail;
    bool found = false;
    // "Off", a missing key and any unknown word leave the default, MailState::None.
    const QString state = valueOfKey(attribute, QStringLiteral("kMailAccountState"), &found);
    if (kit::Same(state, QStringLiteral("Enabled")))
        mail.state = MailState::Enabled;
    else if (kit::Same(state, QStringLiteral("Forward")))
        mail.state = MailState::Forward;
    bool imapFound = false;
    bool popFound = false;
    const QString imap = valueOfKey(attribute, QStringLiteral("kIMAPLoginState"), &imapFound);
    const QString pop = valueOfKey(attribute, QStringLiteral("kPOP3LoginState"), &popFound);
    // One of the two keys is enough to count as a choice; with neither, access stays Unset. IMAP
    // is tested first, so a text that denies both reads as PopOnly.
    if (imapFound || popFound) {
        if (kit::Same(imap, QStringLiteral("IMAPDeny")))
            mail.access = MailAccess::PopOnly;
        else if (kit::Same(pop, QStringLiteral("POP3Deny")))
            mail.access = MailAccess::ImapOnly;
        else
            mail.access = MailAccess::Both;
    }
    // A missing key gives an empty text, which is also the field's default, so found needs no
    // check here.
    mail.location = valueOfKey(attribute, QStringLiteral("kMailAccountLocation"), &found);
    mail.quota = valueOfKey(attribute, QStringLiteral("kUserDiskQuota"), &found);
    return mail;
}

// ---- Preset files -----------------------------------------------------------------------------------------------

const QStringList& presetKeys()
{
    // These spellings are the file format: after renaming one, readPresetText would skip that line
    // in files already saved. The list is built on the first call and lives on, so the returned
    // reference stays valid.
    static const QStringList keys{QStringLiteral("Shell"),          QStringLiteral("UIDstart"),
                                  QStringLiteral("Picturepath"),    QStringLiteral("Comment"),
                                  QStringLiteral("Keywords"),       QStringLiteral("Sharepoint"),
                                  QStringLiteral("AFPURL"),         QStringLiteral("AddShortName"),
                                  QStringLiteral("DORURPath"),      QStringLiteral("Quota"),
                                  QStringLiteral("PrimaryGroupID"), QStringLiteral("ExportGroups"),
                                  QStringLiteral("GroupList"),      QStringLiteral("NoneEnableForward"),
                                  QStringLiteral("MailLocation"),   QStringLiteral("MailQuota"),
                                  QStringLiteral("POPIMAP"),        QStringLiteral("EmailasForward"),
                                  QStringLiteral("InfoEmail"),      QStringLiteral("InfoAIM"),
                                  QStringLiteral("InfoICQ"),        QStringLiteral("InfoJabber"),
                                  QStringLiteral("InfoMSN"),        QStringLiteral("InfoYahoo"),
                                  QStringLiteral("InfoWeblog"),     QStringLiteral("WinProfilePath"),
                                  QStringLiteral("WinLoginScript"), QStringLiteral("WinHD"),
                                  QStringLiteral("WinPath")};
    return keys;
}

QString canonicalPresetKey(const QString& key)
{
    for (const QString& k : presetKeys()) {
        // Returns the list's own spelling ("uidSTART" gives "UIDstart"), which lets readPresetText
        // compare with "GroupList" exactly.
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return k;
    }
    return QString();
}

namespace {

// A value as one field of one line: a line break would start a record of its own and a tab a field of its own (a
// group's name would cut there and the rest become its ID), so each becomes a blank; CR LF is one line break.
QString oneField(const QString& text)
{
    QString out = text;
    // The pair must go before the single characters, or "a\r\nb" would get two blanks instead of
    // one.
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (const char c : {'\r', '\n', '\t'})
        out.replace(QLatin1Char(c), QLatin1Char(' '));
    return out;
}

} // namespace

QString presetText(const QList<PresetRecord>& records)
{
    const QString tab = QStringLiteral("\t");
    QString text;
    for (const PresetRecord& r : records) {
        text += oneField(r.key) + tab + oneField(r.value);
        // The comparison is case-sensitive: a record whose key is spelt otherwise is written
        // without its group ID.
        if (r.key == QLatin1String("GroupList"))
            text += tab + oneField(r.groupId);
        text += QLatin1Char('\n');
    }
    return text;
}

QList<PresetRecord> readPresetText(const QString& text)
{
    // CR LF stands first among the alternatives, so the pair is matched as one break.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QList<PresetRecord> records;
    const QStringList lines = text.split(lineBreak);
    for (const QString& line : lines) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        // The empty piece after the final line feed matches no key and is dropped here.
        const QString key = canonicalPresetKey(fields.value(0));
        if (key.isEmpty())
            continue;
        // A missing field reads as empty, so a line with only a key still gives a record.
        // "grouplist", "Staff" and "1025" give the key GroupList, the value Staff and the group ID
        // 1025; for other keys a third field is ignored. Repeated keys are all kept.
        PresetRecord r{key, fields.value(1), QString()};
        if (key == QLatin1String("GroupList"))
            r.groupId = fields.value(2);
        records.append(r);
    }
    return records;
}

bool isUsablePresetName(const QString& name)
{
    if (name.isEmpty() || name.compare(QLatin1String("None"), Qt::CaseInsensitive) == 0)
        return false;
    // "." and ".." name folders, and a leading dot hides a file on Unix-like systems.
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.startsWith(QLatin1Char('.')))
        return false;
    // A file name whose bytes are no text has no preset name a choice can load it by.
    if (kit::holdsRawBytes(name))
        return false;
    // A slash would lead the path out of the preset folder. Codes below 32 include NUL, tab and
    // the line breaks, and 127 is the delete character; letters beyond ASCII pass.
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c.unicode() < 32 || c.unicode() == 127)
            return false;
    }
    return true;
}

} // namespace exportusers::setup
