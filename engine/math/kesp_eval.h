#pragma once
// TinyEvaluator: the small recursive-descent reader behind Math::Eval.
//
// It reads a String through the String's token cursor; every step moves the
// cursor forward and the text ends at its NUL. Values are floats; the
// comparison, shift and bit operators work on ints truncated from the
// floats (NaN reads as 0, values beyond the int range saturate) and give a
// float back.
//
// Grouping, per term: first every comparison (> < >= <= == = != ! >> <<),
// then every bit operator (& && | || ^), then * and /, each loop once and
// never back to an earlier one; + and - join terms. A unary '-' negates the
// whole rest of the expression ("-2+3" is -5). "SIN(e)" is the correctly
// rounded sine of e degrees, recognised only when it starts exactly at the
// cursor. Nothing is an error: what cannot be read ends the expression and
// a factor that starts with anything else is 0.
//
// Blanks and the letter 'f' are skippable: each Peek or Get passes at most
// one of them, and every test of a rule is its own Peek, so runs of two end
// a number or an operator test early ("1 2" is 12, "1  2" is 1).
//
// Nesting through '(', unary '-' and SIN is capped at kMaxDepth levels: an
// expression deeper than that reads as 0 without consuming text.

#include "engine/foundation/kesp_string.h"

class TinyEvaluator {
public:
    static constexpr int kMaxDepth = 256;

    // Sets an unset cursor to the start of the text (empty text: 0), then
    // Term { ('+' | '-') Term }.
    static float Expression(String& s);
    static float Term(String& s);
    static float Factor(String& s);
    // Digits and points (one skippable passed per test) read as a decimal
    // number: "1.2.3" is 1.2, nothing collected is 0.
    static float Number(String& s);

    // Passes one skippable character, then returns the character at the
    // cursor without taking it (NUL at the end).
    static char Peek(String& s);
    // Peek, then takes the character (the cursor stays on the NUL at the end).
    static char Get(String& s);
    // True without moving for an empty word; otherwise an exact,
    // case-sensitive match at the cursor (nothing skipped first), taken with
    // one Get per character.
    static bool IsKeyword(String& s, const char* word);
    // The text inside the parentheses at the cursor, nested ones included and
    // the closing one taken; skippable characters are dropped one per Get.
    // The empty String, cursor unmoved, when no '(' comes next.
    static String GetParameters(String& s);
};
