#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace kit {
class FolderItem;
}

// The texts of the migration report: its header, the block of one pair, the tail and the end lines. Lines are
// separated by carriage returns (Module1::vchr13, or a carriage return before start-up has set it).
namespace movertool {

QString CR();

// Local date and time as "2016-03-01 10:22:33".
QString timeStamp(const QDateTime& when);

// A count with "," between thousands ("#,###,###,###"); 0 is written "0".
QString countText(std::int64_t n);

// What the system's error number means, as a report line says it; a folder found swapped gets words of its own.
QString errorText(int error);

// The choices of one run as the report names them.
struct ReportSettings
{
    QString sourceRoot; // POSIX path of the source root
    QString destRoot;
    QString sfolder; // the subfolder texts as typed
    QString dfolder;
    bool move = false;
    bool sourceShortNames = false; // the source home folders carry short names
    bool destShortNames = false;
};

// The six header lines, each ended by a carriage return.
QString header(const ReportSettings& settings, const QDateTime& when);

// The block of one pair: four opening lines (which subfolder goes where), one line of what happened, and the
// separator line. The line of what happened is made of the texts below, one after the other.
QString blockOpening(const QString& sourceFolder, const QString& destFolder);
QString notWriteable(); // the destination subfolder cannot be written: nothing was done
QString transferring(bool move);
QString verifying();
QString successful();
QString blockClosing(); // ends the line of what happened, then the separator line
// Some entries of the pair could not be moved or copied: how many and the first reason, then a blank.
QString transferFailed(bool move, std::int64_t failures, const QString& reason);
// A line of its own for a socket the transfer left out: it belongs to the process listening on it.
QString socketLeftOut(const QString& path);
// Verification of a move: visible files stayed in the source subfolder.
QString moveCountsDiffer();
// Verification of a copy: the two counts.
QString copyCountsDiffer(std::int64_t destination, std::int64_t source);
// Verification where a folder of the tree could not be listed: its count means nothing, and the folder is named.
QString listingFailed(const QString& folder, const QString& reason);
// Verification of a pair whose transfer failed: whatever the counts say, the pair is not what the source was.
QString transferIncomplete();
// An entry of the verification failures: the source subfolder's name, " to ", the destination subfolder's path.
QString verifyFailureEntry(const QString& sourceFolderName, const QString& destFolder);
// An entry of the transfer failures: the destination subfolder's path and, in brackets, the first reason.
QString transferFailureEntry(const QString& destFolder, const QString& reason);

// A folder of a pair that is there but could not be opened, or listed, for the reason given (too many open files, an
// I/O error, no permission): the pair fails, and nothing of it is moved or copied.
QString notOpened(const QString& folder, const QString& reason);
QString notRead(const QString& folder, const QString& reason);

// An entry of the pairs passed over: the two subfolders and, in brackets, why nothing of the pair was moved or
// copied, or why part of it was left alone.
QString passedOverEntry(const QString& sourceFolder, const QString& destFolder, const QString& reason);
// The reasons a pair is passed over: a subfolder text with a level such as ".." names no folder of the home folder;
// the destination subfolder could not be made; a subfolder is a link, which is never followed; a folder was swapped
// for a link or another folder while the run worked in it.
QString leadsOutside();
QString notMade(const QString& reason);
QString isLink(const QString& path);
QString wasSwapped(const QString& path);

// The tail: each section that has entries, in the order write failures (destinations that were not writeable),
// transfer failures (pairs where items could not be moved or copied for another reason), pairs passed over,
// verification failures, unmatched names, unmatched folders.
QString tail(const QStringList& writeFailures, const QStringList& transferFailures, const QStringList& verifyFailures,
             const QStringList& unmatchedNames, const QStringList& unmatchedFolders,
             const QStringList& passedOver = {});

// The end lines, without a final carriage return: every pair was done; every pair was tried but some failed, were
// not verified or were passed over (the tail names them); the stop request ended the run.
QString completedLine(const QDateTime& when);
QString incompleteLine(const QDateTime& when);
QString cancelledLine(const QDateTime& when);

// Writes the report's text to the file with its lines ended as this system's text files end them (each carriage
// return, or CR LF, of the report written as a line feed, and a line feed after the last line), aside and then in
// place of any old file. False with the reason in *error when it cannot be written; the old file stays.
bool saveReport(const kit::FolderItem& file, const QString& text, QString* error);
// The alert of a failed save: "Unable to create the file." and where.
QString saveFailedMessage();
QString saveFailedExplanation(const kit::FolderItem& file, const QString& error);

} // namespace movertool
