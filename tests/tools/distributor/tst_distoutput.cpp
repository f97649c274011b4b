/*
 * Feeds DistOutput text in pieces, as a running script would deliver it, and checks what it makes
 * of each line: log text, a progress count, an end mark or noise to drop. The log and the count
 * are the caller's own variables, handed over at construction and changed as reads arrive, so the
 * tests compare those directly and ask the object only whether the run ended or failed. The end
 * token is set before the first read, and finish() comes after the last one to settle a line left
 * without its newline. The free function cutFolders is tested apart, from a folder list and a
 * count.
 */
#include "tools/distributor/DistOutput.h"

#include <QTest>

using namespace distributortool;

// The script's output as the run reads it. Each case is a list of reads; the log and the progress count that
// result must not depend on where the reads were cut.
class TestDistOutput : public QObject
{
    Q_OBJECT

private slots:
    void lines_data()
    {
        QTest::addColumn<QStringList>("reads");
        QTest::addColumn<QString>("log");
        // A row expecting -1 says that no progress line was taken, since lines() starts the count
        // there; 0 is what a progress line without a number gives.
        QTest::addColumn<int>("progress");
        QTest::addColumn<bool>("finished");
        QTest::newRow("a folder done") << QStringList{"/Users/alice/\npp1\n"} << "/Users/alice/\n" << 1 << false;
        QTest::newRow("progress in capitals") << QStringList{"PP7\n"} << "" << 7 << false;
        // The earlier pp3 matters: the count has to go from 3 back to 0, which shows that a bare
        // pp is taken as progress and not passed over.
        QTest::newRow("pp alone") << QStringList{"pp3\npp\n"} << "" << 0 << false;
        QTest::newRow("pp and a letter") << QStringList{"pp3\nppx\n"} << "" << 0 << false;
        // Reading the number stops at the first character that is no digit, so pp12p4 gives 12,
        // and the rest of the line is not logged.
        QTest::newRow("pp, number and more") << QStringList{"pp12p4\n"} << "" << 12 << false;
        QTest::newRow("empty lines and the shell's lines dropped")
            << QStringList{"\n\nbash-5.2$ /usr/bin/sudo x\nBASH\nkept\n"} << "kept\n" << -1 << false;
        QTest::newRow("tool messages kept") << QStringList{"cp: cannot stat 'x': No such file or directory\n"}
                                            << "cp: cannot stat 'x': No such file or directory\n" << -1 << false;
        QTest::newRow("end line not logged") << QStringList{"pp2\n---Finished--- t0k\n"} << "" << 2 << true;
        // A terminal ends lines with "\r\n"; if the "\r" stayed on the line, the token would not
        // match and the run would seem unfinished.
        QTest::newRow("end line from the terminal") << QStringList{"pp2\r\n---Finished--- t0k\r\n"} << "" << 2 << true;
        QTest::newRow("end line split across reads")
            << QStringList{"pp2\n---Fini", "shed--- t", "0k\n"} << "" << 2 << true;
        QTest::newRow("end line cut right after it") << QStringList{"---Finished--- t0k"} << "" << -1 << true;
        // The bare marker is kept out of the log although it ends nothing, while a marker followed
        // by a wrong token, as in the next row, is logged like ordinary text.
        QTest::newRow("end marker without the run's token is not the end")
            << QStringList{"---Finished---\n"} << "" << -1 << false;
        QTest::newRow("another run's token is not the end")
            << QStringList{"---Finished--- f00\n"} << "---Finished--- f00\n" << -1 << false;
        QTest::newRow("a name holding the end line is not the end")
            << QStringList{"/Users/a---Finished--- t0k/\n"} << "/Users/a---Finished--- t0k/\n" << -1 << false;
        QTest::newRow("a line cut in two is one line")
            << QStringList{"/Users/al", "ice/Documents/\np", "p1\n"} << "/Users/alice/Documents/\n" << 1 << false;
        QTest::newRow("end marker in other case is not the end")
            << QStringList{"---finished---\n"} << "" << -1 << false;
        // The log gains a newline after "last" that the script did not send.
        QTest::newRow("unfinished last line kept at the end") << QStringList{"done\nlast"} << "done\nlast\n" << -1
                                                             << false;
    }

    void lines()
    {
        QFETCH(QStringList, reads);
        QFETCH(QString, log);
        QFETCH(int, progress);
        QFETCH(bool, finished);
        QString gotLog;
        int gotProgress = -1;
        DistOutput output(gotLog, gotProgress);
        output.setEndToken(QStringLiteral("t0k"));
        // With false, the rule that drops the script's start line stays out of these cases;
        // startLineRule() covers it.
        for (const QString& read : reads)
            output.handle(read, false);
        output.finish();
        QCOMPARE(output.finished(), finished);
        QCOMPARE(gotLog, log);
        QCOMPARE(gotProgress, progress);
    }

