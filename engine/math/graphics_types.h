#pragma once
// The graphics value types the geometry passes around: Color and the three
// vertex records. The application's drawing state (page size, letterbox
// offset, depth, FillRect, DrawLine) is reached through Host().

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Red, green, blue, alpha, nominally 0..1 and not clamped. The members that
// are not inline (names, parsing, text forms, the spectrum and the colour
// operations) live in the graphics library (engine/graphics/kesp_color.cpp).
struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    // Opaque white.
    constexpr Color() = default;
    // White with alpha a: not a grey level.
    constexpr explicit Color(float alpha) : a(alpha) {}
    constexpr explicit Color(int alpha) : a(static_cast<float>(alpha)) {}
    constexpr Color(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
    // White, then FromText(text).
    explicit Color(const char* text);

    constexpr bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const Color& o) const { return !(*this == o); }

    // ---- text forms ----
    // A colour name, "#RRGGBB", one grey level or "r,g,b[,a]" (see
    // kesp_color.cpp). False when the text was not understood: an unknown name
    // gives white, a number list of another pattern leaves the colour as it was.
    bool FromText(const char* text);
    // Hexadecimal RRGGBB with or without '#'; alpha 1.
    void FromWeb(const char* text);
    // "#RRGGBB" (alpha not written) in a per-thread buffer that the next call overwrites.
    const char* ToWeb() const;
    // "r,g,b,a" with 0, 1, 3, 4 or (any other form) 2 decimals, in a discardable String.
    const char* ToString(int form) const;

    // ---- the ten-colour spectrum ----
    // RGB of entry i mod 10 and alpha 1; a negative remainder changes nothing.
    Color Spectrum(int i);
    // White, then entry i mod 10 when the remainder is not negative.
    Color GetSpectrum(int i);
    static Color GetColorSwatch(int i);
    // A spectrum colour picked with the cosmetic generator.
    static Color RandomColor();

    // ---- operations (new colours unless stated) ----
    // In place: RGB (and with withAlpha alpha) towards other by t, unclamped.
    void Mix(Color other, float t, bool withAlpha);
    Color Interpolate(Color other, float t) const;
    Color Pastel(float floor) const;
    Color Desaturate(float t) const;
    Color Darken(float t) const;
    Color Lighten(float t) const;
    Color Maximize() const;
    // In place: hue (degrees, -1 for black) in r, saturation in g, value in b.
    void RGBToHSV();
    void HSVToRGB();
};

// A colour from a packed 0xAARRGGBB value; alpha 1 when the top byte is 0.
struct XColor : Color {
    explicit XColor(int packed);
};

// White, then FromWeb(text).
Color WebColor(const char* text);

// Position, packed colour (bytes in memory: red, green, blue, alpha) and
// texture coordinates, without gaps.
struct Vertex2D {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint32_t color = 0;
    float u = 0.0f;
    float v = 0.0f;
};

// Position, normal and two further floats (texture coordinates).
struct Vertex2DN {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float nx = 0.0f;
    float ny = 0.0f;
    float nz = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
};

// The fields of a Vertex2D followed by a second pair of texture coordinates.
struct Vertex2DMT {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint32_t color = 0;
    float u = 0.0f;
    float v = 0.0f;
    float u2 = 0.0f;
    float v2 = 0.0f;
};

// The colour word of a vertex: the bytes red, green, blue, alpha in memory
// order, whatever the host's byte order.
inline uint32_t PackVertexColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    const uint8_t bytes[4] = {red, green, blue, alpha};
    uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

static_assert(sizeof(Color) == 16 && std::is_trivially_copyable_v<Color>, "Color is four floats");
static_assert(sizeof(Vertex2D) == 24 && offsetof(Vertex2D, color) == 12 && offsetof(Vertex2D, u) == 16,
              "Vertex2D layout");
static_assert(sizeof(Vertex2DN) == 32 && offsetof(Vertex2DN, nx) == 12 && offsetof(Vertex2DN, u) == 24,
              "Vertex2DN layout");
static_assert(sizeof(Vertex2DMT) == 32 && offsetof(Vertex2DMT, u2) == 24, "Vertex2DMT layout");
static_assert(std::is_standard_layout_v<Vertex2D> && std::is_standard_layout_v<Vertex2DN> &&
                  std::is_standard_layout_v<Vertex2DMT>,
              "vertex records are plain data");
