// Formulating a large import: user name, short name and password formula for 200,000 rows, on the main context
// (the export commands) and inside a cooperative worker (the Mover), with the default templates and with heavier
// ones that use every numbered family. The target is under 1 s for the default templates on one core.

#include "accounts/Module1.h"
#include "accounts/PasswordFormula.h"
#include "accounts/RowLoop.h"
#include "accounts/RowTags.h"
#include "accounts/ShortNameTemplate.h"
#include "accounts/UserNameTemplate.h"
#include "accounts/UsersModule.h"
#include "kit/CoopThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int rows = 200'000;

void fillTable()
{
    Module1::init();
    Module1::vchr9 = "\t";
    Module1::vchr10 = "\n";
    Module1::vchr13 = "\r";
    Module1::legalsnchars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890-_.";
    Module1::Users[0] = std::make_shared<UClass>();
    Module1::RedimReset();
    Module1::numofusers = rows;
    Module1::RedimImport(rows);
    const QStringList first{"Anna", "Jos\u00E9", "Bj\u00F6rn", "Mia", "Liam", "Zo\u00EB", "Noah", "Emma"};
    const QStringList last{"Berg", "M\u00FCller", "Smith-Jones", "O'Neil", "Garc\u00EDa", "Lee", "Nakamura"};
    for (int i = 1; i <= rows; ++i) {
        UsersModule::firstname[i] = first[i % first.size()];
        UsersModule::lastname[i] = last[i % last.size()];
        UsersModule::middlename[i] = (i % 3) ? QString() : QStringLiteral("Maria");
        UsersModule::uid[i] = 1025 + i;
        UsersModule::ASIPGroupI[i] = QStringLiteral("class %1").arg(i % 40);
        Module1::studentID[i] = QString::number(20230000 + i);
    }
}

// One formulation pass over the table: what the user-name assembly, the short-name assembly and the password
// derivation do per row with the template languages. The phases' times go to *phases.
qint64 formulate(qint64* phases)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= rows; ++i) {
        const QString name = Module1::ConcSub(UsersModule::firstname[i], UsersModule::middlename[i],
                                              UsersModule::lastname[i], UsersModule::uid[i], UsersModule::ASIPGroupI[i],
                                              Module1::studentID[i], Module1::ValueTags::Guarded);
        UsersModule::username[i] = Module1::preplace(name, i, 0, false);
        Module1::YieldPoint();
    }
    phases[0] = clock.nsecsElapsed();
    if (!Module1::ConcatenationShort())
        std::printf("cancelled?\n");
    phases[1] = clock.nsecsElapsed() - phases[0];
    // The derivation picks its words from a list that is loaded once.
    const QString apple = QStringLiteral("apple");
    const QString river = QStringLiteral("river");
    const QString stone = QStringLiteral("stone");
    const QString noPassword;
    qint64 length = 0;
    for (int i = 1; i <= rows; ++i) {
        const QString pw = Module1::mpsub(
            4711 + i, apple, river, stone, UsersModule::username[i].toLower(), UsersModule::ASIPGroupI[i],
            UsersModule::firstname[i].toLower(), UsersModule::lastname[i].toLower(), Module1::pwformulation,
            UsersModule::uid[i], Module1::studentID[i], noPassword, Module1::ValueTags::Guarded);
        length += Module1::preplace(pw, i, 0, false).size();
    }
    if (length == 0)
        std::printf("no passwords?\n");
    phases[2] = clock.nsecsElapsed() - phases[0] - phases[1];
    return clock.nsecsElapsed();
}

void report(const char* what, qint64 ns, const qint64* phases)
{
    std::printf("%-42s %8.1f ms  %5.2f us/row  (user names %.0f, short names %.0f, passwords %.0f ms)%s\n", what,
                double(ns) / 1e6, double(ns) / 1e3 / rows, double(phases[0]) / 1e6, double(phases[1]) / 1e6,
                double(phases[2]) / 1e6, ns < 1'000'000'000 ? "" : "  OVER 1 s");
}

// The best of three passes, so that another program's load on the machine counts as little as possible.
void run(const char* what, QCoreApplication& app, bool inWorker)
{
    qint64 best = 0;
    qint64 bestPhases[3] = {};
    for (int pass = 0; pass < 3; ++pass) {
        qint64 ns = 0;
        qint64 phases[3] = {};
        if (!inWorker) {
            ns = formulate(phases);
        } else {
            kit::Thread worker([&] { ns = formulate(phases); });
            QObject::connect(&worker, &kit::Thread::finished, &app, &QCoreApplication::quit);
            worker.Start();
            app.exec();
        }
        if (pass == 0 || ns < best) {
            best = ns;
            std::copy(phases, phases + 3, bestPhases);
        }
    }
    report(what, best, bestPhases);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    fillTable();
    std::printf("%s: %s / %s / %s\n", "default templates", qPrintable(Module1::concformat),
                qPrintable(Module1::ConcFormatS), qPrintable(Module1::pwformulation));
    run("default templates, main context", app, false);
    run("default templates, cooperative worker", app, true);

    Module1::concformat = "<f0> <m1> <l0> (<g0>)";
    Module1::ConcFormatS = "<f2#><l3><i4><d2>,<u0>";
    Module1::pwformulation = "<Fw3><SW2><aw><n4><f2><uid><p0>";
    Module1::casechange = "titlecase";
    Module1::removeAccentsShort = true;
    std::printf("%s: %s / %s / %s\n", "heavy templates", qPrintable(Module1::concformat),
                qPrintable(Module1::ConcFormatS), qPrintable(Module1::pwformulation));
    run("heavy templates, main context", app, false);
    run("heavy templates, cooperative worker", app, true);

    Module1::concformat = "<f0><l0><r3>";
    run("repeat tag, main context", app, false);
    return 0;
}
