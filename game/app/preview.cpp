/*
 * Turns one moment of a level into a PNG without anyone playing. StartPreview picks a mode from
 * the environment, a replayed tick winning over a level file, and puts its PreviewDriver or
 * PreviewTickWatcher on the update list. Either one waits for its moment and then calls
 * AddCapture, and the PreviewCapture does its work in the next Draw, since the picture needs a
 * graphics context. Results and failures alike leave through PreviewExit, so nothing after a
 * capture or a PreviewFail runs. The tick mode also shares gTickWatcher with the replay's exit
 * hook, which decides whether the end of a recording came too early.
 */
#include "game/app/preview.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_random.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/platform/graphics_core.h"
#include "engine/sprites/kesp_image.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/app/app_seams.h"
#include "game/app/my_app.h"
#include "game/entities/anim.h"
#include "game/entities/nubbo.h"
#include "game/entities/player.h"
#include "game/levels/game.h"
#include "game/levels/level_file.h"
#include "game/replay/replay.h"
#include "game/world/world.h"

namespace {

constexpr int kFrameWidth = 480;
constexpr int kFrameHeight = 320;

// A variable's value, or null when it is unset or empty.
const char* NonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] ? value : nullptr;
}

// Tick mode runs the headless replay check, whose working files go too; the
// lock of the recording the level began goes with it.
[[noreturn]] void PreviewExit(int status) {
    // _Exit runs no destructors or exit handlers and need not flush stdio, so the working files
    // are removed and the result line is flushed by hand first.
    ReplayRemoveWorkingFiles();
    Rec3Reset();
    std::fflush(stdout);
    std::_Exit(status);
}

// Callers need no clean-up or return after it: the process ends here with status 1, and the reason
// follows the fixed words on standard output.
[[noreturn]] void PreviewFail(const char* reason) {
    std::printf("PREVIEW FAILED %s\n", reason);
    PreviewExit(1);
}

// Tick mode: the replay's end before the capture is a failure; after the
// watcher fired the capture ends the process.
PreviewTickWatcher* gTickWatcher = nullptr;
// Set once the recording has ended after the watcher fired; later exit calls then return at once
// and leave the ending to the capture.
bool gReplayEnded = false;

// Stands in for the replay's own exit. With the watcher fired it returns, so that the pending
// capture still gets its frame; without that, code 0 means the recording was too short for the
// tick, and any other code ends the process as it is.
void PreviewReplayExit(int code) {
    if (gReplayEnded) return;
    if (gTickWatcher && gTickWatcher->mFired) {
        gReplayEnded = true;
        if (ReplayNow()) ReplayNow()->ended = true;
        return;
    }
    if (code == 0 && gTickWatcher) {
        char reason[96];
        std::snprintf(reason, sizeof reason, "the recording ends before tick %d", gTickWatcher->mTick);
        PreviewFail(reason);
    }
    PreviewExit(code);
}

// An unset variable leaves both sides as they were, 0 in a new driver or watcher, which the
// capture takes as the full 480 x 320 frame.
void PreviewSize(int* width, int* height) {
    const char* text = NonEmptyEnv("QVX_PREVIEW_SIZE");
    if (!text) return;
    if (!ParsePreviewSize(text, width, height)) PreviewFail("QVX_PREVIEW_SIZE must be <width>x<height>");
}

// The render target's width: the visible page width, at least 480.
int RenderWidth() {
    int pageWidth = 0;
    int pageHeight = 0;
    float marginX = 0.0f;
    float marginY = 0.0f;
    gApp.PageAndLetterbox(pageWidth, pageHeight, marginX, marginY);
    // The range test comes before the cast, because converting a float that doesn't fit an int is
    // undefined; a NaN fails it too and ends at the 480 minimum.
    const float visible = static_cast<float>(pageWidth) - marginX;
    const int width = visible > 0.0f && visible < 1.0e9f ? static_cast<int>(visible) : 0;
    return width > 479 ? width : kFrameWidth;
}

// Writes the picture as PNG (".png" appended unless the name holds it, as
// Image::ExportPNG does); whether the file was written.
bool WritePicture(Image& image, String path) {
    if (path.FindI(".png") < 0) path += ".png";
    if (!image.mPixels || image.mWidth <= 0 || image.mHeight <= 0) return false;
    return Graphics_Core::SaveImage_PNG(path.c(), image.mPixels, image.mWidth, image.mHeight);
}

