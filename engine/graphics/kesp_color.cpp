// Color: named colours, text forms, the spectrum and the colour operations.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/foundation/kesp_random.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/foundation/kesp_string.h"
#include "engine/graphics/kesp_color.h"

// The CSS colour names, then Lilac, then the end marker (never matched).
const ColorName gColorNames[kColorNameCount] = {
    {"AliceBlue", "#F0F8FF"},
    {"AntiqueWhite", "#FAEBD7"},
    {"Aqua", "#00FFFF"},
    {"Aquamarine", "#7FFFD4"},
    {"Azure", "#F0FFFF"},
    {"Beige", "#F5F5DC"},
    {"Bisque", "#FFE4C4"},
    {"Black", "#000000"},
    {"BlanchedAlmond", "#FFEBCD"},
    {"Blue", "#0000FF"},
    {"BlueViolet", "#8A2BE2"},
    {"Brown", "#A52A2A"},
    {"BurlyWood", "#DEB887"},
    {"CadetBlue", "#5F9EA0"},
    {"Chartreuse", "#7FFF00"},
    {"Chocolate", "#D2691E"},
    {"Coral", "#FF7F50"},
    {"CornflowerBlue", "#6495ED"},
    {"Cornsilk", "#FFF8DC"},
    {"Crimson", "#DC143C"},
    {"Cyan", "#00FFFF"},
    {"DarkBlue", "#00008B"},
    {"DarkCyan", "#008B8B"},
    {"DarkGoldenRod", "#B8860B"},
    {"DarkGray", "#A9A9A9"},
    {"DarkGreen", "#006400"},
    {"DarkKhaki", "#BDB76B"},
    {"DarkMagenta", "#8B008B"},
    {"DarkOliveGreen", "#556B2F"},
    {"DarkOrange", "#FF8C00"},
    {"DarkOrchid", "#9932CC"},
    {"DarkRed", "#8B0000"},
    {"DarkSalmon", "#E9967A"},
    {"DarkSeaGreen", "#8FBC8F"},
    {"DarkSlateBlue", "#483D8B"},
    {"DarkSlateGray", "#2F4F4F"},
    {"DarkTurquoise", "#00CED1"},
    {"DarkViolet", "#9400D3"},
    {"DeepPink", "#FF1493"},
    {"DeepSkyBlue", "#00BFFF"},
    {"DimGray", "#696969"},
    {"DodgerBlue", "#1E90FF"},
    {"FireBrick", "#B22222"},
    {"FloralWhite", "#FFFAF0"},
    {"ForestGreen", "#228B22"},
    {"Fuchsia", "#FF00FF"},
    {"Gainsboro", "#DCDCDC"},
    {"GhostWhite", "#F8F8FF"},
    {"Gold", "#FFD700"},
    {"GoldenRod", "#DAA520"},
    {"Gray", "#808080"},
    {"Green", "#008000"},
    {"GreenYellow", "#ADFF2F"},
    {"HoneyDew", "#F0FFF0"},
    {"HotPink", "#FF69B4"},
    {"IndianRed", "#CD5C5C"},
    {"Indigo", "#4B0082"},
    {"Ivory", "#FFFFF0"},
    {"Khaki", "#F0E68C"},
    {"Lavender", "#E6E6FA"},
    {"LavenderBlush", "#FFF0F5"},
    {"LawnGreen", "#7CFC00"},
    {"LemonChiffon", "#FFFACD"},
    {"LightBlue", "#ADD8E6"},
    {"LightCoral", "#F08080"},
    {"LightCyan", "#E0FFFF"},
    {"LightGoldenRodYellow", "#FAFAD2"},
    {"LightGray", "#D3D3D3"},
    {"LightGreen", "#90EE90"},
    {"LightPink", "#FFB6C1"},
    {"LightSalmon", "#FFA07A"},
    {"LightSeaGreen", "#20B2AA"},
    {"LightSkyBlue", "#87CEFA"},
    {"LightSlateGray", "#778899"},
    {"LightSteelBlue", "#B0C4DE"},
    {"LightYellow", "#FFFFE0"},
    {"Lime", "#00FF00"},
    {"LimeGreen", "#32CD32"},
    {"Linen", "#FAF0E6"},
    {"Magenta", "#FF00FF"},
    {"Maroon", "#800000"},
    {"MediumAquaMarine", "#66CDAA"},
    {"MediumBlue", "#0000CD"},
    {"MediumOrchid", "#BA55D3"},
    {"MediumPurple", "#9370DB"},
    {"MediumSeaGreen", "#3CB371"},
    {"MediumSlateBlue", "#7B68EE"},
    {"MediumSpringGreen", "#00FA9A"},
    {"MediumTurquoise", "#48D1CC"},
    {"MediumVioletRed", "#C71585"},
    {"MidnightBlue", "#191970"},
    {"MintCream", "#F5FFFA"},
    {"MistyRose", "#FFE4E1"},
    {"Moccasin", "#FFE4B5"},
    {"NavajoWhite", "#FFDEAD"},
    {"Navy", "#000080"},
    {"OldLace", "#FDF5E6"},
    {"Olive", "#808000"},
    {"OliveDrab", "#6B8E23"},
    {"Orange", "#FFA500"},
    {"OrangeRed", "#FF4500"},
    {"Orchid", "#DA70D6"},
    {"PaleGoldenRod", "#EEE8AA"},
    {"PaleGreen", "#98FB98"},
    {"PaleTurquoise", "#AFEEEE"},
    {"PaleVioletRed", "#DB7093"},
    {"PapayaWhip", "#FFEFD5"},
    {"PeachPuff", "#FFDAB9"},
    {"Peru", "#CD853F"},
    {"Pink", "#FFC0CB"},
    {"Plum", "#DDA0DD"},
    {"PowderBlue", "#B0E0E6"},
    {"Purple", "#800080"},
    {"RebeccaPurple", "#663399"},
    {"Red", "#FF0000"},
    {"RosyBrown", "#BC8F8F"},
    {"RoyalBlue", "#4169E1"},
    {"SaddleBrown", "#8B4513"},
    {"Salmon", "#FA8072"},
    {"SandyBrown", "#F4A460"},
    {"SeaGreen", "#2E8B57"},
    {"SeaShell", "#FFF5EE"},
    {"Sienna", "#A0522D"},
    {"Silver", "#C0C0C0"},
    {"SkyBlue", "#87CEEB"},
    {"SlateBlue", "#6A5ACD"},
    {"SlateGray", "#708090"},
    {"Snow", "#FFFAFA"},
    {"SpringGreen", "#00FF7F"},
    {"SteelBlue", "#4682B4"},
    {"Tan", "#D2B48C"},
    {"Teal", "#008080"},
    {"Thistle", "#D8BFD8"},
    {"Tomato", "#FF6347"},
    {"Turquoise", "#40E0D0"},
    {"Violet", "#EE82EE"},
    {"Wheat", "#F5DEB3"},
    {"White", "#FFFFFF"},
    {"WhiteSmoke", "#F5F5F5"},
    {"Yellow", "#FFFF00"},
    {"YellowGreen", "#9ACD32"},
    {"Lilac", "#C8A2C8"},
    {"xxx", "#000000"},
};

