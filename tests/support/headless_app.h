#pragma once
// An application for tests without a display.

#include "engine/app/kesp_app.h"
#include "engine/graphics/graphics_backend.h"

// Draws into the given backend, or into one that draws nothing; a page size
// above 0 replaces the default page.
class HeadlessApp : public App {
public:
    explicit HeadlessApp(GraphicsBackend* backend = nullptr, int pageWidth = 0, int pageHeight = 0) {
        static GraphicsBackend nothing;
        mGraphics.SetBackend(backend ? backend : &nothing);
        if (pageWidth > 0 && pageHeight > 0) {
            mGraphics.mPageSize.width = pageWidth;
            mGraphics.mPageSize.height = pageHeight;
        }
    }
};
