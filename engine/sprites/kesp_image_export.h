#pragma once
// The JPEG byte sink: the export under way collects every byte the encoder
// writes through JPGOut (one JPEG export runs at a time).

#include <cstdint>
#include <vector>

struct JPGSink {
    std::vector<uint8_t> mBytes;  // the bytes written, in reserved room
    int32_t mCount = 0;           // bytes written
    bool mOverflow = false;       // the output passed 2^31 - 1 bytes
};

// The sink of the JPEG export under way, or null.
extern JPGSink* gJPGStruct;
// Appends one byte to the current sink; nothing without one.
void JPGOut(uint8_t byte);
