// The picture periphery: the blur (radius 8 on 512 x 512), the resampler
// (1024 x 1024 to 300 x 300), the edge mask of a disc, JPEG export against a
// bare libjpeg encode of the same pixels, GIF export, palette reduction and
// the sprite pool's update at 10 and 10,000 entries.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "engine/comm/kesp_sprite_pool.h"
#include "engine/foundation/containers.h"
#include "engine/foundation/host.h"
#include "engine/sprites/kesp_image.h"

namespace {

// Files under one temporary folder.
class TempHost : public HostServices {
public:
    // mkdtemp overwrites the X characters in place, so the pattern must be a writable array and
    // not a pointer to a literal. On failure it returns null and the root becomes /tmp itself.
    TempHost() {
        char pattern[] = "/tmp/periphery_bench_XXXXXX";
        const char* made = mkdtemp(pattern);
        mRoot = made ? made : "/tmp";
        MakeDirectory("scratch://");
    }
    ~TempHost() override {
        // The overload that takes an error code reports a failed removal through it instead of
        // throwing out of the destructor.
        std::error_code ignored;
        if (mRoot != "/tmp") std::filesystem::remove_all(mRoot, ignored);  // never the fallback
    }
};

// Fills all four bytes of every pixel, alpha included, from a linear congruential generator, so
// the same seed and size give the same picture on each run.
void Noise(Image& image, int w, int h, uint32_t seed) {
    image.MakeBlank(w, h);
    uint8_t* b = reinterpret_cast<uint8_t*>(image.mPixels);
    for (int i = 0; i < w * h * 4; ++i) {
        // Unsigned arithmetic wraps modulo 2^32. Seed 1 becomes 1015568748, whose top byte is 60.
        // The top byte is used because the low bits of such a generator repeat after short
        // periods.
        seed = seed * 1664525u + 1013904223u;
        b[i] = static_cast<uint8_t>(seed >> 24);
    }
}

void BM_GaussianBlur(benchmark::State& state) {
    Image source;
    Noise(source, 512, 512, 1);
    Image work;
    for (auto _ : state) {
        // The blur changes its image in place, so each pass needs a fresh copy of the noise; the
        // copying is kept out of the time.
        state.PauseTiming();
        work.CopyFrom(source);
        state.ResumeTiming();
        work.GuassianBlur(8, false);
        benchmark::DoNotOptimize(work.mPixels);
    }
}
BENCHMARK(BM_GaussianBlur)->Unit(benchmark::kMillisecond);

void BM_Resize(benchmark::State& state) {
    Image source;
    Noise(source, 1024, 1024, 2);
    Image target;
    for (auto _ : state) {
        source.Resize(300, 300, &target);
        benchmark::DoNotOptimize(target.mPixels);
    }
}
BENCHMARK(BM_Resize)->Unit(benchmark::kMillisecond);

void BM_EdgeMask(benchmark::State& state) {
    Image disc(512, 512);
    // Comparing squares avoids a root. The disc covers 56 to 456 on each axis, which leaves at
    // least 55 pixels to the border, more than the 32 passed to MakeEdgeMask.
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            if ((x - 256) * (x - 256) + (y - 256) * (y - 256) <= 200 * 200) disc.GetPixelPtr(x, y)->mA = 255;
    Image out;
    for (auto _ : state) {
        disc.MakeEdgeMask(out, 32.0f, 0.5f);
        benchmark::DoNotOptimize(out.mPixels);
    }
}
BENCHMARK(BM_EdgeMask)->Unit(benchmark::kMillisecond);

// Files written are counted, not stored: the export without the disk.
class DiscardingHost : public HostServices {
public:
    // Reports success without touching the data, so the caller sees an ordinary completed write.
    bool WriteFile(const char*, const char*, int count) override {
        mBytes += count;
        return true;
    }
    long mBytes = 0;
};

void BM_ExportJPG(benchmark::State& state) {
    DiscardingHost host;
    ScopedHost scope(&host);
    Image picture;
    Noise(picture, 1024, 1024, 3);
    // Size, seed and quality must stay equal to those in BM_BareLibjpeg, or the two times can't be
    // compared.
    for (auto _ : state) picture.ExportJPG(String("scratch://b.jpg"), 90);
}
BENCHMARK(BM_ExportJPG)->Unit(benchmark::kMillisecond);

// The same pixels through libjpeg alone, into memory: the export's floor.
void BM_BareLibjpeg(benchmark::State& state) {
    Image picture;
    Noise(picture, 1024, 1024, 3);
    std::vector<unsigned char> rgb(1024 * 1024 * 3);
    // Takes the first three bytes of each four-byte pixel and drops the fourth, since libjpeg is
    // given three components. This is done once, outside the timed loop.
    for (size_t i = 0; i < 1024 * 1024; ++i) std::memcpy(&rgb[i * 3], &picture.mPixels[i], 3);
    for (auto _ : state) {
        jpeg_compress_struct cinfo;
        jpeg_error_mgr error;
        // The error manager has to be in place before jpeg_create_compress, which may already
        // report errors through it.
        cinfo.err = jpeg_std_error(&error);
        jpeg_create_compress(&cinfo);
        // A null buffer and a zero size make jpeg_mem_dest allocate its own memory and enlarge it
        // as needed.
        unsigned char* out = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&cinfo, &out, &size);
        cinfo.image_width = 1024;
        cinfo.image_height = 1024;
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        // Derives its settings from in_color_space, so the colour space must be set before this
        // call and any changes to the defaults after it.
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 90, TRUE);
        // The defaults store colour at half resolution in both directions; factors of 1 keep it
        // full for all three components.
        for (int c = 0; c < 3; ++c) cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
        jpeg_start_compress(&cinfo, TRUE);
        // jpeg_write_scanlines advances next_scanline itself, so the loop has no counter of its
        // own.
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW row = &rgb[cinfo.next_scanline * 1024 * 3];
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        // Flushes the last data and stores the final buffer and length in out and size, so it must
        // come before the destroy call.
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        benchmark::DoNotOptimize(size);
        // jpeg_destroy_compress leaves the output buffer to the caller, so without this each pass
        // would leak one picture.
        free(out);
    }
}
BENCHMARK(BM_BareLibjpeg)->Unit(benchmark::kMillisecond);

