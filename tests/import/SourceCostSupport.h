#pragma once

#include "accounts/Module1.h"
#include "import/HandOver.h"
#include "import/SourceCost.h"
#include "import/SourceFile.h"
#include "kit/Memory.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <new>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// What the tests of a source's cost, of the memory available and of an import refused for want of it share: a roster
// of many rows, files written for them, a child run under a limit on address space and an earlier import to keep.
namespace sourcecost {

using importer::SourceCostMeter;
using importer::SourceProblem;

constexpr qint64 MB = 1024 * 1024;

inline qint64 costOf(const QString& text)
{
    SourceCostMeter meter;
    meter.feed(text);
    return meter.bytes();
}

// A roster of rows lines: a header, then names, a short name, a password and a class.
inline QByteArray roster(int rows)
{
    QByteArray text = "First Name,Last Name,Short Name,Password,Group(s)\n";
    text.reserve(rows * 40);
    for (int i = 1; i <= rows; ++i)
        text += "Anna,Lindqvist-" + QByteArray::number(i) + ",al" + QByteArray::number(i) + ",pw" +
                QByteArray::number(i % 97) + ",Class 5" + char('A' + i % 6) + '\n';
    return text;
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The address space this process has mapped, from /proc/self/status.
inline qint64 mappedSize()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Runs body in a forked child whose heap first grew by grown bytes, freed again but kept mapped by the allocator as
// a heap that served an earlier task keeps it, and whose limit on address space is then what it has mapped plus
// headroom bytes; the child's exit status (body's answer, 90 for memory it could not get, 91 when it ran long).
inline int underAddressSpaceLimit(qint64 grown, qint64 headroom, const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid > 0) {
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ::prctl(PR_SET_PDEATHSIG, SIGKILL); // ended with the test, however the test ends
    ::alarm(120);
    ::signal(SIGALRM, [](int) { ::_exit(91); });
    int code = 90;
    try {
        constexpr qint64 piece = 32 * 1024; // below what the allocator maps apart from its heap
        QList<void*> pieces;
        pieces.reserve(grown / piece);
        for (qint64 i = 0; i <= grown / piece; ++i)
            pieces.append(std::malloc(piece));
        void* pin = pieces.takeLast(); // the heap's last, kept: the freed pieces before it stay with the allocator
        for (void* p : pieces)
            std::free(p);
        pieces = {};
        const rlimit limit{rlim_t(mappedSize() + headroom), rlim_t(mappedSize() + headroom)};
        if (pin == nullptr || ::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(92);
        code = body();
    } catch (const std::bad_alloc&) {
        code = 90;
    }
    ::_exit(code);
}

inline void earlierImport()
{
    Module1::tline = {"", "old 1", "old 2"};
    Module1::numofusers = 2;
    Module1::delim = ",";
    Module1::IsXML = false;
    Module1::ImportedFileName = "earlier.csv";
    Module1::alert = Module1::AlertSlot();
}

} // namespace sourcecost
