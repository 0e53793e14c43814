#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/foundation/kesp_string.h"
#include "engine/math/kesp_eval.h"
#include "engine/math/kesp_math.h"
#include "engine/math/kesp_rect.h"

namespace {

class EvalTest : public ::testing::Test {
protected:
    void SetUp() override { gMath.Go(); }
};

// Offset of the token cursor from the text's start.
long long CursorAt(const String& s) { return s.mCursor - s.mData; }

struct EvalCase {
    const char* text;
    float value;
};

// sin((30 * mPi) / 180) correctly rounded: just below 0.5, since mPi is one
// unit in the last place below pi.
constexpr uint32_t kSin30Bits = 0x3EFFFFFFu;

TEST_F(EvalTest, ArithmeticAndGrouping) {
    const EvalCase cases[] = {
        {"1+2*3", 7.0f},
        {"(1+2)*3", 9.0f},
        {"10/4", 2.5f},
        {"7-2-1", 4.0f},
        // A unary minus negates the whole rest of the expression.
        {"-2+3", -5.0f},
        {"5*-2+1", -15.0f},
        {"3+-2", 1.0f},
        {"2*(0-3)+1", -5.0f},
        // Comparisons first, then bit operators, then * and /: never back.
        {"1>0*5", 5.0f},
        {"2*3>1", 6.0f},
        {"1|2>1", 3.0f},
        {"1&3*2", 2.0f},
        {"2*3&1", 6.0f},
        {"2>1>0", 1.0f},
        {"1+2>1", 2.0f},
        {"3==3", 1.0f},
        {"3=3", 1.0f},
        {"3==4", 0.0f},
        {"3!=4", 1.0f},
        {"3!=3", 0.0f},
        // A lone '!' drops the value before it and negates the next factor.
        {"5!0", 1.0f},
        {"5!7", 0.0f},
        {"2>=2", 1.0f},
        {"1>=2", 0.0f},
        {"2<=1", 0.0f},
        {"1<2", 1.0f},
        {"2<1", 0.0f},
        {"3>2", 1.0f},
        {"1<<4", 16.0f},
        {"256>>4", 16.0f},
        {"(0-8)>>1", -4.0f},
        {"1<<33", 2.0f},
        {"5&&3", 1.0f},
        {"5&3", 1.0f},
        {"5|2", 7.0f},
        {"5||2", 7.0f},
        {"6^3", 5.0f},
        // Comparisons and bit operators work on truncated ints.
        {"2.9==2", 1.0f},
        {"(0-2.5)==(0-2)", 1.0f},
        {"7.9&3", 3.0f},
    };
    for (const EvalCase& c : cases) EXPECT_EQ(Math::Eval(c.text), c.value) << c.text;
}

TEST_F(EvalTest, NumbersBlanksAndTheLetterF) {
    const EvalCase cases[] = {
        {"1.5f", 1.5f},
        {"1.5ff", 1.5f},
        {" 4", 4.0f},
        {"1 2", 12.0f},
        {"1 000", 1000.0f},
        // The second blank ends the number: only one is passed per test.
        {"1  2", 1.0f},
        {"1.2.3", 1.2f},
        {".5", 0.5f},
        {".", 0.0f},
        {"0.1", 0.1f},
        {"1e5", 1.0f},
        {"3 == 3", 1.0f},
        {"1 + 2", 3.0f},
        {"", 0.0f},
        {"abc", 0.0f},
        // A leading '+' is an empty first term.
        {"+5", 5.0f},
        // What cannot be read ends the expression.
        {"(1+2", 3.0f},
        {"4)5", 4.0f},
        {"2+abc", 2.0f},
    };
    for (const EvalCase& c : cases) EXPECT_EQ(Math::Eval(c.text), c.value) << c.text;
}

TEST_F(EvalTest, DivisionByZeroFollowsIEEE) {
    EXPECT_EQ(Math::Eval("1/0"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(Math::Eval("-1/0"), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(Math::Eval("0/0")));
    // A NaN or an infinity reaches the int operators as a defined value.
    EXPECT_EQ(Math::Eval("(0/0)==0"), 1.0f);
    EXPECT_EQ(Math::Eval("(1/0)>>30"), 1.0f);
}

TEST_F(EvalTest, SineOfDegrees) {
    EXPECT_EQ(std::bit_cast<uint32_t>(Math::Eval("SIN(30)")), kSin30Bits);
    EXPECT_EQ(Math::Eval("SIN(30+60)"), 1.0f);
    EXPECT_EQ(Math::Eval("SIN(30"), std::bit_cast<float>(kSin30Bits));
    EXPECT_EQ(Math::Eval("SIN((15)*2)"), std::bit_cast<float>(kSin30Bits));
    EXPECT_EQ(Math::Eval("SIN"), 0.0f);
    EXPECT_EQ(Math::Eval("sin(30)"), 0.0f);
    EXPECT_EQ(Math::Eval("SIN(SIN(90)*90)"), 1.0f);
    // The blank after the star stays at the cursor, so SIN is not seen.
    EXPECT_EQ(Math::Eval("2 * SIN(30)"), 0.0f);
    EXPECT_EQ(std::bit_cast<uint32_t>(Math::Eval("2 *SIN(30)")), 0x3F7FFFFFu);
    EXPECT_EQ(Math::Eval("1+SIN(90)"), 2.0f);
}

TEST_F(EvalTest, PrimitiveSteps) {
    String s(" f1");
    s.mCursor = s.mData;
    EXPECT_EQ(TinyEvaluator::Peek(s), 'f');
    EXPECT_EQ(CursorAt(s), 1);
    EXPECT_EQ(TinyEvaluator::Get(s), '1');
    EXPECT_EQ(CursorAt(s), 3);
    // At the end every step stays on the terminator.
    EXPECT_EQ(TinyEvaluator::Get(s), '\0');
    EXPECT_EQ(CursorAt(s), 3);

    String k("SIX SIN");
    k.mCursor = k.mData;
    EXPECT_TRUE(TinyEvaluator::IsKeyword(k, ""));
    EXPECT_FALSE(TinyEvaluator::IsKeyword(k, "SIN"));
    EXPECT_EQ(CursorAt(k), 0);
    EXPECT_TRUE(TinyEvaluator::IsKeyword(k, "SIX"));
    EXPECT_EQ(CursorAt(k), 3);
    EXPECT_FALSE(TinyEvaluator::IsKeyword(k, "SIN"));  // the blank is not skipped
    EXPECT_EQ(CursorAt(k), 3);
    EXPECT_FALSE(TinyEvaluator::IsKeyword(k, " SINE"));
    EXPECT_EQ(CursorAt(k), 3);
}

TEST_F(EvalTest, GetParameters) {
    struct Case {
        const char* text;
        const char* inside;
        int cursorAfter;
    } cases[] = {
        {"(a(b)c)d", "a(b)c", 7}, {"(1 2)", "12", 5}, {"(1  2)", "1 2", 6},
        {"(open", "open", 5},     {"x(1)", "", 0},    {"()", "", 2},
    };
    for (const Case& c : cases) {
        String s(c.text);
        s.mCursor = s.mData;
        String inside = TinyEvaluator::GetParameters(s);
        EXPECT_STREQ(inside.c(), c.inside) << c.text;
        EXPECT_EQ(CursorAt(s), c.cursorAfter) << c.text;
    }
}

TEST_F(EvalTest, ExpressionUsesAndMovesTheTokenCursor) {
    String s("1+2)rest");
    EXPECT_EQ(TinyEvaluator::Expression(s), 3.0f);
    EXPECT_EQ(CursorAt(s), 3);

    // A cursor that is already set is where reading starts.
    String t("9;2*3");
    t.GetToken(';');
    EXPECT_EQ(TinyEvaluator::Expression(t), 6.0f);

    // Math::Eval works on a copy: the caller's cursor stays.
    String u("4*4");
    u.mCursor = u.mData + 2;
    EXPECT_EQ(Math::Eval(u), 16.0f);
    EXPECT_EQ(CursorAt(u), 2);
}

TEST_F(EvalTest, CursorLeftPastTheTextReadsAsTheEnd) {
    String s("5");
    s.GetToken(';');
    s.GetNextToken(';');  // leaves the cursor beyond the terminator
    EXPECT_GT(CursorAt(s), s.mLength);
    EXPECT_EQ(TinyEvaluator::Expression(s), 0.0f);
    EXPECT_EQ(TinyEvaluator::Peek(s), '\0');
}

TEST_F(EvalTest, NestingDepthIsCapped) {
    auto nested = [](int depth) {
        return std::string(static_cast<std::size_t>(depth), '(') + "7" +
               std::string(static_cast<std::size_t>(depth), ')');
    };
    EXPECT_EQ(Math::Eval(nested(200).c_str()), 7.0f);
    // Beyond the cap the innermost expression reads as 0.
    EXPECT_EQ(Math::Eval(nested(TinyEvaluator::kMaxDepth + 10).c_str()), 0.0f);
    EXPECT_EQ(Math::Eval((nested(TinyEvaluator::kMaxDepth + 10) + "+1").c_str()), 0.0f);

    // Deep unary minus and SIN chains end without exhausting the stack.
    std::string minus(200000, '-');
    EXPECT_EQ(Math::Eval((minus + "1").c_str()), 0.0f);
    std::string sines;
    for (int i = 0; i < 5000; ++i) sines += "SIN(";
    EXPECT_EQ(Math::Eval(sines.c_str()), 0.0f);
    // The cap is per call: a later evaluation starts at depth 0 again.
    EXPECT_EQ(Math::Eval(nested(200).c_str()), 7.0f);
}

TEST_F(EvalTest, ToPointEval) {
    struct Case {
        const char* text;
        float x, y;
    } cases[] = {
        {"2*3,1+1", 6.0f, 2.0f}, {"5", 5.0f, 0.0f}, {",3", 0.0f, 3.0f}, {"1,2,3", 1.0f, 2.0f}, {"", 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        float x = -1.0f, y = -1.0f;
        String(c.text).ToPointEval(x, y);
        EXPECT_EQ(x, c.x) << c.text;
        EXPECT_EQ(y, c.y) << c.text;
    }
}

TEST_F(EvalTest, RectTweak) {
    struct Case {
        const char* edits;
        KespRect expected;
    } cases[] = {
        {"l=2", KespRect(2, 0, 8, 10)},
        {"mX=3;H-=4", KespRect(3, 0, 10, 6)},
        {"q=1;x5;=3;y=2", KespRect(0, 2, 10, 10)},
        {"x=1;;y=2", KespRect(1, 0, 10, 10)},
        // The left edge measures from the x the call began with.
        {"x=3;l=5", KespRect(5, 0, 5, 10)},
        {"x=10;w+=5;l-=2", KespRect(8, 0, 17, 10)},
        {"t=4", KespRect(0, 4, 10, 6)},
        {"t+=1;t+=1", KespRect(0, 2, 10, 8)},
        {"b=3;r+=1", KespRect(0, 0, 11, 3)},
        {"width=40;right-=5", KespRect(0, 0, 35, 10)},
        {"y-=2*3", KespRect(0, -6, 10, 10)},
        {"x = 1+1", KespRect(2, 0, 10, 10)},
        {"mWidth=40", KespRect(0, 0, 40, 10)},
        {"m=4;zz=1", KespRect(0, 0, 10, 10)},
        {"", KespRect(0, 0, 10, 10)},
    };
    for (const Case& c : cases) {
        KespRect r(0, 0, 10, 10);
        r.Tweak(c.edits);
        EXPECT_EQ(r, c.expected) << c.edits << " gave " << r.ToString();
    }
    KespRect untouched(1, 2, 3, 4);
    untouched.Tweak(String());
    EXPECT_EQ(untouched, KespRect(1, 2, 3, 4));
}

}  // namespace
