#pragma once

#include <QString>

namespace Module1 {

// Replaces the accented Latin letters of a fixed table by plain ASCII: the umlauts by their two-letter German forms
// ("ü" "ue", "Ä" "Ae"), the sharp s by "ss", every other letter of the table by its base letter, capitals by
// capitals. The match is exact (letter case is part of it); letters outside the table (ø, æ, ł, ...) pass
// unchanged. A letter written decomposed (base letter and combining accent, as file names from a Mac volume come)
// is composed first, so that the table applies to it too.
QString StripAccents(const QString& text);

} // namespace Module1
