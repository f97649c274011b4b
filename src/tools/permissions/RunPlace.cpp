/*
 * Tells a local run from a remote one by reducing addresses to their raw bytes, so that different
 * spellings of one address compare equal. thisComputer gathers the login, addresses and names, and
 * runsHere tests a user and address against them. A text that parses as a number is judged by its
 * bytes, other texts by name. The interface addresses must be gathered before the hosts file is
 * read, because hostsNames uses them to pick the lines that count.
 */
#include "tools/permissions/RunPlace.h"

#include "kit/KitString.h"

#include <QFile>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace permissionstool {

namespace {

// An IPv4 address written in IPv6 form (::ffff:a.b.c.d) is that IPv4 address.
QByteArray plainForm(const QByteArray& bytes)
{
    static const QByteArray mapped = QByteArray(10, '\0') + QByteArray(2, '\xff');
    if (bytes.size() == 16 && bytes.startsWith(mapped))
        return bytes.mid(12);
    return bytes;
}

bool isLoopback(const QByteArray& bytes)
{
    const QByteArray plain = plainForm(bytes);
    if (plain.size() == 4)
        return quint8(plain.at(0)) == 127;
    return plain == QByteArray(15, '\0') + QByteArray(1, '\1');
}

bool isOwn(const QByteArray& bytes, const QList<QByteArray>& own)
{
    const QByteArray plain = plainForm(bytes);
    if (isLoopback(plain))
        return true;
    for (const QByteArray& a : own) {
        // Both sides are reduced, so an IPv4 address matches its IPv6-mapped form whichever side
        // holds it.
        if (plainForm(a) == plain)
            return true;
    }
    return false;
}

// A host name as names are compared: a final "." (the root of the name space) does not count.
QString bareName(const QString& name)
{
    return name.endsWith(QLatin1Char('.')) ? name.chopped(1) : name;
}

// The bytes stay in network order, and an IPv6 scope such as "%eth0" is not part of them. Other
// address families give an empty result, which thisComputer skips.
QByteArray bytesOf(const sockaddr* address)
{
    if (address->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        return QByteArray(reinterpret_cast<const char*>(&in->sin_addr), 4);
    }
    if (address->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        return QByteArray(reinterpret_cast<const char*>(&in6->sin6_addr), 16);
    }
    return QByteArray();
}

} // namespace

QByteArray numericAddress(const QString& address)
{
    // A blank, a line break or a NUL is no part of an address (nor would the system's parser see past a NUL).
    if (address.isEmpty() ||
        std::any_of(address.begin(), address.end(), [](QChar c) { return c.unicode() <= u' ' || c.unicode() == 0x7f; }))
        return QByteArray();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // With this flag getaddrinfo fails on a host name instead of asking a name server, so the call
    // cannot wait on the network.
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    if (::getaddrinfo(address.toLocal8Bit().constData(), nullptr, &hints, &found) != 0 || !found)
        return QByteArray();
    const QByteArray bytes = bytesOf(found->ai_addr);
    ::freeaddrinfo(found);
    return bytes;
}

bool runsHere(const QString& user, const QString& address, const ThisComputer& here)
{
    // The user is tested first: another login makes the run remote even at a loopback address.
    if (!kit::Same(user, here.login))
        return false;
    if (kit::Same(address, here.address))
        return true;
    // An IPv6 address in brackets ("[::1]", as in a URL) is that address.
    const bool bracketed = address.size() > 2 && address.startsWith(u'[') && address.endsWith(u']');
    if (const QByteArray bytes = numericAddress(bracketed ? address.mid(1, address.size() - 2) : address);
        bytes.size() == 16 || (!bracketed && !bytes.isEmpty()))
        return isOwn(bytes, here.addresses);
    if (bracketed)
        return false;
    const QString name = bareName(address);
    // A lone "." is empty once its dot is gone and names no computer.
    if (name.isEmpty())
        return false;
    if (kit::Same(name, QStringLiteral("localhost")))
        return true;
    for (const QString& own : here.names) {
        if (kit::Same(name, bareName(own)))
            return true;
    }
    return false;
}

QStringList hostsNames(const QByteArray& hostsText, const QList<QByteArray>& ownAddresses)
{
    QStringList names;
    for (QByteArray line : hostsText.split('\n')) {
        if (const qsizetype hash = line.indexOf('#'); hash >= 0)
            line.truncate(hash);
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() < 2)
            continue;
        const QByteArray bytes = numericAddress(QString::fromLatin1(words.first()));
        if (bytes.isEmpty() || !isOwn(bytes, ownAddresses))
            continue;
        for (qsizetype k = 1; k < words.size(); ++k)
            names.append(QString::fromUtf8(words.at(k)));
    }
    return names;
}

ThisComputer thisComputer(const QString& login, const QString& address)
{
    ThisComputer here;
    here.login = login;
    here.address = address;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) == 0) {
        for (ifaddrs* a = list; a; a = a->ifa_next) {
            // getifaddrs may list an interface that has no address.
            if (!a->ifa_addr)
                continue;
            if (const QByteArray bytes = bytesOf(a->ifa_addr); !bytes.isEmpty())
                here.addresses.append(bytes);
        }
        ::freeifaddrs(list);
    }
    // The last byte is kept out of the call and stays zero, so even a cut-off name is terminated.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0 && host[0]) {
        const QString name = QString::fromLocal8Bit(host);
        here.names.append(name);
        // "box.example.org" also adds "box"; a leading dot adds no empty label.
        if (const qsizetype dot = name.indexOf(QLatin1Char('.')); dot > 0)
            here.names.append(name.left(dot));
    }
    QFile hosts(QStringLiteral("/etc/hosts"));
    // At most 1 MiB is read; a file that cannot be opened just adds no names.
    if (hosts.open(QIODevice::ReadOnly))
        here.names.append(hostsNames(hosts.read(1 << 20), here.addresses));
    return here;
}

} // namespace permissionstool
