#include "export/server/ExportUserRecord.h"

#include "accounts/Module1.h"
#include "accounts/PasswordDerivation.h"
#include "accounts/RowTags.h"
#include "accounts/TagGuard.h"
#include "accounts/UserNameTemplate.h"
#include "accounts/UsersModule.h"
#include "export/common/DirectoryValue.h"
#include "export/common/ExportFormat.h"
#include "kit/KitString.h"

#include <limits>

namespace exportusers {

using exportcommon::appendEscaped;
using exportcommon::appendValues;
using Module1::DisplayRepeat;
using UsersModule::cell;

namespace {

// Where a value comes from. The administrator's settings of the set-up are templates: their per-row tags are
// filled for the account. A value of the table (imported from the roster, or made from the templates when the names
// and passwords were formulated) is data: written as it stands, only the import's marker of an escaped colon taken
// back (exportcommon::tableText), never read for tags.
enum class From { Table, Template };

// A value as the text it stands for, in its stored form (a line break may still be a backslash and a line feed).
QString valueText(const QString& text, From from, int row, int repeatNo)
{
    return from == From::Template ? exportcommon::templateText(text, row, repeatNo) : exportcommon::tableText(text);
}

// The same with the stored form taken back, for a value that is not written straight into a directory file (a path
// inside an XML fragment, say).
QString filled(const QString& text, From from, int row, int repeatNo)
{
    return exportcommon::storedText(valueText(text, from, row, repeatNo));
}

// Several values, each as the text it stands for; the stored form is left to the caller.
QStringList valueTexts(const QString& text, From from, int row, int repeatNo)
{
    QStringList values = exportcommon::splitValues(text);
    for (QString& v : values)
        v = valueText(v, from, row, repeatNo);
    return values;
}

// A value written with the framework's case change of the user names.
QString caseChanged(const QString& text, RecordBatch::Case nameCase)
{
    switch (nameCase) {
    case RecordBatch::Case::Lower:
        return kit::Lowercase(text);
    case RecordBatch::Case::Upper:
        return kit::Uppercase(text);
    case RecordBatch::Case::Title:
        return kit::Titlecase(text);
    case RecordBatch::Case::AsIs:
        break;
    }
    return text;
}

// What a value holds that decides how it is written, found in one pass over it: a character the users file
// escapes, something filled() would change (a tag or the colon marker, a guarded tag, a line feed), a "," or a
// backslash.
enum ValueMark : unsigned { Escape = 1, Fill = 2, Comma = 4, Backslash = 8 };

unsigned valueMarks(QStringView text)
{
    constexpr quint64 bit = 1;
    constexpr quint64 fill = (bit << u'<') | (bit << u'\n');
    constexpr quint64 comma = bit << u',';
    unsigned marks = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 64) {
            marks |= unsigned((exportcommon::EscapedBelow64 >> u) & 1) | unsigned((fill >> u) & 1) << 1 |
                     unsigned((comma >> u) & 1) << 2;
        } else if (u == u'\\') {
            marks |= Escape | Backslash;
        } else if (u == Module1::TagGuardMark) {
            marks |= Fill;
        }
    }
    return marks;
}

// A value as a plain directory value: escaped where it holds a character to escape, copied as it is otherwise.
void appendPlain(exportcommon::RecordText& record, QStringView text, unsigned marks)
{
    if (marks & Escape)
        appendEscaped(record, text);
    else
        record.append(text);
}

// A value filled and made a directory value, appended to the record: what appendEscaped(filled(text)) gives,
// without a copy of a value that has nothing to fill.
void appendFilled(exportcommon::RecordText& record, const QString& text, From from, int row, int k, unsigned marks)
{
    if (marks & Fill)
        exportcommon::appendDirectoryValue(record, valueText(text, from, row, k));
    else
        appendPlain(record, text, marks);
}

void appendFilled(exportcommon::RecordText& record, const QString& text, From from, int row, int k)
{
    if (!text.isEmpty())
        appendFilled(record, text, from, row, k, valueMarks(text));
}

// The name appended to the home paths: the first short name when the set-up asks for it; in repeat mode the user
// name otherwise, so that the accounts of one row get homes of their own.
QString homeName(int row, int repeatNo, bool repeatMode)
{
    if (Module1::DORURHomeShortname)
        return DisplayRepeat(UsersModule::firstShortName(row), repeatNo);
    return repeatMode ? DisplayRepeat(cell(UsersModule::username, row), repeatNo) : QString();
}

