#pragma once
// Shared pieces of the level loading tests: Worlds of a physics version,
// reading and writing the old layout in memory, patching a chunk tree, and a
// services fake that records the loader's calls.

#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/kesp_iobuffer.h"
#include "game/levels/savegame.h"
#include "tests/support/command_output.h"
#include "tests/support/level_fixtures.h"
#include "tests/support/temp_files.h"
#include "tests/support/world_text.h"

namespace levels_test {

inline std::string FixturePath(const char* name) { return std::string(ZTP_LEVEL_FIXTURES) + "/" + name; }

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file in the process's temporary folder holding the bytes.
inline std::string TempFile(const std::string& name, const std::string& bytes) {
    std::string path = ProcessTempFolder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

inline std::unique_ptr<World> NewWorld(int physics) {
    int saved = gPhysicsVersionOverride;
    gPhysicsVersionOverride = physics;
    auto world = std::make_unique<World>();
    gPhysicsVersionOverride = saved;
    return world;
}

// Reads a level file's bytes into the World: the save game, past the
// header, World::Sync.
inline void ReadInto(World& world, const std::string& bytes) {
    IOBuffer buffer;
    buffer.SetMemorySource(bytes.data(), static_cast<int>(bytes.size()));
    SaveGame save;
    save.mVersion = buffer.ReadInt();
    save.Load(buffer);
    save.StartChunk();
    save.EndChunk();
    world.Sync(save);
}

inline std::string WriteWorld(World& world, const char* name = "Test") {
    SaveGame save;
    save.mVersion = 16;
    save.Saving(String("test.nubbo"));
    level_fixtures::WriteHeader(save, name, 0);
    world.Sync(save);
    return level_fixtures::Bytes(save);
}

// Loads bytes, lets edit change the tree, and writes it again.
template <class Edit>
std::string EditTree(const std::string& bytes, Edit edit) {
    IOBuffer buffer;
    buffer.SetMemorySource(bytes.data(), static_cast<int>(bytes.size()));
    SaveGame save;
    save.mVersion = buffer.ReadInt();
    save.Load(buffer);
    edit(*save.mRoot);
    save.mSaving = true;
    save.mCurrent = save.mRoot;
    return level_fixtures::Bytes(save);
}

// Overwrites an int32 in the values of the chunk reached by the child path.
inline std::string PatchInt(const std::string& bytes, std::vector<int> path, int offset, int value) {
    return EditTree(bytes, [&](SaveGame::Chunk& root) {
        SaveGame::Chunk* chunk = &root;
        for (int child : path) chunk = chunk->mChildren[child];
        if (offset + 4 <= chunk->mData.mSize) std::memcpy(chunk->mData.mData + offset, &value, 4);
    });
}

inline std::string PatchFloat(const std::string& bytes, std::vector<int> path, int offset, float value) {
    int bits;
    std::memcpy(&bits, &value, 4);
    return PatchInt(bytes, path, offset, bits);
}

// Kinds of objects then parked: "o 4", "p 20" ...
inline std::vector<std::string> Kinds(World& world) {
    std::vector<std::string> kinds;
    for (int i = 0; i < world.objects.mCount; ++i)
        kinds.push_back("o " + std::to_string(static_cast<Player*>(world.objects[i])->kind));
    for (int i = 0; i < world.parked.mCount; ++i) kinds.push_back("p " + std::to_string(world.parked[i]->kind));
    return kinds;
}

// The robot and goal object that no list owns (the goal object a writer
// makes for a World without one).
inline void ReleaseLoose(World& world) {
    for (Player* p : {static_cast<Player*>(world.robot), static_cast<Player*>(world.nubbo)}) {
        if (p && world.objects.Find(p) < 0 && world.parked.Find(p) < 0) delete p;
    }
    world.robot = nullptr;
    world.nubbo = nullptr;
}

// Records the loader's calls besides what RecordingServices records.
class LevelServices : public test_world::RecordingServices {
public:
    void UnloadSong(int song) override { log.push_back("unload " + std::to_string(song)); }
    void RecorderLevelStarted(World*, const String& path, bool versionOne) override {
        log.push_back(std::string("level started ") + path.c() + (versionOne ? " 1" : " 0"));
    }
};

// The output of tools/levels_model.py with these arguments ("" when it cannot run).
inline std::string RunLevelsModel(const std::string& args) {
    return CommandOutput("python3 " + std::string(ZTP_SOURCE_DIR) + "/tools/levels_model.py " + args);
}

inline std::string Hex(const IOBuffer& data) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < data.mSize; ++i) {
        unsigned char byte = static_cast<unsigned char>(data.mData[i]);
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// The chunk tree as the model prints it: "C depth hex" a chunk, depth first.
inline void DumpChunk(const SaveGame::Chunk& chunk, int depth, std::string& out) {
    out += "C " + std::to_string(depth) + " " + Hex(chunk.mData) + "\n";
    for (int i = 0; i < chunk.mChildren.mCount; ++i) DumpChunk(*chunk.mChildren[i], depth + 1, out);
}

}  // namespace levels_test
