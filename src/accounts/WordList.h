#pragma once

namespace Module1 {

// Fills Module1::words with the built-in password word list; never raises.
void ReadSourceText();

} // namespace Module1
