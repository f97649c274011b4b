#include "kit/KitString.h"
#include "tools/mover/Pairing.h"

#include <QRandomGenerator>
#include <QTest>

// The pairing by name keys against the plain reading of the rule: every source item against every user, and for
// each match every destination item, names compared with kit::Same. Both must give the same pairs in the same
// order on many small random inputs, names drawn from letters whose case folding has traps.
class TestMoverPairing : public QObject
{
    Q_OBJECT

    static QList<movertool::Pair> literalPairs(const QStringList& sourceItems, const QStringList& sourceNames,
                                               const QStringList& destNames, const QStringList& destItems)
    {
        QList<movertool::Pair> pairs;
        for (int i = 1; i <= sourceItems.size(); ++i) {
            for (int j = 1; j < sourceNames.size(); ++j) {
                if (!kit::Same(sourceItems.at(i - 1), sourceNames.at(j)))
                    continue;
                for (int k = 1; k <= destItems.size(); ++k) {
                    if (kit::Same(destItems.at(k - 1), destNames.value(j)))
                        pairs.append({i, j, k});
                }
            }
        }
        return pairs;
    }

    // The pairs as the Mover's run walks them through the index: source items in order, the users named like each,
    // the destination items of each user.
    static QList<movertool::Pair> indexedPairs(const QStringList& sourceItems, const QStringList& sourceNames,
                                               const QStringList& destNames, const QStringList& destItems)
    {
        const movertool::PairIndex index(sourceNames, destNames, destItems);
        QList<movertool::Pair> pairs;
        for (int i = 0; i < sourceItems.size(); ++i) {
            for (const int j : index.usersNamed(sourceItems.at(i))) {
                for (const int k : index.destItemsOf(j))
                    pairs.append({i + 1, j, k});
            }
        }
        return pairs;
    }

    // Letters whose upper and lower forms differ in length or meet in one folding: sharp s, dotted and dotless
    // i, the final sigma, the Kelvin sign, a letter beyond the first plane, and a lone surrogate.
    static QString randomName(QRandomGenerator& rng)
    {
        static const QStringList pieces = [] {
            QStringList p = QStringLiteral("aAßẞiIİıσςΣkKé").split(QString(), Qt::SkipEmptyParts);
            p << "ss" << QString(QChar(0x212A)) << QString::fromUcs4(U"\U00010428") << QString::fromUcs4(U"\U00010400")
              << QString(QChar(0xD801)) << QString("e\u0301");
            return p;
        }();
        QString name;
        const int n = 1 + rng.bounded(3);
        for (int c = 0; c < n; ++c)
            name += pieces.at(rng.bounded(int(pieces.size())));
        return name;
    }

private slots:
    void keysAgreeWithSame()
    {
        QRandomGenerator rng(20160301);
        for (int round = 0; round < 20000; ++round) {
            const QString a = randomName(rng);
            const QString b = randomName(rng);
            QVERIFY2((movertool::nameKey(a) == movertool::nameKey(b)) == kit::Same(a, b), qPrintable(a + " / " + b));
        }
    }

    void sameAsTheLiteralRule()
    {
        QRandomGenerator rng(7);
        for (int round = 0; round < 3000; ++round) {
            auto names = [&](int count) {
                QStringList list;
                for (int n = 0; n < count; ++n)
                    list << randomName(rng);
                return list;
            };
            const QStringList sourceItems = names(rng.bounded(6));
            const QStringList destItems = names(rng.bounded(6));
            const int users = rng.bounded(6);
            const QStringList sourceNames = QStringList{QString()} + names(users);
            const QStringList destNames = QStringList{QString()} + names(users);
            QCOMPARE(indexedPairs(sourceItems, sourceNames, destNames, destItems),
                     literalPairs(sourceItems, sourceNames, destNames, destItems));
        }
    }

    void emptyNamesPairNothing()
    {
        QCOMPARE(indexedPairs({"a"}, {QString(), QString()}, {QString(), "a"}, {"a"}), QList<movertool::Pair>());
        QCOMPARE(indexedPairs({}, {QString(), "a"}, {QString(), "a"}, {"a"}), QList<movertool::Pair>());
    }
};

QTEST_GUILESS_MAIN(TestMoverPairing)
#include "tst_moverpairing.moc"
