#pragma once

// The formulation of names and passwords: the three template languages, accent folding, the per-row tags, the
// master-password check and the custom word list.
#include "accounts/Accents.h"
#include "accounts/MasterPassword.h"
#include "accounts/PasswordFormula.h"
#include "accounts/RowTags.h"
#include "accounts/ShortNameTemplate.h"
#include "accounts/TagGuard.h"
#include "accounts/UserNameTemplate.h"
