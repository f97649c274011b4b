// Importing 200,000 user records into an empty directory node must take under 3 s: the time of a whole dsimport
// run (reading and checking the file, adding the records, writing the node and the import log). Also prints the
// time of importing the same file again over the full node and of exporting the full node, for comparison.
#include "ds/DsFormat.h"
#include "ds/DsSettings.h"
#include "ds/DsTools.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Builds a users file in memory, saves it in a temporary folder, then runs the import tool twice
// and the export tool once as function calls inside this process, each under its own timer. The
// three runs share one data folder, so their order matters: the first import finds it empty, and
// the later two work on what that import stored. Only the first import decides the verdict; the
// others are just printed. The exit status is 0 for a pass, 1 for a miss and 2 when the users file
// cannot be written.
constexpr int RecordCount = 200000;
constexpr qint64 BudgetMs = 3000;

// The position of a name here is its column in each record, and usersFile() fills columns by
// number (f[5] is UniqueID, f[33] is EMailAddress). Inserting or moving a name means renumbering
// those assignments.
const char* const UserAttributes[] = {"RecordName",
                                      "GeneratedUID",
                                      "AuthMethod",
                                      "Password",
                                      "PasswordPolicyOptions",
                                      "UniqueID",
                                      "PrimaryGroupID",
                                      "Comment",
                                      "Expire",
                                      "Change",
                                      "RealName",
                                      "NFSHomeDirectory",
                                      "HomeDirectoryQuota",
                                      "UserShell",
                                      "PrintServiceUserData",
                                      "HomeDirectory",
                                      "MailAttribute",
                                      "MCXSettings",
                                      "Keywords",
                                      "Picture",
                                      "MCXFlags",
                                      "SMBHome",
                                      "SMBHomeDrive",
                                      "SMBProfilePath",
                                      "SMBScriptPath",
                                      "FirstName",
                                      "LastName",
                                      "Street",
                                      "City",
                                      "State",
                                      "PostalCode",
                                      "Country",
                                      "WeblogURI",
                                      "EMailAddress",
                                      "PhoneNumber",
                                      "MobileNumber",
                                      "FAXNumber",
                                      "PagerNumber",
                                      "IMHandle",
                                      "ServicesLocator",
                                      "URL",
                                      "JobTitle",
                                      "OrganizationName",
                                      "Department",
                                      "Building",
                                      "Company"};

// A users file as the users export writes it: the 47 attributes, about half of them filled.
QByteArray usersFile()
{
    ds::Header header;
    for (const char* name : UserAttributes)
        header.attributes.append(ds::standardAttribute(QString::fromLatin1(name)));
    // The 47th column, index 46, after the 46 standard ones; it is filled with the record name.
    header.attributes.append(QStringLiteral("dsAttrTypeNative:_writers_passwd"));
    QString text = ds::headerLine(header) + u'\n';
    // Room for 72 million UTF-16 units at once, so that appending the records does not keep
    // regrowing and copying the text.
    text.reserve(RecordCount * 360);
    for (int i = 0; i < RecordCount; ++i) {
        // Six digits hold the highest index, 199999, so names have equal length: record 42 becomes
        // pupil000042.
        const QString n = QString::number(i).rightJustified(6, u'0');
        // One entry for each header attribute. Columns left unset stay empty but still get their
        // colon in the join, which keeps later values in their places.
        QStringList f(47);
        f[0] = QStringLiteral("pupil") + n;
        // The index in hexadecimal, padded to 12 digits, makes each identifier distinct: record
        // 255 ends in 0000000000FF.
        f[1] = QStringLiteral("5E3F0A2C-1B4D-4E6F-8A9B-%1").arg(i, 12, 16, QLatin1Char('0')).toUpper();
        // The colon inside the value is escaped with a backslash, since a bare one would end the
        // field and shift the columns after it.
        f[2] = QStringLiteral("dsAuthMethodStandard\\:dsAuthClearText");
        // Passwords repeat every 9973 records: records 0 and 9973 both get Lantern0.
        f[3] = QStringLiteral("Lantern%1").arg(i % 9973);
        f[5] = QString::number(5000 + i);
        f[6] = QStringLiteral("20");
        f[7] = QStringLiteral("Class %1").arg(i % 40);
        f[10] = QStringLiteral("Jördis%1 Øvergaard-Smith").arg(n);
        f[11] = QStringLiteral("/Users/pupil") + n;
        f[12] = QStringLiteral("0");
        f[13] = QStringLiteral("/bin/bash");
        f[15] = QStringLiteral("<home_dir><url>afp\\://server.school.example/Users</url><path>pupil%1</path>"
                               "</home_dir>")
                    .arg(n);
        // Several values in one field, separated by commas: record 41 gets pupil, class1 and
        // year5.
        f[18] = QStringLiteral("pupil,class%1,year%2").arg(i % 40).arg(i % 6);
        f[25] = QStringLiteral("Jördis%1").arg(n);
        f[26] = QStringLiteral("Øvergaard-Smith");
        f[28] = QStringLiteral("Springfield");
        f[33] = QStringLiteral("pupil%1@school.example").arg(n);
        f[42] = QStringLiteral("Northside School");
        f[43] = QStringLiteral("Year %1").arg(i % 6);
        f[46] = f[0];
        text += f.join(u':');
        text += u'\n';
    }
    // The accented letters in the names take two bytes each in UTF-8, so the file has more bytes
    // than the text has characters.
    return text.toUtf8();
}