// Draws the world into the live target: opaque black, colour white, then the
// world; answers the target's pixels (null when they can't be read), drawing
// still directed into the target.
const uint8_t* DrawWorldInto(Graphics& g, RenderToSprite& target, World& world, bool seedRand) {
    g.RenderTo(target);
    g.Clear(0.0f, 0.0f, 0.0f, 1.0f);
    g.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    // Drawing may take numbers from gRand, so frames that are to be compared must each start from
    // the same seed.
    if (seedRand) gRand.Seed(1);
    world.Draw();
    return static_cast<const uint8_t*>(g.GetRenderToPixels());
}

// Hands the world to a new capture that writes it to out at width x height.
void AddCapture(World* world, const String& out, int width, int height, bool freshLevel) {
    // The capture holds a bare pointer to the world, which must therefore live until the next
    // drawn frame.
    auto* capture = new PreviewCapture();
    capture->mWorld = world;
    capture->mOutPath = out;
    capture->mWidth = width;
    capture->mHeight = height;
    capture->mFreshLevel = freshLevel;
    gApp.AddCPU(capture);
    // The picture comes from a drawn frame: an unpaced run (ZTP_FAST) draws
    // from here on.
    gApp.mUpdateOnly = false;
}

}  // namespace

// Each target pixel covers a box of fx by fy source pixels and takes their mean, weighted by the
// overlap. From 3 columns to 2, fx is 1.5: the first target column takes source 0 with weight 1
// and source 1 with 0.5, so values 10 and 20 give 20 / 1.5, stored as 13. The four channels are
// averaged apart; alpha does not weight the colours.
void ScaleDown(Image& image, int width, int height) {
    const int sw = image.mWidth;
    const int sh = image.mHeight;
    if (width <= 0 || height <= 0 || sw <= 0 || sh <= 0 || !image.mPixels) return;
    const double fx = static_cast<double>(sw) / width;
    const double fy = static_cast<double>(sh) / height;
    std::vector<ImagePixel> out(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int r = 0; r < height; ++r) {
        const double y0 = r * fy;
        const double y1 = y0 + fy;
        const int iy = static_cast<int>(y0);
        for (int c = 0; c < width; ++c) {
            const double x0 = c * fx;
            const double x1 = x0 + fx;
            const int ix = static_cast<int>(x0);
            double sum[4] = {0.0, 0.0, 0.0, 0.0};
            double total = 0.0;
            // Rounding in c * fx or r * fy could put a box at or past the source's edge; such a
            // box is not read at all, and total stays 0.
            if (iy < sh && y1 > iy && x1 > ix && ix < sw) {
                for (int k = iy; k < y1 && k < sh; ++k) {
                    const double wy = std::min(y1, k + 1.0) - std::max(y0, static_cast<double>(k));
                    const ImagePixel* row = image.mPixels + static_cast<size_t>(k) * static_cast<size_t>(sw);
                    for (int l = ix; l < x1 && l < sw; ++l) {
                        const double w = (std::min(x1, l + 1.0) - std::max(x0, static_cast<double>(l))) * wy;
                        const ImagePixel& s = row[l];
                        sum[0] += w * s.mR;
                        sum[1] += w * s.mG;
                        sum[2] += w * s.mB;
                        sum[3] += w * s.mA;
                        total += w;
                    }
                }
            }
            ImagePixel& d = out[static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(c)];
            if (total > 0.0) {
                uint8_t* bytes[4] = {&d.mR, &d.mG, &d.mB, &d.mA};
                for (int i = 0; i < 4; ++i) {
                    // Adding 0.5 before the cut to an integer rounds to the nearest value.
                    const double v = static_cast<double>(static_cast<int64_t>(sum[i] / total + 0.5));
                    *bytes[i] = static_cast<uint8_t>(v < 0.0 ? 0.0 : (v > 255.0 ? 255.0 : v));
                }
            }
        }
    }
    // The source pixels are needed until the last row is done, which is why the result was
    // gathered in its own buffer and replaces them only now.
    image.MakeBlank(width, height);
    if (!image.mPixels) return;
    std::memcpy(image.mPixels, out.data(), out.size() * sizeof(ImagePixel));
}

