#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The rules of the users export's set-up that need no window: how its numbers are read and written, which user and
// group IDs it accepts, the mail attribute text it builds for every account and reads back, and the lines of its
// preset files.
namespace exportusers::setup {

// ---- Numbers ----------------------------------------------------------------------------------------------------

// The number at the start of a field's text; 0 when it holds none.
double numericValue(const QString& text);
// A whole number without leading zeros or separators, rounded; 0 reads "0".
QString wholeNumber(double value);
// The 32-bit value of a number already known to fit: the fraction dropped.
int toInt32(double value);
bool fitsInt32(double value);

// The home quota: the field is in megabytes, the stored value in bytes. A field of 0 or less, empty or without a
// number stores no quota (the empty text).
QString quotaBytes(const QString& megabytesField);
// What the field shows for a stored quota: "0" when none is stored.
QString quotaMegabytes(const QString& storedBytes);

// ---- IDs --------------------------------------------------------------------------------------------------------

// The outcome of checking an ID field: when refused, the alert to show.
struct IdCheck
{
    bool ok = true;
    QString message;
    QString explanation;
};

// The user IDs the export assigns count up from this start and are stored as 32-bit signed numbers: the start
// must lie in 100 to 2147483647.
IdCheck checkUserIdStart(const QString& text);
// A group ID is stored as a 32-bit signed number: anything outside that range is refused instead of wrapped.
IdCheck checkGroupId(const QString& text);

// ---- Mail attribute ---------------------------------------------------------------------------------------------

enum class MailState { None, Enabled, Forward };
enum class MailAccess { Unset, Both, PopOnly, ImapOnly };

struct MailSettings
{
    MailState state = MailState::None;
    MailAccess access = MailAccess::Unset;
    QString location; // the mail server, as typed
    QString quota;    // the mail quota in megabytes, as typed
    bool operator==(const MailSettings&) const = default;
};

// The XML dictionary that the users export puts into every account's mail attribute. Elements are separated by a
// backslash, a line feed and a tab; the typed server and quota are escaped for XML.
QString mailAttribute(const MailSettings& mail);
// The choices and texts a stored attribute was built from, read from the values of its keys. An empty or foreign
// text reads as mail off with no access choice.
MailSettings readMailAttribute(const QString& attribute);

QString xmlEscaped(const QString& text);
QString xmlUnescaped(const QString& text);

// ---- Preset files -----------------------------------------------------------------------------------------------

// The 29 keys of a preset file in the order the writer writes them.
const QStringList& presetKeys();
// The key as the writer spells it, for a key read in any letter case; empty for a key that is none of them.
QString canonicalPresetKey(const QString& key);

// One line of a preset file: key, tab, value; a "GroupList" line has a second tab and the group's ID.
struct PresetRecord
{
    QString key;
    QString value;
    QString groupId;
    bool operator==(const PresetRecord&) const = default;
};

// The file's text: one record per line, each line ended by a line feed. A line break or a tab inside a value would
// start a record or a field of its own, so each becomes a blank.
QString presetText(const QList<PresetRecord>& records);
// The known records of a file's text in file order, each key spelt as the writer spells it; lines of other keys,
// empty lines and lines without a known key are left out. Lines end at LF, CRLF or a bare CR.
QList<PresetRecord> readPresetText(const QString& text);

// A preset name names one file directly inside the preset folder: it must not be empty, "None" in any letter
// case, "." or "..", begin with ".", or hold "/", a NUL or another control character.
bool isUsablePresetName(const QString& name);

} // namespace exportusers::setup
