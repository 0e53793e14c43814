#pragma once
// The real recorder, with the application's update counter a plain number
// the test steps (counter) and the page height it records fixed. Tests and
// fuzz targets install it with ScopedGameServices; those that note more
// derive from it.

#include <cstdint>

#include "game/replay/replay.h"

class CountingRecorder : public RecorderServices {
public:
    explicit CountingRecorder(int32_t start = 0, float pageHeight = 0.0f) : counter(start), mPageHeight(pageHeight) {}
    int32_t counter;
    int32_t UpdateCounter() override { return counter; }
    void SetUpdateCounter(int32_t value) override { counter = value; }
    float FullPageHeight() override { return mPageHeight; }

private:
    float mPageHeight;
};
