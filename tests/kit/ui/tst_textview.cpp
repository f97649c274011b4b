#include "kit/ui/Controls.h"
#include "kit/ui/TextView.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

// The read-only view of long reports: the same text as the text area gives back, every line reachable on screen,
// and the text selected and copied exactly.
class TestTextView : public QObject
{
    Q_OBJECT

private slots:
    void textAsTheTextAreaGivesIt_data();
    void textAsTheTextAreaGivesIt();
    void aMillionLinesScrollToTheLastLine();
    void longLinesWrapAndTheLastLineStaysReachable();
    void dragSelectsAndCopiesWithLineFeeds();
    void selectAllCopiesTheWholeText();
    void clicksSelectAWordOrALine_data();
    void clicksSelectAWordOrALine();
    void keysScrollAsInAReadOnlyTextArea();
    void appendingKeepsTheSelectionAndMoveToEndDropsIt();
    void aLatin1LogIsSelectedAndCopiedAsItsText();
    void aLogWithListingsShowsTheLinesOfItsText_data();
    void aLogWithListingsShowsTheLinesOfItsText();
};

void TestTextView::textAsTheTextAreaGivesIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("appended");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("one line") << "Pass 1"
                              << "";
    QTest::newRow("carriage returns") << "a\rb\r\rd"
                                      << "\re";
    QTest::newRow("line feeds") << "a\nb\n"
                                << "c\n";
    QTest::newRow("CR LF") << "a\r\nb\r\n\r\nc"
                           << "\r\nd";
    QTest::newRow("CR LF split by the append") << "a\r"
                                               << "\nb";
    QTest::newRow("mixed") << "\n\ra\r\n\nb\r"
                           << "\r\r";
    QTest::newRow("tab") << QString("a\tb") << "\tc";
    // Line ends are found four units at a time: a line end in every place of a group, beside other low units.
    QTest::newRow("CR in each place of a group") << "abc\rdefg\rhi\rjklmn\ro\r"
                                                 << "pq\rrs";
    QTest::newRow("LF late in a long text") << QString(37, u'x') + "\r" + QString(9, u'y') + "\nz"
                                            << "\n";
    // Lines are indexed a block at a time: many lines of every length, blank ones among them, set and appended.
    QString many, more;
    for (int n = 0; n < 150; ++n)
        many += QString(n % 7, QChar(u'a' + n % 26)) + (n % 10 == 9 ? "\r\n" : "\r");
    for (int n = 0; n < 140; ++n)
        more += QStringLiteral("more %1").arg(n) + (n % 3 ? "\n" : "\r");
    QTest::newRow("lines across index blocks") << many << more;
    QTest::newRow("low units that end no line")
        << QString::fromUtf16(u"a\u0001\u000b\u000c\u000e\u010d\u0d0ab\rc") << QString::fromUtf16(u"\u0a0d\u000d");
    // A log kept as Latin-1 is scanned eight bytes at a time: bytes with their high bit set beside its line ends.
    QTest::newRow("accents beside line ends")
        << QString::fromUtf16(u"\u00c5sa\r\u00d6berg\u00ff\r\u008d\u008a\u00e9\u00e9\r\n\u00ff")
        << QString::fromUtf16(u"\n\u00e9\r");
}

// The report view stands where a text area stood: callers read back what the text area would have given them for
// the same text, and appending gives what setting the whole text gives (a CR LF split by the append stays one break).
void TestTextView::textAsTheTextAreaGivesIt()
{
    QFETCH(QString, text);
    QFETCH(QString, appended);
    const auto sameAsArea = [](const kit::TextView& view, const QString& whole) {
        kit::TextArea area;
        area.setText(whole);
        QCOMPARE(view.text(), area.text());
        const QStringList lines = area.text().split(QLatin1Char('\r'));
        QCOMPARE(view.lineCount(), int(lines.size()));
        for (int n = 0; n < view.lineCount(); ++n)
            QCOMPARE(view.line(n), lines.at(n));
    };
    // Shown from a QString, and from the append log's store (in bytes while the text is Latin-1).
    for (const bool fromLog : {false, true}) {
        kit::TextView view;
        if (fromLog) {
            kit::LogText log;
            log += text;
            view.setText(log);
        } else {
            view.setText(text);
        }
        sameAsArea(view, text);
        if (QTest::currentTestFailed())
            return;
        view.appendText(appended);
        sameAsArea(view, text + appended);
        if (QTest::currentTestFailed())
            return;
    }
}

