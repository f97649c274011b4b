/*
 * Tests three functions that build on one another: hostsNames picks this computer's names out of
 * hosts file text, thisComputer gathers login, names and addresses from the system, and runsHere
 * judges a user and address against such a record. The table and the hosts text use made-up data,
 * so their results don't depend on the machine; the last test feeds the real system's record back
 * into runsHere. Addresses are held as raw bytes in network order, four for IPv4 and sixteen for
 * IPv6. Each test builds its own ThisComputer, so the tests share no state and may run in any
 * order.
 */
#include "tools/permissions/RunPlace.h"

#include <QTest>

#include <arpa/inet.h>
#include <unistd.h>

using permissionstool::ThisComputer;

namespace {

QByteArray v4(quint8 a, quint8 b, quint8 c, quint8 d)
{
    // The casts are needed because braces refuse a narrowing conversion; where char is signed, 192
    // becomes -64 with the same bits.
    const char bytes[] = {char(a), char(b), char(c), char(d)};
    return QByteArray(bytes, 4);
}

QByteArray v6(const char* text)
{
    return permissionstool::numericAddress(QString::fromLatin1(text));
}

// A school server as a test gives it: logged in as admin, its first address 192.168.1.20, a second interface, an
// IPv6 address and the names its host name and hosts file give.
ThisComputer server()
{
    ThisComputer here;
    here.login = QStringLiteral("admin");
    here.address = QStringLiteral("192.168.1.20");
    here.names = {QStringLiteral("kvserver"), QStringLiteral("kvserver.school.lan")};
    here.addresses = {v4(127, 0, 0, 1),   v4(192, 168, 1, 20), v4(10, 8, 0, 1),
                      v6("2001:db8::20"), v6("::1"),           v6("fe80::20")};
    return here;
}

} // namespace

