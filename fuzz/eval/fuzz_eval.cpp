// Feeds arbitrary text to the expression evaluator and the readers built on
// it (the rectangle edits, the point reader, the bit list). Checks that every
// read ends, the token cursor never leaves the text, and evaluating a copy
// leaves the caller's String alone.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/foundation/kesp_string.h"
#include "engine/math/kesp_eval.h"
#include "engine/math/kesp_math.h"
#include "engine/math/kesp_rect.h"
#include "engine/math/kesp_superbits.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool started = (gMath.Go(), true);
    (void)started;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    String text(bytes.c_str());  // up to the first NUL, as the engine reads it
    const int length = text.TerminatedLength();

    float a = Math::Eval(text);
    Check(text.mCursor == nullptr);
    // Evaluating is deterministic, NaN included.
    float b = Math::Eval(text);
    Check(a == b || (a != a && b != b));

    String direct(text);
    TinyEvaluator::Expression(direct);
    if (length > 0) Check(direct.mCursor >= direct.mData && direct.mCursor <= direct.mData + length);

    float x = 0.0f, y = 0.0f;
    text.ToPointEval(x, y);

    KespRect r(1.0f, 2.0f, 3.0f, 4.0f);
    r.Tweak(text);

    SuperBits bits;
    bits.Set(text.c());
    for (int w = 0; w < bits.mBits.mSize; ++w) Check((bits.mBits[w] & ~0xFFu) == 0);
    return 0;
}
