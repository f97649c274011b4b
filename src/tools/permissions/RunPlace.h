#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Whether a permission run is on this computer or over ssh on another. A run is local when its user is the one
// logged in here and its address names this computer, however it is written: the address the pane fills in new sets
// (the computer's first address), any loopback address (127.0.0.0/8, ::1, an IPv4 loopback written in IPv6 form),
// "localhost", the computer's own names, and every address of its interfaces. Names are compared without regard to
// case and to a final "."; addresses by their value, so "127.1" and "0:0:0:0:0:0:0:1" are loopback too. Anything
// else is another computer, reached with ssh.
namespace permissionstool {

struct ThisComputer
{
    QString login;     // the user logged in here (Window1.whoami)
    QString address;   // the address new sets get (Window1.myIP); "" when no interface was up
    QStringList names; // its host name, the name's first label, and the names the hosts file gives its addresses
    QList<QByteArray> addresses; // every address of its interfaces: 4 bytes (IPv4) or 16 (IPv6)
};

// The decision, for the pane's "As User:" and "on computer at IP:" texts.
bool runsHere(const QString& user, const QString& address, const ThisComputer& here);

// The address written as a number ("10.0.0.5", "127.1", "fe80::1%eth0"): its 4 or 16 bytes; empty when it is a name
// or no address at all. Nothing is looked up.
QByteArray numericAddress(const QString& address);

// The names a hosts file (its text) gives to a loopback address or to one of ownAddresses.
QStringList hostsNames(const QByteArray& hostsText, const QList<QByteArray>& ownAddresses);

// This computer as the system describes it now (host name, interfaces, /etc/hosts), with the given login and address.
ThisComputer thisComputer(const QString& login, const QString& address);

} // namespace permissionstool
