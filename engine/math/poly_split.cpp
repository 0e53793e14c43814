// Poly: ear-clipping triangulation and convex decomposition.

#include <climits>

#include "engine/math/kesp_poly.h"
#include "engine/math/poly_detail.h"

using poly_detail::Next;
using poly_detail::Prev;

namespace {

// The points are shared with the piece, while the vertex numbers are copied into an array of its
// own, so callers can go on reusing their scratch buffers. The caller receives the new piece and
// must hand it on or delete it.
Poly::SubPoly* MakePiece(KespPoint* points, const int* indices, int n) {
    auto* piece = new Poly::SubPoly;
    piece->mPoints = points;
    piece->mIndices = n > 0 ? new int[n] : nullptr;
    piece->mCount = n;
    for (int i = 0; i < n; ++i) piece->mIndices[i] = indices[i];
    return piece;
}

// A vertex number computed from a neighbour, taken back onto the ring.
int WrapIndex(int v, int n) {
    // The remainder keeps the sign of v in C++: for n = 5, -1 gives -1 and is lifted to 4, while 5
    // gives 0.
    int r = v % n;
    return r < 0 ? r + n : r;
}

}  // namespace

// The point is inside when it lies on the same side of all three edges. Only agreement counts, so
// the corners may run in either direction.
bool Poly::TriangleContainsPoint(KespPoint a, KespPoint b, KespPoint c, KespPoint p) {
    bool first = IsClockwise(a, p, b);
    return IsClockwise(b, p, c) == first && IsClockwise(c, p, a) == first;
}

namespace {

// The ear test on a ring whose numbers are known to be in range.
bool EarAt(const KespPoint* base, const int* ring, int m, int i) {
    KespPoint a = base[ring[Prev(i, m)]];
    KespPoint b = base[ring[i]];
    KespPoint c = base[ring[Next(i, m)]];
    // On a clockwise ring, a corner that turns the other way is a notch, and cutting it off would
    // take in ground outside the polygon.
    if (!Poly::IsClockwise(a, b, c)) return false;
    // The two loops leave out slot i and the slots next to it: with m = 6 and i = 2 they test 0,
    // then 4 and 5.
    for (int j = 0; j <= i - 2; ++j)
        if (Poly::TriangleContainsPoint(a, b, c, base[ring[j]])) return false;
    for (int j = i + 2; j <= m - 1; ++j)
        if (Poly::TriangleContainsPoint(a, b, c, base[ring[j]])) return false;
    return true;
}

}  // namespace

// Checks what EarAt takes for granted, since the ring comes from the caller here. Triangulate
// skips these checks because its ring holds only numbers from 0 to n - 1.
bool Poly::IsEar(int* ring, int m, int i) {
    if (!ring || m < 1 || i < 0 || i >= m || !mBasePoints) return false;
    for (int j = 0; j < m; ++j)
        if (ring[j] < 0 || ring[j] >= mCount) return false;
    return EarAt(mBasePoints, ring, m, i);
}

void Poly::Untriangulate() {
    delete mSubPolys;
    mSubPolys = nullptr;
}

// Replaces any earlier pieces. With fewer than 3 points there are none afterwards, and mSubPolys
// stays null.
void Poly::Triangulate() {
    Untriangulate();
    int n = mCount;
    if (n < 3) return;
    mSubPolys = new SubPolyList(this);
    mSubPolys->Size(n);

    int* v = new int[n];
    bool clockwise = poly_detail::RingSum(mPoints, n) < 0.0f;
    // EarAt accepts only clockwise corners, so a ring that runs the other way is read backwards:
    // for n = 4 the numbers become 3, 2, 1, 0.
    for (int i = 0; i < n; ++i) v[i] = clockwise ? i : n - 1 - i;

    // The number of vertices still in v. What is left at the end becomes the last piece: a
    // triangle, or a larger ring if a pass found no ear.
    int m = n;
    bool clipped = true;
    // A pass that clips nothing ends the loop; otherwise a ring without a recognisable ear would
    // keep it running forever.
    while (m > 3 && clipped) {
        clipped = false;
        int i = 0;
        for (;;) {
            if (EarAt(mBasePoints, v, m, i)) {
                // Taken before the shift below overwrites slot i.
                int piece[3] = {v[Prev(i, m)], v[i], v[Next(i, m)]};
                *mSubPolys += MakePiece(mPoints, piece, 3);
                for (int j = i; j < m - 1; ++j) v[j] = v[j + 1];
                --m;
                clipped = true;
            }
            // After a clip this skips the vertex that moved into slot i.
            if (i + 1 < m && m >= 4)
                ++i;
            else
                break;
        }
    }
    *mSubPolys += MakePiece(mPoints, v, m);
    delete[] v;
    mSubPolys->Tidy();
}

