#include "export/server/ExportUserRecord.h"

#include "accounts/Module1.h"
#include "accounts/PasswordDerivation.h"
#include "accounts/RowTags.h"
#include "accounts/TagGuard.h"
#include "accounts/UserNameTemplate.h"
#include "accounts/UsersModule.h"
#include "export/server/ExportFormat.h"
#include "kit/KitString.h"

#include <limits>

namespace exportusers {

using exportfile::appendEscaped;
using exportfile::appendValues;
using UsersModule::cell;

namespace {

// The first short name of a short-name text (the text before its first ",").
QString firstShortName(const QString& shortNames)
{
    const qsizetype comma = shortNames.indexOf(u',');
    return comma < 0 ? shortNames : shortNames.left(comma);
}

QString numbered(const QString& text, int repeatNo)
{
    return repeatNo != 0 ? Module1::DisplayRepeat(text, repeatNo) : text;
}

QString orRow(const QString& batch, const QStringList& rowValues, int row)
{
    return batch.isEmpty() ? cell(rowValues, row) : batch;
}

// Several values, each with its tags filled.
QStringList filledValues(const QString& text, int row, int repeatNo)
{
    QStringList values = exportfile::splitValues(text);
    for (QString& v : values)
        v = filled(v, row, repeatNo);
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

// The name appended to the home paths: the first short name when the set-up asks for it; in repeat mode the user
// name otherwise, so that the accounts of one row get homes of their own.
QString homeName(int row, int repeatNo, bool repeatMode)
{
    if (Module1::DORURHomeShortname)
        return numbered(firstShortName(cell(UsersModule::ASIPShort, row)), repeatNo);
    return repeatMode ? numbered(cell(UsersModule::username, row), repeatNo) : QString();
}

QString nfsHome(int row, int repeatNo, bool repeatMode)
{
    const QString base = orRow(Module1::XSharepoint, UsersModule::iNFSPath, row);
    if (base.isEmpty())
        return QString();
    return filled(base, row, repeatNo) + filled(homeName(row, repeatNo, repeatMode), row, repeatNo);
}

QString afpHome(int row, int repeatNo, bool repeatMode)
{
    if (Module1::AFPURL.isEmpty())
        return filled(cell(UsersModule::iServerURL, row), row, repeatNo);
    QString path = cell(UsersModule::ipath, row);
    if (path.isEmpty())
        path = Module1::DORURPath;
    using exportfile::xmlEscaped;
    return QStringLiteral("<home_dir><url>afp://") + xmlEscaped(filled(Module1::AFPURL, row, repeatNo)) +
           QStringLiteral("</url><path>") + xmlEscaped(filled(path, row, repeatNo)) +
           xmlEscaped(filled(homeName(row, repeatNo, repeatMode), row, repeatNo)) +
           QStringLiteral("</path></home_dir>");
}

QString mailAttribute(int row, int repeatNo, bool forwards)
{
    const QString& batch = Module1::ASIPMADm;
    if (!forwards)
        return filled(cell(UsersModule::MailAttribute, row), row, repeatNo);
    QString address = cell(UsersModule::LDAPemailaddress, row);
    if (!Module1::DORURUseEmailasForward || address.isEmpty())
        address = cell(UsersModule::forwardaddress, row);
    QString text = filled(batch, row, repeatNo);
    address = filled(address, row, repeatNo);
    if (!address.isEmpty()) {
        text = kit::Replace(text, QStringLiteral("<string></string>"),
                            QStringLiteral("<string>") + exportfile::xmlEscaped(address) + QStringLiteral("</string>"));
    }
    return text;
}

// A text whose colons may already be escaped ("\:"), taken as the colons they stand for.
QString colonsNormalised(QString text)
{
    return text.replace(QStringLiteral("\\:"), QStringLiteral(":"));
}

void field(QString& record, const QString& value)
{
    appendEscaped(record, value);
    record.append(u':');
}

void valuesField(QString& record, const QStringList& values)
{
    appendValues(record, values);
    record.append(u':');
}

QString number(qint64 n)
{
    return n == 0 ? QString() : QString::number(n);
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

QString filled(const QString& text, int row, int repeatNo)
{
    bool tags = false;
    bool lineFeed = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        tags = tags || u == u'<' || u == Module1::TagGuardMark;
        lineFeed = lineFeed || u == u'\n';
    }
    if (!tags && !lineFeed)
        return text;
    QString t = tags ? Module1::preplace(text, row, repeatNo, false) : text;
    if (t.contains(u'\n'))
        t.replace(QStringLiteral("\\\n"), QStringLiteral("\n"));
    return t;
}

AccountPassword accountPassword(int row, int repeatNo)
{
    AccountPassword pw;
    const QString imported = cell(UsersModule::ipassword, row);
    pw.generated = Module1::oip || imported.isEmpty();
    if (pw.generated) {
        const QString name =
            numbered(cell(Module1::pwfun ? UsersModule::ASIPShort : UsersModule::username, row), repeatNo);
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
    QString r;
    buildUserRecord(r, row, repeatNo, counter, RecordBatch::current());
    return r;
}

void buildUserRecord(QString& r, int row, int k, UidCounter& counter, const RecordBatch& batch)
{
    using namespace UsersModule;
    const bool repeatMode = Module1::urpt != 0;
    r.resize(0);
    r.reserve(1024);

    const QString shortNames = numbered(cell(ASIPShort, row), k);
    const QStringList shortNameValues = filledValues(shortNames, row, k);

    // Account values.
    valuesField(r, shortNameValues);           // RecordName
    field(r, filled(cell(GUID, row), row, k)); // GeneratedUID
    r.append(u':');                            // AuthMethod
    {
        const AccountPassword pw = accountPassword(row, k);
        QString text;
        if (pw.generated) {
            text = filled(pw.text, row, k);
        } else {
            const QString type = cell(passwordtype, row);
            if (kit::Same(type, QStringLiteral("ClearText")) || kit::Same(type, QStringLiteral("crypt")))
                text = filled(pw.text, row, k);
        }
        field(r, text); // Password
    }
    field(r, filled(cell(PasswordPolicyOptions, row), row, k)); // PasswordPolicyOptions
    r.append(number(nextUserId(row, counter)));                 // UniqueID
    r.append(u':');
    r.append(number(Module1::GID != 0 ? Module1::GID : cell(iPrimaryGID, row))); // PrimaryGroupID
    r.append(u':');
    {
        QString comment = filled(orRow(Module1::CommentBatch, ASIPComment, row), row, k);
        field(r, comment.replace(QStringLiteral("\\,"), QStringLiteral(","))); // Comment
    }
    field(r, filled(cell(LDAPExpire, row), row, k));            // Expire
    field(r, filled(cell(LDAPChange, row), row, k));            // Change
    field(r, filled(numbered(cell(username, row), k), row, k)); // RealName
    field(r, nfsHome(row, k, repeatMode));                      // NFSHomeDirectory
    field(r, filled(orRow(Module1::DORURDiskQuota, HomeDirectoryQuota, row), row, k));
    field(r, filled(orRow(Module1::XShell, iShellPath, row), row, k)); // UserShell
    field(r, filled(cell(PrintServiceUserData, row), row, k));
    field(r, afpHome(row, k, repeatMode)); // HomeDirectory
    field(r, mailAttribute(row, k, batch.mailForwards)); // MailAttribute
    field(r, filled(cell(MCXSettings, row), row, k));
    valuesField(r, filledValues(orRow(Module1::DORURKeywords, iKeyword, row), row, k)); // Keywords
    field(r, filled(orRow(Module1::DORURPicturePath, iPicturePath, row), row, k));      // Picture
    field(r, filled(cell(MCXFlags, row), row, k));

    // Windows values.
    field(r, filled(orRow(Module1::WinPath, LDAPSMBHome, row), row, k));
    field(r, Module1::WinHD.isEmpty() ? filled(cell(LDAPSMBHomeDrive, row), row, k)
                                      : filled(Module1::WinHD, row, k) + QStringLiteral(":"));
    field(r, filled(orRow(Module1::WinProfilePath, LDAPSMBProfilePath, row), row, k));
    field(r, filled(orRow(Module1::WinLoginScript, LDAPSMBScriptPath, row), row, k));

    // Contact values.
    field(r, filled(caseChanged(cell(firstname, row), batch.nameCase), row, k));
    field(r, filled(caseChanged(cell(lastname, row), batch.nameCase), row, k));
    for (const QStringList* a : {&LDAPstreet, &LDAPcity, &LDAPstate, &LDAPpostalcode, &LDAPcountry})
        field(r, filled(cell(*a, row), row, k));
    field(r, colonsNormalised(filled(orRow(Module1::DORURWeblog, LDAPWeblog, row), row, k))); // WeblogURI
    valuesField(r, filledValues(orRow(Module1::DORUREmail, LDAPemailaddress, row), row, k));  // EMailAddress
    for (const QStringList* a : {&LDAPphonenumber, &LDAPmobilenumber, &LDAPfaxnumber, &LDAPpagernumber})
        field(r, filled(cell(*a, row), row, k));
    {
        QStringList chat = batch.chatHandles;
        if (chat.isEmpty())
            chat = exportfile::splitValues(cell(LDAPChat, row));
        for (QString& v : chat)
            v = colonsNormalised(filled(v, row, k));
        valuesField(r, chat); // IMHandle
    }
    field(r, filled(cell(LDAPServicesLocator, row), row, k));
    field(r, filled(cell(LDAPURL, row), row, k));

    // Organisation values.
    for (const QStringList* a : {&LDAPtitle, &LDAPorganization, &LDAPdepartment, &LDAPbuilding, &LDAPcompany})
        field(r, filled(cell(*a, row), row, k));

    // The closing short names (dsAttrTypeNative:_writers_passwd), with nothing after them.
    appendValues(r, shortNameValues);
}

} // namespace exportusers
