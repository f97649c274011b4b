// The server dialog driven as the administrator drives it: its controls, what it shows at each opening, the node
// path pop-up, and how OK, Cancel, Return, Escape and the close box leave the direct-send settings.
#include "../../../kit/ControlTableProbe.h"
#include "export/direct/ServerDirect.h"
#include "export/direct/ui/ServerDirectDialog.h"
#include "kit/ui/AnchorLayout.h"
#include "kit/ui/Dialogs.h"

#include <QApplication>
#include <QTest>

namespace {

using controltable::classOf;
using controltable::textOf;

// What the dialog shows, field by field.
exportdirect::serverdialog::Fields shown(ServerDirectDialog& d)
{
    // The order is node path, user name, password, then the index of the duplicate handling.
    // settings() fills the same type in the same order, so what is shown and what is stored can be
    // compared with one expected value.
    return {d.DirectoryNodePathField()->text(), d.DirectoryUsernameField()->text(), d.PasswordField()->text(),
            d.DuplicateHandlingMenu()->listIndex()};
}

exportdirect::serverdialog::Fields settings()
{
    return {ServerDirect::NodePath, ServerDirect::username, ServerDirect::password, ServerDirect::DuplicateHandling};
}

} // namespace

// Allows Fields to be a data column in answers_data(), whose nextShowing values pass through
// QVariant.
Q_DECLARE_METATYPE(exportdirect::serverdialog::Fields)

