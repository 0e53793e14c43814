// Seed files for fuzz_savegame and fuzz_level_file, written by the game's
// own writers: chunk trees of old levels and saves, and containers plain and
// compressed.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "engine/foundation/kesp_iobuffer.h"
#include "game/levels/level_file.h"
#include "game/levels/savegame.h"

namespace {

// False, after a line on standard error, when the file was not written.
bool WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (out) return true;
    std::fprintf(stderr, "make_level_seeds: cannot write %s\n", path.c_str());
    return false;
}

// SaveGame::Commit as it writes a file, with the answer kept.
bool CommitSave(SaveGame& save, const std::filesystem::path& path) {
    IOBuffer buffer;
    buffer.WriteInt(save.mVersion);
    save.Commit(buffer);
    if (buffer.CommitFile(path.c_str())) return true;
    std::fprintf(stderr, "make_level_seeds: cannot write %s\n", path.c_str());
    return false;
}

// An old level: continuation flag, header chunk, level chunks, a nested
// "World" save game with chunks of its own.
bool OldLevel(const std::filesystem::path& path, int version, int cells) {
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
    return CommitSave(save, path);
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
    for (const std::filesystem::path& folder : {saves, files}) {
        std::error_code made;
        std::filesystem::create_directories(folder, made);
        if (made) {
            std::fprintf(stderr, "make_level_seeds: cannot make %s\n", folder.c_str());
            return 1;
        }
    }

    if (!OldLevel(saves / "old_level_v16", 16, 3) || !OldLevel(saves / "builtin_v1", 1, 1)) return 1;
    {
        SaveGame save;
        save.mVersion = 5;
        save.Saving((saves / "empty_v5").string().c_str());
        if (!CommitSave(save, saves / "empty_v5")) return 1;
    }

    LevelFileParts parts;
    if (!WriteBytes(files / "default", WriteLevelFile(parts))) return 1;
    parts.world = "cells and objects";
    parts.name = "Maze";
    parts.tags = {"hard", ""};
    if (!WriteBytes(files / "plain", WriteLevelFile(parts))) return 1;
    parts.world = std::string(600, '\x01') + std::string(400, '\x3b');
    parts.session = "session";
    parts.hasSession = true;
    parts.hasExtra = true;
    if (!WriteBytes(files / "compressed", WriteLevelFile(parts))) return 1;
    return 0;
}
