// SHA-256 against the standard's examples, whole and fed in pieces.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/foundation/sha256.h"

namespace {

// Checks SHA-256 digests as lower-case hex text against a table of known answers. Each message is
// hashed in one call, then again through a fresh hasher fed in pieces, and both must give the same
// text. The byte-string form is checked last, on one message.
std::string Hex(const Utils::Sha256Digest& digest) {
    // The explicit size keeps zero bytes inside the digest from ending the string early.
    return Utils::HexOf(std::string(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

TEST(Sha256Digest, TheStandardsExamples) {
    struct Case {
        std::string bytes;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // 55, 56 and 64 bytes: the length in the last block, or in one more.
        {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
        {std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
        {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(Utils::Sha256Of(c.bytes)), c.digest) << c.bytes.size();
        // In pieces of 1, 7 and 63 bytes: the same digest.
        for (size_t piece : {size_t{1}, size_t{7}, size_t{63}}) {
            // Only the million-byte row is this long; it skips single-byte feeding but still runs
            // with 7 and 63.
            if (c.bytes.size() > 4096 && piece == 1) continue;
            Utils::Sha256 hash;
            // The last piece is trimmed to what remains: 64 bytes by 63 go in as 63, then 1. An
            // empty message never enters the loop, so Finish runs without any Add.
            for (size_t at = 0; at < c.bytes.size(); at += piece)
                hash.Add(c.bytes.data() + at, std::min(piece, c.bytes.size() - at));
            EXPECT_EQ(Hex(hash.Finish()), c.digest) << c.bytes.size() << " in pieces of " << piece;
        }
    }
    EXPECT_EQ(Utils::Sha256Bytes("abc").size(), 32u);
    // Index 1 is the "abc" row, so reordering the table breaks this check.
    EXPECT_EQ(Utils::HexOf(Utils::Sha256Bytes("abc")), cases[1].digest);
}

}  // namespace
