/*
 * Checks the decisions behind the export buttons without exporting anything. A Spy hands
 * runExportRequest a set of callbacks that note their calls in one list, and a test row compares
 * that list and the returned outcome with what it expects. Since the list is ordered, the rows fix
 * the sequence of the preparing steps, the password check and the entry point as well as the
 * choice between them. Further tables cover which text columns call for the password check, and
 * which setup window belongs to a kind and whether it is modal. The kinds are mostly given as bare
 * numbers, so that values outside the known range can be tried too.
 */
#include "accounts/ExportDispatch.h"

#include <QTest>

using namespace accountsrules;

// Test columns carry their values as QVariant, which needs the type registered before addColumn
// and QFETCH use it. The macro has to stand outside any namespace, hence the qualified names.
Q_DECLARE_METATYPE(accountsrules::ExportRequest)
Q_DECLARE_METATYPE(accountsrules::Entry)
Q_DECLARE_METATYPE(accountsrules::RequestOutcome)

namespace {

// The entry point's name, as the spy records its calls.
QString entryName(Entry entry)
{
    // There is no default branch, so a compiler that checks switches over enums can point out an
    // enumerator added later. A value that matches no case gives the empty text, which equals no
    // expected call.
    switch (entry) {
    case Entry::None:
        return QStringLiteral("None");
    case Entry::PreviewDORUR:
        return QStringLiteral("PreviewDORUR");
    case Entry::ExportDORUR:
        return QStringLiteral("ExportDORUR");
    case Entry::ExportDORURDirect:
        return QStringLiteral("ExportDORURDirect");
    case Entry::PreviewComputerLists:
        return QStringLiteral("PreviewComputerLists");
    case Entry::ExportComputerLists:
        return QStringLiteral("ExportComputerLists");
    case Entry::ExportComputerListsDirect:
        return QStringLiteral("ExportComputerListsDirect");
    case Entry::PreviewText:
        return QStringLiteral("PreviewText");
    case Entry::ExportText:
        return QStringLiteral("ExportText");
    case Entry::ExportTextDirect:
        return QStringLiteral("ExportTextDirect");
    case Entry::ExportFolders:
        return QStringLiteral("ExportFolders");
    case Entry::ExportTW:
        return QStringLiteral("ExportTW");
    case Entry::ExportLD:
        return QStringLiteral("ExportLD");
    }
    return {};
}

// Turning the enumerator into text lets the data rows name the window and makes a failed
// comparison readable. The value None has its own text, distinct from the empty one for an
// unmatched value.
QString setupWindowName(SetupWindow window)
{
    switch (window) {
    case SetupWindow::None:
        return QStringLiteral("None");
    case SetupWindow::MacOSXSSetup:
        return QStringLiteral("MacOSXSSetup");
    case SetupWindow::MacOSXSComputerSetup:
        return QStringLiteral("MacOSXSComputerSetup");
    case SetupWindow::TextSetup:
        return QStringLiteral("TextSetup");
    case SetupWindow::CFSetup:
        return QStringLiteral("CFSetup");
    case SetupWindow::TWSetup:
        return QStringLiteral("TWSetup");
    case SetupWindow::LDSetup:
        return QStringLiteral("LDSetup");
    }
    return {};
}

// Records what the request routine asked of the program, in order.
struct Spy
{
    QStringList calls;
    // The answer checkPassword gives; a test sets it before the request runs.
    bool passwordAccepted = true;
    // Empty unless a test fills it, so the custom text rows of dispatchTable() run without
    // password columns.
    QStringList columns;

    // The callbacks capture this and not a copy, so the Spy must outlive the services it returns
    // and must not be moved meanwhile.
    ExportServices services()
    {
        ExportServices s;
        s.readCustomWordList = [this] { calls << "words"; };
        s.resetDuplicateReport = [this] { calls << "report"; };
        s.clearGroupsFile = [this] { calls << "groups"; };
        // The call is noted before the answer is given, so a refused request still shows "check"
        // as its last entry.
        s.checkPassword = [this] {
            calls << "check";
            return passwordAccepted;
        };
        // Asking for the columns leaves no entry in calls, so the expected lists say nothing about
        // when or how often that happens.
        s.textColumns = [this] { return columns; };
        // The flag becomes part of the entry because folders and the two pupil kinds use one entry
        // point for both purposes: "ExportFolders(true)" is the preview, "ExportFolders(false)"
        // the export.
        s.run = [this](Entry e, bool preview) { calls << entryName(e) + (preview ? "(true)" : "(false)"); };
        return s;
    }
};

} // namespace