    // The helper reached its end but a step failed somewhere: the run's failed line ends the run as a failure; the
    // bare marker or another run's token is no end.
    void failedEndLine_data()
    {
        QTest::addColumn<QStringList>("reads");
        QTest::addColumn<QString>("log");
        QTest::addColumn<bool>("finished");
        // A failed line sets both finished and failed, the plain end line only finished, so
        // finished() alone does not tell success from failure.
        QTest::addColumn<bool>("failed");
        QTest::newRow("failed line") << QStringList{"Not served whole: 1 of 2 folders\n---Failed--- t0k\n"}
                                     << "Not served whole: 1 of 2 folders\n"
                                     << true << true;
        QTest::newRow("failed line from the terminal, split")
            << QStringList{"pp2\r\n---Fai", "led--- t0k\r\n"} << "" << true << true;
        QTest::newRow("end line is no failure") << QStringList{"---Finished--- t0k\n"} << "" << true << false;
        QTest::newRow("bare marker") << QStringList{"---Failed---\n"} << "" << false << false;
        QTest::newRow("another run's token") << QStringList{"---Failed--- f00\n"} << "---Failed--- f00\n"
                                             << false << false;
    }
    void failedEndLine()
    {
        QFETCH(QStringList, reads);
        QFETCH(QString, log);
        QFETCH(bool, finished);
        QFETCH(bool, failed);
        QString gotLog;
        // The constructor needs a count to write to; its value is not compared here, not even in
        // the row that sends pp2.
        int progress = -1;
        DistOutput output(gotLog, progress);
        output.setEndToken(QStringLiteral("t0k"));
        for (const QString& read : reads)
            output.handle(read, false);
        output.finish();
        QCOMPARE(output.finished(), finished);
        QCOMPARE(output.failed(), failed);
        QCOMPARE(gotLog, log);
    }

    // The script's first line is dropped when it comes with the text read when sudo started the script; later
    // lines holding those words are the script's own output and are kept.
    void startLineRule()
    {
        QString log;
        int progress = 0;
        DistOutput output(log, progress);
        // The start line is cut after "executing" and its rest comes with false, so the permission
        // to drop it has to last until that line is complete. The password prompt before it is a
        // line of its own and stays in the log.
        output.handle(QStringLiteral("Password [kavrelund 1]: \nPID 42 executing"), true);
        output.handle(QStringLiteral(" as user 0\n/Users/alice/\n"), false);
        output.handle(QStringLiteral("a file named executing as user\n"), false);
        QCOMPARE(log, QStringLiteral("Password [kavrelund 1]: \n/Users/alice/\na file named executing as user\n"));

        QString plain;
        // A fresh object is needed, as the first one has already dropped its start line. Here the
        // same words come first but with false, so they are kept.
        DistOutput later(plain, progress);
        later.handle(QStringLiteral("PID 42 executing as user 0\n"), false);
        QCOMPARE(plain, QStringLiteral("PID 42 executing as user 0\n"));
    }

    // A run cut in the middle of its folders names the first and last it served and the first and last it did not
    // serve, or not whole; a run that did them all says nothing.
    void cutFolders_data()
    {
        QTest::addColumn<int>("folders");
        QTest::addColumn<int>("done");
        QTest::addColumn<QString>("said");
        const QString again = QStringLiteral(". Running the job again serves its folders again, these among them.");
        QTest::newRow("none done") << 3 << 0
                                   << "\rThe run was cut off after 0 of 3 folders: no folder was served whole; not "
                                      "served, or not whole: /h/u0/ to /h/u2/ (3 folders)" + again;
        // With 3 folders and 1 done, the served part is u0 alone, named without a range or a
        // count, and the rest runs from u1 to u2, 2 folders.
        QTest::newRow("one done") << 3 << 1
                                  << "\rThe run was cut off after 1 of 3 folders: served: /h/u0/; not served, or not "
                                     "whole: /h/u1/ to /h/u2/ (2 folders)" + again;
        QTest::newRow("all but the last") << 4 << 3
                                          << "\rThe run was cut off after 3 of 4 folders: served: /h/u0/ to /h/u2/ (3 "
                                             "folders); not served, or not whole: /h/u3/" + again;
        QTest::newRow("all done") << 3 << 3 << QString();
        // A count of 7 for 3 folders has to be treated as all done; taken as an index it would
        // point past the end of the list.
        QTest::newRow("a count past the folders") << 3 << 7 << QString();
    }
    void cutFolders()
    {
        QFETCH(int, folders);
        QFETCH(int, done);
        QFETCH(QString, said);
        QStringList list;
        // The entries end in "\r" as the job's LogFolder entries do, and the expected sentences
        // show the paths without it.
        for (int i = 0; i < folders; ++i)
            list.append(QStringLiteral("/h/u%1/\r").arg(i));
        // The namespace is needed: inside the class the plain name finds this test slot, which
        // takes no arguments, instead of the function under test.
        QCOMPARE(distributortool::cutFolders(list, done), said);
    }
};

QTEST_GUILESS_MAIN(TestDistOutput)
#include "tst_distoutput.moc"
