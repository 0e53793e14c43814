// kind_starts OUT.js: the kind message of a newly made object of every kind
// (its class's starting values, written by the game's own writer), for the
// level editor's new objects: window.qvxKindStarts = {field: "base64", ...}.
#include <cstdio>
#include <memory>
#include <string>

#include <protozero/pbf_writer.hpp>

#include "game/entities/player.h"
#include "game/levels/game_services.h"
#include "game/levels/world_format.h"
#include "game/world/world.h"

namespace {

// Takes three bytes at a time as one 24-bit number and cuts it into four 6-bit indexes into
// digits: "Man" is 0x4D616E, which gives 19, 22, 5, 46, so "TWFu". Empty input gives an empty
// string.
std::string Base64(const std::string& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts matter where char is signed: a byte from 0x80 up would sign-extend and push
        // the index past the 64 digits.
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += digits[v & 63];
    }
    // One or two bytes are left over; the absent ones count as zero bits and '=' fills the group
    // to four characters: "M" gives "TQ==", "Ma" gives "TWE=".
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const unsigned v =
            (static_cast<unsigned char>(bytes[i]) << 16) | (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0);
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += two ? digits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kind_starts OUT.js\n");
        return 2;
    }
    GameServices services;
    ScopedGameServices scoped(&services);
    // The override covers only the World's construction and is back at 0 before the first object
    // is made.
    gPhysicsVersionOverride = 2;
    auto world = std::make_unique<World>();
    gPhysicsVersionOverride = 0;
    std::string text = "// Made by kind_starts: the kind message of a new object of every kind.\n";
    text += "window.qvxKindStarts = {\n";
    // The text is built whole in memory, so a kind that can't be made ends the run before OUT.js
    // is opened and an earlier file stays untouched.
    for (const KindRow& row : gKinds) {
        // The waiting acid burner's message is always empty.
        if (row.field == 45) continue;
        std::unique_ptr<Player> object(world->CreatePlayerByID(row.kind));
        if (!object) {
            std::fprintf(stderr, "kind_starts: no object of kind %d\n", row.kind);
            return 1;
        }
        std::string bytes;
        {
            protozero::pbf_writer w(bytes);
            WriteKind(w, object.get(), {}, {});
        }
        // Base64 text holds no quote or backslash, so it needs no escaping in the string literal.
        text += "  " + std::to_string(row.field) + ": \"" + Base64(bytes) + "\",\n";
    }
    text += "};\n";
    FILE* out = std::fopen(argv[1], "wb");
    // The result of fclose counts too, since buffered bytes may fail to reach the disk only then.
    if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "kind_starts: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