void BM_ExportGIF(benchmark::State& state) {
    TempHost host;
    ScopedHost scope(&host);
    std::vector<Image> frames(10);
    Array<Image*> list;
    // The list points into the vector, which already has its ten elements and must not grow
    // afterwards. Seeds 10 to 19 make every frame different.
    for (int i = 0; i < 10; ++i) {
        Noise(frames[static_cast<size_t>(i)], 256, 256, static_cast<uint32_t>(10 + i));
        list.Add(&frames[static_cast<size_t>(i)]);
    }
    for (auto _ : state) Image::ExportGIF(String("scratch://b.gif"), list, 10);
}
BENCHMARK(BM_ExportGIF)->Unit(benchmark::kMillisecond);

void BM_Paletteize(benchmark::State& state) {
    Image source;
    Noise(source, 512, 512, 4);
    Array<Color> palette;
    // Entry 5 is red 1, green 0, blue 5 / 15 = 0.33. Blue differs in each entry, so all 16 colours
    // are distinct.
    for (int i = 0; i < 16; ++i)
        palette.Add(
            Color(static_cast<float>(i & 1), static_cast<float>((i >> 1) & 1), static_cast<float>(i) / 15.0f, 1.0f));
    Image work;
    for (auto _ : state) {
        // The reduction works in place, so the noise is restored outside the measured time.
        state.PauseTiming();
        work.CopyFrom(source);
        state.ResumeTiming();
        work.Paletteize(palette);
    }
}
BENCHMARK(BM_Paletteize)->Unit(benchmark::kMillisecond);

// One examination per update, whatever the number of entries.
void BM_PoolUpdate(benchmark::State& state) {
    DynamicSpritePool pool;
    // Every path is different, so no two requests name the same picture. The pool is filled before
    // timing starts.
    for (int i = 0; i < state.range(0); ++i)
        pool.GetSprite(String(("images://p" + std::to_string(i)).c_str()), String(""));
    for (auto _ : state) pool.Update();
}
BENCHMARK(BM_PoolUpdate)->Arg(10)->Arg(10000);

}  // namespace