void TestTextView::aMillionLinesScrollToTheLastLine()
{
    QString text;
    constexpr int lines = 1'000'000;
    for (int n = 0; n < lines; ++n)
        text += QStringLiteral("Username: Anna Berg%1 (Fullname: Anna Berg)\r").arg(n);
    text += QStringLiteral("the end");
    kit::TextView view;
    view.resize(400, 200);
    view.show();
    view.setText(text);
    // The caller's string is shown as it is, not copied.
    QCOMPARE(view.text().constData(), text.constData());
    QCOMPARE(view.lineCount(), lines + 1);
    QCOMPARE(view.firstVisibleLine(), 0);
    QCOMPARE(view.line(123456), QStringLiteral("Username: Anna Berg123456 (Fullname: Anna Berg)"));

    view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    QVERIFY(view.firstVisibleLine() > lines - 20);
    // The last line is on screen, right above the bottom margin.
    const QPoint bottom(10, view.viewport()->height() - 6);
    QVERIFY(view.offsetAt(bottom) >= text.size() - QStringLiteral("the end").size());
    QVERIFY(view.offsetAt(bottom) <= text.size());
    // Whatever the view shows is painted without error at the end of the text.
    QVERIFY(!view.grab().isNull());
}

void TestTextView::longLinesWrapAndTheLastLineStaysReachable()
{
    const QString longLine = QStringLiteral("Duplicate usernames were found. Either change the username formulation to "
                                            "avoid the conflict, append numbers to duplicates, or remove the "
                                            "duplicative entries from your source text file.");
    QStringList lines;
    for (int n = 0; n < 40; ++n)
        lines << longLine;
    lines << QStringLiteral("last");
    kit::TextView view;
    view.resize(160, 120);
    view.show();
    view.setText(lines.join(u'\r'));
    const int rowHeight = view.fontMetrics().height();
    // A point on the second row of the first line lands inside the first line, beyond its first row.
    const qsizetype second = view.offsetAt(QPoint(5, 4 + rowHeight + rowHeight / 2));
    QVERIFY(second > 0);
    QVERIFY(second < longLine.size());
    // Scrolled to the end, the last line shows, though the lines above it wrap to several rows each.
    view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    QVERIFY(view.firstVisibleLine() >= 38);
    QVERIFY(view.offsetAt(QPoint(5, view.viewport()->height() - 6)) > view.text().size() - 5);
}

void TestTextView::dragSelectsAndCopiesWithLineFeeds()
{
    kit::TextView view;
    view.resize(300, 200);
    view.show();
    view.setText(QStringLiteral("first line\rsecond line\rthird line"));
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const int row = view.fontMetrics().height();
    QWidget* port = view.viewport();
    // From the start of the second line to the middle of the third.
    const QPoint from(4, 4 + row + row / 2);
    const qsizetype start = view.offsetAt(from);
    QCOMPARE(start, qsizetype(QStringLiteral("first line\r").size()));
    QTest::mousePress(port, Qt::LeftButton, {}, from);
    const QPoint to(4 + view.fontMetrics().horizontalAdvance(QStringLiteral("third")), 4 + 2 * row + row / 2);
    QMouseEvent move(QEvent::MouseMove, to, port->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    QTest::mouseRelease(port, Qt::LeftButton, {}, to);
    QCOMPARE(view.selectedText(), QStringLiteral("second line\nthird"));
    QTest::keySequence(&view, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("second line\nthird"));
}

void TestTextView::selectAllCopiesTheWholeText()
{
    kit::TextView view;
    view.setText(QStringLiteral("a\r\nb\rc"));
    QCOMPARE(view.selectedText(), QString());
    view.selectAll();
    view.copy();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("a\nb\nc"));
    // A new text drops the selection. Every character is kept, a no-break space too (the text area's document
    // gives it back as a plain space).
    view.setText(QStringLiteral("x\u00a0y"));
    QCOMPARE(view.selectedText(), QString());
    view.selectAll();
    QCOMPARE(view.selectedText(), QStringLiteral("x\u00a0y"));
}

