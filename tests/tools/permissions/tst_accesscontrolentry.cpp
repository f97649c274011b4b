/*
 * Drives the builder of access-control entries by plain calls to open, click, chooseOrder and
 * type. Text and buttons feed each other: open reads an entry into pressed buttons and a position,
 * and a click or a newly chosen position composes the entry again from that state. The
 * table-driven tests take their rows from the matching _data method and compare the field, the
 * composed text or the pressed buttons with them. No builder is shared between tests, so their
 * order does not matter.
 */
#include "tools/permissions/AccessControlEntry.h"

#include <QTest>

using namespace permissionstool::ace;

namespace {

// "click <button>" or "order <index>", as the user does them on the builder.
void perform(ArgsConstruction& builder, const QString& action)
{
    const QStringList words = action.split(QLatin1Char(' '));
    if (words.at(0) == QLatin1String("order"))
        builder.chooseOrder(words.at(1).toInt());
    else
        QVERIFY2(builder.click(words.at(1)), qPrintable(action));
}

// The names come back in a fixed order: signs, user name, kinds, then the rights as vocabulary()
// lists them. The lists are compared element by element, so a row must write its expected buttons
// in that order, whatever the order in its text.
QStringList downButtons(const ArgsConstruction& builder)
{
    QStringList names{"PlusButton", "MinusButton", "EqualsButton", "UsernameButton", "AllowButton", "DenyButton"};
    for (const Right& right : vocabulary())
        names.append(right.button);
    QStringList down;
    for (const QString& name : names) {
        if (builder.isDown(name))
            down.append(name);
    }
    return down;
}

} // namespace

// The access-control entry builder: the entry its clicks compose, the buttons an entry's text presses, the click
// rules of its sign, kind and right buttons, and what OK hands back.
class TestAccessControlEntry : public QObject
{
    Q_OBJECT

private slots:
    // The builder's click sequence, step by step from a builder opened on empty chmod arguments, and further
    // clicks; each entry composed, opened in a fresh builder, presses the same buttons and composes itself again.
    void clicks_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("expected");
        // Each step lists only its own clicks, but its text is what stands after all steps so far.
        // In step 4 write is clicked before read, yet the entry says read,write, because rights
        // compose in vocabulary order.
        const QList<std::pair<QStringList, QString>> steps{
            {{"click PlusButton"}, "+a \" \""},
            {{"click UsernameButton"}, "+a \"<username> \""},
            {{"click AllowButton"}, "+a \"<username> allow \""},
            {{"click writeButton", "click readButton"}, "+a \"<username> allow read,write\""},
            {{"order 2"}, "+a# 2 \"<username> allow read,write\""},
            {{"click DenyButton"}, "+a# 2 \"<username> deny read,write\""},
            {{"click MinusButton"}, "-a# 2 \"<username> deny read,write\""},
            {{"click MinusButton"}, "# 2 \"<username> deny read,write\""},
            {{"order 0"}, " \"<username> deny read,write\""},
        };
        // The list grows through the loop and is never cleared: the row for step 3 replays steps
        // 1, 2 and 3 on a fresh builder, so each row can run alone.
        QStringList actions;
        for (qsizetype i = 0; i < steps.size(); ++i) {
            actions += steps.at(i).first;
            QTest::addRow("step %d: %s", int(i + 1), qPrintable(steps.at(i).first.join(", ")))
                << actions << steps.at(i).second;
        }

        // The second click releases the right. What is left has no sign, position, user, kind or
        // right and composes as blank, quote, blank, quote, which is not the same as an empty
        // text.
        QTest::newRow("nothing chosen is four characters") << QStringList{"click readButton", "click readButton"}
                                                           << " \" \"";
        QTest::newRow("rights in vocabulary order")
            << QStringList{"click chownButton", "click readButton", "click delete_childButton"}
            << " \" read,delete_child,chown\"";
        QTest::newRow("a second click on a sign releases it") << QStringList{"click EqualsButton", "click EqualsButton"}
                                                              << " \" \"";
        QTest::newRow("a sign replaces another")
            << QStringList{"click PlusButton", "click EqualsButton", "click searchButton"} << "=a \" search\"";
        // Kinds differ from signs: a second click on a sign releases it, while a second click on
        // allow or deny changes nothing.
        QTest::newRow("allow stays pressed") << QStringList{"click AllowButton", "click AllowButton"}
                                             << " \" allow \"";
        QTest::newRow("deny releases allow and stays pressed")
            << QStringList{"click AllowButton", "click DenyButton", "click DenyButton"} << " \" deny \"";
        QTest::newRow("highest position") << QStringList{"order 9"} << "# 9 \" \"";
        QTest::newRow("choosing the same position again") << QStringList{"order 3", "order 3"} << "# 3 \" \"";