// Runs one tool to its end and returns whole milliseconds; the tool's exit status goes out through
// status, replacing that of the previous run.
qint64 timed(const QStringList& arguments, bool import, const ds::ToolContext& context, int* status)
{
    QElapsedTimer timer;
    timer.start();
    *status = import ? ds::runDsImport(arguments, context) : ds::runDsExport(arguments, context);
    return timer.elapsed();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString usersPath = dir.filePath(QStringLiteral("users.txt"));
    QFile file(usersPath);
    const QByteArray bytes = usersFile();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return 2;
    // Flushes what QFile still buffers; the import opens the file by its path and could otherwise
    // miss the last records.
    file.close();

    ds::ToolContext context;
    context.logDir = dir.filePath(QStringLiteral("logs"));
    // The arguments below name the administrator but carry no password, so it is supplied here
    // without a prompt.
    context.readPassword = [] { return QString::fromLatin1(ds::DefaultAdministratorPassword); };
    context.printError = [](const QString& message) { std::fprintf(stderr, "%s\n", qPrintable(message)); };
    // Tool messages of both kinds go to stderr, leaving stdout to the timings and the verdict.
    context.printOutput = context.printError;
    const QString dataDir = dir.filePath(QStringLiteral("data"));
    const QStringList import{usersPath,
                             QStringLiteral("/LDAPv3/127.0.0.1"),
                             QStringLiteral("O"),
                             QStringLiteral("--username"),
                             QString::fromLatin1(ds::DefaultAdministratorName),
                             QStringLiteral("--datadir"),
                             dataDir};

    int status = 0;
    const qint64 empty = timed(import, true, context, &status);
    std::printf("dsimport %d users (%.1f MB) into an empty node: %lld ms (budget %lld ms), exit %d\n", RecordCount,
                bytes.size() / 1e6, static_cast<long long>(empty), static_cast<long long>(BudgetMs), status);
    // Settled before the next run overwrites status. The limit is strict: exactly 3000 ms fails,
    // as does a fast run with another exit status.
    const bool ok = status == ds::ExitSuccess && empty < BudgetMs;

    const qint64 again = timed(import, true, context, &status);
    std::printf("dsimport %d users over a full node (O): %lld ms, exit %d\n", RecordCount,
                static_cast<long long>(again), status);
    const QStringList exportAll{QStringLiteral("--datadir"), dataDir, dir.filePath(QStringLiteral("export.txt")),
                                QStringLiteral("/LDAPv3/127.0.0.1"), QStringLiteral("dsRecTypeStandard:Users")};
    const qint64 exported = timed(exportAll, false, context, &status);
    std::printf("dsexport %d users: %lld ms, exit %d\n", RecordCount, static_cast<long long>(exported), status);
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