// Whether a permission run is on this computer: the user logged in here and an address that is this computer's,
// however it is written; anything else goes over ssh.
class TestRunPlace : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this first and then runs decision() once for each row. The column names and
    // types must match the QFETCH lines there.
    void decision_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("local");

        QTest::newRow("the address new sets get") << "admin"
                                                  << "192.168.1.20" << true;
        QTest::newRow("login in other letter case") << "Admin"
                                                    << "192.168.1.20" << true;
        // A loopback address alone is not enough: the user must match too.
        QTest::newRow("another user here") << "teacher"
                                           << "127.0.0.1" << false;
        QTest::newRow("another user, the address new sets get") << "teacher"
                                                                << "192.168.1.20" << false;
        QTest::newRow("127.0.0.1") << "admin"
                                   << "127.0.0.1" << true;
        QTest::newRow("elsewhere in 127/8") << "admin"
                                            << "127.0.1.1" << true;
        QTest::newRow("127.255.255.254") << "admin"
                                         << "127.255.255.254" << true;
        // In the short form the last number fills all remaining bytes, so 127.1 is 127.0.0.1.
        QTest::newRow("short form 127.1") << "admin"
                                          << "127.1" << true;
        QTest::newRow("::1") << "admin"
                             << "::1" << true;
        QTest::newRow("::1 written out") << "admin"
                                         << "0:0:0:0:0:0:0:1" << true;
        QTest::newRow("::1 in brackets") << "admin"
                                         << "[::1]" << true;
        QTest::newRow("own IPv6 address in brackets") << "admin"
                                                      << "[2001:db8::20]" << true;
        QTest::newRow("another computer in brackets") << "admin"
                                                      << "[2001:db8::21]" << false;
        // Brackets are accepted around an IPv6 address only, so neither this nor the bracketed
        // name below counts, though both are local without brackets.
        QTest::newRow("an IPv4 loopback in brackets is no address") << "admin"
                                                                    << "[127.0.0.1]" << false;
        QTest::newRow("our name in brackets is no address") << "admin"
                                                            << "[kvserver]" << false;
        QTest::newRow("127.000.000.001") << "admin"
                                         << "127.000.000.001" << true;
        // Hexadecimal 7f is 127, which makes this the short form 127.1 again.
        QTest::newRow("0x7f.1") << "admin"
                                << "0x7f.1" << true;
        // The zone after the percent sign is no part of the sixteen bytes and must not stop the
        // match with the stored fe80::20.
        QTest::newRow("own link-local address with its zone") << "admin"
                                                              << "fe80::20%lo" << true;
        // The last four of these sixteen bytes are 127.0.0.1. The list has no such sixteen-byte
        // entry, so the IPv4 part has to be recognised.
        QTest::newRow("IPv4 loopback in IPv6 form") << "admin"
                                                    << "::ffff:127.0.0.1" << true;
        QTest::newRow("localhost") << "admin"
                                   << "localhost" << true;
        QTest::newRow("LOCALHOST.") << "admin"
                                    << "LOCALHOST." << true;
        QTest::newRow("host name") << "admin"
                                   << "kvserver" << true;
        QTest::newRow("host name in capitals") << "admin"
                                               << "KVSERVER" << true;
        QTest::newRow("full name") << "admin"
                                   << "kvserver.school.lan" << true;
        QTest::newRow("full name with final dot") << "admin"
                                                  << "kvserver.school.lan." << true;
        QTest::newRow("second interface") << "admin"
                                          << "10.8.0.1" << true;
        QTest::newRow("own IPv6 address") << "admin"
                                          << "2001:db8::20" << true;
        QTest::newRow("own IPv6 address, other writing") << "admin"
                                                         << "2001:DB8:0::20" << true;
        QTest::newRow("own address in IPv6 form") << "admin"
                                                  << "::ffff:192.168.1.20" << true;
        QTest::newRow("another computer") << "admin"
                                          << "192.168.1.21" << false;
        QTest::newRow("another computer's name") << "admin"
                                                 << "fileserver.school.lan" << false;
        QTest::newRow("a name that begins like ours") << "admin"
                                                      << "kvserver2" << false;
        QTest::newRow("our name in another domain") << "admin"
                                                    << "kvserver.other.org" << false;
        QTest::newRow("a name under localhost is no name of ours") << "admin"
                                                                   << "x.localhost.example" << false;
        QTest::newRow("any address") << "admin"
                                     << "0.0.0.0" << false;
        // Not local because server() has an address of its own; noInterfaceUp() covers the case
        // where an empty address is local.
        QTest::newRow("empty address") << "admin"
                                       << "" << false;
        // Names may end in a dot, but taking it off here leaves nothing, and that must not match
        // as a name or address.
        QTest::newRow("a dot") << "admin"
                               << "." << false;
        QTest::newRow("an option") << "admin"
                                   << "-oProxyCommand=x" << false;
        QTest::newRow("address with a blank") << "admin"
                                              << " 127.0.0.1" << false;
        QTest::newRow("loopback, then a NUL") << "admin" << QString("127.0.0.1") + QChar(0) + "10.9.9.9" << false;
        QTest::newRow("loopback, then a line break") << "admin"
                                                     << "127.0.0.1\nx" << false;
        QTest::newRow("10,000 characters") << "admin" << QString(10000, u'1') << false;
    }
    void decision()
    {
        QFETCH(QString, user);
        QFETCH(QString, address);
        QFETCH(bool, local);
        QCOMPARE(permissionstool::runsHere(user, address, server()), local);
    }

    // A computer with no interface up gives new sets an empty address, and a run of such a set stays local.
    void noInterfaceUp()
    {
        ThisComputer here;
        here.login = QStringLiteral("admin");
        // The empty address equals the empty here.address, though the lists of names and addresses
        // are empty as well.
        QVERIFY(permissionstool::runsHere(QStringLiteral("admin"), QString(), here));
        // localhost counts even when the computer's list of names doesn't hold it.
        QVERIFY(permissionstool::runsHere(QStringLiteral("admin"), QStringLiteral("localhost"), here));
        QVERIFY(!permissionstool::runsHere(QStringLiteral("admin"), QStringLiteral("10.0.0.5"), here));
    }

    // The hosts file gives names to loopback and own addresses; the names of other computers stay theirs.
    void hostsFileNames()
    {
        const QByteArray hosts = "127.0.0.1\tlocalhost\n"
                                 "127.0.1.1   kvserver.school.lan kvserver   # this computer\n"
                                 "::1 localhost ip6-localhost ip6-loopback\n"
                                 "# 192.168.1.20 commented.school.lan\n"
                                 "192.168.1.20 kv-lan\n"
                                 "192.168.1.30 fileserver.school.lan fileserver\n"
                                 "ff02::1 ip6-allnodes\n"
                                 "not-an-address lonely\n"
                                 "10.8.0.1\n";
        QCOMPARE(permissionstool::hostsNames(hosts, {v4(192, 168, 1, 20)}),
                 (QStringList{"localhost", "kvserver.school.lan", "kvserver", "localhost", "ip6-localhost",
                              "ip6-loopback", "kv-lan"}));
    }

    // The computer the test runs on: its host name and every address of its own are it.
    void thisComputerAsTheSystemGivesIt()
    {
        const ThisComputer here = permissionstool::thisComputer(QStringLiteral("admin"), QString());
        // gethostname need not terminate a name it cuts short; a zeroed buffer with its last byte
        // held back keeps the text terminated.
        char host[256] = {};
        QVERIFY(::gethostname(host, sizeof host - 1) == 0);
        QVERIFY(here.names.contains(QString::fromLocal8Bit(host)));
        QVERIFY(here.addresses.contains(v4(127, 0, 0, 1)));
        QVERIFY(permissionstool::runsHere(QStringLiteral("admin"), QString::fromLocal8Bit(host), here));
        for (const QByteArray& own : here.addresses) {
            char text[64] = {};
            // The byte count tells the family: four bytes are IPv4, otherwise IPv6. The 64
            // characters exceed the longest text inet_ntop writes, 46 with its terminator.
            QVERIFY(inet_ntop(own.size() == 4 ? AF_INET : AF_INET6, own.constData(), text, sizeof text));
            // Link-local addresses arrive here without a zone and must still be local. The text is
            // printed on failure to show which address was missed.
            QVERIFY2(permissionstool::runsHere(QStringLiteral("admin"), QString::fromLatin1(text), here), text);
        }
    }
};

// Creates an application object without a GUI, so the test needs no display.
QTEST_GUILESS_MAIN(TestRunPlace)
#include "tst_runplace.moc"
