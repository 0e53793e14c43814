// Seed files for fuzz_savegame and fuzz_level_file, written by the game's
// own writers: chunk trees of old levels and saves, and containers plain and
// compressed.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/levels/level_file.h"
#include "game/levels/savegame.h"

namespace {

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// An old level: continuation flag, header chunk, level chunks, a nested
// "World" save game with chunks of its own.
void OldLevel(const std::filesystem::path& path, int version, int cells) {
    SaveGame save;
    save.mVersion = version;
    save.Saving(path.string().c_str());
    bool more = true;
    save.Sync(&more);
    String name = "Seed level";
    int tags = 5;
    save.StartChunk();
    save.Sync(&name);
    save.Sync(&tags);
    save.EndChunk();
    for (int i = 0; i < cells; ++i) {
        save.StartChunk();
        int value = i * 7;
        float f = 0.25f * static_cast<float>(i);
        KespPoint p(1.0f, -2.0f);
        save.Sync(&value);
        save.Sync(&f);
        save.Sync(&p);
        save.StartChunk();
        long long big = 1LL << 40;
        save.Sync(&big);
        save.EndChunk();
        save.EndChunk();
    }
    SaveGame* world = save.GetNestedSaveGame("World");
    world->StartChunk();
    String text = "radio";
    world->Sync(&text);
    world->EndChunk();
    SaveGame* inner = world->GetNestedSaveGame("Inner");
    inner->StartChunk();
    int v = 3;
    inner->Sync(&v);
    inner->EndChunk();
    save.Commit();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_level_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const std::filesystem::path saves = root / "fuzz_savegame";
    const std::filesystem::path files = root / "fuzz_level_file";
    std::filesystem::create_directories(saves);
    std::filesystem::create_directories(files);

    OldLevel(saves / "old_level_v16", 16, 3);
    OldLevel(saves / "builtin_v1", 1, 1);
    {
        SaveGame save;
        save.mVersion = 5;
        save.Saving((saves / "empty_v5").string().c_str());
        save.Commit();
    }

    LevelFileParts parts;
    WriteBytes(files / "default", WriteLevelFile(parts));
    parts.world = "cells and objects";
    parts.name = "Maze";
    parts.tags = {"hard", ""};
    WriteBytes(files / "plain", WriteLevelFile(parts));
    parts.world = std::string(600, '\x01') + std::string(400, '\x3b');
    parts.session = "session";
    parts.hasSession = true;
    parts.hasExtra = true;
    WriteBytes(files / "compressed", WriteLevelFile(parts));
    return 0;
}