void Poly::Triangulate(Array<short>& out) {
    Triangulate();
    // Vertex numbers above SHRT_MAX would not fit the output type, so such a polygon gives an
    // empty array, although its pieces stay built.
    if (!mSubPolys || mCount > SHRT_MAX) {
        out.ForceSize(0);
        return;
    }
    int pieces = mSubPolys->mCount;
    out.ForceSize(3 * pieces);
    for (int k = 0; k < pieces; ++k) {
        SubPoly* piece = mSubPolys->mItems[k];
        // Piece k fills slots 3k to 3k + 2, so piece 2 goes to 6, 7 and 8.
        for (int t = 0; t < 3; ++t)
            *out.Element(3 * k + t) = static_cast<short>(t < piece->mCount ? piece->mIndices[t] : 0);
    }
}

// Leaves the outputs as they were when k is out of range or the piece has fewer than 3 vertices.
// Each pointer may be null.
void Poly::GetTriangle(int k, KespPoint* a, KespPoint* b, KespPoint* c) {
    if (!mSubPolys || k < 0 || k >= mSubPolys->mCount) return;
    SubPoly* piece = mSubPolys->mItems[k];
    if (piece->mCount < 3) return;
    if (a) *a = mPoints[piece->mIndices[0]];
    if (b) *b = mPoints[piece->mIndices[1]];
    if (c) *c = mPoints[piece->mIndices[2]];
}

// As in GetTriangle, a bad k leaves a, b and c unchanged, so a caller that needs to notice must
// set them beforehand.
void Poly::GetTriangleIndexes(int k, int& a, int& b, int& c) {
    if (!mSubPolys || k < 0 || k >= mSubPolys->mCount) return;
    SubPoly* piece = mSubPolys->mItems[k];
    if (piece->mCount < 3) return;
    a = piece->mIndices[0];
    b = piece->mIndices[1];
    c = piece->mIndices[2];
}