// Which entry point each button reaches for each export kind, behind which check.
class TestExportDispatch : public QObject
{
    Q_OBJECT
private slots:
    void dispatchTable_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<ExportRequest>("request");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<RequestOutcome>("outcome");

        const auto P = ExportRequest::Preview;
        const auto E = ExportRequest::Export;
        const auto S = ExportRequest::Send;
        // What a preview does first. Export and Send use the longer list below, which also clears
        // the groups file; a preview must leave that file alone.
        const QStringList pre{"words", "report"};
        const QStringList full{"words", "report", "groups"};
        const auto Ran = RequestOutcome::Ran;
        const auto Refused = RequestOutcome::Refused;
        const auto NoRoute = RequestOutcome::NoRoute;

        QTest::newRow("users preview") << 0 << P << true << pre + QStringList{"check", "PreviewDORUR(false)"} << Ran;
        QTest::newRow("users preview refused") << 0 << P << false << pre + QStringList{"check"} << Refused;
        QTest::newRow("users export") << 0 << E << true << full + QStringList{"check", "ExportDORUR(false)"} << Ran;
        // A refusal comes after the preparing steps: the word list, the report and the groups file
        // have been dealt with by then, and only the entry point is missing from the list.
        QTest::newRow("users export refused") << 0 << E << false << full + QStringList{"check"} << Refused;
        QTest::newRow("users send") << 0 << S << true << full + QStringList{"check", "ExportDORURDirect(false)"} << Ran;
        QTest::newRow("users send refused") << 0 << S << false << full + QStringList{"check"} << Refused;

        // The spy would refuse here, so the outcome Ran together with the missing "check" shows
        // that the password is not asked for at all.
        QTest::newRow("computers preview, no check")
            << 1 << P << false << pre + QStringList{"PreviewComputerLists(false)"} << Ran;
        QTest::newRow("computers export, no check")
            << 1 << E << false << full + QStringList{"ExportComputerLists(false)"} << Ran;
        QTest::newRow("computers send, no check")
            << 1 << S << false << full + QStringList{"ExportComputerListsDirect(false)"} << Ran;

        QTest::newRow("text preview without password columns")
            << 2 << P << false << pre + QStringList{"PreviewText(false)"} << Ran;
        QTest::newRow("text export without password columns")
            << 2 << E << false << full + QStringList{"ExportText(false)"} << Ran;
        QTest::newRow("text send without password columns")
            << 2 << S << false << full + QStringList{"ExportTextDirect(false)"} << Ran;

        QTest::newRow("folders preview") << 3 << P << false << pre + QStringList{"ExportFolders(true)"} << Ran;
        QTest::newRow("folders export") << 3 << E << false << full + QStringList{"ExportFolders(false)"} << Ran;
        // With no route the preparing steps still happen, but no check follows, although it would
        // have been accepted: nobody is asked for a password for a request that leads nowhere.
        QTest::newRow("folders send does nothing") << 3 << S << true << full << NoRoute;

        // The pupil previews run whatever the master-password check would say; only the exports ask it.
        QTest::newRow("Tapwright preview") << 4 << P << true << pre + QStringList{"ExportTW(true)"} << Ran;
        QTest::newRow("Tapwright preview, check would refuse")
            << 4 << P << false << pre + QStringList{"ExportTW(true)"} << Ran;
        QTest::newRow("Tapwright export") << 4 << E << true << full + QStringList{"check", "ExportTW(false)"} << Ran;
        QTest::newRow("Tapwright export refused") << 4 << E << false << full + QStringList{"check"} << Refused;
        QTest::newRow("Tapwright send does nothing") << 4 << S << true << full << NoRoute;

        QTest::newRow("Lexidrill preview, check would refuse")
            << 5 << P << false << pre + QStringList{"ExportLD(true)"} << Ran;
        QTest::newRow("Lexidrill export") << 5 << E << true << full + QStringList{"check", "ExportLD(false)"} << Ran;
        QTest::newRow("Lexidrill export refused") << 5 << E << false << full + QStringList{"check"} << Refused;
        QTest::newRow("Lexidrill send does nothing") << 5 << S << true << full << NoRoute;

