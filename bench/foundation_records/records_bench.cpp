// Indexed vertices, buffer checksums and the stable sort by depth.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_utils_geom.h"
#include "engine/math/kesp_math.h"

namespace {

// The triangles of a grid of quads, six vertices per quad, each inner corner
// shared by up to six of them: about count vertices in all.
std::vector<Vertex2DMT> GridTriangles(int count) {
    // The division drops a partial quad: 1000 gives 166 quads and 996 vertices on a grid 13 wide,
    // 10000 gives 1666 quads and 9996 vertices on a grid 41 wide.
    int quads = count / 6;
    int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(quads))));
    std::vector<Vertex2DMT> out;
    // Two triangles that share the diagonal from (1, 0) to (0, 1), so even a lone quad repeats two
    // of its corners.
    const int corners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 1}};
    for (int q = 0; q < quads; ++q) {
        // Quads fill the grid row by row, and the last row may stay short: 166 quads are 12 rows
        // of 13 and one of 10.
        int qx = q % side, qy = q / side;
        for (const auto& c : corners) {
            Vertex2DMT v;
            v.x = static_cast<float>(qx + c[0]) * 1.5f;
            v.y = static_cast<float>(qy + c[1]) * 1.5f;
            // Texture coordinates follow the grid corner, not the quad, and the colour is
            // constant. Quads that meet at a corner thus produce equal vertices there, which is
            // what lets the indexing merge them.
            v.u = static_cast<float>(qx + c[0]) / static_cast<float>(side);
            v.v = static_cast<float>(qy + c[1]) / static_cast<float>(side);
            v.color = 0xFFFFFFFFu;
            out.push_back(v);
        }
    }
    return out;
}

void BM_VertsToIndexed(benchmark::State& state) {
    // The tolerance, about 0.00000095, is far below the 1.5 between neighbouring corners and the
    // 1/41 step of u and v on the larger grid, so distinct corners stay distinct.
    Math::SetPrettyCloseThreshold(std::ldexp(1.0f, -20));
    std::vector<Vertex2DMT> in = GridTriangles(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The outputs are new in each iteration; kept ones would already hold the vertices of the
        // previous run.
        Array<Vertex2DMT> verts;
        Array<short> indices;
        benchmark::DoNotOptimize(Utils::VertsToIndexedVerts(static_cast<int>(in.size()), in.data(), verts, indices));
        benchmark::DoNotOptimize(verts.mSize);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_VertsToIndexed)->Arg(1000)->Arg(10000);

// The same triangles searched through a PointerVolume of cells of edge 2 over
// their bounding box.
void BM_VertsToIndexedInVolume(benchmark::State& state) {
    std::vector<Vertex2DMT> in = GridTriangles(static_cast<int>(state.range(0)));
    float extent = 0.0f;
    for (const Vertex2DMT& v : in) extent = std::max(extent, std::max(v.x, v.y));
    // The box reaches one unit past the largest coordinate, so the outermost vertices lie inside
    // it and not on its face. With 996 vertices the largest coordinate is 13 * 1.5 = 19.5 and the
    // box ends at 20.5.
    CubeT<float> cube(0.0f, 0.0f, 0.0f, extent + 1.0f, extent + 1.0f, 1.0f);
    for (auto _ : state) {
        Array<Vertex2DMT> verts;
        Array<short> indices;
        benchmark::DoNotOptimize(
            Utils::VertsToIndexedVertsInVolume(cube, static_cast<int>(in.size()), in.data(), verts, indices));
        benchmark::DoNotOptimize(verts.mSize);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_VertsToIndexedInVolume)->Arg(1000)->Arg(10000);

void BM_GetCRC(benchmark::State& state) {
    std::vector<char> bytes(1 << 20);
    // The low byte of i * 131 alone repeats every 256 bytes; adding i >> 7 shifts the pattern by
    // one every 128 bytes, so neighbouring blocks differ.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + (i >> 7));
    IOBuffer buffer;
    buffer.SetMemorySource(bytes.data(), static_cast<int>(bytes.size()));
    for (auto _ : state) benchmark::DoNotOptimize(buffer.GetCRC());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_GetCRC);

// Uses the same bytes as BM_GetCRC, so the two throughput figures can be compared directly.
void BM_GetLongCRC(benchmark::State& state) {
    std::vector<char> bytes(1 << 20);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + (i >> 7));
    IOBuffer buffer;
    buffer.SetMemorySource(bytes.data(), static_cast<int>(bytes.size()));
    for (auto _ : state) benchmark::DoNotOptimize(buffer.GetLongCRC());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_GetLongCRC);

// Items with a depth key, as the telepads of a teleporter ordered by angle.
struct Pad {
    int id;
    float angle;
};

void BM_SortListByZ(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    std::vector<Pad> pads(static_cast<size_t>(n));
    // Gives the angles 0, 97, 194, 291, 28 and so on: out of order, and without repeats for the
    // sizes registered here, since 97 and 360 share no factor.
    for (int i = 0; i < n; ++i) pads[static_cast<size_t>(i)] = {i, static_cast<float>((i * 97) % 360)};
    for (auto _ : state) {
        // Refilled every time, because a list that is already sorted would be a different case.
        // The n Add calls are therefore part of the measured time.
        PointerList<void*> list;
        for (Pad& p : pads) list.Add(&p);
        // The list holds untyped pointers, so the first item and the address of its angle together
        // show where the key lies within an item.
        Utils::SortListByZ(list, &pads[0], &pads[0].angle);
        benchmark::DoNotOptimize(list.mItems);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SortListByZ)->Arg(8)->Arg(64);

}  // namespace