bool Poly::Diagonal(int i, int j) {
    // Neighbours by number are accepted at once, before the range check.
    if (i - j <= 1 && j - i <= 1) return true;
    int n = mCount;
    int lo = i < j ? i : j;
    int hi = i < j ? j : i;
    if (n < 1 || !mBasePoints || lo < 0 || hi >= n) return false;
    KespPoint* p = mBasePoints;
    KespPoint a = p[lo];
    KespPoint b = p[hi];
    // The three loops cover the edges that have no end at lo or hi, since those would meet the
    // diagonal at its own end. With n = 8, lo = 2 and hi = 5 they test 0-1, 3-4 and 6-7; the
    // closing edge 7-0 follows separately.
    for (int k = 1; k <= lo - 1; ++k)
        if (SegmentsIntersect(a, b, p[k - 1], p[k])) return false;
    for (int k = lo + 2; k <= hi - 1; ++k)
        if (SegmentsIntersect(a, b, p[k - 1], p[k])) return false;
    for (int k = hi + 2; k <= n - 1; ++k)
        if (SegmentsIntersect(a, b, p[k - 1], p[k])) return false;
    if (lo != 0 && hi != n - 1 && SegmentsIntersect(a, b, p[0], p[n - 1])) return false;
    // Once no edge is crossed, the diagonal lies wholly inside or wholly outside, and its midpoint
    // tells which.
    return poly_detail::EvenOdd(p, n, (a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
}

// Works from a stack of rings: each is kept if convex; otherwise a piece is grown from its first
// two vertices, and the runs of vertices it refuses go back on the stack as pockets.
void Poly::Decompose() {
    Untriangulate();
    int n = mCount;
    if (n < 4) return;
    KespPoint* p = mBasePoints;
    mSubPolys = new SubPolyList(this);
    mSubPolys->Size(n);

    int* built = new int[n];    // A: the piece being built
    int* refused = new int[n];  // B: the run of refused vertices
    // Room for a run and its two closing vertices.
    int* pocket = new int[n + 2];
    PointerList<SubPoly*> stack;
    stack.mShrink = false;
    stack.GuaranteeSize(n);
    // The whole ring is the first entry; built only lends its space here, since MakePiece copies
    // the numbers.
    for (int i = 0; i < n; ++i) built[i] = i;
    stack.Add(MakePiece(mPoints, built, n));

    // Pushes a pocket: c1, the run, c2; or with twoInFront c1, c2, the run.
    // Computed closers are wrapped onto the ring.
    auto pushPocket = [&](int h, int c1, int c2, bool twoInFront) {
        int m = 0;
        if (twoInFront) {
            pocket[m++] = c1;
            pocket[m++] = WrapIndex(c2, n);
            for (int t = 0; t < h; ++t) pocket[m++] = refused[t];
        } else {
            pocket[m++] = WrapIndex(c1, n);
            for (int t = 0; t < h; ++t) pocket[m++] = refused[t];
            pocket[m++] = WrapIndex(c2, n);
        }
        stack.Add(MakePiece(mPoints, pocket, m));
    };

    while (stack.mCount > 0) {
        SubPoly* s = stack.mItems[stack.mCount - 1];
        stack.Remove(stack.mCount - 1);
        int k = s->mCount;
        int* idx = s->mIndices;
        // A triangle is convex as it is. The list takes over s itself, so s isn't deleted on this
        // path.
        if (k < 4) {
            *mSubPolys += s;
            continue;
        }

        int cw = 0, ccw = 0;
        for (int i = 0; i < k; ++i) {
            int i1 = Prev(i, k);
            int i2 = Prev(i1, k);
            if (IsClockwise(p[idx[i2]], p[idx[i1]], p[idx[i]]))
                ++cw;
            else
                ++ccw;
        }
        // All corners turn the same way, so the ring is kept whole.
        if (cw == 0 || ccw == 0) {
            *mSubPolys += s;
            continue;
        }
        // The tests below accept clockwise turns only, so a ring that mostly turns the other way
        // is reversed. Its numbers may then run downwards, which is why the runs below compare
        // first with last.
        if (ccw > cw) {
            for (int i = 0, j = k - 1; i < j; ++i, --j) {
                int t = idx[i];
                idx[i] = idx[j];
                idx[j] = t;
            }
        }

        // na and nb count the entries of built and refused; q and r are the slots in idx of the
        // last two accepted vertices.
        int na = 2, nb = 0, q = 0, r = 1;
        built[0] = idx[0];
        built[1] = idx[1];
        KespPoint s0 = p[idx[0]];
        KespPoint s1 = p[idx[1]];
        for (int j = 2; j <= k - 2; ++j) {
            KespPoint c = p[idx[j]];
            // A vertex joins if the corners at the start and at the last accepted vertex still
            // turn clockwise and the line back to the start stays inside the polygon.
            if (IsClockwise(c, s0, s1) && IsClockwise(p[idx[q]], p[idx[r]], c) && Diagonal(idx[0], idx[j])) {
                built[na++] = idx[j];
                if (nb > 0) {
                    int first = refused[0], last = refused[nb - 1];
                    // The run is closed by the ring neighbours of its ends: 3, 4 gives 2, 3, 4, 5,
                    // and 4, 3 gives 5, 4, 3, 2. For a single vertex either order will do, since
                    // the turns are counted afresh when the pocket is popped.
                    if (first <= last)
                        pushPocket(nb, first - 1, last + 1, false);
                    else
                        pushPocket(nb, first + 1, last - 1, false);
                    nb = 0;
                }
                q = r;
                r = j;
            } else {
                refused[nb++] = idx[j];
            }
        }
        KespPoint c = p[idx[k - 1]];
        // No diagonal test is needed, because the last vertex is already joined to the first by an
        // edge of this ring.
        bool lastAccepted = IsClockwise(c, s0, s1) && IsClockwise(p[idx[q]], p[idx[r]], c);
        if (lastAccepted)
            built[na++] = idx[k - 1];
        else
            refused[nb++] = idx[k - 1];

        if (nb > 0 && na >= 3) {
            int first = refused[0], last = refused[nb - 1];
            if (lastAccepted) {
                if (first < last)
                    pushPocket(nb, first - 1, last + 1, false);
                else
                    pushPocket(nb, first + 1, last - 1, false);
            } else if (first < last) {
                // The run reaches the end of the ring, so it closes on the start vertex: with
                // start 0 and run 4, 5 the pocket is 0, 3, 4, 5.
                pushPocket(nb, idx[0], first - 1, true);
            } else {
                // Covers a falling run or a single vertex: start 5 with run 1, 0 gives 5, 2, 1, 0,
                // and start 0 with the lone vertex 5 gives 0, 4, 5.
                int second = idx[k - 1] > idx[0] ? idx[k - 1] - 1 : first + 1;
                pushPocket(nb, idx[0], second, true);
            }
        }
        *mSubPolys += MakePiece(mPoints, built, na);
        // Its vertex numbers have been copied into the new piece and the pockets, so s is no
        // longer needed.
        delete s;
    }

    delete[] built;
    delete[] refused;
    delete[] pocket;
    // A single piece is no split at all; without a list, the overlap tests use the whole ring.
    if (mSubPolys->mCount < 2) {
        Untriangulate();
        return;
    }
    mSubPolys->Tidy();
}
