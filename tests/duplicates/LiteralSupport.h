#pragma once

#include "duplicates/DuplicateState.h"

#include <QString>
#include <QStringList>
#include <QList>

// The parts the plain check forms share across their files (LiteralChecks.cpp: the sorting of the arrays in step, the
// number rule, the end of a check and the short-name heading; LiteralUserNames.cpp, LiteralSortedShort.cpp,
// LiteralPairwiseShort.cpp and LiteralRepeats.cpp: one check each). Not for the tests themselves: they call
// LiteralChecks.h.
namespace literal::detail {

inline QString num(int n)
{
    return QString::number(n);
}

inline bool same(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// The framework's sort of one array that permutes further arrays in step, over positions from..n, stable.
// keyArray is sorted; numbersA/numbersB, fullname, otherArray and uid travel with it, as does the index array.
void sortWith(QStringList& keyArray, int from, int n, QList<int>& index, QList<int>& numbersA, QList<int>& numbersB,
              QStringList& full, QStringList& otherArray, QList<int>& uids);
// Sorting the row-index array back: ascending by index, carrying the others.
void restore(QList<int>& index, int from, int n, QStringList& keyArray, QList<int>& numbersA, QList<int>& numbersB,
             QStringList& full, QStringList& otherArray, QList<int>& uids);
void numberRule(QStringList& names, QList<int>& numbers, int a, int b, QString& chain);
bool endCheck(const dupcheck::Options& options, bool flag, const QString& clean);
// With a repeat tag in force, no offer of appending numbers; the repeat tag in the short-name formula offered where a
// short name holds none.
QString shortHeading();

// The short-name check over the sorted table (LiteralSortedShort.cpp).
bool sortedMethod(const dupcheck::Options& options);
// The short-name check comparing every pair of rows (LiteralPairwiseShort.cpp).
bool pairwiseMethod(const dupcheck::Options& options);
// Repeat mode: every repeat of every row is an account, named as the export writes it (LiteralRepeats.cpp).
bool repeatUserNames(const dupcheck::Options& options);
bool repeatShortNames(const dupcheck::Options& options, bool blankHalts);

} // namespace literal::detail