// One side of the frame is kept whole and the other is cut, centred. 100 x 100 gives 320 x 320 at
// (80, 0); 960 x 320 gives 480 x 160 at (0, 80). Both sides must be positive, as ParsePreviewSize
// ensures.
void PreviewCropRect(int width, int height, int* x, int* y, int* w, int* h) {
    const uint64_t uw = static_cast<uint32_t>(width);
    const uint64_t uh = static_cast<uint32_t>(height);
    int cw = kFrameWidth;
    int ch = kFrameHeight;
    // Comparing the cross products decides which shape is narrower without the rounding of a
    // division.
    if (uw * kFrameHeight < uh * kFrameWidth)
        cw = static_cast<int>(uw * kFrameHeight / uh);
    else
        ch = static_cast<int>(uh * kFrameWidth / uw);
    // A very narrow or flat size would crop nothing at all: keep one pixel.
    if (cw < 1) cw = 1;
    if (ch < 1) ch = 1;
    *x = (kFrameWidth - cw) / 2;
    *y = (kFrameHeight - ch) / 2;
    *w = cw;
    *h = ch;
}

// Subtracts the smaller byte from the larger, so the result lies in 0 to 255; an empty run gives
// 0.
int LargestByteDifference(const uint8_t* a, const uint8_t* b, int64_t n) {
    int worst = 0;
    for (int64_t i = 0; i < n; ++i) {
        const int d = a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
        if (d > worst) worst = d;
    }
    return worst;
}

// Problems with the variables end the process here, before anything is loaded. With both modes
// asked for, the tick mode is taken and the level variable is not used.
void StartPreview() {
    AppStep("StartPreview");
    const char* tick = NonEmptyEnv("QVX_PREVIEW_TICK");
    const char* level = NonEmptyEnv("QVX_PREVIEW_LEVEL");
    if (!tick && !level) return;
    const char* out = NonEmptyEnv("QVX_PREVIEW_OUT");
    if (!out) PreviewFail("QVX_PREVIEW_OUT is not set");
    CPU* mode = nullptr;
    if (tick) {
        if (!NonEmptyEnv("ZTP_REPLAY")) PreviewFail("QVX_PREVIEW_TICK needs a recording in ZTP_REPLAY");
        auto* watcher = new PreviewTickWatcher();
        watcher->mTick = ParsePreviewTick(tick);
        watcher->mOutPath = String(out);
        PreviewSize(&watcher->mWidth, &watcher->mHeight);
        gTickWatcher = watcher;
        // From here the replay's end comes to PreviewReplayExit, which needs gTickWatcher set to
        // tell an early end from a finished capture.
        gReplayExit = PreviewReplayExit;
        mode = watcher;
    } else {
        auto* driver = new PreviewDriver();
        driver->mLevelPath = String(level);
        driver->mOutPath = String(out);
        // Read without NonEmptyEnv, so a variable set to nothing still counts as given: it means
        // the current format and turns the detection from the file's bytes off.
        const char* format = std::getenv("QVX_PREVIEW_FORMAT");
        driver->mOldFormat = format && std::strcmp(format, "old") == 0;
        driver->mFormatGiven = format != nullptr;
        PreviewSize(&driver->mWidth, &driver->mHeight);
        mode = driver;
    }
    gApp.mUpdateList.Add(mode);
}

// The size must hold the four bytes copied below and also fit the int that IsLevelFile takes. The
// number is read in the machine's byte order, so on a little-endian machine the bytes 1, 0, 0, 0
// make version 1.
bool IsOldFormatLevel(const uint8_t* bytes, size_t size) {
    if (size < 4 || size > 0x7FFFFFFF) return false;
    if (IsLevelFile(reinterpret_cast<const char*>(bytes), static_cast<int>(size))) return false;
    int32_t version = 0;
    std::memcpy(&version, bytes, sizeof version);
    return version == 1;
}

// ---- level mode ----

PreviewDriver::~PreviewDriver() = default;

