#pragma once
// The graphics value types the geometry passes around: Color and the three
// vertex records. The application's drawing state (page size, letterbox
// offset, depth, FillRect, DrawLine) is reached through Host().

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Red, green, blue, alpha, nominally 0..1 and not clamped.
struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    // Opaque white.
    constexpr Color() = default;
    constexpr Color(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}

    constexpr bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const Color& o) const { return !(*this == o); }
};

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
