// What the Mover's tree work shares beside the copy itself: the failures of a walk, the names of staging items,
// the picture of a file that changed, the two sides a recursion holds, and the removal that falls back to the
// trash.
#include "tools/mover/TreeCopy.h"

#include "tools/mover/MigrationReport.h"

#include <algorithm>
#include <atomic>

#include <unistd.h>

namespace movertool {

void Tally::fail(int error, const Path& path)
{
    if (failures++ == 0) {
        firstError = error;
        firstPath = path;
    }
}

void Tally::failNoted(const Path& path, const QString& note)
{
    // EAGAIN only fills firstError here: the note appended next is what reason() shows, so the
    // text for this code does not reach the report line.
    fail(EAGAIN, path);
    notes.append(note);
}

void Tally::failChanged(const Path& path)
{
    failNoted(path, pathText(path) + QStringLiteral(" changed while it was copied"));
}

void Tally::failSwapped(const Path& path)
{
    failNoted(path, wasSwapped(pathText(path)));
}

QString Tally::reason() const
{
    // A note wins even over an unnamed failure that came before it. Three notes give the first
    // followed by "; 2 more", which counts notes, not all failures.
    if (!notes.isEmpty()) {
        return notes.size() == 1 ? notes.first()
                                 : notes.first() + QStringLiteral("; %1 more").arg(countText(notes.size() - 1));
    }
    return firstError ? errorText(firstError) : QString();
}

Path asideName(const Path& folder)
{
    // Pairs are copied on several threads at once: each staging name is this process's once.
    static std::atomic<std::uint64_t> counter{0};
    return childPath(folder, QByteArray(".kavrelund-") + QByteArray::number(qint64(::getpid())) + '-' +
                                 QByteArray::number(++counter) + ".part");
}

bool stagingName(const QByteArray& name, std::int64_t* pid)
{
    static const QByteArray prefix(".kavrelund-");
    static const QByteArray suffix(".part");
    if (!name.startsWith(prefix) || !name.endsWith(suffix))
        return false;
    // For ".kavrelund-412-7.part" this is "412-7", with the dash at 3. The prefix ends in "-" and
    // the suffix starts with ".", so the two cannot overlap and the length is never negative.
    const QByteArray middle = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
    const qsizetype dash = middle.indexOf('-');
    if (dash <= 0 || dash == middle.size() - 1)
        return false;
    auto digits = [](const QByteArray& text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const QByteArray process = middle.left(dash);
    // At most 18 digits fit a signed 64-bit number, so the conversion below cannot overflow. The
    // second number is never converted and needs no limit; a further dash in it fails the digit
    // test.
    if (!digits(process) || !digits(middle.mid(dash + 1)) || process.size() > 18)
        return false;
    if (pid)
        *pid = process.toLongLong();
    return true;
}

bool changedSince(const Entry& before, const Entry& now)
{
    return now.kind != before.kind || now.size != before.size || now.mtimeSec != before.mtimeSec ||
           now.mtimeNsec != before.mtimeNsec || now.ctimeSec != before.ctimeSec || now.ctimeNsec != before.ctimeNsec ||
           now.inode != before.inode || now.device != before.device;
}

bool Held::enter(const QByteArray& name, const Entry& seen)
{
    const struct stat st = seen.asStat();
    // Path and level move only after the chain has, so a refusal leaves all three in step, and
    // errno is still there for the caller to read.
    if (!chain.enter(name.toStdString(), &st))
        return false;
    path = childPath(path, name);
    madeLevels.push_back(false);
    return true;
}

void Held::adopt(int fd, const QByteArray& name, const Entry& made)
{
    chain.adopt(fd, name.toStdString(), made.asStat());
    path = childPath(path, name);
    madeLevels.push_back(true);
}

bool Held::leave()
{
    // Path and level go up even when the chain reports failure, so a caller that reads path
    // afterwards gets the folder above.
    const bool ok = chain.leave();
    path = parentPath(path);
    if (!madeLevels.empty())
        madeLevels.pop_back();
    return ok;
}

bool deleteAnything(FileSystem& fs, const Path& path)
{
    fs.removeTree(path);
    // What is found at the path decides, not what the removal reports; a path that was already
    // absent therefore counts as gone.
    if (!fs.stat(path).exists())
        return true;
    fs.trash(path);
    return !fs.stat(path).exists();
}

} // namespace movertool