        // Kinds on either side of the valid range 0 to 5 behave like a missing route: the steps
        // that belong to the request run, then nothing else.
        QTest::newRow("no kind chosen") << -1 << E << true << full << NoRoute;
        QTest::newRow("past the last kind") << 6 << P << true << pre << NoRoute;
    }
    void dispatchTable()
    {
        QFETCH(int, kind);
        QFETCH(ExportRequest, request);
        QFETCH(bool, accepted);
        QFETCH(QStringList, calls);
        QFETCH(RequestOutcome, outcome);
        Spy spy;
        spy.passwordAccepted = accepted;
        // The services are a temporary that lives until the call has returned, and the spy
        // outlives it, so calls is complete when the next line compares it.
        QCOMPARE(runExportRequest(kind, request, spy.services()), outcome);
        QCOMPARE(spy.calls, calls);
    }

    void textColumnsDecideTheCheck_data()
    {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<bool>("needed");
        QTest::newRow("no columns") << QStringList{} << false;
        QTest::newRow("names only") << QStringList{"<First Name>", "<Short Name>", ""} << false;
        QTest::newRow("formulated password") << QStringList{"<Short Name>", "<Kavrelund Password>"} << true;
        // The placeholder is recognised whatever its case, and the next row shows that it may also
        // stand inside a longer text.
        QTest::newRow("in capitals") << QStringList{"<KAVRELUND PASSWORD>"} << true;
        QTest::newRow("inside a template") << QStringList{"pw=<Kavrelund Password>;"} << true;
        QTest::newRow("imported password may be formulated") << QStringList{"<Imported Password>"} << true;
        // The word "Password" in a placeholder is not enough by itself to require the check.
        QTest::newRow("password type is no password") << QStringList{"<Password Type>"} << false;
    }
    void textColumnsDecideTheCheck()
    {
        QFETCH(QStringList, columns);
        QFETCH(bool, needed);
        QCOMPARE(textColumnsNeedMasterPassword(columns), needed);
        // The rule is tried through all three requests, with a check that would refuse. If the
        // columns need it, each request ends as Refused; if not, each must end as Ran without
        // having asked.
        for (auto request : {ExportRequest::Preview, ExportRequest::Export, ExportRequest::Send}) {
            Spy spy;
            spy.columns = columns;
            spy.passwordAccepted = false;
            const RequestOutcome outcome = runExportRequest(int(ExportKind::CustomText), request, spy.services());
            QCOMPARE(spy.calls.contains("check"), needed);
            QCOMPARE(outcome, needed ? RequestOutcome::Refused : RequestOutcome::Ran);
        }
    }

    void setupWindows_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("modal");
        QTest::newRow("users") << 0 << "MacOSXSSetup" << true;
        QTest::newRow("computers") << 1 << "MacOSXSComputerSetup" << true;
        QTest::newRow("custom text, modeless") << 2 << "TextSetup" << false;
        QTest::newRow("folders") << 3 << "CFSetup" << true;
        QTest::newRow("Tapwright") << 4 << "TWSetup" << true;
        QTest::newRow("Lexidrill") << 5 << "LDSetup" << true;
        // Without a kind there is no window, and modal is false as well, so that flag alone does
        // not tell this case from the modeless text setup.
        QTest::newRow("none") << -1 << "None" << false;
    }
    void setupWindows()
    {
        QFETCH(int, kind);
        QFETCH(QString, window);
        QFETCH(bool, modal);
        QCOMPARE(setupWindowName(setupRoute(kind).window), window);
        QCOMPARE(setupRoute(kind).modal, modal);
    }

    void kindLabels()
    {
        QCOMPARE(exportKindLabel(0), QString("OS X Server Users:"));
        QCOMPARE(exportKindLabel(5), QString("Lexidrill:"));
        // One past the last kind gives an empty label; QString comparison treats null and empty as
        // equal, so either would pass.
        QCOMPARE(exportKindLabel(6), QString());
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestExportDispatch)
#include "tst_exportdispatch.moc"
