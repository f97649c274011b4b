#include "accounts/WordList.h"

#include "accounts/Module1.h"

namespace Module1 {

void ReadSourceText()
{
    // The built-in list is not part of this build yet: the list stays empty.
    words = QStringList{QString()};
    numofwords = 0;
}

} // namespace Module1