// The NFS home (the share point, then the home name) appended to the record, each part filled and escaped where
// it stands: escaping works character by character, so the parts escaped one after the other are the whole escaped.
void appendNfsHome(exportcommon::RecordText& record, int row, int repeatNo, bool repeatMode)
{
    const bool batch = !Module1::XSharepoint.isEmpty();
    const QString& base = batch ? Module1::XSharepoint : UsersModule::cellRef(UsersModule::iNFSPath, row);
    if (base.isEmpty())
        return;
    appendFilled(record, base, batch ? From::Template : From::Table, row, repeatNo);
    appendFilled(record, homeName(row, repeatNo, repeatMode), From::Table, row, repeatNo);
}

// The home directory of the AFP URL set in Setup (Module1::AFPURL not empty).
QString afpHome(int row, int repeatNo, bool repeatMode)
{
    const QString& imported = cell(UsersModule::ipath, row);
    const QString path = imported.isEmpty() ? filled(Module1::DORURPath, From::Template, row, repeatNo)
                                            : filled(imported, From::Table, row, repeatNo);
    using exportcommon::xmlEscaped;
    return QStringLiteral("<home_dir><url>afp://") + xmlEscaped(filled(Module1::AFPURL, From::Template, row, repeatNo)) +
           QStringLiteral("</url><path>") + xmlEscaped(path) +
           xmlEscaped(filled(homeName(row, repeatNo, repeatMode), From::Table, row, repeatNo)) +
           QStringLiteral("</path></home_dir>");
}

// The mail attribute set in Setup when it forwards mail (RecordBatch::mailForwards), with the row's address.
QString mailAttribute(int row, int repeatNo)
{
    const QString& batch = Module1::ASIPMADm;
    QString address = cell(UsersModule::LDAPemailaddress, row);
    if (!Module1::DORURUseEmailasForward || address.isEmpty())
        address = cell(UsersModule::forwardaddress, row);
    QString text = filled(batch, From::Template, row, repeatNo);
    address = filled(address, From::Table, row, repeatNo);
    if (!address.isEmpty()) {
        text = kit::Replace(text, QStringLiteral("<string></string>"),
                            QStringLiteral("<string>") + exportcommon::xmlEscaped(address) + QStringLiteral("</string>"));
    }
    return text;
}

// A text whose colons may already be escaped ("\:"), taken as the colons they stand for.
QString colonsNormalised(QString text)
{
    return text.replace(QStringLiteral("\\:"), QStringLiteral(":"));
}

void field(exportcommon::RecordText& record, const QString& value)
{
    appendEscaped(record, value);
    record.append(u':');
}

void plainField(exportcommon::RecordText& record, QStringView value, unsigned marks)
{
    appendPlain(record, value, marks);
    record.append(u':');
}

void valuesField(exportcommon::RecordText& record, const QStringList& values)
{
    appendValues(record, values);
    record.append(u':');
}

// A number in decimal, nothing for 0.
void appendNumber(exportcommon::RecordText& record, qint64 n)
{
    if (n != 0)
        record.append(kit::DecimalDigits(n).view());
}

// One value, filled and made a directory value, as a field of the record. Most values need no filling: they go in
// as they stand.
void filledField(exportcommon::RecordText& record, const QString& text, From from, int row, int k)
{
    appendFilled(record, text, from, row, k);
    record.append(u':');
}

// Several values of one attribute (exportcommon::splitValues), each filled and escaped, joined by ","; empty values
// are kept as they stand. A text without an escaped comma and without anything to fill is split in place, and one
// without a comma is its only value.
void appendFilledValues(exportcommon::RecordText& record, const QString& text, From from, int row, int k)
{
    if (text.isEmpty())
        return;
    const unsigned marks = valueMarks(text);
    if (marks & (Backslash | Fill))
        exportcommon::appendDirectoryValues(record, valueTexts(text, from, row, k));
    else if (marks & Comma)
        exportcommon::appendSplitValues(record, text);
    else
        appendPlain(record, text, marks);
}

// A value of the account's row, or the name with its repeat number in repeat mode.
const QString& repeated(const QString& name, int k, QString& store)
{
    if (k == 0)
        return name;
    store = DisplayRepeat(name, k);
    return store;
}

// The setting of the set-up when it is not empty, else the row's value, and where it comes from.
struct Source
{
    const QString& text;
    From from;
};
Source orRowRef(const QString& batch, const QStringList& rowValues, int row)
{
    if (batch.isEmpty())
        return {UsersModule::cellRef(rowValues, row), From::Table};
    return {batch, From::Template};
}

} // namespace

