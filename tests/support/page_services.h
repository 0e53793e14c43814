#pragma once
// Game services for drawing a level onto a fixed page.

#include "engine/graphics/kesp_font.h"
#include "game/bundles/bundle_sheets.h"
#include "game/levels/game_services.h"
#include "tests/support/world_text.h"

namespace test_world {

// The recording services with the current Play sheet's fonts and a page of
// the given size without letterbox or visibility offset.
class PageServices : public RecordingServices {
public:
    PageServices(int width, int height) : mWidth(width), mHeight(height) {}
    Font* PlayFont(int role) override {
        if (!gBundle_Play) return nullptr;
        switch (role) {
            case kMessageFont:
                return &gBundle_Play->mMessageFont;
            case kMessageOutlineFont:
                return &gBundle_Play->mMessageOutlineFont;
            case kCaptionFont:
                return &gBundle_Play->mCaptionFont;
            case kCaptionOutlineFont:
                return &gBundle_Play->mCaptionOutlineFont;
            default:
                return nullptr;
        }
    }
    void PageAndLetterbox(int& w, int& h, float& mx, float& my) override {
        w = mWidth;
        h = mHeight;
        mx = 0.0f;
        my = 0.0f;
    }
    KespPoint VisibilityOffset() override { return KespPoint(); }

private:
    int mWidth;
    int mHeight;
};

}  // namespace test_world
