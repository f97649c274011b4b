// The words of ssh and sudo a permission run's login acts on: each rule takes the lines ssh and sudo write, word for
// word, and no line of a banner or a message of the day that only holds the same words.
#include "tools/permissions/LoginWords.h"

#include <QTest>

using namespace permissionstool::loginwords;

class TestLoginWords : public QObject
{
    Q_OBJECT
private slots:
    void rules_data()
    {
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("rule"); // the one rule that reads the text, "" for none
        // ssh's refusals: the ways of logging in it names, and only those.
        QTest::newRow("refusal with the host") << "admin@10.9.9.9: Permission denied (publickey,password)." << "denial";
        QTest::newRow("refusal without the host") << "Permission denied (publickey)." << "denial";
        QTest::newRow("refusal of every method")
            << "a@b: Permission denied (publickey,gssapi-keyex,gssapi-with-mic,password,keyboard-interactive,hostbased)."
            << "denial";
        QTest::newRow("an old ssh's refusal") << "Permission denied (gssapi,publickey,keyboard-interactive)"
                                              << "gssapi";
        QTest::newRow("a printer's refusal in a message of the day") << "Printer: Permission denied (guests)." << "";
        QTest::newRow("a method ssh does not name") << "Permission denied (publickey,guests)." << "";
        QTest::newRow("a method in capitals") << "Permission denied (PUBLICKEY)." << "";
        QTest::newRow("text after the brackets") << "Permission denied (password). Ask the office." << "";
        QTest::newRow("words around a refusal") << "Access is Permission denied (to guests)." << "";
        QTest::newRow("empty brackets") << "Permission denied ()." << "";
        QTest::newRow("a comma too many") << "Permission denied (publickey,)." << "";
        // ssh's warning blocks, word for word.
        QTest::newRow("changed host key") << "@    WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!     @"
                                          << "hostKey";
        QTest::newRow("DNS spoofing") << "@       WARNING: POSSIBLE DNS SPOOFING DETECTED!          @" << "hostKey";
        QTest::newRow("revoked host key") << "@       WARNING: REVOKED HOST KEY DETECTED!               @"
                                          << "hostKey";
        QTest::newRow("unprotected key file") << "@         WARNING: UNPROTECTED PRIVATE KEY FILE!          @"
                                              << "hostKey";
        QTest::newRow("a framed banner") << "@@@@@ WARNING: authorised use only @@@@@" << "";
        QTest::newRow("a banner in ssh's frame") << "@    WARNING: AUTHORISED USE ONLY!     @" << "";
        QTest::newRow("ssh's words in lower case") << "@    warning: remote host identification has changed!     @"
                                                   << "";
        QTest::newRow("a frame line alone") << "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@" << "";
        // The questions that follow a rejected password.
        QTest::newRow("ssh asks again") << "Permission denied, please try again." << "retry";
        QTest::newRow("sudo asks again") << "Sorry, try again." << "sudoRetry";
        QTest::newRow("a try again inside a sentence") << "Sorry, try again. The printer is busy." << "";
        // sudo's refusal and the login's greeting.
        QTest::newRow("not a sudoer") << "admin is not in the sudoers file.  This incident will be reported."
                                      << "notSudoer";
        QTest::newRow("last login") << "Last login: Mon Dec 14 09:12:01 2026 from 10.9.9.2" << "lastLogin";
        QTest::newRow("last login inside a line") << "Your Last login was yesterday" << "";
        // Lines are read whole, each without its outer blanks, from text whose line ends are carriage returns.
        QTest::newRow("a refusal among other lines")
            << "Welcome\r  admin@far: Permission denied (publickey,password).  \rbye" << "denial";
        QTest::newRow("a refusal split over two lines") << "admin@far: Permission denied\r(publickey)." << "";
    }
    void rules()
    {
        QFETCH(QString, said);
        QFETCH(QString, rule);
        const QStringList lines = saidLines(said);
        QCOMPARE(denialLine(lines) ? QString(denialLine(lines, QStringLiteral("gssapi,publickey,")) ? "gssapi" : "denial")
                                   : QString(hostKeyWarning(lines)   ? "hostKey"
                                             : retryLine(lines)      ? "retry"
                                             : sudoRetryLine(lines)  ? "sudoRetry"
                                             : notSudoerLine(lines)  ? "notSudoer"
                                             : lastLoginLine(lines)  ? "lastLogin"
                                                                     : ""),
                 rule);
    }

    void saidLinesAreTrimmedAndNeverEmpty()
    {
        QCOMPARE(saidLines("\r\r  a \r\rb\r"), QStringList({"a", "b"}));
        QCOMPARE(saidLines(""), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestLoginWords)
#include "tst_loginwords.moc"
