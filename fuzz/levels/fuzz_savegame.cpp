// The chunk container of old levels and saves: any bytes load into a tree
// without reading, writing or allocating beyond the input, the tree walks
// with every value form, and the tree written back out is a fixed point of
// loading and writing.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/foundation/kesp_iobuffer.h"
#include "game/levels/level_file.h"
#include "game/levels/savegame.h"

namespace {

void Walk(SaveGame& save, int depth) {
    for (int child = 0; child < 3; ++child) {
        save.StartChunk();
        char c;
        bool b;
        int i;
        long long ll;
        float f;
        double d;
        KespPoint p;
        KespRect r;
        String s;
        IOBuffer block;
        char raw[5];
        save.Sync(&c);
        save.Sync(&b);
        save.Sync(&i);
        save.Sync(&s);
        save.Sync(&ll);
        save.Sync(&f);
        save.Sync(&d);
        save.Sync(&p);
        save.Sync(&r);
        save.Sync(&block);
        save.Sync(raw, 5);
        save.Checksum(7);
        if (depth < 2) Walk(save, depth + 1);
        save.EndChunk();
    }
}

void Commit(SaveGame& save, IOBuffer& out) {
    save.mSaving = true;
    out.WriteInt(save.mVersion);
    save.Commit(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    IOBuffer input;
    input.SetMemorySource(data, static_cast<int>(size));
    SaveGame load;
    load.mVersion = input.ReadInt();
    load.Load(input);
    Walk(load, 0);
    if (SaveGame* world = load.GetNestedSaveGame("World")) Walk(*world, 0);

    IOBuffer first;
    Commit(load, first);
    first.SeekBeginning();
    SaveGame again;
    again.mVersion = first.ReadInt();
    again.Load(first);
    IOBuffer second;
    Commit(again, second);
    if (first.mSize != second.mSize || std::memcmp(first.mData, second.mData, static_cast<size_t>(first.mSize)) != 0)
        std::abort();

    // A file that reads whole is what the writer writes of its tree, and
    // that reads whole again; one that does not says why.
    {
        SaveGame whole;
        whole.mVersion =
            size >= 4 ? static_cast<int>(data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24)
                      : 0;
        const bool read = whole.LoadingBytes("", reinterpret_cast<const char*>(data), static_cast<int>(size));
        if (size >= 4 && read == !whole.mDamage.empty()) std::abort();
        if (read) {
            IOBuffer out;
            Commit(whole, out);
            SaveGame back;
            back.mVersion = whole.mVersion;
            if (!back.LoadingBytes("", out.mData, out.mSize)) std::abort();
        }
    }

    IOBuffer skip;
    skip.SetMemorySource(data, static_cast<int>(size));
    SkipSaveGameChunk(skip);
    if (skip.mCursor < 0 || skip.mCursor > skip.mSize) std::abort();
    return 0;
}
