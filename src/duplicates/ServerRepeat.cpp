// Repeat mode of the check against the server: while the user-name template makes several accounts of every person,
// each of those accounts is compared with the server's accounts, and every match is reported (nothing is numbered).
#include "duplicates/ServerIndex.h"
#include "duplicates/ServerPasses.h"

#include "accounts/Module1.h"
#include "accounts/UserNameTemplate.h"
#include "accounts/UsersModule.h"

namespace dupcheck::server::detail {

bool repeatModeStep(const ServerRecords& records, const Index& index, const std::function<bool()>& keepGoing,
                    bool* conflict)
{
    using dupcheck::CR;
    std::vector<Line> lines;
    const int repeats = Module1::urpt;
    const int n = Module1::numofusers;
    // The lines of one account against one record come in the order: user ID, its short names against the record
    // names, its short names against the real name, its user name against the record names, against the real name.
    // They are found here kind by kind over all records; writeLines() puts them back in record order.
    auto add = [&](int s, int row, const QString& text) { lines.push_back({s, row, false, CR() + text}); };
    auto serverUid = [&](int s) { return uidText(records[size_t(s)].uid); };

    bool completed = true;
    for (int i = 1; i <= n && completed; ++i) {
        const QString user = UsersModule::username[i];
        const QString shortNames = UsersModule::ASIPShort[i];
        const int p = dupcheck::partCount(shortNames);
        for (int k = 1; k <= repeats; ++k) {
            const QString ourUser = Module1::DisplayRepeat(user, k);
            QStringList ourParts;
            for (int a = 1; a <= p; ++a)
                ourParts.append(Module1::DisplayRepeat(dupcheck::partOf(shortNames, a), k));

            std::int64_t uid = 0;
            if (exportedUid(i, k, &uid))
                if (const auto* hits = hitsOf(index.uids, uid))
                    for (const int s : *hits)
                        add(s, i,
                            QStringLiteral("User ID conflict between: ") + uidText(uid) +
                                QStringLiteral(" and server: ") + serverUid(s));
            for (const QString& part : ourParts)
                if (!part.isEmpty())
                    if (const auto* hits = hitsOf(index.names, foldKey(part)))
                        for (const NameHit& hit : *hits)
                            add(hit.record, i,
                                QStringLiteral("Short Name conflict between: ") + part +
                                    QStringLiteral(" and server Short Name (UID ") + serverUid(hit.record) + u')');
            for (const QString& part : ourParts)
                if (!part.isEmpty())
                    if (const auto* hits = hitsOf(index.realNames, foldKey(part)))
                        for (const int s : *hits)
                            add(s, i,
                                QStringLiteral("Short Name conflict between: ") + part +
                                    QStringLiteral(" and server Real Name (UID ") + serverUid(s) + u')');
            if (!ourUser.isEmpty()) {
                const QString key = foldKey(ourUser);
                if (const auto* hits = hitsOf(index.names, key))
                    for (const NameHit& hit : *hits)
                        add(hit.record, i,
                            QStringLiteral("Username conflict between: ") + ourUser +
                                QStringLiteral(" and server Short Name (UID ") + serverUid(hit.record) + u')');
                if (const auto* hits = hitsOf(index.realNames, key))
                    for (const int s : *hits)
                        add(s, i,
                            QStringLiteral("Username conflict between: ") + ourUser +
                                QStringLiteral(" and server Real Name (UID ") + serverUid(s) + u')');
            }
        }
        completed = keepGoing();
    }
    if (!lines.empty())
        *conflict = true;
    writeLines(lines);
    return completed;
}

} // namespace dupcheck::server::detail
