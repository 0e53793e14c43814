/*
 * Maps a bit number to an array word and a one-bit mask. Setting, clearing and testing share that
 * lookup, and a null word turns them into no-ops or a false answer.
 */
#include "engine/math/kesp_superbits.h"

#include "engine/foundation/kesp_string.h"

namespace {

uint32_t Mask(short bit) { return 1u << ((bit - 1) & 7); }

}  // namespace

uint32_t* SuperBits::Word(short bit) {
    if (bit < 1) return nullptr;
    int index = bit / 8;
    if (index >= mBits.mSize && (mBits.mFlags & kArrayLocked)) return nullptr;
    return mBits.Element(index);
}

void SuperBits::Set(short bit) {
    if (uint32_t* word = Word(bit)) *word |= Mask(bit);
}

void SuperBits::Unset(short bit) {
    if (uint32_t* word = Word(bit)) {
        *word |= Mask(bit);
        *word ^= Mask(bit);
    }
}

bool SuperBits::IsSet(short bit) {
    uint32_t* word = Word(bit);
    return word && (*word & Mask(bit)) != 0;
}

void SuperBits::Set(const char* list) {
    String text(list);
    for (String token = text.GetToken(',', false); token.TerminatedLength() > 0;
         token = text.GetNextToken(',', false)) {
        // 65537 wraps to 1 and sets bit 1; 40000 wraps to -25536, which Word refuses.
        short bit = static_cast<short>(static_cast<uint16_t>(kesp_detail::TextToInt(token.c())));
        if (bit != 0) Set(bit);
    }
}