namespace {

constexpr float kSpectrum[10][3] = {
    {1.0f, 0.0f, 0.0f}, {1.0f, 0.5f, 0.0f}, {1.0f, 1.0f, 0.0f}, {0.5f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f},
    {0.0f, 1.0f, 1.0f}, {0.0f, 0.5f, 1.0f}, {0.0f, 0.0f, 1.0f}, {0.5f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f},
};

// v limited to [0, 1]; NaN gives 0.
float ColorClamp01(float v) {
    if (!(v > 0.0f)) return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A leading decimal number of text (spaces and a sign allowed before it), or
// 0 when there is none; the C locale's rules whatever the process locale.
float ColorReadNumber(const char* begin, const char* end) {
    while (begin < end && IsSpace(*begin)) ++begin;
    bool negative = false;
    if (begin < end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
        if (begin < end && (*begin == '+' || *begin == '-')) return 0.0f;
    }
    float value = 0.0f;
    auto result = std::from_chars(begin, end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small for a float: what strtof gives.
        double wide = 0.0;
        std::from_chars(begin, end, wide, std::chars_format::general);
        value = std::fabs(wide) > 1.0 ? HUGE_VALF : 0.0f;
    } else if (result.ec != std::errc()) {
        return 0.0f;
    }
    return negative ? -value : value;
}

bool SameIgnoringCase(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

void SetRGB(Color& c, unsigned int packed) {
    c.r = static_cast<float>((packed >> 16) & 0xFF) / 255.0f;
    c.g = static_cast<float>((packed >> 8) & 0xFF) / 255.0f;
    c.b = static_cast<float>(packed & 0xFF) / 255.0f;
}

// Text pieces are limited so that a caller's text can never grow a buffer
// without bound; no colour text is anywhere near this long.
constexpr size_t kMaxColorText = 4096;

}  // namespace

Color::Color(const char* text) { FromText(text); }

XColor::XColor(int packed) {
    const unsigned int bits = static_cast<unsigned int>(packed);
    SetRGB(*this, bits);
    a = bits < 0x1000000u ? 1.0f : static_cast<float>((bits >> 24) & 0xFF) / 255.0f;
}

Color WebColor(const char* text) {
    Color color;
    color.FromWeb(text);
    return color;
}

bool Color::FromText(const char* text) {
    if (!text || !*text) {
        *this = Color();
        return true;
    }
    if (text[0] == '#') {
        FromWeb(text);
        return true;
    }
    const size_t length = strnlen(text, kMaxColorText);
    const char* end = text + length;
    const bool hasComma = std::memchr(text, ',', length) != nullptr;
    if (!hasComma && !String(std::string(text, length).c_str()).IsNumber()) {
        // A colour name, spaces around it removed, case ignored.
        const char* first = text;
        const char* last = end;
        while (first < last && *first == ' ') ++first;
        while (last > first && last[-1] == ' ') --last;
        const size_t n = static_cast<size_t>(last - first);
        for (int i = 0; i < kColorNameCount; ++i) {
            const char* name = gColorNames[i].mName;
            if (std::strcmp(name, "xxx") == 0) break;
            if (std::strlen(name) == n && SameIgnoringCase(name, first, n)) {
                FromWeb(gColorNames[i].mWeb);
                return true;
            }
        }
        *this = Color();
        return false;
    }
    // Up to four comma-separated numbers; every 'f' (as in 0.5f) is dropped.
    std::string clean;
    clean.reserve(length);
    for (const char* p = text; p < end; ++p)
        if (*p != 'f') clean += *p;
    std::string field[4];
    int at = 0;
    for (char c : clean) {
        if (c == ',' && at < 3) {
            ++at;
            continue;
        }
        field[at] += c;
    }
    float value[4];
    for (int i = 0; i < 4; ++i) value[i] = ColorReadNumber(field[i].data(), field[i].data() + field[i].size());
    const bool present[4] = {!field[0].empty(), !field[1].empty(), !field[2].empty(), !field[3].empty()};
    if (present[0] && !present[1]) {
        *this = Color(value[0], value[0], value[0], 1.0f);
        return true;
    }
    if (present[0] && present[1] && present[2]) {
        *this = Color(value[0], value[1], value[2], present[3] ? value[3] : 1.0f);
        return true;
    }
    return false;
}

void Color::FromWeb(const char* text) {
    // The hexadecimal value after a "0x" put in front of the text without its
    // '#'s: spaces and a sign may come first; a text that already starts with
    // 0x reads as 0, since its own 'x' ends the digits.
    unsigned int value = 0;
    if (text) {
        const char* p = text;
        const char* end = text + strnlen(text, kMaxColorText);
        auto next = [&]() -> char {
            while (p < end && *p == '#') ++p;
            return p < end ? *p : '\0';
        };
        while (IsSpace(next())) ++p;
        bool negative = false;
        if (next() == '+' || next() == '-') {
            negative = next() == '-';
            ++p;
        }
        bool overflow = false;
        for (int digit; (digit = HexDigit(next())) >= 0; ++p) {
            if (value > 0x0FFFFFFFu) overflow = true;
            value = (value << 4) | static_cast<unsigned int>(digit);
        }
        if (overflow) value = 0xFFFFFFFFu;
        if (negative) value = 0u - value;
    }
    SetRGB(*this, value);
    a = 1.0f;
}

const char* Color::ToWeb() const {
    thread_local char buffer[16];
    const unsigned int packed = ((static_cast<unsigned int>(static_cast<int>(r * 255.0f)) & 0xFF) << 16) |
                                ((static_cast<unsigned int>(static_cast<int>(g * 255.0f)) & 0xFF) << 8) |
                                (static_cast<unsigned int>(static_cast<int>(b * 255.0f)) & 0xFF);
    std::snprintf(buffer, sizeof buffer, "#%06X", packed);
    return buffer;
}

const char* Color::ToString(int form) const {
    const char* format;
    switch (form) {
        case 0:
            format = "%.0f,%.0f,%.0f,%.0f";
            break;
        case 1:
            format = "%.1f,%.1f,%.1f,%.1f";
            break;
        case 2:
            format = "%.3f,%.3f,%.3f,%.3f";
            break;
        case 3:
            format = "%.4f,%.4f,%.4f,%.4f";
            break;
        default:
            format = "%.2f,%.2f,%.2f,%.2f";
            break;
    }
    String* slot = GetDiscardableString();
    *slot =
        Sprintf(format, static_cast<double>(r), static_cast<double>(g), static_cast<double>(b), static_cast<double>(a));
    return slot->c();
}

Color Color::Spectrum(int i) {
    const int entry = i % 10;
    if (entry < 0) return *this;
    r = kSpectrum[entry][0];
    g = kSpectrum[entry][1];
    b = kSpectrum[entry][2];
    a = 1.0f;
    return *this;
}

Color Color::GetSpectrum(int i) {
    *this = Color();
    return Spectrum(i);
}

Color Color::GetColorSwatch(int i) {
    Color color;
    return color.GetSpectrum(i);
}

Color Color::RandomColor() {
    Color color;
    return color.Spectrum(gRandom.Get(100) % 10);
}

void Color::Mix(Color other, float t, bool withAlpha) {
    r = other.r * t + r * (1.0f - t);
    g = other.g * t + g * (1.0f - t);
    b = other.b * t + b * (1.0f - t);
    if (withAlpha) a = t * other.a + (1.0f - t) * a;
}

Color Color::Interpolate(Color other, float t) const {
    if (!(t > 0.0f)) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    return Color(t * other.r + (1.0f - t) * r, t * other.g + (1.0f - t) * g, t * other.b + (1.0f - t) * b,
                 t * other.a + (1.0f - t) * a);
}

Color Color::Pastel(float floor) const {
    auto pastel = [floor](float v) {
        v = ColorClamp01(1.5f * v);
        return v < floor ? floor : v;
    };
    return Color(pastel(r), pastel(g), pastel(b), ColorClamp01(a));
}

Color Color::Desaturate(float t) const {
    const float grey = (0.6094f * g + 0.3086f * r) + 0.082f * b;
    auto mix = [t, grey](float v) { return ColorClamp01((1.0f - t) * v + t * grey); };
    return Color(mix(r), mix(g), mix(b), ColorClamp01(a));
}

Color Color::Darken(float t) const { return Color(r * (1.0f - t), g * (1.0f - t), b * (1.0f - t), a); }

Color Color::Lighten(float t) const {
    return Color(ColorClamp01(r * (1.0f + t)), ColorClamp01(g * (1.0f + t)), ColorClamp01(b * (1.0f + t)),
                 ColorClamp01(a));
}

Color Color::Maximize() const {
    // Black has no largest component to raise: it stays black.
    if (r == 0.0f && g == 0.0f && b == 0.0f) return *this;
    float k = 1.0f / r;
    if (1.0f / g < k) k = 1.0f / g;
    if (1.0f / b < k) k = 1.0f / b;
    return Color(r * k, g * k, b * k, a);
}

void Color::RGBToHSV() {
    float max = r;
    if (g > max) max = g;
    if (b > max) max = b;
    float min = r;
    if (g < min) min = g;
    if (b < min) min = b;
    if (max == 0.0f) {
        r = -1.0f;
        g = 0.0f;
        b = 0.0f;
        return;
    }
    const float d = max - min;
    float hue;
    if (r == max)
        hue = (g - b) / d;
    else if (g == max)
        hue = (b - r) / d + 2.0f;
    else
        hue = (r - g) / d + 4.0f;
    hue *= 60.0f;
    if (hue < 0.0f) hue += 360.0f;
    if (std::isnan(hue)) hue = 0.0f;
    g = d / max;
    b = max;
    r = hue;
}

void Color::HSVToRGB() {
    const float s = g;
    const float v = b;
    if (s == 0.0f) {
        r = g = b = v;
        return;
    }
    const float h = r / 60.0f;
    const float fi = std::floor(h);
    // Hues outside 0..360 (and NaN) take the last row rather than an int
    // conversion of an out-of-range value.
    const int i = (fi >= 0.0f && fi <= 5.0f) ? static_cast<int>(fi) : -1;
    const float f = h - fi;
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float t = v * (1.0f - s * (1.0f - f));
    switch (i) {
        case 0:
            r = v, g = t, b = p;
            break;
        case 1:
            r = q, g = v, b = p;
            break;
        case 2:
            r = p, g = v, b = t;
            break;
        case 3:
            r = p, g = q, b = v;
            break;
        case 4:
            r = t, g = p, b = v;
            break;
        default:
            r = v, g = p, b = q;
            break;
    }
}
