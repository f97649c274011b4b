#include "kit/TextArena.h"

#include <QHash>
#include <QTest>

#include <memory>

using kit::TextArena;

// Strings made side by side in shared blocks behave as strings of their own: their texts, their ends, their
// changes and their lifetimes.
class TestTextArena : public QObject
{
    Q_OBJECT
private slots:
    void textsAndTheirEnds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("short") << QStringLiteral("Anna");
        QTest::newRow("one character") << QStringLiteral("x");
        QTest::newRow("beyond Latin-1") << QStringLiteral("Åsa Öberg ł 日本");
        QTest::newRow("surrogate pair") << QString::fromUtf8("\xF0\x9F\x98\x80 smile");
        QTest::newRow("longer than a block") << QString(200, u'z');
        QTest::newRow("exactly a block") << QString(63, u'b');
    }
    void textsAndTheirEnds()
    {
        QFETCH(QString, text);
        TextArena arena(64);
        const QString before = arena.make(u"before");
        const QString made = arena.make(text);
        const QString after = arena.make(u"after");
        QCOMPARE(made, text);
        QCOMPARE(made.size(), text.size());
        // Every text ends in a 0, as code handing utf16() to C functions expects.
        QCOMPARE(made.utf16()[made.size()], u'\0');
        QCOMPARE(before, QStringLiteral("before"));
        QCOMPARE(after, QStringLiteral("after"));
        QCOMPARE(qHash(made), qHash(text));
    }

    void nullAndEmpty()
    {
        TextArena arena;
        QVERIFY(arena.make(QStringView()).isNull());
        const QString empty = arena.make(QStringView(u"", 0));
        QVERIFY(!empty.isNull());
        QVERIFY(empty.isEmpty());
    }

    // Strings of one block share it; a change to one, before or after the arena is gone, leaves every other alone,
    // and the strings outlive the arena.
    void changesStayApart()
    {
        auto arena = std::make_unique<TextArena>(64);
        QString a = arena->make(u"Berg");
        QString b = arena->make(u"Dahl");
        QString c = arena->make(u"Ek");
        QCOMPARE(b.constData(), a.constData() + 5); // side by side, each with its 0
        a.append(u"ström");
        a[0] = u'b';
        QCOMPARE(a, QStringLiteral("bergström"));
        QCOMPARE(b, QStringLiteral("Dahl"));
        QCOMPARE(c, QStringLiteral("Ek"));
        QString d = arena->make(u"Falk");
        QCOMPARE(d, QStringLiteral("Falk"));
        arena.reset();

        // The block lives on for b, c and d. b grows while c and d still read the block.
        b += QStringLiteral("-Holm-Lindqvist");
        QCOMPARE(b, QStringLiteral("Dahl-Holm-Lindqvist"));
        QCOMPARE(c, QStringLiteral("Ek"));
        QCOMPARE(d, QStringLiteral("Falk"));
        // With d gone, c is the block's only string: it may grow in place over the texts no one reads any more.
        d.clear();
        c.prepend(u"<");
        c.append(QString(100, u'>'));
        QCOMPARE(c, QStringLiteral("<Ek") + QString(100, u'>'));
        QString copy = c;
        c.replace(0, 1, QStringLiteral("["));
        QCOMPARE(copy.front(), u'<');
    }

    // A hash keyed by made strings finds plain strings and the other way round.
    void keysOfAHash()
    {
        TextArena arena;
        QHash<QString, int> byName;
        for (int k = 0; k < 1000; ++k)
            byName.insert(arena.make(QStringLiteral("Class %1").arg(k)), k);
        QCOMPARE(byName.value(QStringLiteral("Class 999")), 999);
        QCOMPARE(byName.value(QStringLiteral("Class 0")), 0);
        QVERIFY(byName.contains(arena.make(u"Class 500")));
    }
};

QTEST_MAIN(TestTextArena)
#include "tst_textarena.moc"
