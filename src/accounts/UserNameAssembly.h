#pragma once

namespace Module1 {

// Gives every row of the user table its user name (UsersModule::username). A row keeps its imported user name
// unless that is empty or Module1::oiu is set; every other row gets the name of the user-name template
// (Module1::ConcSub) with "’" made "'", the case change of Module1::casechange, the accents folded while
// Module1::removeaccents is set, and the row's per-row tags filled (Module1::preplace). On the way a formulated
// row's name parts are tidied: a full name that stands alone is split into first and last name, otherwise the
// full name is rebuilt from them.
//
// Yields once per row. At most every 10 ticks it lets the event loop run and then looks at Module1::cncld: when
// it is set, it asks the progress sheet to close and returns false, the row it was at and the rows after it
// unchanged. Returns true when every row was done.
bool Concatenation();

} // namespace Module1
