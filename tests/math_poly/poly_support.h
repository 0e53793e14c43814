/*
 * Fills polygons from point lists and reads their pieces back as plain index lists, so a test can
 * compare a whole split at once. The usual path is Fill, a splitting call on the Poly, then
 * PiecesOf and Text on both sides of one expectation.
 */
#pragma once
// Small builders and readers shared by the polygon tests.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/math/kesp_math.h"
#include "engine/math/kesp_poly.h"

namespace poly_test {

using Pieces = std::vector<std::vector<int>>;

inline void Fill(Poly& p, std::initializer_list<KespPoint> points) {
    for (const KespPoint& q : points) p.AddPoint(q.x, q.y);
}

inline void Fill(Poly& p, const std::vector<KespPoint>& points) {
    for (const KespPoint& q : points) p.AddPoint(q.x, q.y);
}

// The axis-aligned square (x, y)-(x + s, y + s), clockwise on the screen.
inline void Square(Poly& p, float x, float y, float s) { Fill(p, {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}}); }

inline Pieces PiecesOf(const Poly& p) {
    Pieces out;
    // A polygon without a piece list reads the same as one whose list is empty.
    if (!p.mSubPolys) return out;
    for (int k = 0; k < p.mSubPolys->mCount; ++k) {
        const Poly::SubPoly* s = p.mSubPolys->mItems[k];
        // Copies the indices, so the result outlives a later split of the polygon.
        out.emplace_back(s->mIndices, s->mIndices + s->mCount);
    }
    return out;
}

inline std::string Text(const Pieces& pieces) {
    std::string s;
    for (const auto& piece : pieces) {
        s += "(";
        for (size_t i = 0; i < piece.size(); ++i) s += (i ? "," : "") + std::to_string(piece[i]);
        s += ")";
    }
    return s;
}

inline std::vector<KespPoint> Reversed(std::vector<KespPoint> v) { return {v.rbegin(), v.rend()}; }

class PolyTest : public ::testing::Test {
protected:
    void SetUp() override { gMath.Go(); }
};

}  // namespace poly_test
