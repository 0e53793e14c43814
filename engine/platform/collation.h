#pragma once
// Texts in the order players read them: ICU's root collation (letters with
// their base letters, every script in its place), runs of digits by the
// numbers they write. libicu is loaded by name the first time it is needed.

#include <string>
#include <vector>

namespace Collation {

// The sort key of each text (UTF-8; a byte that is no UTF-8 reads as
// U+FFFD): comparing two keys byte for byte orders their texts. False, with
// keys empty, when ICU can't be loaded (said once on standard error).
bool SortKeys(const std::vector<std::string>& texts, std::vector<std::string>& keys);

// Whether ICU's collation can be used.
bool Available();

}  // namespace Collation
