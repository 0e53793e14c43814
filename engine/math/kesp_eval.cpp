/*
 * Evaluates arithmetic text by recursive descent straight from the characters, with no token list
 * or tree. Expression adds and subtracts terms, Term applies the other binary operators, and
 * Factor reads a number, a sine, a parenthesised part or a negation, calling back into Expression
 * for the last three. They share one position, the String's own cursor, which reading moves
 * forward, so operands must be read in text order. Unrecognised text is not reported; a factor
 * there counts as 0.
 */
#include "engine/math/kesp_eval.h"

#include <cstdint>
#include <string>

#include "engine/math/crmath.h"
#include "engine/math/kesp_math.h"

namespace {

// Nesting of Expression on this thread.
thread_local int tDepth = 0;

struct DepthGuard {
    DepthGuard() { ++tDepth; }
    ~DepthGuard() { --tDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

// Offset of the cursor into the buffer; -1 when it is unset or lies outside
// the buffer (a token reader may leave it past the end), which reads as the
// end of the text.
long long CursorOffset(const String& s) {
    if (!s.mCursor || !s.mData) return -1;
    auto offset =
        static_cast<long long>(reinterpret_cast<std::uintptr_t>(s.mCursor) - reinterpret_cast<std::uintptr_t>(s.mData));
    if (offset < 0 || offset > s.mLength) return -1;
    return offset;
}

char CharAt(const String& s, long long offset) {
    if (offset < 0 || offset > s.mLength) return 0;
    return s.mData[offset];
}

char Current(const String& s) { return CharAt(s, CursorOffset(s)); }

// Moves past the character at the cursor; never past the NUL.
void Advance(String& s) {
    if (Current(s) != 0) ++s.mCursor;
}

bool IsSkippable(char c) { return c == ' ' || c == 'f'; }

// Truncation toward zero; NaN is 0 and the int range saturates.
int32_t ToInt(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

float Flag(bool b) { return b ? 1.0f : 0.0f; }

bool IsDigitOrPoint(String& s) {
    return (TinyEvaluator::Peek(s) >= '0' && TinyEvaluator::Peek(s) <= '9') || TinyEvaluator::Peek(s) == '.';
}

}  // namespace

// Not a pure look: it moves the cursor past one space or 'f' per call, which lets 1.5f read as
// 1.5.
char TinyEvaluator::Peek(String& s) {
    if (IsSkippable(Current(s))) Advance(s);
    return Current(s);
}

char TinyEvaluator::Get(String& s) {
    char c = Peek(s);
    Advance(s);
    return c;
}

// Compares raw characters without skipping, and moves the cursor only after the whole word
// matches, so a failed test leaves the text for the next one.
bool TinyEvaluator::IsKeyword(String& s, const char* word) {
    if (!word || !*word) return true;
    long long at = CursorOffset(s);
    if (at < 0) return false;
    for (int i = 0; word[i]; ++i)
        if (CharAt(s, at + i) != word[i]) return false;
    for (int i = 0; word[i]; ++i) Get(s);
    return true;
}

String TinyEvaluator::GetParameters(String& s) {
    if (Peek(s) != '(') return String();
    Get(s);
    std::string inside;
    int depth = 0;
    for (;;) {
        char c = Get(s);
        if (c == 0) break;
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // Only the match of the opening parenthesis already consumed ends the text: ((1+2)*3)
            // yields (1+2)*3.
            if (depth <= 0) break;
            --depth;
        }
        inside += c;
    }
    return String(inside.c_str());
}

float TinyEvaluator::Number(String& s) {
    std::string digits;
    while (IsDigitOrPoint(s)) {
        char c = Get(s);
        if (c != 0) digits += c;
    }
    if (digits.empty()) return 0.0f;
    return static_cast<float>(kesp_detail::TextToDouble(digits.c_str()));
}

float TinyEvaluator::Factor(String& s) {
    if (IsKeyword(s, "SIN")) {
        String inside = GetParameters(s);
        float degrees = Expression(inside);
        return cr_sinf((degrees * gMath.mPi) / 180.0f);
    }
    if (IsDigitOrPoint(s)) return Number(s);
    if (Peek(s) == '(') {
        Get(s);
        float r = Expression(s);
        Get(s);
        return r;
    }
    // The minus negates everything Expression reads next, so -2+3 gives -5.
    if (Peek(s) == '-') {
        Get(s);
        return -Expression(s);
    }
    return 0.0f;
}

// Operators bind by loop order: comparisons and shifts first, then bitwise, then * and /. So
// 8&12/4 is (8&12)/4, which is 2.
float TinyEvaluator::Term(String& s) {
    float r = Factor(s);

    while (Peek(s) == '>' || Peek(s) == '<' || Peek(s) == '=' || Peek(s) == '!') {
        char op = Get(s);
        // The left side is truncated before comparing, so 2.7>2 compares 2 with 2 and gives 0.
        int32_t left = ToInt(r);
        switch (op) {
            case '!':
                if (Peek(s) == '=') {
                    Get(s);
                    r = Flag(left != ToInt(Factor(s)));
                } else {
                    // Prefix use also lands here: Factor returns 0 at '!' without consuming it, so
                    // !0 discards that 0 and gives 1.
                    r = Flag(ToInt(Factor(s)) == 0);
                }
                break;
            case '=':
                if (Peek(s) == '=') Get(s);
                r = Flag(left == ToInt(Factor(s)));
                break;
            case '>':
                if (Peek(s) == '=') {
                    Get(s);
                    r = Flag(left >= ToInt(Factor(s)));
                } else if (Peek(s) == '>') {
                    Get(s);
                    // The mask keeps the count in 0 to 31, since shifting a 32-bit value further
                    // is undefined: a count of 33 shifts by 1.
                    r = static_cast<float>(left >> (ToInt(Factor(s)) & 31));
                } else {
                    r = Flag(left > ToInt(Factor(s)));
                }
                break;
            default:  // '<'
                if (Peek(s) == '=') {
                    Get(s);
                    r = Flag(left <= ToInt(Factor(s)));
                } else if (Peek(s) == '<') {
                    Get(s);
                    r = static_cast<float>(
                        static_cast<int32_t>(static_cast<uint32_t>(left) << (ToInt(Factor(s)) & 31)));
                } else {
                    r = Flag(left < ToInt(Factor(s)));
                }
                break;
        }
    }

    while (Peek(s) == '&' || Peek(s) == '|' || Peek(s) == '^') {
        char op = Get(s);
        if ((op == '&' || op == '|') && Peek(s) == op) Get(s);
        int32_t left = ToInt(r);
        int32_t right = ToInt(Factor(s));
        r = static_cast<float>(op == '&' ? (left & right) : op == '|' ? (left | right) : (left ^ right));
    }

    while (Peek(s) == '*' || Peek(s) == '/') {
        char op = Get(s);
        float f = Factor(s);
        r = op == '*' ? r * f : r / f;
    }
    return r;
}

float TinyEvaluator::Expression(String& s) {
    if (!s.mCursor) {
        if (!s.mData || s.mData[0] == 0) return 0.0f;
        s.mCursor = s.mData;
    }
    // Factor recurses only through here, so this one check bounds the nesting; text inside SIN
    // counts too, as the depth is kept per thread, not per String.
    if (tDepth >= kMaxDepth) return 0.0f;
    DepthGuard guard;
    float r = Term(s);
    while (Peek(s) == '+' || Peek(s) == '-') {
        char op = Get(s);
        float t = Term(s);
        r = op == '+' ? r + t : r + (-t);
    }
    return r;
}

float Math::Eval(String text) { return TinyEvaluator::Expression(text); }

void String::ToPointEval(float& x, float& y) const {
    int comma = Find(',');
    if (comma < 0) {
        x = Math::Eval(*this);
        y = Math::Eval(String());
        return;
    }
    x = Math::Eval(GetSubString(0, comma));
    // For 10,2*4 the comma is at 2 and the rest is 6 - 2 - 1 = 3 characters, giving x 10 and y 8.
    y = Math::Eval(GetSubString(comma + 1, mLength - comma - 1));
}
