#pragma once

#include "accounts/Module1.h"
#include "accounts/UsersModule.h"

#include <QString>

// A fresh module state with what start-up sets before any formulation: the line-break globals and the short-name
// characters of the newer OS releases.
inline void freshAccounts()
{
    Module1::init();
    Module1::vchr9 = QStringLiteral("\t");
    Module1::vchr10 = QStringLiteral("\n");
    Module1::vchr13 = QStringLiteral("\r");
    Module1::legalsnchars = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890-_.");
}

// Sizes the table to n rows, as the table builder does before it fills them.
inline void sizeTable(int n)
{
    Module1::RedimReset();
    Module1::numofusers = n;
    Module1::RedimImport(n);
}
