// The preview's variable texts: the picture size and the tick number.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "game/app/preview.h"

namespace {

bool PreviewTextIsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// One "%d" conversion: blanks, a sign, at least one digit. False on no digit
// or a value outside the int range.
bool ScanInt(const char*& p, int* out) {
    while (PreviewTextIsBlank(*p)) ++p;
    // Takes one sign at most: in "+-5" the minus stands where a digit must be, and the conversion
    // fails.
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return false;
    int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        // Stops before the 64-bit value can overflow. One more than the int maximum is let
        // through, because "-2147483648" is valid; without the minus the range test below refuses
        // it.
        if (value > int64_t{std::numeric_limits<int>::max()} + 1) return false;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return false;
    *out = static_cast<int>(value);
    return true;
}

}  // namespace

bool ParsePreviewSize(const char* text, int* width, int* height) {
    if (!text) return false;
    const char* p = text;
    int w = 0;
    int h = 0;
    // The "x" must follow the first number directly, while blanks may precede either number: "640x
    // 480" is read, "640 x480" is not. Text after the second number is ignored.
    if (!ScanInt(p, &w) || *p != 'x') return false;
    ++p;
    if (!ScanInt(p, &h)) return false;
    if (w <= 0 || h <= 0 || w > kPreviewMaxSide || h > kPreviewMaxSide) return false;
    *width = w;
    *height = h;
    return true;
}

int ParsePreviewTick(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (PreviewTextIsBlank(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        // Once past the range, further digits are skipped but no longer added, so any length is
        // fine: "99999999999" ends as 2147483647.
        if (value <= int64_t{std::numeric_limits<int>::max()} + 1) value = value * 10 + (*p - '0');
        ++p;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

float ParsePreviewZoom(const char* text) {
    if (!text) return 0.0f;
    const char* p = text;
    while (PreviewTextIsBlank(*p)) ++p;
    // from_chars accepts a minus but no plus, so a plus is skipped here; in "+-1" it stays and the
    // text is refused.
    if (*p == '+' && p[1] != '-') ++p;
    // Digits, a point and an exponent only: no "inf", "nan" or hex forms.
    if (!((*p >= '0' && *p <= '9') || *p == '.' || *p == '-')) return 0.0f;
    if (*p == '-' && !((p[1] >= '0' && p[1] <= '9') || p[1] == '.')) return 0.0f;
    float value = 0.0f;
    // Reads as far as the number goes, so "1.5abc" gives 1.5; a value too large for a float, such
    // as "1e99", reports an error and gives 0.
    const auto result = std::from_chars(p, p + std::strlen(p), value, std::chars_format::general);
    if (result.ec != std::errc() || !std::isfinite(value)) return 0.0f;
    return value;
}
