/*
 * Builds the migration report as strings, piece by piece, and saves the finished text to a file.
 * The builders keep nothing of a run: each turns its arguments into text, and the caller joins the
 * pieces in order, a header, then for each pair an opening, its outcome and a closing, then the
 * tail and one end line. Pieces differ in whether they bring their own line breaks, so joining
 * them in another order runs lines together or leaves gaps. All breaks come from CR() and become
 * line feeds only in saveReport().
 */
#include "tools/mover/MigrationReport.h"

#include "accounts/Module1.h"
#include "kit/FolderItem.h"
#include "kit/TextStream.h"
#include "tools/mover/SafeTree.h"

#include <cstring>

namespace movertool {

namespace {

// Built on the first call and shared by reference from then on; it carries no line break, so
// header() and blockClosing() add their own.
const QString& separator()
{
    static const QString line(20, QLatin1Char('-'));
    return line;
}

QString matchName(bool shortNames)
{
    return shortNames ? QStringLiteral("Short Name") : QStringLiteral("Username");
}

// An empty list gives no text at all, heading included, which is how tail() drops a section. The
// leading break leaves a blank line after whatever ended with a break: one entry "A" gives break,
// heading, break, "A", break.
QString section(const QString& heading, const QStringList& entries)
{
    if (entries.isEmpty())
        return {};
    QString text = CR() + heading + CR();
    for (const QString& entry : entries)
        text += entry + CR();
    return text;
}

} // namespace

QString CR()
{
    // Asked anew on each call, so the fallback ends as soon as the module's value is set.
    return Module1::vchr13.isEmpty() ? QStringLiteral("\r") : Module1::vchr13;
}

QString errorText(int error)
{
    // kSwapped is the Mover's own code and must be caught before strerror(), which knows only the
    // system's numbers.
    if (error == kSwapped)
        return QStringLiteral("a folder on the way was swapped while the Mover worked in it");
    // strerror() answers in the locale's encoding and may reuse its buffer, so the text is
    // converted and copied at once.
    return QString::fromLocal8Bit(std::strerror(error));
}

QString timeStamp(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString countText(std::int64_t n)
{
    // The sign is taken off the digits rather than the number negated, which would overflow for
    // the smallest 64-bit value.
    const bool negative = n < 0;
    QString digits = QString::number(n);
    if (negative)
        digits.remove(0, 1);
    // Works from the right, so an insertion never shifts a position still to come: "1234567" gets
    // commas at 4 and then 1, giving "1,234,567". Stopping at 0 keeps "123" from becoming ",123".
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return negative ? QLatin1Char('-') + digits : digits;
}

QString header(const ReportSettings& s, const QDateTime& when)
{
    const QString cr = CR();
    // The fifth of the six lines is the empty one between the destination and the separator. A
    // source line reads like "/Users/<Short Name>/Documents", the part in angle brackets standing
    // for each home folder's name.
    return timeStamp(when) + QStringLiteral(": Starting ") +
           (s.move ? QStringLiteral("Move") : QStringLiteral("Copy")) + QStringLiteral(" Migration of") + cr +
           s.sourceRoot + QStringLiteral("/<") + matchName(s.sourceShortNames) + QStringLiteral(">/") + s.sfolder + cr +
           QStringLiteral("to") + cr + s.destRoot + QStringLiteral("/<") + matchName(s.destShortNames) +
           QStringLiteral(">/") + s.dfolder + QStringLiteral(".") + cr + cr + separator() + cr;
}

QString blockOpening(const QString& sourceFolder, const QString& destFolder)
{
    const QString cr = CR();
    return QStringLiteral("Matched contents of") + cr + sourceFolder + cr + QStringLiteral("to ") + cr + destFolder +
           cr;
}

QString notWriteable()
{
    return QStringLiteral("Failed: The desination folder is not writeable.");
}

QString transferring(bool move)
{
    return move ? QStringLiteral("Moving... ") : QStringLiteral("Copying... ");
}

QString verifying()
{
    return QStringLiteral("Verifying... ");
}

QString successful()
{
    return QStringLiteral("Successful!");
}

QString blockClosing()
{
    return CR() + separator() + CR();
}

QString transferFailed(bool move, std::int64_t failures, const QString& reason)
{
    // The arguments go in with one arg() call, so a "%1" inside the reason is left as it is;
    // chained calls would replace it. One failure reads "1 item", 1200 read "1,200 items".
    return QStringLiteral("Failed: %1 %2 could not be %3 (%4). ")
        .arg(countText(failures), failures == 1 ? QStringLiteral("item") : QStringLiteral("items"),
             move ? QStringLiteral("moved") : QStringLiteral("copied"), reason);
}

QString socketLeftOut(const QString& path)
{
    return QStringLiteral("Left out: ") + path + QStringLiteral(" is a socket, which only its own program can make");
}

QString moveCountsDiffer()
{
    return QStringLiteral("Failed: destination and source are different file counts");
}

QString copyCountsDiffer(std::int64_t destination, std::int64_t source)
{
    return QStringLiteral("Failed: destination (") + countText(destination) + QStringLiteral(") and source (") +
           countText(source) + QStringLiteral(") are different file counts");
}

QString listingFailed(const QString& folder, const QString& reason)
{
    return QStringLiteral("Failed: ") + folder + QStringLiteral(" could not be read (") + reason + QStringLiteral(")");
}

QString transferIncomplete()
{
    return QStringLiteral("Failed: not every item was transferred");
}

QString verifyFailureEntry(const QString& sourceFolderName, const QString& destFolder)
{
    return sourceFolderName + QStringLiteral(" to ") + destFolder;
}

QString transferFailureEntry(const QString& destFolder, const QString& reason)
{
    return destFolder + QStringLiteral(" (") + reason + QStringLiteral(")");
}

QString notOpened(const QString& folder, const QString& reason)
{
    return folder + QStringLiteral(" could not be opened (") + reason + QStringLiteral(")");
}

QString notRead(const QString& folder, const QString& reason)
{
    return folder + QStringLiteral(" could not be read (") + reason + QStringLiteral(")");
}

QString passedOverEntry(const QString& sourceFolder, const QString& destFolder, const QString& reason)
{
    return sourceFolder + QStringLiteral(" to ") + destFolder + QStringLiteral(" (") + reason + QStringLiteral(")");
}

QString leadsOutside()
{
    return QStringLiteral("the subfolder leads outside the home folder");
}

QString notMade(const QString& reason)
{
    return QStringLiteral("the destination subfolder could not be made: ") + reason;
}

QString isLink(const QString& path)
{
    return path + QStringLiteral(" is a link, which is never followed");
}

QString wasSwapped(const QString& path)
{
    return path + QStringLiteral(" was swapped while the Mover worked in it and was left alone");
}

QString tail(const QStringList& writeFailures, const QStringList& transferFailures, const QStringList& verifyFailures,
             const QStringList& unmatchedNames, const QStringList& unmatchedFolders, const QStringList& passedOver)
{
    // The printed order is not the parameter order: passedOver comes last in the signature but
    // third in the text. All six lists have the same type, so the compiler won't notice two
    // exchanged arguments.
    return section(QStringLiteral("Write Failures: Destination folder(s) not writeable:"), writeFailures) +
           section(QStringLiteral("Transfer Failures: Items could not be moved or copied into:"), transferFailures) +
           section(QStringLiteral("Pairs Passed Over: Subfolders not moved or copied in full:"), passedOver) +
           section(QStringLiteral("Verification Failures: Source and destination file counts do not match:"),
                   verifyFailures) +
           section(QStringLiteral("Source Names not matched:"), unmatchedNames) +
           section(QStringLiteral("Source folders not matched:"), unmatchedFolders);
}

QString completedLine(const QDateTime& when)
{
    return CR() + timeStamp(when) + QStringLiteral(": Migration completed");
}

QString incompleteLine(const QDateTime& when)
{
    return CR() + timeStamp(when) + QStringLiteral(": Migration incomplete");
}

QString cancelledLine(const QDateTime& when)
{
    return CR() + timeStamp(when) + QStringLiteral(": Migration cancelled");
}

bool saveReport(const kit::FolderItem& file, const QString& text, QString* error)
{
    kit::TextOutputStream out;
    if (!out.open(file.posixPath(), kit::Encoding::UTF8, QStringLiteral("\n"), error))
        return false;
    // The pane separates the report's lines by carriage returns; a text file on this system ends every line with a
    // line feed, the last one included, so that the editors and the shell's tools read its lines.
    QString lines = text;
    // CR LF pairs go first: replacing single carriage returns before them would turn one line end
    // into two line feeds. An empty report stays empty, without a final line feed.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    if (!lines.isEmpty() && !lines.endsWith(u'\n'))
        lines += u'\n';
    out.write(lines);
    // The outcome of the save is that of commit(); until it succeeds, the report does not count as
    // saved.
    return out.commit(error);
}

QString saveFailedMessage()
{
    return QStringLiteral("Unable to create the file.");
}

QString saveFailedExplanation(const kit::FolderItem& file, const QString& error)
{
    QString text =
        QStringLiteral("Perhaps the permissions don't allow this file to be written in ") + file.parent().posixPath();
    // The brackets appear only when there is a reason to put in them.
    if (!error.isEmpty())
        text += QStringLiteral(" (") + error + QStringLiteral(")");
    return text;
}

} // namespace movertool
