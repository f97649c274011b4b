#include "accounts/UserNameAssembly.h"

#include "accounts/Accents.h"
#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "accounts/RowTags.h"
#include "accounts/UserNameTemplate.h"
#include "accounts/UsersModule.h"
#include "kit/CoopThread.h"
#include "kit/KitString.h"
#include "kit/TextArena.h"

namespace Module1 {

namespace {

// A full name without first and last name: the last blank-separated field becomes the last name, everything
// before it the first name.
void splitFullName(int i)
{
    using namespace UsersModule;
    const QString& full = std::as_const(fullname).at(i);
    const QString last = kit::NthField(full, QStringLiteral(" "), kit::CountFields(full, QStringLiteral(" ")));
    firstname[i] = kit::Trim(kit::Left(full, kit::Len(full) - kit::Len(last)));
    lastname[i] = kit::Trim(last);
}

// "first last" in one buffer of its size: the table keeps it for every row.
QString joinedName(const QString& first, const QString& last)
{
    QString name;
    name.reserve(first.size() + 1 + last.size());
    name.append(first).append(u' ').append(last);
    return name;
}

QString changeCase(const QString& name)
{
    if (kit::Same(casechange, QStringLiteral("lowercase")))
        return kit::Lowercase(name);
    if (kit::Same(casechange, QStringLiteral("uppercase")))
        return kit::Uppercase(name);
    if (kit::Same(casechange, QStringLiteral("titlecase")))
        return kit::Titlecase(name);
    return name;
}

} // namespace

bool Concatenation()
{
    using namespace UsersModule;
    const int n = numofusers;
    if (n <= 0)
        return true;

    // The arrays read here are read through constant references: an array shared with the grid or with the
    // arrays no one fills would otherwise be copied whole at its first element read, for nothing.
    const QStringList& importedNames = iusername;
    const QStringList& first = firstname;
    const QStringList& middle = middlename;
    const QStringList& last = lastname;
    const QStringList& full = fullname;
    const QStringList& group = ASIPGroupI;
    const QList<int>& ids = uid;
    // The full and user names made here lie side by side in the arena's blocks instead of a heap block each.
    kit::TextArena arena;
    const auto kept = [&arena](const QString& text) { return text.isEmpty() ? text : arena.make(text); };
    CancelPoll poll;
    for (int i = 1; i <= n; ++i) {
        if (!importedNames.at(i).isEmpty() && !oiu) {
            username[i] = importedNames.at(i);
            kit::YieldToNextThread();
            continue;
        }
        if (poll.cancelled())
            return false;

        if (!full.at(i).isEmpty() && first.at(i).isEmpty() && last.at(i).isEmpty())
            splitFullName(i);
        else if (!first.at(i).isEmpty() || !last.at(i).isEmpty())
            fullname[i] = kept(joinedName(first.at(i), last.at(i)));

        // The values stay guarded up to the per-row tags, so that tag text in a name part stays text.
        QString name = ConcSub(first.at(i), middle.at(i), last.at(i), ids.at(i), group.at(i),
                               UsersModule::cellRef(studentID, i), ValueTags::Guarded);
        name.replace(QChar(0x2019), QChar(u'\''));
        name = changeCase(name);
        if (removeaccents)
            name = StripAccents(name);
        // "<uname>" in the template stands for the name as stored at this point. A name without tags is that name.
        QString& user = username[i];
        user = ReleaseTags(name);
        if (name.contains(u'<'))
            user = preplace(name, i, 0, false);
        // A user name that reads as the full name (the common "first last") shares its text instead of keeping a
        // second copy for every row; whichever of the two changes later gets a text of its own.
        if (user == full.at(i) && !user.isSharedWith(full.at(i)))
            user = full.at(i);
        else if (!user.isSharedWith(full.at(i)))
            user = kept(user);
        kit::YieldToNextThread();
    }
    return true;
}

} // namespace Module1
