#pragma once
// SuperBits: a growable set of bits addressed by a 16-bit bit number.
//
// Bit b (1 .. 32767) lives in word b / 8 at position (b - 1) & 7, so word 0
// holds bits 1 to 7 at positions 0 to 6 and word k >= 1 holds 8k at position
// 7 and 8k + 1 .. 8k + 7 at positions 0 to 6. Only the low 8 bits of each
// word are used; the words as they stand are also the stored form.
//
// The word array grows on demand to exactly the word an operation touches
// (asking about a bit grows it too) and shrinks only through Reset. Bit 0
// and negative bit numbers are ignored: they name no word of the set.

#include <cstdint>

#include "engine/foundation/containers.h"

class SuperBits {
public:
    // Zero-filled words, so that a bit never set reads as clear.
    CleanArray<uint32_t> mBits;

    // Frees the words: no bits, size 0, lock cleared.
    void Reset() { mBits.Reset(); }

    void Set(short bit);
    // Clears the bit (set, then toggled).
    void Unset(short bit);
    // Whether the bit is set; grows the words like Set.
    bool IsSet(short bit);
    // Sets every bit named in a comma-separated list of numbers, each kept to
    // its low 16 bits. Stops at the first empty item; items that read as 0
    // are skipped.
    void Set(const char* list);

private:
    // The word holding the bit, grown into place; null for bit numbers below
    // 1 and for a locked array too short to hold it.
    uint32_t* Word(short bit);
};