        QStringList all;
        QStringList words;
        for (const Right& right : vocabulary()) {
            all.append(QStringLiteral("click ") + right.button);
            words.append(right.word);
        }
        // Only the clicks are reversed, not the expected words, so the row passes only if the
        // order comes from the vocabulary and not from the clicks.
        std::reverse(all.begin(), all.end());
        QTest::newRow("all 21 rights") << all << " \" " + words.join(',') + "\"";
    }

    void clicks()
    {
        QFETCH(QStringList, actions);
        QFETCH(QString, expected);
        ArgsConstruction builder;
        builder.open(QString());
        for (const QString& action : actions)
            perform(builder, action);
        QCOMPARE(builder.argsField, expected);
        QCOMPARE(builder.newArgs, expected);
        QCOMPARE(builder.okText(), expected);

        // The way back: the composed text, opened in a second builder, must give the same buttons
        // and state, and that state must compose the same text. newArgs is not compared here,
        // because opening composes nothing.
        ArgsConstruction reopened;
        reopened.open(expected);
        QCOMPARE(reopened.argsField, expected);
        QCOMPARE(downButtons(reopened), downButtons(builder));
        QCOMPARE(reopened.state, builder.state);
        QCOMPARE(compose(reopened.state), expected);
    }

    void parsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("down");
        QTest::addColumn<int>("order");
        QTest::newRow("replacing entry") << "=a# 1 \"<username> allow delete_child,readattr\""
                                         << QStringList{"EqualsButton", "UsernameButton", "AllowButton",
                                                        "delete_childButton", "readattrButton"}
                                         << 1;
        QTest::newRow("capitals") << "+A \"<USERNAME> ALLOW READ\""
                                  << QStringList{"PlusButton", "UsernameButton", "AllowButton", "readButton"} << 0;
        // Opening presses whatever the text names, even pairs that clicks keep apart, so a parsed
        // state can hold two signs or two kinds.
        QTest::newRow("both signs and both kinds") << "+a -a \" allow deny write\""
                                                   << QStringList{"PlusButton", "MinusButton", "AllowButton",
                                                                  "DenyButton", "writeButton"}
                                                   << 0;
        QTest::newRow("the highest position wins") << "# 3 # 7 # 5" << QStringList{} << 7;
        QTest::newRow("a position needs its blank") << "#4 \"\"" << QStringList{} << 0;
        // readattr contains read and delete_child contains delete, but a right counts only as a
        // whole word, bounded by commas, blanks, quotes or the ends of the text.
        QTest::newRow("words inside longer words are not rights")
            << "\"readattr,writeextattr,delete_child,readsecurity\""
            << QStringList{"delete_childButton", "readattrButton", "writeextattrButton", "readsecurityButton"} << 0;
        QTest::newRow("a right after its longer form") << "readattr,read" << QStringList{"readButton", "readattrButton"}
                                                       << 0;
        QTest::newRow("a right between blanks") << " list " << QStringList{"listButton"} << 0;
        QTest::newRow("a right glued to other text") << "xread readx" << QStringList{} << 0;
        QTest::newRow("a plain mode presses nothing") << "-R 755" << QStringList{} << 0;
        QTest::newRow("empty") << "" << QStringList{} << 0;
    }

    void parsing()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, down);
        QFETCH(int, order);
        ArgsConstruction builder;
        builder.open(text);
        QCOMPARE(downButtons(builder), down);
        QCOMPARE(builder.state.order, order);
        QCOMPARE(builder.argsField, text);
        // Pressing buttons from parsed text must not count as clicking them: the flag is false
        // once open returns, and newArgs is still empty.
        QVERIFY(!builder.RegneratingInterface);
        QVERIFY(builder.newArgs.isEmpty());
    }

    void aClickAfterParsingComposesFromTheParsedButtons_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("click");
        QTest::addColumn<QString>("expected");
        QTest::newRow("replacing entry") << "=a# 1 \"<username> allow delete_child,readattr\"" << "executeButton"
                                         << "=a# 1 \"<username> allow execute,delete_child,readattr\"";
        // A composed entry carries one sign and one kind. When parsing left both of a pair down,
        // +a is written rather than -a, and allow rather than deny.
        QTest::newRow("both signs compose with +a") << "+a -a \" read\"" << "writeButton" << "+a \" read,write\"";
        QTest::newRow("both kinds compose allow") << "\" allow deny\"" << "listButton" << " \" allow list\"";
        QTest::newRow("deny then releases allow") << "\" allow deny\"" << "DenyButton" << " \" deny \"";
        QTest::newRow("a plain mode is replaced") << "-R 755" << "UsernameButton" << " \"<username> \"";
    }

    void aClickAfterParsingComposesFromTheParsedButtons()
    {
        QFETCH(QString, text);
        QFETCH(QString, click);
        QFETCH(QString, expected);
        ArgsConstruction builder;
        builder.open(text);
        QVERIFY(builder.click(click));
        QCOMPARE(builder.argsField, expected);
    }

    // Typing changes the text but not the state behind the buttons. The builder still holds
    // <username> from the opened entry, so the click on write composes from that and the typed
    // staff is lost.
    void typedTextStaysUntilAClick()
    {
        ArgsConstruction builder;
        builder.open(QStringLiteral("+a \"<username> allow read\""));
        builder.type(QStringLiteral("+a \"staff allow read\""));
        QCOMPARE(builder.okText(), QStringLiteral("+a \"staff allow read\""));
        builder.chooseOrder(0); // the item already selected: no change, nothing composed
        QCOMPARE(builder.okText(), QStringLiteral("+a \"staff allow read\""));
        QVERIFY(builder.click(QStringLiteral("writeButton")));
        QCOMPARE(builder.okText(), QStringLiteral("+a \"<username> allow read,write\""));
    }

    void openingComposesNothing()
    {
        ArgsConstruction builder;
        builder.open(QStringLiteral("-R 755"));
        QCOMPARE(builder.okText(), QStringLiteral("-R 755"));
        // Opening the same builder again must replace the earlier text, and an empty text stays
        // empty instead of becoming the four characters of an empty entry.
        builder.open(QString());
        QCOMPARE(builder.okText(), QString());
    }

    void unknownButtons()
    {
        ArgsConstruction builder;
        builder.open(QStringLiteral("x"));
        // Button names must match exactly, capitals included. A refused click returns false and
        // leaves the field alone, and perform() relies on that result to catch a misspelt row.
        QVERIFY(!builder.click(QStringLiteral("OrderMenu")));
        QVERIFY(!builder.click(QStringLiteral("readbutton")));
        QVERIFY(!builder.isDown(QStringLiteral("nothing")));
        QCOMPARE(builder.argsField, QStringLiteral("x"));
    }

    void vocabularyGroups()
    {
        QCOMPARE(vocabulary().size(), RightCount);
        QMap<QString, QStringList> groups;
        for (const Right& right : vocabulary()) {
            QCOMPARE(right.button, right.word + QStringLiteral("Button"));
            // Words are appended in vocabulary order, so the comparisons below also fix the order
            // within each group, and with it the order in composed entries. The map sorts by group
            // name, so it tells nothing of the order between groups.
            groups[right.group].append(right.word);
        }
        QCOMPARE(groups.value("Non-directory"), (QStringList{"read", "write", "append", "execute"}));
        QCOMPARE(groups.value("Directories"),
                 (QStringList{"list", "search", "add_file", "add_subdirectory", "delete_child"}));
        QCOMPARE(groups.value("Inheritance"),
                 (QStringList{"file_inherit", "directory_inherit", "limit_inherit", "only_inherit"}));
        QCOMPARE(groups.value("All objects"), (QStringList{"delete", "readattr", "writeattr", "readextattr",
                                                           "writeextattr", "readsecurity", "writesecurity", "chown"}));
    }
};

QTEST_GUILESS_MAIN(TestAccessControlEntry)
#include "tst_accesscontrolentry.moc"