void TestTextView::clicksSelectAWordOrALine_data()
{
    // Each click lands on the first character of a text in a line of the view, given as "line:text".
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QString>("draggedTo"); // empty: no drag
    QTest::addColumn<QString>("selected");
    QTest::newRow("a word") << "1:Old" << 2 << ""
                            << "Old";
    QTest::newRow("a word in the middle") << "1:ld" << 2 << ""
                                          << "Old";
    QTest::newRow("a slash between two words") << "1:/PUPIL" << 2 << ""
                                               << "/";
    QTest::newRow("the blank between two words") << "0: contents" << 2 << ""
                                                 << " ";
    QTest::newRow("a word, dragged to a later word") << "1:Old" << 2 << "1:cuments"
                                                     << "Old/PUPIL00001/Documents";
    QTest::newRow("a word, dragged back to an earlier word") << "1:PUPIL" << 2 << "1:hared"
                                                             << "shared/Old/PUPIL00001";
    QTest::newRow("a third click: the line and its line end") << "1:PUPIL" << 3 << ""
                                                              << "/shared/Old/PUPIL00001/Documents\n";
    QTest::newRow("a third click on the last line") << "2:to" << 3 << ""
                                                    << "to";
    QTest::newRow("a third click, dragged to the next line")
        << "0:contents" << 3 << "1:Old"
        << "Matched contents of\n/shared/Old/PUPIL00001/Documents\n";
}

