// Sheet record streams from hostile bytes. Byte 0: bits 0-1 the number of
// pages (page 1 never loaded: id -1), bit 2 a texture size override, bit 3
// also reads the bytes as a member list. Byte 1: which members are fonts
// (bit k for member k, repeating). The rest is the stream, read member by
// member as a generated sheet does, then checked by the record checker.
// Checked: the stream never moves backwards or past its end, a loaded sprite
// lies on a loaded page, and sprites and fonts draw without running away.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/graphics/kesp_font.h"
#include "engine/sprites/bundle_format.h"
#include "engine/sprites/kesp_sprite.h"
#include "engine/sprites/sprite_graphics.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// Pages 4 (256 x 128) and 6 (64 x 64); everything else has no size.
class Pages : public SpriteGraphics {
public:
    IPoint GetTextureDimensions(int texture) override {
        if (texture == 4) return IPoint(256, 128);
        if (texture == 6) return IPoint(64, 64);
        return IPoint(0, 0);
    }
    void DrawTexturedQuad(QuadT<KespPoint>&, QuadT<KespPoint>&) override { ++mQuads; }
    long mQuads = 0;
};

class Present : public HostServices {
public:
    bool HasApp() override { return true; }
    bool AppIsQuit() override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    Pages layer;
    ScopedSpriteGraphics layerScope(&layer);
    Present app;
    ScopedHost hostScope(&app);
    Array<int> pages;
    const int pageIds[3] = {4, -1, 6};
    for (int i = 0; i < (data[0] & 3) && i < 3; ++i) pages.Add(pageIds[i]);
    if (data[0] & 4) SpriteBundle::OverrideTextureSize(512, 512);

    const uint8_t* body = data + 2;
    const int count = static_cast<int>(size - 2);
    IOBuffer stream;
    stream.SetMemorySource(body, count);
    std::vector<BundleMember> members;
    for (int k = 0; k < 64 && stream.mCursor < count; ++k) {
        const int before = stream.mCursor;
        const bool font = (data[1] >> (k % 8)) & 1;
        members.push_back({font, 1});
        if (font) {
            Font f;
            f.BundleLoad(0, pages, stream);
            f.mJustify = 1;
            f.Draw("Ag!", 1, 2);
        } else {
            Sprite s;
            s.BundleLoad(0, pages, stream);
            if (s.mLoaded) {
                Check(s.mTexture == 4 || s.mTexture == 6 || (data[0] & 4));
                s.Center(1, 2);
                s.DrawRotated(3, 4, 30);
                s.FillRect(0, 0, 64, 64, 1);
            }
        }
        Check(stream.mCursor >= before);
    }
    SpriteBundle::OverrideTextureSize();

    const std::vector<IPoint> sizes = {IPoint(256, 128), IPoint(64, 64)};
    const BundleCheckResult r = CheckBundle(body, count, members, sizes);
    Check(r.ok || (r.offset >= 0 && r.offset <= count && !r.fault.empty()));
    if (data[0] & 8) {
        std::vector<BundleMember> parsed;
        std::string error;
        if (ParseBundleMembers(std::string(reinterpret_cast<const char*>(body), static_cast<size_t>(count)), parsed,
                               error)) {
            for (const BundleMember& m : parsed) Check(m.count >= 1 && m.count <= 1000000);
        } else {
            Check(!error.empty());
        }
    }
    return 0;
}