void PreviewDriver::Update() {
    // The loader's own progress reads 1 while its last few assets are still
    // on the way; the application is loaded once the flag is set.
    if (!gApp.mLoaded || gApp.GetLoadComplete() < 1.0f) return;
    // The count goes on past 10, so the level is loaded in exactly one update and later ones
    // return here.
    if (++mUpdates != 10) return;

    std::FILE* file = std::fopen(mLevelPath.c(), "rb");
    if (!file) PreviewFail("can't open the level");
    // A file far larger than any level is refused before it is read.
    struct stat info {};
    // Checked on the open file rather than on the path, so the size belongs to the very file that
    // is read.
    if (fstat(fileno(file), &info) != 0 || info.st_size > kPreviewMaxLevelBytes) {
        std::fclose(file);
        PreviewFail("can't open the level");
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof(chunk), file);
        if (got == 0) break;
        // The size reported above need not be what arrives, as with a pipe or a growing file, so
        // the limit is held again for each chunk. A file of exactly 64 MiB still passes.
        if (static_cast<int64_t>(bytes.size() + got) > kPreviewMaxLevelBytes) {
            std::fclose(file);
            PreviewFail("can't open the level");
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // fread answers 0 both at the end and on an error; only ferror tells them apart, and it must
    // be asked before fclose.
    const bool readFault = std::ferror(file) != 0;
    std::fclose(file);
    if (readFault) PreviewFail("can't open the level");
    if (bytes.empty()) PreviewFail("the level is empty");
    if (!mFormatGiven) mOldFormat = IsOldFormatLevel(bytes.data(), bytes.size());

    // The level plays from a working copy in the per-user folder, which goes
    // when the preview ends in any way.
    const std::string copyFile = "sandbox://replaypreview_" + ReplayWorkingTag() + ".nubbo";
    const std::string copyBytes(bytes.begin(), bytes.end());
    if (!ReplayNoteWorkingFile(copyFile, copyBytes))
        PreviewFail(("can't note its copy of the level: " + ReplayWorkingNoteError()).c_str());
    std::string why;
    if (!ReplayWriteWorkingFile(copyFile, copyBytes.data(), copyBytes.size(), &why))
        PreviewFail(("can't write its copy of the level: " + why).c_str());
    const String levelCopy(copyFile.c_str());

    // Seeded before the world is built and loaded, so that random choices made on the way come out
    // the same in each run.
    gRand.Seed(1);
    auto* game = new Game();
    game->mLevelPath = levelCopy;
    auto* world = new World();
    game->AddCPU(world);
    world->LoadLevel(levelCopy, mOldFormat);
    // A level the game refuses makes no picture: the game would not show it.
    if (world->levelRefused) PreviewFail(world->refusalReason.c());
    // Holds the world at its loaded state until the capture draws it.
    ++world->mPauseCount;
    gApp.AddCPU(game);

    AddCapture(world, mOutPath, mWidth, mHeight, true);
}

// ---- tick mode ----

PreviewTickWatcher::~PreviewTickWatcher() = default;

// Fires once, in the first update that finds a running world at or past the tick; a tick of 0 or
// less takes the first world seen. mFired is set before the capture is added, and
// PreviewReplayExit reads it too.
void PreviewTickWatcher::Update() {
    if (mFired || !gWorld || gWorld->ticksRun < mTick) return;
    mFired = true;
    Capture(gWorld);
}

void PreviewTickWatcher::Capture(World* world) { AddCapture(world, mOutPath, mWidth, mHeight, false); }

// ---- capture ----

PreviewCapture::PreviewCapture() { Size(); }

PreviewCapture::~PreviewCapture() = default;

// Sets the world up for the picture, draws it into a target of its own, cuts out the middle 480 x
// 320, then crops and scales to the wanted size. It does not return: the process ends with the
// picture written or with a failure line.
void PreviewCapture::Draw() {
    Graphics* g = G();
    if (!g || !mWorld) PreviewFail("can't read the frame back");
    // The variable only has to exist; even an empty value runs the check, which ends the process
    // itself.
    if (std::getenv("QVX_CULL_CHECK")) CullCheck();
    World& world = *mWorld;

    world.paused = true;
    world.flash = 0.0f;
    const int32_t updateCount = gApp.mUpdateCount;
    if (mFreshLevel) {
        world.fade = 0.0f;
        world.zoom = 0.9f;
        // A fresh level is drawn as at update 0, however many updates the loading took. A replayed
        // tick keeps its count, fade and zoom.
        gApp.mUpdateCount = 0;
        // A picture of the level, not of the message it opens with; a
        // refused level keeps the one that says why.
        if (!world.levelRefused) world.messageTime = 0.0f;
    }
    const char* quorlet = NonEmptyEnv("QVX_PREVIEW_QUORLET");
    if (quorlet && world.nubbo) {
        world.zoom = ParsePreviewZoom(quorlet);
        world.cameraShift = KespPoint(0.0f, 0.0f);
        const KespPoint q = world.nubbo->position;
        // Chosen so that camera minus lookOffset is the point 8 below the nubbo's position, with
        // the shift cleared above. With the camera at (500, 300) and the nubbo at (420, 260) the
        // offset is (80, 32), which leads back to (420, 268).
        world.lookOffset = KespPoint(world.camera.x - q.x, world.camera.y - (q.y + 8.0f));
    }

    const int rw = RenderWidth();
    RenderToSprite target;
    target.Go(rw, kFrameHeight, true, true);
    target.GoLive(false);
    const uint8_t* pixels = DrawWorldInto(*g, target, world, false);
    Image picture;
    if (pixels) {
        picture.MakeBlank(kFrameWidth, kFrameHeight);
        // A wide page has extra columns on both sides. At a width of 569 the copy starts at column
        // 44 and takes 480 pixels of each row.
        const size_t left = static_cast<size_t>((rw - kFrameWidth) / 2);
        for (int row = 0; row < kFrameHeight && picture.mPixels; ++row)
            std::memcpy(picture.mPixels + static_cast<size_t>(row) * kFrameWidth,
                        pixels + (static_cast<size_t>(row) * static_cast<size_t>(rw) + left) * 4, kFrameWidth * 4);
    }
    // The pixels were copied out while drawing still went into the target; only then is it
    // directed back, also when reading them failed.
    g->RenderTo();
    gApp.mUpdateCount = updateCount;
    if (!pixels || !picture.mPixels) PreviewFail("can't read the frame back");

    if (mWidth > 0 && mHeight > 0) {
        int cx = 0, cy = 0, cw = 0, ch = 0;
        PreviewCropRect(mWidth, mHeight, &cx, &cy, &cw, &ch);
        // The crop already has the wanted shape, so scaling doesn't distort. For 240 x 240 a 320 x
        // 320 square is cut out first, then reduced.
        picture.Crop(cx, cy, cw, ch);
        ScaleDown(picture, mWidth, mHeight);
    }
    if (quorlet) {
        // Done after the scaling, which averages alpha as well, so this picture ends fully opaque
        // whatever was read back.
        const size_t count = static_cast<size_t>(picture.mWidth) * static_cast<size_t>(picture.mHeight);
        for (size_t i = 0; i < count; ++i) picture.mPixels[i].mA = 255;
    }
    // A picture that can't be written is a failure, not a result.
    if (!WritePicture(picture, mOutPath)) PreviewFail("can't write the picture");
    std::printf("PREVIEW WROTE %s\n", mOutPath.c());
    PreviewExit(0);
}

// Tests that leaving objects out of a frame doesn't change it. Each view is drawn in full, in full
// again and then culled; the second drawing measures how much two equal frames differ by
// themselves and is only reported, while the culled one decides.
void PreviewCapture::CullCheck() {
    Graphics* g = G();
    World& world = *mWorld;
    gDrawCheck = true;
    world.paused = true;
    world.flash = 0.0f;
    world.fade = 0.0f;
    for (int i = 0; i < world.objects.mCount; ++i)
        if (auto* p = dynamic_cast<Player*>(world.objects.mItems[i])) p->Energize();

    const int rw = RenderWidth();
    const size_t frameBytes = static_cast<size_t>(rw) * kFrameHeight * 4;
    RenderToSprite target;
    target.Go(rw, kFrameHeight, true, true);
    target.GoLive(false);
    std::vector<uint8_t> full(frameBytes);

    int views = 0;
    int live = 0;
    int64_t skipped = 0;
    int differing = 0;
    int worst = 0;
    int worstTwice = 0;
    // Counts the live Player objects, which the result line prints as enemies.
    for (int i = 0; i < world.objects.mCount; ++i)
        if (auto* p = dynamic_cast<Player*>(world.objects.mItems[i]); p && p->live) ++live;

    // One frame into the target; its pixels, or the failure line.
    auto frame = [&](bool everything) {
        // The switch keeps its value after the call, so the culled frame, drawn last, leaves it
        // off for the CanDraw() count that follows.
        gDrawEverything = everything;
        const uint8_t* pixels = DrawWorldInto(*g, target, world, true);
        if (!pixels) {
            g->RenderTo();
            PreviewFail("can't read the frame back");
        }
        return pixels;
    };

    const float zooms[4] = {0.5f, 0.9f, 1.0f, 1.3f};
    // Views step over the grid at 40 units a cell, both ends included. A grid of 30 x 20 cells
    // gives 6 x 6 positions, so 144 views over the four zooms.
    const int64_t right = int64_t{world.gridWidth} * 40;
    const int64_t bottom = int64_t{world.gridHeight} * 40;
    for (float z : zooms) {
        for (int64_t vx = 0; vx <= right; vx += 240) {
            for (int64_t vy = 0; vy <= bottom; vy += 160) {
                world.zoom = z;
                // Every third view also gets a camera shift; subtracting it again in lookOffset
                // keeps the view at (vx, vy), so only the way there differs.
                const KespPoint drift = views % 3 == 0 ? KespPoint(30.0f, -20.0f) : KespPoint(0.0f, 0.0f);
                world.cameraShift = drift;
                world.lookOffset = KespPoint(world.camera.x - drift.x - static_cast<float>(vx),
                                             world.camera.y - drift.y - static_cast<float>(vy));
                // Copied, because the next two frames are drawn into the same target.
                std::memcpy(full.data(), frame(true), frameBytes);
                g->RenderTo();
                const int twice = LargestByteDifference(frame(true), full.data(), static_cast<int64_t>(frameBytes));
                g->RenderTo();
                if (twice > worstTwice) worstTwice = twice;
                const int difference =
                    LargestByteDifference(frame(false), full.data(), static_cast<int64_t>(frameBytes));
                g->RenderTo();
                if (difference > worst) worst = difference;
                // Must run while this view's zoom and offsets are still set. A Player left out in
                // several views counts once for each.
                for (int i = 0; i < world.objects.mCount; ++i)
                    if (auto* p = dynamic_cast<Player*>(world.objects.mItems[i]); p && !p->CanDraw()) ++skipped;
                if (CullViewDiffers(difference)) {
                    ++differing;
                    std::printf("CULLCHECK differs by %d at view %d,%d zoom %.1f\n", difference, static_cast<int>(vx),
                                static_cast<int>(vy), static_cast<double>(z));
                }
                ++views;
            }
        }
    }

    int liveParticles = 0;
    int poolCount = 0;
    {
        // Asks for far more particles than may live: the check passes only if exactly 1000 of the
        // 5000 are not killed and the class's count returns to 0 after Free().
        ObjectManager particles;
        for (int i = 0; i < 5000; ++i) particles.Add(new Anim_Particle(&gApp.mPlaySheet.mSprite98));
        for (int i = 0; i < particles.mCount; ++i)
            if (!particles.mItems[i]->IsKilled()) ++liveParticles;
        poolCount = Anim_Particle::Count();
        particles.Free();
    }
    const int afterFreeing = Anim_Particle::Count();
    const bool particlesPass = liveParticles == 1000 && poolCount == 1000 && afterFreeing == 0;

    std::printf("CULLCHECK %d views, %d enemies, %" PRId64
                " times skipped, %d differ (worst %d, drawing twice %d); particles %d of 5000, %d after freeing\n",
                views, live, skipped, differing, worst, worstTwice, liveParticles, afterFreeing);
    // A run in which nothing was skipped fails as well, since equal frames would then prove
    // nothing about culling.
    PreviewExit(differing > 0 || !particlesPass || skipped <= 0 ? 1 : 0);
}