class TestServerDirectDialog : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The settings are static and outlive the dialog, so they go back to their start values
        // before each row. Otherwise a password typed in one test would show in the next.
        ServerDirect::init();
        kit::dialogs::clearStaged();
        kit::dialogs::setUnattended(true);
    }
    void cleanup()
    {
        // Removes a dialog that a test left open. Where it was already answered, existing() is
        // null and the delete does nothing.
        delete ServerDirectDialog::existing();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void controlTable_data();
    void controlTable();
    void frame();
    void buttonsKeepToTheBottomRight();
    void firstShowingPresentsTheStartValues();
    void answers_data();
    void answers();
    void nodePathPopup_data();
    void nodePathPopup();
    void returnAndEscape_data();
    void returnAndEscape();
    void focusOrder();

private:
    // Shows the dialog without a modal loop, so the test can work on it directly and no staged
    // answer is needed.
    static ServerDirectDialog& open()
    {
        ServerDirectDialog& d = ServerDirectDialog::instance();
        d.show();
        return d;
    }
    // existing() must be null before the deferred deletions are flushed: an answered dialog is
    // given up at once, not when its object is finally destroyed.
    static void gone()
    {
        QVERIFY(!ServerDirectDialog::existing());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

void TestServerDirectDialog::controlTable_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("anchors");
    // Held as int because a value streamed into a row must have the type of its column.
    const int tl = kit::L | kit::T;
    const int br = kit::R | kit::B;
    QTest::newRow("Label1") << "Label" << QRect(22, 36, 142, 20) << "Directory node path:" << tl;
    QTest::newRow("PopupMenu1") << "PopupMenu" << QRect(175, 35, 17, 20) << "" << tl;
    QTest::newRow("DirectoryNodePathField") << "TextField" << QRect(205, 34, 250, 22) << "/LDAPv3/127.0.0.1" << tl;
    QTest::newRow("Label2") << "Label" << QRect(7, 67, 186, 20) << "Directory admin username:" << tl;
    QTest::newRow("DirectoryUsernameField") << "TextField" << QRect(205, 66, 250, 22) << "diradmin" << tl;
    QTest::newRow("Label3") << "Label" << QRect(85, 100, 108, 20) << "Password:" << tl;
    QTest::newRow("PasswordField") << "TextField" << QRect(205, 99, 250, 22) << "" << tl;
    QTest::newRow("Label4") << "Label" << QRect(51, 133, 142, 20) << "Duplicate Handling:" << tl;
    // A pop-up's text is its chosen item, here the first one, which matches the start index 0.
    QTest::newRow("DuplicateHandlingMenu")
        << "PopupMenu" << QRect(205, 133, 250, 20) << "Overwrite existing record" << tl;
    QTest::newRow("CancelButton") << "PushButton" << QRect(283, 172, 80, 20) << "Cancel" << br;
    // In a content area of 475 by 212, the button ends at 375 + 80 = 455 and 172 + 20 = 192,
    // leaving 20 pixels on the right and below. Its anchors keep those margins.
    QTest::newRow("OKButton") << "PushButton" << QRect(375, 172, 80, 20) << "OK" << br;
}

void TestServerDirectDialog::controlTable()
{
    QFETCH(QString, cls);
    QFETCH(QRect, rect);
    QFETCH(QString, text);
    QFETCH(int, anchors);
    ServerDirectDialog& d = open();
    auto* c = qobject_cast<QWidget*>(d.findControl(QString::fromLatin1(QTest::currentDataTag())));
    QVERIFY(c);
    QCOMPARE(classOf(c), cls);
    QCOMPARE(c->parentWidget(), d.content());
    QCOMPARE(kit::AnchorLayout::of(d.content())->contentRect(c), rect);
    QCOMPARE(kit::AnchorLayout::of(d.content())->anchors(c), anchors);
    QCOMPARE(textOf(c), text);
    QVERIFY(c->isVisible());
    QVERIFY(c->isEnabled());
    // Each label stands left of its control, its text against the control.
    if (auto* l = qobject_cast<QLabel*>(c))
        QVERIFY(l->alignment() & Qt::AlignRight);
}

void TestServerDirectDialog::frame()
{
    ServerDirectDialog& d = open();
    QCOMPARE(d.contentSize(), QSize(475, 212));
    QVERIFY(d.windowFlags().testFlag(Qt::Sheet));
    // A maximum width above the minimum means that the dialog can be resized, which is what gives
    // the anchors their use.
    QVERIFY(d.content()->maximumSize().width() > d.content()->minimumSize().width());
    QVERIFY(d.OKButton()->isDefaultButton());
    QVERIFY(d.CancelButton()->isCancelButton());
    QCOMPARE(d.PasswordField()->echoMode(), QLineEdit::Password);
    QStringList nodes;
    for (int i = 0; i < d.PopupMenu1()->count(); ++i)
        nodes << d.PopupMenu1()->itemText(i);
    // The empty first item is the pop-up's resting state. nodePathPopup() chooses by position, 1
    // and 2, so a change of order here affects its rows too.
    QCOMPARE(nodes, (QStringList{"", "/LDAPv3/127.0.0.1", "/Local/Default"}));
    QStringList handling;
    for (int i = 0; i < d.DuplicateHandlingMenu()->count(); ++i)
        handling << d.DuplicateHandlingMenu()->itemText(i);
    // The setting stores the position in this list, for instance 1 for "Ignore new record" and 4
    // for "Don't check for duplicates". Reordering the items would change what a stored number
    // means.
    QCOMPARE(handling, (QStringList{"Overwrite existing record", "Ignore new record", "Add to empty fields",
                                    "Append to existing record", "Don't check for duplicates"}));
    QCOMPARE(&ServerDirectDialog::instance(), &d);
}

void TestServerDirectDialog::buttonsKeepToTheBottomRight()
{
    ServerDirectDialog& d = open();
    // The content grows by 100 by 50, so OK moves from (375, 172) to (475, 222) and Cancel from
    // 283 to 383, while the controls anchored top left stay put.
    d.content()->resize(575, 262);
    // The geometry is read straight afterwards with no event loop in between, so the layout is
    // applied by hand first.
    kit::AnchorLayout::of(d.content())->sync();
    QCOMPARE(d.OKButton()->geometry(), QRect(475, 222, 80, 20));
    QCOMPARE(d.CancelButton()->geometry(), QRect(383, 222, 80, 20));
    QCOMPARE(d.DirectoryNodePathField()->geometry(), QRect(205, 34, 250, 22));
    QCOMPARE(d.PopupMenu1()->geometry(), QRect(175, 35, 17, 20));
}

void TestServerDirectDialog::firstShowingPresentsTheStartValues()
{
    ServerDirectDialog& d = open();
    QCOMPARE(shown(d), (exportdirect::serverdialog::Fields{"/LDAPv3/127.0.0.1", "diradmin", "", 0}));
    QCOMPARE(d.PopupMenu1()->listIndex(), 0);
    QCOMPARE(d.PopupMenu1()->currentText(), QString());
}

// Two showings: the first answered as the row says after the edits, the second showing what the settings then
// hold. Return and Escape are the buttons' keys; the close box is Cancel.
void TestServerDirectDialog::answers_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<exportdirect::serverdialog::Fields>("nextShowing");
    // Awkward values on purpose: blanks around the path, an empty user name and punctuation in the
    // password. OK must store them all unchanged.
    const exportdirect::serverdialog::Fields typed{" /LDAPv3/10.0.0.2 ", "", "p w;$(x)`", 4};
    const exportdirect::serverdialog::Fields lastOk{"/Local/Default", "admin", "secret", 1};
    QTest::newRow("OK stores as typed, the password too") << "ok" << false << typed;
    QTest::newRow("Cancel drops the edits") << "cancel" << true << lastOk;
    QTest::newRow("the close box is Cancel") << "close" << true << lastOk;
}