RecordBatch RecordBatch::current()
{
    RecordBatch b;
    const QString& mail = Module1::ASIPMADm;
    b.mailForwards = kit::InStr(mail, QStringLiteral("Enabled")) > 0 ||
                     kit::InStr(mail, QStringLiteral("<string>Forward</string>")) > 0;
    b.chatHandles = chatHandleValues();
    if (kit::Same(Module1::casechange, QStringLiteral("lowercase")))
        b.nameCase = Case::Lower;
    else if (kit::Same(Module1::casechange, QStringLiteral("uppercase")))
        b.nameCase = Case::Upper;
    else if (kit::Same(Module1::casechange, QStringLiteral("titlecase")))
        b.nameCase = Case::Title;
    return b;
}

UidCounter UidCounter::start()
{
    UidCounter c;
    c.value = qint64(Module1::UIDStart - 1.0);
    return c;
}

qint64 nextUserId(int row, UidCounter& counter)
{
    const int imported = cell(UsersModule::uid, row);
    if (Module1::UIDStart == 0)
        return imported;
    return ++counter.value;
}

bool userIdsInRange(QString* why)
{
    if (Module1::UIDStart == 0)
        return true;
    const qint64 maxId = std::numeric_limits<qint32>::max();
    const qint64 accounts = qint64(qMax(0, Module1::numofusers)) * qMax(1, Module1::urpt);
    const qint64 first = UidCounter::start().value + 1;
    const qint64 last = first + accounts - 1;
    if (first >= 1 && last <= maxId)
        return true;
    if (why) {
        *why = QStringLiteral("The user IDs of these accounts would run from %1 to %2, but the directory keeps user "
                              "IDs from 1 to 2147483647. Choose a lower start in Setup.")
                   .arg(first)
                   .arg(last);
    }
    return false;
}

AccountPassword accountPassword(int row, int repeatNo)
{
    AccountPassword pw;
    const QString& imported = UsersModule::cellRef(UsersModule::ipassword, row);
    pw.generated = Module1::oip || imported.isEmpty();
    if (pw.generated) {
        QString store;
        const QString& name =
            repeated(UsersModule::cellRef(Module1::pwfun ? UsersModule::ASIPShort : UsersModule::username, row),
                     repeatNo, store);
        pw.text = Module1::makepassword(name, row, Module1::ValueTags::Guarded);
    } else {
        pw.text = imported;
    }
    return pw;
}

QStringList chatHandleValues()
{
    const std::pair<const char*, const QString*> services[] = {
        {"AIM:", &Module1::DORURChatAIM}, {"JABBER:", &Module1::DORURChatJabber}, {"MSN:", &Module1::DORURChatMSN},
        {"ICQ:", &Module1::DORURChatICQ}, {"Yahoo:", &Module1::DORURChatYahoo},
    };
    QStringList values;
    for (const auto& [prefix, handle] : services) {
        if (!handle->isEmpty())
            values.append(QLatin1String(prefix) + *handle);
    }
    return values;
}

QString ConstructChat()
{
    QString text;
    appendValues(text, chatHandleValues());
    return text;
}

QString buildUserRecord(int row, int repeatNo, UidCounter& counter)
{
    exportcommon::RecordText r;
    buildUserRecord(r, row, repeatNo, counter, RecordBatch::current());
    return r.toString();
}

