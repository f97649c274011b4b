// A school builds addresses from replacement values and writes them with the custom text export: the roster the
// users export's test imports, "<replacetag1>" as a column and inside a free template, and the file, the preview
// and the sample window give what the users export gives the directory. A value the tags after it in the
// replacement's order can fill ("<uname>@school.org", "<org>/<replacetag2>", "afp://mail/<sname>") receives them,
// an earlier tag ("<org>") and a character tag in it stay text, and a column the roster gives on its own (a title
// holding tags) is written as given.
#include "TextWindowSupport.h"

#include "export/text/FieldLists.h"
#include "export/text/TextExportRun.h"

#include <QTemporaryDir>

using namespace textwindow;

namespace {

const QString Roster = QStringLiteral(KAV_TEST_DATA_DIR "/export/server/export/replacement-chain.txt");

// The columns in order; "<City>" is a place holder the field editor makes a free template of.
const QStringList Tags{"<Kavrelund Short Name>", "<replacetag1>", "<Title>", "<City>", "<replacetag2>"};
const QString FreeTemplate = QStringLiteral("to <replacetag1> (<uname>)");

} // namespace

class TestTextReplacementChain : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_work;

    static bool importRoster()
    {
        Module1::concformat = "<f0><l0>";
        Module1::ConcFormatS = "<f1><l0>";
        Module1::xlc = true;
        stageSourceSheet(QStringLiteral("TextButton"), false, 0);
        kit::dialogs::stageOpenFile(Roster);
        Module1::ImportUsers();
        ImportDialog* importWindow = ImportDialog::existing();
        if (!importWindow)
            return false;
        importWindow->TabRadio()->click();
        if (!importWindow->IgnoreCheckbox()->isChecked())
            importWindow->IgnoreCheckbox()->click();
        for (const char* h : {"First Name", "Last Name", "Organization", "<replacetag1>", "<replacetag2>", "Title"})
            importWindow->AddItem(QString::fromLatin1(h));
        importWindow->OKButton()->click();
        return QTest::qWaitFor([] { return !ImportDialog::existing(); }, kTestWaitMs) && Module1::numofusers == 4;
    }

    // The set-up window with the columns, the fourth edited into the free template, and the typed header.
    static TextSetup& setUp(const char* delimiter, const QString& header)
    {
        Window1& main = Window1::instance();
        main.ExportSelPopup()->setListIndex(2);
        main.SetupButton()->click();
        TextSetup& w = *TextSetup::existing();
        for (const QString& tag : Tags)
            doubleClickRow(w.SDelimiterBox(), int(textexport::ExportFieldRows().indexOf(tag)));
        clickRow(w.DDelimiterBox(), 3);
        kit::dialogs::stageWindow("EditContainer", [](kit::Window* window) {
            auto* e = static_cast<EditContainer*>(window);
            e->ContainerField()->setText(FreeTemplate);
            e->PushButton1()->click();
        });
        w.ContainerButton()->click();
        qobject_cast<kit::RadioButton*>(w.findControl(delimiter))->click();
        qobject_cast<kit::RadioButton*>(w.findControl("LFRadio"))->click();
        w.AutoConstructBox()->click();
        w.HeaderField()->setText(header);
        return w;
    }

private slots:
    void init()
    {
        startApplication(m_dir);
        Window1::instance().show();
        QVERIFY(QTest::qWaitForWindowExposed(&Window1::instance()));
    }
    void cleanup()
    {
        closeTextWindows();
        resetImport();
        resetApplication(m_dir);
    }

    // Without a header the tab file writes the values as text; under a directory-import header with ":" the colon
    // of the inserted "afp://" is escaped as the users export escapes it.
    void valuesReceiveTheLaterTags_data()
    {
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("golden");
        QTest::addColumn<QString>("colonCell"); // the last row's first address, as the file holds it
        QTest::newRow("tab, typed header") << "tabRadio"
                                           << "Login\tMail\tTitle\tTo\tSecond"
                                           << "replacement-chain-tab.expected"
                                           << "<org> a<tab>b:c";
        QTest::newRow("colon, directory header")
            << "ColonRadio"
            << "0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 5 dsAttrTypeStandard:RecordName "
               "dsAttrTypeStandard:Comment dsAttrTypeStandard:JobTitle dsAttrTypeStandard:Street "
               "dsAttrTypeStandard:City"
            << "replacement-chain-colon-ds.expected"
            << "<org> a<tab>b\\:c";
    }
    void valuesReceiveTheLaterTags()
    {
        QFETCH(QString, delimiter);
        QFETCH(QString, header);
        QFETCH(QString, golden);
        QFETCH(QString, colonCell);
        QVERIFY(importRoster());
        TextSetup& w = setUp(qPrintable(delimiter), header);
        // The sample window shows the addresses as the file gets them.
        w.SampleExportButton()->click();
        SampleImport* sample = SampleImport::existing();
        QVERIFY(sample);
        QCOMPARE(sample->ListBox1()->item(0, 1)->text(), QString("AnnSmith@school.org"));
        QCOMPARE(sample->ListBox1()->item(0, 3)->text(), QString("to AnnSmith@school.org (AnnSmith)"));
        sample->PushButton1()->click();
        w.OKButton()->click();
        QCOMPARE(Module1::sor.value(3), FreeTemplate);

        Window1& main = Window1::instance();
        main.MasterKeyField()->setText("kavrelund");
        main.MasterKeyConfirmField()->setText("kavrelund");
        const QString out = m_work.filePath("chain.txt");
        QFile::remove(out);
        kit::dialogs::stageSaveFile(out);
        main.CreateButton()->click();
        ThreadText* worker = textexport::lastTextExportThread();
        QVERIFY(worker);
        QTRY_VERIFY_WITH_TIMEOUT(!worker->running(), kTestWaitMs);
        QCOMPARE(worker->result(), textexport::RunEnd::Finished);
        QTRY_VERIFY_WITH_TIMEOUT(!ProgressBox::existing(), kTestWaitMs);
        const QByteArray written = readFile(out);
        if (qEnvironmentVariableIsSet("KAV_WRITE_GOLDEN")) {
            QFile f(fixture(golden));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(written);
        }
        QCOMPARE(written, readFile(fixture(golden)));

        // The preview shows the values the file holds.
        main.previewbutton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!ProgressBox::existing(), kTestWaitMs);
        kit::GridBox* list = main.PreVWindowListBox();
        QCOMPARE(list->rowCount(), 4);
        QCOMPARE(list->cell(0, 1), QString("AnnSmith@school.org"));
        QCOMPARE(list->cell(0, 3), QString("to AnnSmith@school.org (AnnSmith)"));
        QCOMPARE(list->cell(1, 1), QString("<org>/bjones"));
        QCOMPARE(list->cell(1, 2), QString("<uname>"));
        QCOMPARE(list->cell(3, 1), colonCell);
    }
};

QTEST_MAIN(TestTextReplacementChain)
#include "tst_textreplacementchain.moc"
