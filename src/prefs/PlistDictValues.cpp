// The node's typed values: storing a scalar under a key with its type name, reading it back through a typed
// getter, the type checks behind both, and the text form in which each kind of value is kept.
#include "prefs/PlistDict.h"

#include "kit/KitString.h"
#include "prefs/Plist.h"
#include "prefs/PlistText.h"

#include <QDebug>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace {

using prefs::sameText;

// A number made a 32-bit integer: fractions are dropped, values beyond the range are held at its ends.
int toInt32(double number)
{
    // NaN has to be caught first: it fails both range comparisons, and converting it to int is
    // undefined.
    if (std::isnan(number))
        return 0;
    // Converting a double outside the range of int is undefined behaviour, so the ends are handled
    // before the cast. 3e9 gives 2147483647 and -2.7 reaches the cast and gives -2.
    if (number >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (number <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(number);
}

// The text of a whole number: an optional "-" and the digits, no grouping; zero is "0".
QString wholeNumberText(double number)
{
    if (std::isnan(number))
        return QStringLiteral("0");
    // Kept a little below the largest qint64, about 9.223e18, so that the conversions here cannot
    // overflow. Larger numbers are stored as 9200000000000000000.
    constexpr double limit = 9.2e18;
    if (number >= limit)
        return QString::number(qint64(limit));
    if (number <= -limit)
        return QString::number(-qint64(limit));
    // Rounds to the nearest whole number, halves away from zero: 2.5 gives "3" and -2.5 gives
    // "-3". Reading with toInt32 drops fractions instead.
    return QString::number(qint64(std::llround(number)));
}

// Uses the fewest digits that read back as the same double, so 0.1 is kept as "0.1" and storing
// and reading does not drift.
QString realText(double number)
{
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

} // namespace

// A node of a list of many empty dictionaries costs its size and its place in its parent's table: 72 bytes and 16.
static_assert(sizeof(void*) != 8 || sizeof(plistDict) <= 72, "a property-list node grew");

plistDict::plistDict()
{
    ++s_nodesMade;
}

plistDict::~plistDict() = default;

// A child normally holds no name of its own: it is looked up as the key of its slot in the
// parent's table, which keeps nodes small. A node with neither an own name nor a parent has an
// empty name.
QString plistDict::name() const
{
    if (m_ownName)
        return *m_ownName;
    return parent && m_slot >= 0 ? parent->types.keyOfSlot(m_slot) : QString();
}

// From here on this name takes precedence over the key in the parent. An empty text counts as
// well, because name() tests the pointer and not the text.
void plistDict::setName(const QString& nodeName)
{
    m_ownName = std::make_unique<QString>(nodeName);
}

// The error state lives in rootClass and is shared by all nodes that point to it, so each call
// overwrites the last result, whichever node it came from. Callers have to read it before the next
// operation. A node without a rootClass records nothing.
void plistDict::SetError(bool flag, const QString& message) const
{
    if (!rootClass)
        return;
    rootClass->error = flag;
    rootClass->errorMessage = message;
    // Clearing the state is not reported. An installed debugReporter takes the message in place of
    // the warning output.
    if (flag && rootClass->debug) {
        if (rootClass->debugReporter)
            rootClass->debugReporter(message);
        else
            qWarning().noquote() << "property list:" << message;
    }
}

bool plistDict::Exists(const QString& key) const
{
    return types.contains(key);
}

// Returns 2 if the key is missing, 1 if its type matches and 0 if it holds another type; only 0
// records an error. The setters take any result but 0 as leave to write, so these values must not
// be changed on their own.
int plistDict::CheckType(const QString& key, const QString& typeName)
{
    SetError(false, QString());
    if (!types.contains(key))
        return 2;
    const QString stored = types.value(key);
    if (sameText(stored, typeName))
        return 1;
    SetError(true, QStringLiteral("Type Mismatch: ") + key + QStringLiteral(" is a ") + stored);
    return 0;
}

// Refuses containers, which have no scalar text to return. Other types pass, whether or not they
// fit the getter, and so does a missing key. It does not clear an earlier error.
bool plistDict::TypeOK(const QString& key)
{
    const QString type = types.value(key);
    if (sameText(type, QStringLiteral("dict")) || sameText(type, QStringLiteral("array"))) {
        SetError(true, QStringLiteral("Illegal Type: ") + key + QStringLiteral(" is a ") + type);
        return false;
    }
    return true;
}

// Meant for the month, day and clock fields of a date: 7 becomes "07" and 12 stays "12".
QString plistDict::MakeTwo(int number)
{
    if (number <= 9)
        return QStringLiteral("0") + QString::number(number);
    return QString::number(number);
}

namespace {

// Pads to four digits, so the year 987 becomes "0987" and fits the form IsPlainDateText asks for.
QString yearText(int year)
{
    return year >= 0 ? QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')) : QString::number(year);
}

QString fieldsText(const QDate& d, const QTime& t)
{
    return yearText(d.year()) + u'-' + plistDict::MakeTwo(d.month()) + u'-' + plistDict::MakeTwo(d.day()) + u'T' +
           plistDict::MakeTwo(t.hour()) + u':' + plistDict::MakeTwo(t.minute()) + u':' + plistDict::MakeTwo(t.second());
}

} // namespace

// The fields are local time although the text ends in "Z". ParseDateText reads them back as local
// time, so 14:05 stays 14:05; converting only one of the two to UTC would shift stored dates.
// Fractions of a second are dropped.
QString plistDict::DateText(const QDateTime& date)
{
    const QDateTime local = date.toLocalTime();
    return fieldsText(local.date(), local.time()) + u'Z';
}

QString plistDict::ExactDateText(qint64 epochSeconds, double fraction)
{
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(epochSeconds, QTimeZone::utc());
    QString text = fieldsText(utc.date(), utc.time());
    if (fraction > 0 && fraction < 1) {
        // The 'f' format avoids an exponent for very small fractions; mid(1) then drops the
        // leading zero and keeps the point.
        const QString digits = QString::number(fraction, 'f', QLocale::FloatingPointShortest); // "0.25"
        text += QStringView(digits).mid(1);
    }
    return text + QStringLiteral("+00:00");
}

// The reverse of ExactDateText, but it accepts other offsets too. The two results are written only
// on success. A text ending in "Z" does not match and is left to the local-time reading in
// ParseDateText.
bool plistDict::ParseExactDateText(const QString& text, qint64* epochSeconds, double* fraction)
{
    static const QRegularExpression form(QStringLiteral("^(-?[0-9]{4,})-([0-9]{2})-([0-9]{2})"
                                                        "T([0-9]{2}):([0-9]{2}):([0-9]{2})(\\.[0-9]+)?"
                                                        "([+-])([0-9]{2}):([0-9]{2})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    // The pattern checks only digits, so QDate and QTime have to reject a month 13 or an hour 24.
    // A year too long for an int converts to 0, which QDate refuses as well.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    const int offsetMinutes = m.captured(9).toInt() * 60 + m.captured(10).toInt();
    if (!date.isValid() || !time.isValid() || m.captured(10).toInt() > 59)
        return false;
    // The fields are first taken as if they were UTC, then the offset is removed.
    // "2001-01-01T02:00:00+02:00" gives 978314400, less 120 minutes or 7200 seconds, which is
    // 978307200, midnight UTC.
    const qint64 fields = QDateTime(date, time, QTimeZone::utc()).toSecsSinceEpoch();
    *epochSeconds = fields - (m.captured(8) == u'+' ? 1 : -1) * qint64(offsetMinutes) * 60;
    *fraction = m.captured(7).isEmpty() ? 0.0 : (QStringLiteral("0") + m.captured(7)).toDouble();
    return true;
}

// Tests the shape only, not the ranges of the fields. The writer uses it to decide between a date
// element and typed data.
bool plistDict::IsPlainDateText(const QString& text)
{
    // Four-digit year, then month, day, hour, minute and second as far as given, and the "Z".
    static const QRegularExpression form(
        QStringLiteral("^[0-9]{4}(-[0-9][0-9](-[0-9][0-9](T[0-9][0-9](:[0-9][0-9](:[0-9][0-9])?)?)?)?)?Z$"));
    return form.match(text).hasMatch();
}

// Tries the exact form first, since the looser reading below would ignore its offset. A text whose
// date part cannot be read gives an invalid QDateTime, which the caller has to test for.
QDateTime plistDict::ParseDateText(const QString& text)
{
    qint64 epochSeconds = 0;
    double fraction = 0;
    if (ParseExactDateText(text, &epochSeconds, &fraction)) {
        // The fraction is rounded to milliseconds, the resolution of QDateTime: 0.25 adds 250.
        return QDateTime::fromSecsSinceEpoch(epochSeconds, QTimeZone::utc())
            .addMSecs(qint64(std::llround(fraction * 1000)))
            .toTimeZone(QTimeZone::systemTimeZone());
    }
    const qsizetype t = text.indexOf(u'T', 0, Qt::CaseInsensitive);
    const QString datePart = t < 0 ? text : text.left(t);
    QString timePart = t < 0 ? QString() : text.mid(t + 1);
    // The "Z" is only cut off and not taken as UTC, to match DateText.
    if (timePart.endsWith(u'Z', Qt::CaseInsensitive))
        timePart.chop(1);
    const QStringList fields = datePart.split(u'-');
    bool okYear = false, okMonth = false, okDay = false;
    // A missing field comes back from value() as an empty text, which fails toInt, so
    // "2024-05T10:00:00Z" ends as invalid instead of reading past the list.
    const int year = fields.value(0).trimmed().toInt(&okYear);
    const int month = fields.value(1).trimmed().toInt(&okMonth);
    const int day = fields.value(2).trimmed().toInt(&okDay);
    const QDate date(year, month, day);
    if (!okYear || !okMonth || !okDay || !date.isValid())
        return QDateTime();
    // Midnight local time is the result when no time is given, and the base for clock values out
    // of range below.
    QDateTime result(date, QTime(0, 0), QTimeZone::systemTimeZone());
    if (!timePart.isEmpty()) {
        const QStringList clock = timePart.split(u':');
        const int hour = toInt32(kit::Val(clock.value(0)));
        const int minute = toInt32(kit::Val(clock.value(1)));
        const int second = toInt32(kit::Val(clock.value(2)));
        // A clock beyond the day is carried over instead of refused: 25:00:00 is no valid QTime,
        // so 90000 seconds are added to midnight, which normally gives 01:00 on the next day.
        const QTime time(hour, minute, second);
        if (time.isValid())
            result = QDateTime(date, time, QTimeZone::systemTimeZone());
        else
            result = result.addSecs(qint64(hour) * 3600 + qint64(minute) * 60 + second);
    }
    return result;
}

// Writes without checking the type. Callers must first make sure that the key holds no child node:
// the typed setters do so with CheckType, SetData by removing the child.
void plistDict::storeScalar(const QString& key, const QString& type, const QString& text)
{
    // Has to come before the inserts: holdKey turns an array into a dictionary only for a key not
    // yet listed, and would see this one as known afterwards.
    holdKey(key);
    values.insert(key, text);
    types.insert(key, type);
    searched.insert(key, false);
}

// Reading can change the tree: a missing key is stored with the default as a string and is then
// read like any other. A container has no text in values, so asking for one ends in the error
// below and an empty result.
QString plistDict::GetValue(const QString& key, const QString& defaultValue)
{
    if (!Exists(key))
        SetString(key, defaultValue);
    SetError(false, QString());
    if (const QString* value = values.get(key))
        return TypeOK(key) ? *value : QString();
    SetError(true, QStringLiteral("Key ") + key + QStringLiteral(" does not exist"));
    return QString();
}

// A missing key is created by this form too, with an empty string.
QString plistDict::GetValue(const QString& key)
{
    return GetValue(key, QString());
}

// Unlike the value getters, this neither creates a missing key nor touches the error state.
QString plistDict::GetType(const QString& key) const
{
    return types.value(key);
}

QString plistDict::GetString(const QString& key, const QString& defaultValue)
{
    return GetValue(key, defaultValue);
}

QString plistDict::GetString(const QString& key)
{
    return GetValue(key, QString());
}

QString plistDict::GetData(const QString& key, const QString& defaultValue)
{
    return GetValue(key, defaultValue);
}

QString plistDict::GetData(const QString& key)
{
    return GetValue(key, QString());
}

// A missing key is stored with the default first. A container gives 0 and a date -1, both with an
// error recorded; -1 can also be a proper value, so the error state decides.
int plistDict::GetInteger(const QString& key, int defaultValue)
{
    if (!Exists(key))
        SetInteger(key, double(defaultValue));
    if (!TypeOK(key))
        return 0;
    if (sameText(types.value(key), QStringLiteral("date"))) {
        SetError(true, QStringLiteral("Type Mismatch: ") + key + QStringLiteral(" is a date"));
        return -1;
    }
    // Other types are read through their text, so a real "3.9" gives 3, and a stored number beyond
    // 32 bits is held at the end of the range.
    return toInt32(kit::Val(GetValue(key)));
}

int plistDict::GetInteger(const QString& key)
{
    return GetInteger(key, 0);
}

// Follows the same steps as GetInteger, without dropping fractions or limiting the range.
double plistDict::GetDouble(const QString& key, double defaultValue)
{
    if (!Exists(key))
        SetDouble(key, defaultValue);
    if (!TypeOK(key))
        return 0;
    if (sameText(types.value(key), QStringLiteral("date"))) {
        SetError(true, QStringLiteral("Type Mismatch: ") + key + QStringLiteral(" is a date"));
        return -1;
    }
    return kit::Val(GetValue(key));
}

double plistDict::GetDouble(const QString& key)
{
    return GetDouble(key, 0);
}

double plistDict::GetReal(const QString& key, double defaultValue)
{
    if (!Exists(key))
        SetReal(key, defaultValue);
    return GetDouble(key, defaultValue);
}

double plistDict::GetReal(const QString& key)
{
    return GetReal(key, 0);
}

// Does not convert: an entry of another type gives false and an error, not the default. The
// default counts only for a missing key, which is stored with it.
bool plistDict::GetBoolean(const QString& key, bool defaultValue)
{
    if (!Exists(key))
        SetBoolean(key, defaultValue);
    const QString type = types.value(key);
    if (!sameText(type, QStringLiteral("boolean"))) {
        SetError(true, QStringLiteral("Type Mismatch: ") + key + QStringLiteral(" is a ") + type);
        return false;
    }
    return sameText(values.value(key), QStringLiteral("true"));
}

// The default here is true, so merely asking for a missing key stores true under it.
bool plistDict::GetBoolean(const QString& key)
{
    return GetBoolean(key, true);
}

// There are two kinds of failure: a container gives an invalid QDateTime, while a text that cannot
// be parsed gives the current time; both record an error. A default just stored is read back from
// its text and so returns without its fraction of a second.
QDateTime plistDict::GetDate(const QString& key, const QDateTime& defaultValue)
{
    if (!Exists(key))
        SetDate(key, defaultValue);
    if (!TypeOK(key))
        return QDateTime();
    const QDateTime now = QDateTime::currentDateTime();
    const QString text = GetValue(key);
    const QDateTime parsed = ParseDateText(text);
    if (parsed.isValid())
        return parsed;
    SetError(true, QStringLiteral("Could not create date object from ") + key + u'(' + text + u')');
    return now;
}

// A missing key is stored with the time of this first call, so later calls return that time and
// not the current one.
QDateTime plistDict::GetDate(const QString& key)
{
    return GetDate(key, QDateTime::currentDateTime());
}

// Like the other setters that ask CheckType, it writes to a new key or one of the same type. A key
// of another type keeps its value and the mismatch is recorded as an error.
void plistDict::SetString(const QString& key, const QString& text)
{
    if (CheckType(key, QStringLiteral("string")) != 0)
        storeScalar(key, QStringLiteral("string"), text);
}

// Takes a double so that whole numbers beyond 32 bits can be stored: 5000000000 is kept in full,
// though GetInteger returns it as 2147483647.
void plistDict::SetInteger(const QString& key, double number)
{
    if (CheckType(key, QStringLiteral("integer")) != 0)
        storeScalar(key, QStringLiteral("integer"), wholeNumberText(number));
}

void plistDict::SetDouble(const QString& key, double number)
{
    if (CheckType(key, QStringLiteral("real")) != 0)
        storeScalar(key, QStringLiteral("real"), realText(number));
}

// Both names store the type "real", so SetReal and GetDouble can be mixed on one key.
void plistDict::SetReal(const QString& key, double number)
{
    SetDouble(key, number);
}

// GetBoolean and the writer compare with "true" and take any other text as false, so these words
// are part of the stored form.
void plistDict::SetBoolean(const QString& key, bool flag)
{
    if (CheckType(key, QStringLiteral("boolean")) != 0)
        storeScalar(key, QStringLiteral("boolean"), flag ? QStringLiteral("true") : QStringLiteral("false"));
}

void plistDict::SetDate(const QString& key, const QDateTime& date)
{
    if (CheckType(key, QStringLiteral("date")) != 0)
        storeScalar(key, QStringLiteral("date"), DateText(date));
}

// Makes no type check, so unlike the other setters it can change the type of an existing key. It
// does not clear an earlier error.
void plistDict::SetData(const QString& key, const QString& text)
{
    // Replaces whatever the key held; a child node under the key goes with it, so that the tree never lists a
    // child whose key has become a scalar.
    removeChild(key);
    storeScalar(key, QStringLiteral("data"), text);
}