void buildUserRecord(exportcommon::RecordText& r, int row, int k, UidCounter& counter, const RecordBatch& batch)
{
    using namespace UsersModule;
    const bool repeatMode = Module1::urpt != 0;
    r.clear();
    const auto rowValue = [row](const QStringList& values) -> const QString& { return cellRef(values, row); };
    // A value of the table, and the setting of the set-up or the row's value.
    const auto value = [&r, row, k](const QString& text) { filledField(r, text, From::Table, row, k); };
    const auto setting = [&r, row, k](const Source& source) { filledField(r, source.text, source.from, row, k); };

    // Account values. The short names open the record and close it: written once, copied to the end.
    QString store;
    appendFilledValues(r, repeated(rowValue(ASIPShort), k, store), From::Table, row, k); // RecordName
    const qsizetype shortNamesLength = r.size();
    r.append(u':');
    value(rowValue(GUID)); // GeneratedUID
    r.append(u':');        // AuthMethod
    {
        const AccountPassword pw = accountPassword(row, k);
        bool written = pw.generated;
        if (!written) {
            const QString& type = rowValue(passwordtype);
            written = kit::Same(type, QStringLiteral("ClearText")) || kit::Same(type, QStringLiteral("crypt"));
        }
        if (written)
            filledField(r, pw.text, pw.generated ? From::Template : From::Table, row, k); // Password
        else
            r.append(u':');
    }
    value(rowValue(PasswordPolicyOptions));   // PasswordPolicyOptions
    appendNumber(r, nextUserId(row, counter)); // UniqueID
    r.append(u':');
    appendNumber(r, Module1::GID != 0 ? Module1::GID : cell(iPrimaryGID, row)); // PrimaryGroupID
    r.append(u':');
    {
        const Source comment = orRowRef(Module1::CommentBatch, ASIPComment, row);
        const unsigned marks = valueMarks(comment.text);
        if (marks & (Backslash | Fill)) // Comment
            field(r, filled(comment.text, comment.from, row, k).replace(QStringLiteral("\\,"), QStringLiteral(",")));
        else
            plainField(r, comment.text, marks);
    }
    value(rowValue(LDAPExpire));                                              // Expire
    value(rowValue(LDAPChange));                                              // Change
    value(repeated(rowValue(username), k, store));                            // RealName
    appendNfsHome(r, row, k, repeatMode);                                     // NFSHomeDirectory
    r.append(u':');
    setting(orRowRef(Module1::DORURDiskQuota, HomeDirectoryQuota, row));      // HomeDirectoryQuota
    setting(orRowRef(Module1::XShell, iShellPath, row));                      // UserShell
    value(rowValue(PrintServiceUserData));                                    // PrintServiceUserData
    if (Module1::AFPURL.isEmpty())
        value(rowValue(iServerURL)); // HomeDirectory
    else
        field(r, afpHome(row, k, repeatMode));
    if (batch.mailForwards)
        field(r, mailAttribute(row, k)); // MailAttribute
    else
        value(rowValue(MailAttribute));
    value(rowValue(MCXSettings));                                             // MCXSettings
    {
        const Source keywords = orRowRef(Module1::DORURKeywords, iKeyword, row);
        appendFilledValues(r, keywords.text, keywords.from, row, k); // Keywords
    }
    r.append(u':');
    setting(orRowRef(Module1::DORURPicturePath, iPicturePath, row)); // Picture
    value(rowValue(MCXFlags));                                     // MCXFlags

    // Windows values.
    setting(orRowRef(Module1::WinPath, LDAPSMBHome, row));
    if (Module1::WinHD.isEmpty())
        value(rowValue(LDAPSMBHomeDrive));
    else
        field(r, filled(Module1::WinHD, From::Template, row, k) + QStringLiteral(":"));
    setting(orRowRef(Module1::WinProfilePath, LDAPSMBProfilePath, row));
    setting(orRowRef(Module1::WinLoginScript, LDAPSMBScriptPath, row));

    // Contact values.
    if (batch.nameCase == RecordBatch::Case::AsIs) {
        value(rowValue(firstname));
        value(rowValue(lastname));
    } else {
        value(caseChanged(rowValue(firstname), batch.nameCase));
        value(caseChanged(rowValue(lastname), batch.nameCase));
    }
    for (const QStringList* a : {&LDAPstreet, &LDAPcity, &LDAPstate, &LDAPpostalcode, &LDAPcountry})
        value(rowValue(*a));
    {
        const Source weblog = orRowRef(Module1::DORURWeblog, LDAPWeblog, row);
        const unsigned marks = valueMarks(weblog.text);
        if (marks & (Backslash | Fill))
            field(r, colonsNormalised(filled(weblog.text, weblog.from, row, k))); // WeblogURI
        else
            plainField(r, weblog.text, marks);
    }
    {
        const Source email = orRowRef(Module1::DORUREmail, LDAPemailaddress, row);
        appendFilledValues(r, email.text, email.from, row, k); // EMailAddress
    }
    r.append(u':');
    for (const QStringList* a : {&LDAPphonenumber, &LDAPmobilenumber, &LDAPfaxnumber, &LDAPpagernumber})
        value(rowValue(*a));
    if (batch.chatHandles.isEmpty() && rowValue(LDAPChat).isEmpty()) {
        r.append(u':'); // IMHandle: no value
    } else {
        QStringList chat = batch.chatHandles;
        const From from = chat.isEmpty() ? From::Table : From::Template;
        if (chat.isEmpty())
            chat = exportcommon::splitValues(rowValue(LDAPChat));
        for (QString& v : chat)
            v = colonsNormalised(filled(v, from, row, k));
        valuesField(r, chat); // IMHandle
    }
    value(rowValue(LDAPServicesLocator));
    value(rowValue(LDAPURL));

    // Organisation values.
    for (const QStringList* a : {&LDAPtitle, &LDAPorganization, &LDAPdepartment, &LDAPbuilding, &LDAPcompany})
        value(rowValue(*a));

    // The closing short names (dsAttrTypeNative:_writers_passwd), with nothing after them.
    r.appendHead(shortNamesLength);
}

} // namespace exportusers
