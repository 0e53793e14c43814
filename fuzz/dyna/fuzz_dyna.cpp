// ".dyna" archives: any bytes give a directory whose entries lie inside the
// archive and move forward; every member reads as a sprite record and as a
// block without a fault; and members written in the archive layout read
// back with their names and positions.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/sprites/kesp_dynamic_sprite.h"
#include "engine/sprites/kesp_image.h"
#include "engine/sprites/kesp_sprite.h"

namespace {

void ReadEveryMember(SpriteBundle& sheet, int size) {
    int last = -1;
    for (int i = 0; i < sheet.mDynaDirectory.mCount; ++i) {
        const SpriteBundle::DynaData& entry = *sheet.mDynaDirectory[i];
        if (entry.mPosition <= last || entry.mPosition > size) abort();
        last = entry.mPosition;
        if (!sheet.DoesDynaExist(entry.mName.c())) abort();
        IOBuffer* at = sheet.PointAtDyna(entry.mName.c());
        if (!at) abort();
        Sprite sprite;
        sprite.ManualLoad(0, *at);
        // The same member as a dynamic sprite record (never fetched here).
        at = sheet.PointAtDyna(entry.mName.c());
        DynamicSprite dynamic;
        dynamic.ManualLoad(*at);
        if (dynamic.mPoints.mSize * 8 > size) abort();
        IOBuffer block;
        if (sheet.GetDynaFile(entry.mName.c(), block) && block.mSize > size) abort();
    }
    IOBuffer* none = sheet.PointAtDyna("\x01no such member");
    if (none && none->mCursor != none->mSize) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    // The bytes as an archive.
    {
        IOBuffer source;
        source.SetMemorySource(data, static_cast<int>(size));
        Image page(2, 2);
        SpriteBundle sheet;
        sheet.LoadDyna(source, page, true);
        ReadEveryMember(sheet, static_cast<int>(size));
    }
    // The bytes as members: a length byte, then that many payload bytes.
    std::vector<std::pair<std::string, std::string>> members;
    IOBuffer written;
    for (size_t at = 0; at < size && members.size() < 64;) {
        const size_t n = data[at] % 32;
        const size_t take = n < size - at - 1 ? n : size - at - 1;
        std::string name = "m" + std::to_string(members.size());
        std::string payload(reinterpret_cast<const char*>(data) + at + 1, take);
        written.WriteString(name.c_str());
        written.WriteInt(written.mCursor + 4 + static_cast<int>(payload.size()));
        if (!payload.empty()) written.WriteRaw(payload.data(), static_cast<int>(payload.size()));
        members.emplace_back(name, payload);
        at += 1 + take;
    }
    written.SeekBeginning();
    Image page(1, 1);
    SpriteBundle sheet;
    sheet.LoadDyna(written, page, false);
    if (sheet.mDynaDirectory.mCount != static_cast<int>(members.size())) abort();
    int position = 0;
    for (size_t i = 0; i < members.size(); ++i) {
        const SpriteBundle::DynaData& entry = *sheet.mDynaDirectory[static_cast<int>(i)];
        position += 4 + static_cast<int>(members[i].first.size()) + 1 + 4;
        if (std::string(entry.mName.c()) != members[i].first || entry.mPosition != position) abort();
        IOBuffer* at = sheet.PointAtDyna(members[i].first.c_str());
        if (!at || at->mCursor != position) abort();
        if (!members[i].second.empty() &&
            std::memcmp(at->mData + at->mCursor, members[i].second.data(), members[i].second.size()) != 0)
            abort();
        position += static_cast<int>(members[i].second.size());
    }
    ReadEveryMember(sheet, written.mSize);
    return 0;
}
