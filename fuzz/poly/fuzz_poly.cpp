// Rings, moves and piece numbers from bytes through triangulation,
// decomposition and the overlap and push tests: indices must stay in range
// and every loop must end.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/foundation/containers.h"
#include "engine/math/kesp_poly.h"

namespace {

// Hands out the input front to back. Once n reaches 0 every Byte is 0, so a short input still runs
// the whole test; a Coord read then is (0 - 120) * 0.5 = -60.
struct Reader {
    const uint8_t* p;
    size_t n;
    uint8_t Byte() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
    // Small coordinates mostly, so rings are often simple; any float now and then.
    float Coord() {
        uint8_t k = Byte();
        // Values 0 to 239 give -60 to 59.5 in steps of a half; 240 and up take the next four bytes
        // as a raw float, so NaN and infinities can occur.
        if (k < 240) return static_cast<float>(static_cast<int>(k) - 120) * 0.5f;
        float f;
        uint8_t b[4] = {Byte(), Byte(), Byte(), Byte()};
        std::memcpy(&f, b, 4);
        return f;
    }
    KespPoint Point() {
        // x gets its own statement because C++ leaves the order of arguments open: two Coord calls
        // in one list could swap x and y.
        float x = Coord();
        return KespPoint(x, Coord());
    }
};

// Piece indices refer to the parent's points, hence the bound poly.mCount.
void CheckPieces(Poly& poly) {
    if (!poly.mSubPolys) return;
    for (int i = 0; i < poly.mSubPolys->mCount; ++i) {
        Poly::SubPoly* piece = poly.mSubPolys->mItems[i];
        for (int k = 0; k < piece->mCount; ++k)
            if (piece->mIndices[k] < 0 || piece->mIndices[k] >= poly.mCount) __builtin_trap();
    }
}

void Fill(Poly& poly, Reader& r) {
    // 0 to 39 points, so empty rings and rings too short for a triangle occur too.
    int n = r.Byte() % 40;
    for (int i = 0; i < n; ++i) poly.AddPoint(r.Point());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader r{data, size};
    Poly a, b;
    Fill(a, r);
    Fill(b, r);
    // Mode 0 decomposes a and leaves b uncut; mode 3 triangulates both.
    uint8_t mode = r.Byte();
    if (mode & 1)
        a.Triangulate();
    else
        a.Decompose();
    CheckPieces(a);
    if (mode & 2)
        b.Triangulate();
    else if (mode & 4)
        b.Decompose();
    CheckPieces(b);

    // From -8 to 247, to ask for negative and too large piece numbers as well.
    int k = static_cast<int>(r.Byte()) - 8;
    KespPoint p1, p2, p3;
    a.GetTriangle(k, &p1, &p2, &p3);
    int i1 = 0, i2 = 0, i3 = 0;
    a.GetTriangleIndexes(k, i1, i2, i3);
    Array<short> tris;
    a.Triangulate(tris);
    for (int i = 0; i < tris.mSize; ++i)
        if (tris[i] < 0 || tris[i] >= a.mCount) __builtin_trap();

    KespPoint moveA = r.Point(), moveB = r.Point(), push;
    (void)a.Intersects(&b);
    (void)a.WillIntersect(&b, moveA, moveB);
    (void)a.WillIntersect(&b, &push, moveA, moveB);
    if (a.mSubPolys && b.mSubPolys) {
        (void)a.mSubPolys->Intersects(b.mSubPolys);
        (void)a.mSubPolys->WillIntersect(b.mSubPolys, moveA);
    }
    KespPoint q = r.Point();
    (void)a.Intersects(q.x, q.y);
    (void)a.Intersects(q.x, q.y, r.Coord(), r.Coord());
    (void)a.IsSimple();
    (void)a.IsConvex();
    (void)a.GetArea();
    (void)a.GetCentroid();
    a.Untriangulate();
    return 0;
}
