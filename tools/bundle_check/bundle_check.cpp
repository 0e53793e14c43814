// bundle_check BUNDLE --schema FILE: walks the record stream BUNDLE
// (DIR/NAME.bundle) by the member list FILE ("sprite N" / "font N" lines in
// record order) against the sheet's pages DIR/NAME.png, DIR/NAME-1.png, ...
// (or their "4444-" and "565-" forms), and prints
//   OK sprites=N fonts=M trailing=0
// or the first fault and its byte offset. Exit 0 when the sheet is sound, 1
// otherwise.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/sprites/bundle_format.h"

namespace {

// Binary mode keeps every byte as stored, so offsets into the bundle stay true. An empty file
// still returns true with out empty; false means the file could not be opened.
bool ReadAll(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

// The page search in main tries the next name on kMissing but ends the run on kUnreadable.
enum class Page { kMissing, kSized, kUnreadable };

// The size in a PNG file's header.
Page PngSize(const std::string& path, IPoint& size) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Page::kMissing;
    unsigned char head[24] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The 24 bytes are the 8-byte signature, the first chunk's 4-byte length and 4-byte type, then
    // width and height at 16 and 20. A shorter file stops here, before the zero fill can be taken
    // for data.
    if (in.gcount() != 24) return Page::kUnreadable;
    for (int i = 0; i < 8; ++i)
        if (head[i] != kSignature[i]) return Page::kUnreadable;
    if (head[12] != 'I' || head[13] != 'H' || head[14] != 'D' || head[15] != 'R') return Page::kUnreadable;
    auto big = [&](int at) {
        // Big-endian: 00 00 04 00 gives 4 << 8 = 1024. Widening the top byte first keeps a value
        // such as 80 00 00 00 positive, so the upper limit below rejects it.
        return static_cast<int64_t>(head[at]) << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3];
    };
    const int64_t w = big(16), h = big(20);
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return Page::kUnreadable;
    size = IPoint(static_cast<int>(w), static_cast<int>(h));
    return Page::kSized;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || std::string(argv[2]) != "--schema") {
        std::fprintf(stderr, "usage: bundle_check BUNDLE --schema FILE\n");
        return 1;
    }
    const std::string bundlePath = argv[1];
    const std::string suffix = ".bundle";
    // The length test runs first so that the subtraction cannot wrap; it also turns away a bare
    // ".bundle", which leaves the stem non-empty.
    if (bundlePath.size() <= suffix.size() ||
        bundlePath.compare(bundlePath.size() - suffix.size(), suffix.size(), suffix) != 0) {
        std::printf("FAULT at byte 0: %s does not end in .bundle\n", bundlePath.c_str());
        return 1;
    }
    std::string schema, bytes;
    if (!ReadAll(argv[3], schema)) {
        std::printf("FAULT at byte 0: cannot read the member list %s\n", argv[3]);
        return 1;
    }
    std::vector<BundleMember> members;
    std::string error;
    if (!ParseBundleMembers(schema, members, error)) {
        std::printf("FAULT at byte 0: member list %s: %s\n", argv[3], error.c_str());
        return 1;
    }
    if (!ReadAll(bundlePath, bytes)) {
        std::printf("FAULT at byte 0: cannot read %s\n", bundlePath.c_str());
        return 1;
    }
    // The size is passed to CheckBundle as an int, and this is the largest value a 32-bit one
    // holds.
    if (bytes.size() > 0x7FFFFFFF) {
        std::printf("FAULT at byte 0: %s is too large\n", bundlePath.c_str());
        return 1;
    }

    // Pages in order, with no gap, each under its plain or prefixed name.
    const std::string stem = bundlePath.substr(0, bundlePath.size() - suffix.size());
    const size_t slash = stem.rfind('/');
    // The folder keeps its slash so a prefix can go before the name: art/ui.bundle with k = 1 and
    // "565-" gives art/565-ui-1.png.
    const std::string folder = slash == std::string::npos ? std::string() : stem.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? stem : stem.substr(slash + 1);
    std::vector<IPoint> pages;
    for (int k = 0; k < 128; ++k) {
        const std::string page = name + (k == 0 ? std::string() : "-" + std::to_string(k)) + ".png";
        Page found = Page::kMissing;
        IPoint size;
        std::string path;
        // The first form that opens wins, even an unreadable one, so a plain page hides its
        // prefixed forms.
        for (const char* prefix : {"", "4444-", "565-"}) {
            path = folder + prefix + page;
            found = PngSize(path, size);
            if (found != Page::kMissing) break;
        }
        // The first number with no file ends the list: with pages 0, 1 and 3 present, only 0 and 1
        // are collected.
        if (found == Page::kMissing) break;
        if (found == Page::kUnreadable) {
            std::printf("FAULT at byte 0: page %s is not a PNG of a usable size\n", path.c_str());
            return 1;
        }
        // Since a gap ends the loop, an entry's index equals its page number.
        pages.push_back(size);
    }
    if (pages.empty()) {
        std::printf("FAULT at byte 0: no page %s%s.png beside the records\n", folder.c_str(), name.c_str());
        return 1;
    }

    const BundleCheckResult result =
        CheckBundle(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), members, pages);
    std::printf("%s\n", result.Text().c_str());
    return result.ok ? 0 : 1;
}
