#pragma once
// Markup reading for String: the angle-bracket and square-bracket element
// readers, tag parsing and the comment-skipping steppers are String members
// (declared in kesp_string.h). This header brings the array types they fill
// and the small text helpers the markup and code-block readers share.

#include "engine/foundation/kesp_string.h"

#include "engine/foundation/containers.h"


// Text helpers shared by the markup and code-block readers. They follow the
// String members of the same purpose: trims rebuild the text (clearing the
// token cursor), and the token readers move the token cursor.
namespace kesp_text {

// Removes the leading bytes whose signed value is at most 32 when the first
// byte is 32 or below; nothing otherwise.
void RemoveLeadingSpaces(String& s);
// The same at the end; a text of blanks only becomes the one-byte empty text.
void RemoveTrailingSpaces(String& s);
// Token cursor to the start of the text, more-tokens flag set.
void RewindTokens(String& s);
// The next token up to sep (not included); with quoteAware, a separator
// inside single or double quotes does not split. At the end: the null-text
// String, the cursor one byte further and the more-tokens flag cleared.
String NextToken(String& s, char sep, bool quoteAware);
// Whether the n bytes at text + at (within len) equal name, ASCII case ignored.
bool MatchesAt(const char* text, int len, int at, const char* name, int n);
// Whether two texts are equal ignoring ASCII case.
bool EqualsI(const String& a, const String& b);

}  // namespace kesp_text