// As in a read-only text area: a double-click selects the word clicked (or what lies between two words), a third
// click the whole line with its line end, and a drag after either grows the selection by whole words or lines.
void TestTextView::clicksSelectAWordOrALine()
{
    QFETCH(QString, clicked);
    QFETCH(int, clicks);
    QFETCH(QString, draggedTo);
    QFETCH(QString, selected);
    kit::TextView view;
    view.resize(500, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setText(QStringLiteral("Matched contents of\r/shared/Old/PUPIL00001/Documents\rto"));
    const int row = view.fontMetrics().height();
    const auto pointOf = [&](const QString& where) {
        const int n = where.section(u':', 0, 0).toInt();
        const QString shown = view.line(n);
        const QString before = shown.left(shown.indexOf(where.section(u':', 1)));
        return QPoint(4 + view.fontMetrics().horizontalAdvance(before) + 1, 4 + n * row + row / 2);
    };
    const QPoint at = pointOf(clicked);
    QWidget* port = view.viewport();
    QTest::mouseDClick(port, Qt::LeftButton, {}, at);
    if (clicks == 3)
        QTest::mousePress(port, Qt::LeftButton, {}, at);
    if (!draggedTo.isEmpty()) {
        // The mouse moves with the button held after the last click.
        const QPoint to = pointOf(draggedTo);
        QMouseEvent move(QEvent::MouseMove, to, port->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &move);
    }
    QCOMPARE(view.selectedText(), selected);
    // A click elsewhere, or one on the same spot later than the double-click time, starts afresh.
    QTest::mouseClick(port, Qt::LeftButton, {}, pointOf(QStringLiteral("2:to")));
    QVERIFY(!view.hasSelection());
    QTest::mouseDClick(port, Qt::LeftButton, {}, at);
    QTest::mouseClick(port, Qt::LeftButton, {}, at, QApplication::doubleClickInterval() + 1);
    QVERIFY(!view.hasSelection());
}

void TestTextView::keysScrollAsInAReadOnlyTextArea()
{
    QString text;
    for (int n = 0; n < 500; ++n)
        text += QStringLiteral("line %1\r").arg(n);
    kit::TextView view;
    view.resize(300, 200);
    view.show();
    view.setText(text);
    QScrollBar* bar = view.verticalScrollBar();
    const int page = bar->pageStep();
    QVERIFY(page > 1);
    QTest::keyClick(&view, Qt::Key_End);
    QCOMPARE(bar->value(), bar->maximum());
    QTest::keyClick(&view, Qt::Key_Home);
    QCOMPARE(bar->value(), 0);
    QTest::keyClick(&view, Qt::Key_Space);
    QCOMPARE(bar->value(), page);
    QTest::keyClick(&view, Qt::Key_Space);
    QTest::keyClick(&view, Qt::Key_Space, Qt::ShiftModifier);
    QCOMPARE(bar->value(), page);
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(bar->value(), bar->maximum());
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(bar->value(), 0);
    // The keys select nothing.
    QVERIFY(!view.hasSelection());
}

// A report that grows while the user reads it: what the user selected stays selected as lines are appended, and the
// view follows the end; moving the insertion point to the end drops the selection.
void TestTextView::appendingKeepsTheSelectionAndMoveToEndDropsIt()
{
    kit::TextView view;
    view.resize(300, 120);
    view.show();
    view.setText(QString());
    view.appendText(QStringLiteral("header\r"));
    view.selectAll();
    QString more;
    for (int n = 0; n < 200; ++n)
        more += QStringLiteral("pair %1\r").arg(n);
    view.appendText(more);
    QCOMPARE(view.selectedText(), QStringLiteral("header\n"));
    QCOMPARE(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    view.verticalScrollBar()->setValue(0);
    view.moveToEnd();
    QVERIFY(!view.hasSelection());
    QCOMPARE(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    // The view's own text after an empty one gives back every character appended, beyond Latin-1 too.
    view.appendText(QString::fromUtf16(u"\u0141ukasz \u00c5sa"));
    QCOMPARE(view.line(view.lineCount() - 1), QString::fromUtf16(u"\u0141ukasz \u00c5sa"));
    QCOMPARE(view.text(), QStringLiteral("header\r") + more + QString::fromUtf16(u"\u0141ukasz \u00c5sa"));
}

// A log shown from its bytes gives back its characters, not its bytes read as another encoding, and offsets on
// screen are offsets in the text.
void TestTextView::aLatin1LogIsSelectedAndCopiedAsItsText()
{
    kit::LogText log;
    for (int n = 0; n < 200; ++n)
        log += QStringLiteral("\r\rShort Name: ") % QString::fromUtf16(u"\u00e5sa") % QString::number(n) %
               u" or Username: " % QString::fromUtf16(u"\u00c5sa \u00d6berg");
    QVERIFY(log.isLatin1());
    kit::TextView view;
    view.resize(300, 200);
    view.show();
    view.setText(log);
    QCOMPARE(view.textSize(), log.size());
    QCOMPARE(view.lineCount(), 401);
    QCOMPARE(view.line(400), QString::fromUtf16(u"Short Name: \u00e5sa199 or Username: \u00c5sa \u00d6berg"));
    QVERIFY(!view.hasSelection());
    view.selectAll();
    QVERIFY(view.hasSelection());
    QCOMPARE(view.selectedText(), log.toString().replace(u'\r', u'\n'));
    view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    QVERIFY(view.offsetAt(QPoint(5, view.viewport()->height() - 6)) >= log.size() - view.line(400).size());
    QVERIFY(!view.grab().isNull());
}

void TestTextView::aLogWithListingsShowsTheLinesOfItsText_data()
{
    QTest::addColumn<QString>("oddName");
    QTest::newRow("plain names") << QString();
    // A name holding a line break makes the view look at every value; a LF is made a CR first, as in any text.
    QTest::newRow("a name with a CR") << QStringLiteral("one\rtwo");
    QTest::newRow("a name with a LF") << QStringLiteral("one\ntwo");
    QTest::newRow("a name beyond Latin-1") << QString::fromUtf16(u"\u0141ukasz");
}

// The append log of a numbered roster holds its entries as listings read in place: the view shows it line for line
// as the same text written out, across many index blocks, scrolled to the end, and selected whole.
void TestTextView::aLogWithListingsShowsTheLinesOfItsText()
{
    QFETCH(QString, oddName);
    using Row = kit::LogListing::Row;
    QStringList names;
    for (int n = 0; n < 1500; ++n)
        names += QStringLiteral("anna") + QString::number(n);
    if (!oddName.isEmpty())
        names[700] = oddName;
    kit::LogText log;
    QString text;
    for (int pass = 1; pass <= 2; ++pass) {
        const QString heading = QStringLiteral("Pass ") + QString::number(pass) + QStringLiteral("\r----");
        log += heading;
        text += heading;
        kit::LogListing listing;
        listing.text(QStringLiteral("\r\rUsername: "))
            .value(names, Row::First)
            .text(QStringLiteral("\r Resolved by changing second Username to "))
            .value(names, Row::Second);
        for (int n = 1; n < names.size(); ++n) {
            listing.add(n - 1, n);
            text += QStringLiteral("\r\rUsername: ") + names[n - 1] +
                    QStringLiteral("\r Resolved by changing second Username to ") + names[n];
        }
        log += std::move(listing);
    }
    text.replace(QStringLiteral("\n"), QStringLiteral("\r"));

    kit::TextView shown, plain;
    for (kit::TextView* view : {&shown, &plain})
        view->resize(400, 300);
    shown.setText(log);
    plain.setText(text);
    QCOMPARE(shown.textSize(), log.size());
    QCOMPARE(shown.lineCount(), plain.lineCount());
    for (int n = 0; n < plain.lineCount(); ++n)
        QCOMPARE(shown.line(n), plain.line(n));
    QCOMPARE(shown.text(), text);
    shown.show();
    shown.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    QVERIFY(!shown.grab().isNull());
    QCOMPARE(shown.line(shown.lineCount() - 1), plain.line(plain.lineCount() - 1));
    shown.selectAll();
    QCOMPARE(shown.selectedText(), QString(text).replace(u'\r', u'\n'));
}

QTEST_MAIN(TestTextView)
#include "tst_textview.moc"
