// Deriving 200,000 passwords: on the built-in list and on an administrator's list, with the default formula and a
// heavier one, on the main context and inside a cooperative worker (the export threads). The target is under
// 0.5 s on one core for each run. The custom text export's evaluation of a typical column set is shown beside.

#include "accounts/Module1.h"
#include "accounts/PasswordDerivation.h"
#include "accounts/TextFields.h"
#include "accounts/UsersModule.h"
#include "accounts/WordList.h"
#include "kit/CoopThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

// Rows are numbered from 1 to this value everywhere below, and the time per row is divided by it.
constexpr int rows = 200'000;

void fillTable()
{
    Module1::init();
    Module1::vchr9 = "\t";
    Module1::vchr10 = "\n";
    Module1::vchr13 = "\r";
    Module1::Users[0] = std::make_shared<UClass>();
    Module1::RedimReset();
    Module1::numofusers = rows;
    // The loop below writes by index up to rows, so the user arrays need rows + 1 entries before
    // it starts.
    Module1::RedimImport(rows);
    const QStringList first{"Anna", "Jos\u00E9", "Bj\u00F6rn", "Mia", "Liam", "Zo\u00EB", "Noah", "Emma"};
    const QStringList last{"Berg", "M\u00FCller", "Smith-Jones", "O'Neil", "Garc\u00EDa", "Lee", "Nakamura"};
    // The 8 first and 7 last names repeat as a pair every 56 rows; the row number at the end keeps
    // user names and short names distinct. Row 1 becomes "José Müller1", short name "j1", uid
    // 1026, group "class 1".
    for (int i = 1; i <= rows; ++i) {
        UsersModule::firstname[i] = first[i % first.size()];
        UsersModule::lastname[i] = last[i % last.size()];
        UsersModule::username[i] = UsersModule::firstname[i] + u' ' + UsersModule::lastname[i] + QString::number(i);
        UsersModule::ASIPShort[i] = UsersModule::firstname[i].left(1).toLower() + QString::number(i);
        UsersModule::uid[i] = 1025 + i;
        UsersModule::ASIPGroupI[i] = QStringLiteral("class %1").arg(i % 40);
        Module1::studentID[i] = QString::number(20230000 + i);
    }
    Module1::ReadSourceText();
    Module1::mpass = "tulip77";
}

// Times one password for each row under the formula and word list that main has put in Module1's
// shared fields, so these must be set before the run.
qint64 derive()
{
    QElapsedTimer clock;
    clock.start();
    qint64 length = 0;
    for (int i = 1; i <= rows; ++i)
        length += Module1::makepassword(UsersModule::username[i], i).size();
    // The summed lengths put every result to use, and a sum of zero shows that the timed loop
    // produced nothing.
    if (length == 0)
        std::printf("no passwords?\n");
    return clock.nsecsElapsed();
}

qint64 columns()
{
    // Built before the clock starts, so only the 1.6 million CustomStor calls (8 columns for
    // 200,000 rows) are timed.
    const QStringList set{"<Kavrelund Short Name>",
                          "<Kavrelund Username>",
                          "<Kavrelund Password>",
                          "<First Name>",
                          "<Last Name>",
                          "<Imported Group>",
                          "<Kavrelund User ID>",
                          "<empty>"};
    QElapsedTimer clock;
    clock.start();
    qint64 length = 0;
    for (int i = 1; i <= rows; ++i)
        for (int c = 0; c < set.size(); ++c)
            length += Module1::CustomStor(c, i, 0, 1025 + i, set[c], Module1::ValueTags::Guarded).size();
    if (length == 0)
        std::printf("no columns?\n");
    return clock.nsecsElapsed();
}

// The best of three passes, so that another program's load on the machine counts as little as possible.
void run(const char* what, QCoreApplication& app, qint64 (*work)(), bool inWorker, qint64 limitNs)
{
    qint64 best = 0;
    for (int pass = 0; pass < 3; ++pass) {
        qint64 ns = 0;
        if (!inWorker) {
            ns = work();
        } else {
            // The worker writes ns by reference; worker and ns both live until the end of the
            // pass, after app.exec() has returned. The clock runs inside work, so starting the
            // thread and the event loop is not counted.
            kit::Thread worker([&] { ns = work(); });
            // Connected before Start, so that the end of the work cannot be missed, which would
            // leave app.exec() running.
            QObject::connect(&worker, &kit::Thread::finished, &app, &QCoreApplication::quit);
            worker.Start();
            app.exec();
        }
        // The first pass must set best, as its initial 0 would beat any real time.
        if (pass == 0 || ns < best)
            best = ns;
    }
    // A limit of 0 means no target. A best of 400,000,000 ns prints as 400.0 ms and 2.00 us/row.
    std::printf("%-52s %8.1f ms  %5.2f us/row%s\n", what, double(best) / 1e6, double(best) / 1e3 / rows,
                limitNs > 0 && best >= limitNs ? "  OVER THE TARGET" : "");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    fillTable();
    // In nanoseconds; over 200,000 rows it allows 2.5 us for each password.
    constexpr qint64 target = 500'000'000;

    std::printf("built-in list, %d words\n", Module1::numofwords);
    Module1::pwformulation = "<aw><n2>";
    run("built-in list, <aw><n2>, main context", app, derive, false, target);
    run("built-in list, <aw><n2>, cooperative worker", app, derive, true, target);
    Module1::pwformulation = "<Fw>-<sw3><n4><uname>";
    run("built-in list, <Fw>-<sw3><n4><uname>, main context", app, derive, false, target);

    // The empty string takes index 0, so the 5,000 words sit at 1 to 5000 and the count is one
    // less than the list's size.
    Module1::WordsCustom = QStringList{QString()};
    for (int i = 0; i < 5000; ++i) // a third of the words too long for <aw>
        Module1::WordsCustom.append((i % 3 ? QStringLiteral("w%1") : QStringLiteral("longword%1")).arg(i));
    Module1::numofwordsCustom = 5000;
    std::printf("custom list, %d words\n", Module1::numofwordsCustom);
    Module1::pwformulation = "<aw><n2>";
    run("custom list, <aw><n2>, main context", app, derive, false, target);
    Module1::pwformulation = "<Fw>-<sw3><n4><uname>";
    run("custom list, <Fw>-<sw3><n4><uname>, cooperative worker", app, derive, true, target);

    // Drops the custom words, so that the export run does not draw on them.
    Module1::WordsCustom = QStringList{QString()};
    Module1::numofwordsCustom = 0;
    Module1::pwformulation = "<aw><n2>";
    run("text export, 8 columns with a password (no target)", app, columns, false, 0);
    return 0;
}