void TestServerDirectDialog::answers()
{
    QFETCH(QString, how);
    QFETCH(bool, cancel);
    QFETCH(exportdirect::serverdialog::Fields, nextShowing);
    const exportdirect::serverdialog::Fields lastOk{"/Local/Default", "admin", "secret", 1};
    // Sets the starting point without a dialog. All four values differ from the start values, so
    // the first showing can match only if it reads the settings.
    exportdirect::serverdialog::OKButton_Action(lastOk);

    // Has to be staged before the modal call below, which returns once this action has answered
    // the dialog.
    kit::dialogs::stageWindow("ServerDirectDialog", [how](kit::Window* w) {
        auto* d = static_cast<ServerDirectDialog*>(w);
        QCOMPARE(shown(*d), (exportdirect::serverdialog::Fields{"/Local/Default", "admin", "secret", 1}));
        d->DirectoryNodePathField()->setText(" /LDAPv3/10.0.0.2 ");
        d->DirectoryUsernameField()->clear();
        d->PasswordField()->setText("p w;$(x)`");
        d->DuplicateHandlingMenu()->setListIndex(4);
        if (how == "ok")
            d->OKButton()->click();
        else if (how == "cancel")
            d->CancelButton()->click();
        else
            d->close();
    });
    ServerDirectDialog::instance().ShowModalWithin(nullptr);
    gone();
    // The flag tells the caller how the dialog ended. The close box must set it just as Cancel
    // does.
    QCOMPARE(ServerDirect::Cancel, cancel);
    QCOMPARE(settings(), nextShowing);

    ServerDirectDialog& again = open();
    QCOMPARE(shown(again), nextShowing);
    // The pop-up rests on its empty item even when the stored path, such as "/Local/Default", is
    // one of its choices. It fills the field but does not mirror it.
    QCOMPARE(again.PopupMenu1()->listIndex(), 0);
}

void TestServerDirectDialog::nodePathPopup_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("path");
    QTest::newRow("the local node") << 2 << "/Local/Default";
    QTest::newRow("the network node") << 1 << "/LDAPv3/127.0.0.1";
}

void TestServerDirectDialog::nodePathPopup()
{
    QFETCH(int, item);
    QFETCH(QString, path);
    ServerDirectDialog& d = open();
    // The typed path matches no item, so the check below shows that a choice replaces what was
    // there.
    d.DirectoryNodePathField()->setText("/LDAPv3/typed.example");
    d.PopupMenu1()->setListIndex(item);
    QCOMPARE(d.DirectoryNodePathField()->text(), path);
    // The whole path is selected after a choice, so typing next would replace it.
    QCOMPARE(d.DirectoryNodePathField()->selectedText(), path);
    // Back to the empty item: the field is emptied.
    d.PopupMenu1()->setListIndex(0);
    QCOMPARE(d.DirectoryNodePathField()->text(), QString());
    // An empty path does not hold OK back: it is stored as it is.
    d.OKButton()->click();
    QCOMPARE(ServerDirect::NodePath, QString());
}

void TestServerDirectDialog::returnAndEscape_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("cancel");
    QTest::newRow("Return is OK") << int(Qt::Key_Return) << false;
    QTest::newRow("Escape is Cancel") << int(Qt::Key_Escape) << true;
}

void TestServerDirectDialog::returnAndEscape()
{
    QFETCH(int, key);
    QFETCH(bool, cancel);
    ServerDirectDialog& d = open();
    // The keys go to a text field, not to a button, so the test shows that Return and Escape reach
    // the dialog's default and cancel buttons from there.
    d.PasswordField()->setFocus();
    QTest::keyClicks(d.PasswordField(), "typed");
    QTest::keyClick(d.PasswordField(), Qt::Key(key));
    gone();
    QCOMPARE(ServerDirect::Cancel, cancel);
    // After Escape the password is still the empty start value from init(), so "typed" was
    // dropped.
    QCOMPARE(ServerDirect::password, cancel ? QString() : QString("typed"));
}

void TestServerDirectDialog::focusOrder()
{
    ServerDirectDialog& d = open();
    d.activateWindow();
    // Without an active window focusWidget() can be null, and the lines below use it directly.
    QVERIFY(QTest::qWaitForWindowActive(&d));
    d.PopupMenu1()->setFocus();
    QStringList order{QApplication::focusWidget()->objectName()};
    // Six Tabs after the starting control give the seven names compared below.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    // Tab reaches OK before Cancel, although Cancel stands to the left of it.
    QCOMPARE(order, (QStringList{"PopupMenu1", "DirectoryNodePathField", "DirectoryUsernameField", "PasswordField",
                                 "DuplicateHandlingMenu", "OKButton", "CancelButton"}));
}

QTEST_MAIN(TestServerDirectDialog)
#include "tst_serverdirectdialog.moc"
