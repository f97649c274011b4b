/*
 * Compares server records with the row table in rounds. Each round builds a fresh Pass, which
 * takes one record at a time through the rows and either reports a clash, which ends the check, or
 * numbers the row's name in place. Numbering sets a shared flag that calls for the internal checks
 * and then another round, because a new name may clash again. The table, the report text and the
 * append log are globals, so changes carry over from round to round.
 */
#pragma once

// The passes of the check against the server written out plainly: every server record in turn against every row
// (and in repeat mode every repeat), comparison after comparison, without indexes. The indexed passes must give
// exactly what this gives. It keeps the check's own decisions: an empty name equals nothing, user IDs are compared
// as 64-bit numbers, repeat mode compares the imported ID when no start is set, a rerun internal check that stops
// ends the check, and the passes are bounded.

#include "accounts/Module1.h"
#include "accounts/UserNameTemplate.h"
#include "accounts/UsersModule.h"
#include "duplicates/InternalChecks.h"
#include "duplicates/ServerPasses.h"

#include <cmath>

namespace transcription {

inline const QString CR = QStringLiteral("\r");

inline bool same(const QString& a, const QString& b)
{
    // Without the empty tests, a row with a blank name would clash with a record that has a blank
    // one.
    return !a.isEmpty() && !b.isEmpty() && QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

inline int parts(const QString& s)
{
    // Splitting an empty text would still give one entry, so it is counted as none here; "a,b"
    // counts as 2.
    return s.isEmpty() ? 0 : int(s.count(u',')) + 1;
}

// Entries count from 1. An i past the end gives an empty text, which same() never matches.
inline QString part(const QString& s, int i)
{
    return s.split(u',').value(i - 1);
}

// Gives a clashing name its next number, going by the row's number n and the last digit d of the
// server name (0 if that is not 1 to 9). "ann" with n 0 against "ann" becomes "ann1"; "ann1" with
// n 1 against "ann1" loses its 1 and becomes "ann2"; "ann3" with n 0 against "ann3" has no number
// of its own to drop and becomes "ann34".
inline void number(QString& name, int& n, const QString& server)
{
    Module1::stillhasdupsg = true;
    int d = 0;
    if (!server.isEmpty() && server.back() >= u'1' && server.back() <= u'9')
        d = server.back().digitValue();
    const QString text = QString::number(n);
    if ((n > 0 || d > 0) && name.endsWith(text))
        name.chop(text.size());
    n = n < d ? d + 1 : n + 1;
    name += QString::number(n);
}

// The state of one round. It holds references only, so the records and options must outlive it,
// and conflict starts out false each time.
struct Pass
{
    const dupcheck::server::ServerRecords& records;
    const dupcheck::Options& options;
    bool conflict = false;

    void report(const QString& line)
    {
        conflict = true;
        Module1::dupinfo += CR + line;
    }
    // Unlike report(), this leaves conflict alone: a numbered name does not stop the check.
    void log(const QString& a, const QString& b, const QString& c)
    {
        Module1::appendreport += CR + CR + a + CR + b + CR + c;
    }

    // Compares one record with one row. user and shorts refer to the table itself, so a name
    // numbered in an early comparison meets the later ones in its new form.
    void rowStep(const dupcheck::server::ServerRecord& rec, int r, std::int64_t& counter)
    {
        const QString uid = QString::number(rec.uid);
        QString& user = UsersModule::username[r];
        QString& shorts = UsersModule::ASIPShort[r];
        const QString full = UsersModule::fullname[r];
        // With a start set, IDs are counted up row by row, clash or not: from 501, the third row
        // is compared as 503. Otherwise the imported ID is used, where 0 means none.
        if (Module1::UIDStart != 0) {
            if (counter == rec.uid)
                report("User ID conflict between: " + QString::number(counter) + " and server: " + uid);
            ++counter;
        } else if (UsersModule::uid[r] != 0 && UsersModule::uid[r] == rec.uid) {
            report("User ID conflict between: " + QString::number(UsersModule::uid[r]) + " and server: " + uid);
        }
        if (same(user, rec.realName)) {
            if (!options.numbering()) {
                report("Username conflict between: " + user + " and server Real Name (UID " + uid + ")");
            } else {
                number(user, UsersModule::anrn[r], rec.realName);
                // The log gives the server's spelling as the old name, because user already holds
                // the new one.
                log("Username: " + rec.realName + "; Fullname: " + full,
                    " conflicted with server Real Name (UID " + uid + ")",
                    " Resolved by changing our Username to " + user);
            }
        }
        const int p = parts(shorts);
        const int q = int(rec.names.size());
        for (int i = 1; i <= p; ++i)
            for (int j = 1; j <= q; ++j)
                if (same(rec.names[j - 1], part(shorts, i))) {
                    // Only a single short name against a single server name is numbered. number()
                    // works on the end of the whole text, so in a list it would change just the
                    // last entry; lists are reported instead.
                    if (options.numbering() && p == 1 && q == 1) {
                        number(shorts, UsersModule::ansn[r], rec.names[j - 1]);
                        log("Short Name: " + rec.names[j - 1] + "; Fullname: " + full,
                            " conflicted with server Short Name (UID " + uid + ")",
                            " Resolved by changing our Short Name to " + shorts);
                    } else {
                        report("Short Name conflict between: " + part(shorts, i) + " and server Short Name (UID " +
                               uid + ")");
                    }
                }
        for (int i = 1; i <= p; ++i)
            if (same(rec.realName, part(shorts, i))) {
                // The real name is one name, so only our side has to be a single entry.
                if (options.numbering() && p == 1) {
                    number(shorts, UsersModule::ansn[r], rec.realName);
                    log("Short Name: " + rec.realName + "; Fullname: " + full,
                        " conflicted with server Real Name (UID " + uid + ")",
                        " Resolved by changing our Short Name to " + shorts);
                } else {
                    report("Short Name conflict between: " + part(shorts, i) + " and server Real Name (UID " + uid +
                           ")");
                }
            }
        for (int j = 1; j <= q; ++j)
            if (same(rec.names[j - 1], user)) {
                if (options.numbering() && q == 1) {
                    number(user, UsersModule::anrn[r], rec.names[j - 1]);
                    log("Username: " + rec.namesText + "; Fullname: " + full,
                        " conflicted with server Short Name (UID " + uid + ")",
                        " Resolved by changing our Username to " + user);
                } else {
                    report("Username conflict between: " + user + " and server Short Name (UID " + uid + ")");
                }
            }
    }

    // Compares one record with every repeat of every row. Nothing is numbered here, whatever the
    // options say, so repeat mode needs no second round.
    void repeatStep(const dupcheck::server::ServerRecord& rec, std::int64_t& counter)
    {
        const QString uid = QString::number(rec.uid);
        for (int i = 1; i <= Module1::numofusers; ++i) {
            const int p = parts(UsersModule::ASIPShort[i]);
            const int q = int(rec.names.size());
            for (int k = 1; k <= Module1::urpt; ++k) {
                const QString user = Module1::DisplayRepeat(UsersModule::username[i], k);
                // The list is split first and each entry is then written out for repeat k.
                auto ours = [&](int a) { return Module1::DisplayRepeat(part(UsersModule::ASIPShort[i], a), k); };
                if (Module1::UIDStart != 0) {
                    if (counter == rec.uid)
                        report("User ID conflict between: " + QString::number(counter) + " and server: " + uid);
                    // The count runs through the repeats: from 501 with three repeats, row 2
                    // begins at 504. An imported ID stays the same for all repeats, so its clash
                    // is reported once for each.
                    ++counter;
                } else if (UsersModule::uid[i] != 0 && UsersModule::uid[i] == rec.uid) {
                    report("User ID conflict between: " + QString::number(UsersModule::uid[i]) + " and server: " + uid);
                }
                for (int a = 1; a <= p; ++a)
                    for (int b = 1; b <= q; ++b)
                        if (same(rec.names[b - 1], ours(a)))
                            report("Short Name conflict between: " + ours(a) + " and server Short Name (UID " + uid +
                                   ")");
                for (int a = 1; a <= p; ++a)
                    if (same(rec.realName, ours(a)))
                        report("Short Name conflict between: " + ours(a) + " and server Real Name (UID " + uid + ")");
                for (int b = 1; b <= q; ++b)
                    if (same(rec.names[b - 1], user))
                        report("Username conflict between: " + user + " and server Short Name (UID " + uid + ")");
                if (same(rec.realName, user))
                    report("Username conflict between: " + user + " and server Real Name (UID " + uid + ")");
            }
        }
    }
};

// The passes, entered with Module1::dupinfo holding the heading, as dupcheck::server::runPasses is.
inline bool passes(const dupcheck::server::ServerRecords& records, const dupcheck::Options& options)
{
    const int limit = dupcheck::server::serverPassLimit(Module1::numofusers, records.size());
    for (int pass = 1;; ++pass) {
        // Tested before the round starts, so exactly limit rounds may run.
        if (pass > limit) {
            Module1::dupinfo = QStringLiteral("Duplicate checking against the server stopped: after %1 passes, "
                                              "appending numbers still made names equal to server names.")
                                   .arg(limit);
            return dupcheck::stopOutcome(options);
        }
        // The round before replaced the heading with its closing text, and the internal checks may
        // have written there too.
        if (pass > 1)
            Module1::dupinfo = dupcheck::server::reportHeading();
        // Left set from the last round, this would call for more rounds until the limit.
        Module1::stillhasdupsg = false;
        Module1::appendreport += dupcheck::server::passHeading();
        Pass p{records, options};
        for (const dupcheck::server::ServerRecord& rec : records) {
            // Starts afresh for each record, since each one is compared with the whole table. A
            // fraction in the start is dropped.
            std::int64_t counter = std::int64_t(std::trunc(Module1::UIDStart));
            if (Module1::urpt != 0)
                p.repeatStep(rec, counter);
            else
                for (int r = 1; r <= Module1::numofusers; ++r)
                    p.rowStep(rec, r, counter);
        }
        // A reported clash wins over numbering done in the same round; the names numbered so far
        // stay in the table.
        if (p.conflict)
            return dupcheck::stopOutcome(options);
        Module1::dupinfo = QStringLiteral("No server duplicates to report.");
        if (!Module1::stillhasdupsg)
            return false;
        Module1::appendreport += CR + CR;
        // Numbering against the server can make two rows equal. User names go first, and if that
        // check stops, the short names are not looked at and its report text stands.
        if (dupcheck::checkUserNames(options) || dupcheck::checkShortNames(options))
            return true;
    }
}

} // namespace transcription
