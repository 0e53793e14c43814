#pragma once
// A sheet's pages and record file from memory: every page image of the sheet
// exists (page 0 only), each page is 2048 x 2048, and the record file holds
// the given bytes. No GL.

#include <cstring>
#include <string>

#include "engine/foundation/host.h"
#include "engine/sprites/sprite_graphics.h"

class MemorySheetHost : public HostServices {
public:
    bool HasApp() override { return true; }
    bool AppIsQuit() override { return false; }
    bool DoesFileExist(const char* path) override {
        const std::string p = path ? path : "";
        if (p == "images://" + mSheet + ".png") return true;
        return mHasRecords && p == "images://" + mSheet + ".bundle";
    }
    char* ReadFile(const char* path, int* count) override {
        if (count) *count = 0;
        if (!DoesFileExist(path)) return nullptr;
        char* out = new char[mRecords.size() + 1];
        if (!mRecords.empty()) std::memcpy(out, mRecords.data(), mRecords.size());
        if (count) *count = static_cast<int>(mRecords.size());
        return out;
    }
    void ConsoleLine(const char*) override {}

    std::string mSheet;
    std::string mRecords;
    bool mHasRecords = true;
};

class MemoryPages : public SpriteGraphics {
public:
    int LoadTextureFile(const char*) override { return mNext++; }
    IPoint GetTextureDimensions(int texture) override { return texture >= 0 ? IPoint(2048, 2048) : IPoint(0, 0); }
    int mNext = 0;
};
