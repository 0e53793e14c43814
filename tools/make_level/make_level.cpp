// Writes an old-format level file from its text source (data/levels/README.md):
//   make_level SOURCE.txt OUTPUT.nubbo
// A "songfile N NAME" line takes song N from the song source NAME.song in
// the songs folder: ZTP_SONGS_DIR when set, else ../songs beside the source.
// The World is built in memory, written by World::Sync behind the level
// header into a SaveGame and committed through a temporary file. A source
// that does not read writes nothing and exits with 1 after a
// "file:line:column: what" line; a bad command line exits with 2.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/shown_bytes.h"
#include "engine/platform/platform_host.h"
#include "game/entities/nubbo.h"
#include "game/entities/robot.h"
#include "game/levels/my_levels.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"
#include "tools/make_level/level_source.h"
#include "tools/song_source/song_source.h"

namespace {

// Largest source read, in bytes.
constexpr std::streamoff kMaxSource = 8 << 20;

// Longest song text the song reader takes.
constexpr size_t kMaxSongText = 999999;

// The folder of the song sources for a level source.
std::string SongsFolder(const std::string& source) {
    const char* set = std::getenv("ZTP_SONGS_DIR");
    if (set && *set) return set;
    const size_t slash = source.find_last_of('/');
    return (slash == std::string::npos ? std::string(".") : source.substr(0, slash)) + "/../songs";
}

// Fills the songs named by songfile lines; false after an error line.
bool ComposeSongs(const std::string& source, level_source::Level& level) {
    for (int i = 0; i < 3; ++i) {
        if (level.songFiles[i].empty()) continue;
        const std::string path = SongsFolder(source) + "/" + level.songFiles[i] + ".song";
        std::string song, error;
        if (!ReadWholeFile(path, song)) {
            std::fprintf(stderr, "%s:1:1: can't read the song source %s\n", ShownBytes(source).c_str(),
                         ShownBytes(path).c_str());
            return false;
        }
        if (!SongSourceToText(song, level.songs[i], &error)) {
            std::fprintf(stderr, "%s:%s\n", ShownBytes(path).c_str(), error.c_str());
            return false;
        }
        if (level.songs[i].size() > kMaxSongText) {
            std::fprintf(stderr, "%s:1:1: the song text is longer than %zu bytes\n", ShownBytes(path).c_str(),
                         kMaxSongText);
            return false;
        }
    }
    return true;
}

// How long the opening message shows, in the World's message time (0.25 a
// tick, 50 ticks a second): the 2.16 s of any message and 0.2 s more for
// each word of its title and text; none without a word.
float OpeningMessageTime(const level_source::Level& level) {
    int words = 0;
    for (const std::string* text : {&level.title, &level.message}) {
        bool inWord = false;
        for (char c : *text) {
            const bool blank = c == ' ' || c == '\t';
            if (!blank && !inWord) ++words;
            inWord = !blank;
        }
    }
    if (words == 0) return 0.0f;
    return 27.0f + 2.5f * static_cast<float>(words);
}

void ToStandardError(const char* text) { std::fprintf(stderr, "%s\n", text); }

bool ReadSource(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxSource) return false;
    in.seekg(0, std::ios::beg);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return static_cast<bool>(in) || in.eof();
}

// The header chunk: number, name, tag mask and four values nothing reads.
void WriteHeader(SaveGame& save, const level_source::Level& level) {
    save.StartChunk();
    NubboHeader header;
    header.name = String(level.name.c_str());
    header.tags = level.tags;
    header.Sync(save);
    save.EndChunk();
}

// A physics-1 World holding the grid, the robot and the goal at their cell
// centres, the radio texts, songs and opening message.
std::unique_ptr<World> BuildWorld(const level_source::Level& level) {
    int saved = gPhysicsVersionOverride;
    gPhysicsVersionOverride = 1;
    auto world = std::make_unique<World>();
    gPhysicsVersionOverride = saved;
    world->InitializeGrid(level.width, level.height);
    for (size_t i = 0; i < level.cells.size(); ++i) world->cells[i] = level.cells[i];
    world->robot = new Robot();
    world->robot->position = world->GridToWorld(level.robot.x, level.robot.y);
    world->objects.Add(world->robot);
    world->nubbo = new Nubbo();
    world->nubbo->position = world->GridToWorld(level.goal.x, level.goal.y);
    world->objects.Add(world->nubbo);
    world->respawnPoint = world->robot->position;
    world->messageTitle = String(level.title.c_str());
    world->messageText = String(level.message.c_str());
    world->messageTime = OpeningMessageTime(level);
    for (int i = 0; i < 3; ++i) world->songTexts[i] = String(level.songs[i].c_str());
    for (const level_source::Radio& radio : level.radios) {
        auto text = SmartPointer<World::RadioText>(new World::RadioText());
        text->cell = IPoint(radio.cell.x, radio.cell.y);
        text->text = String(radio.text.c_str());
        world->radioTexts.Add(text);
    }
    return world;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_level SOURCE.txt OUTPUT.nubbo\n");
        return 2;
    }
    const std::string source = argv[1];
    const std::string output = argv[2];
    std::string text;
    if (!ReadSource(source, text)) {
        std::fprintf(stderr, "%s:1:1: can't read the source\n", ShownBytes(source).c_str());
        return 1;
    }
    level_source::Level level;
    std::string error;
    if (!level_source::Parse(text, source, level, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (!ComposeSongs(source, level)) return 1;

    InstallPlatformHost();
    SetConsoleLineWriter(ToStandardError);
    // A failed write is said in make_level's own line.
    TakeFileFailureLines();
    std::unique_ptr<World> world = BuildWorld(level);
    SaveGame save;
    save.mVersion = level.version;
    save.Saving(String(output.c_str()));
    WriteHeader(save, level);
    world->Sync(save);
    IOBuffer buffer;
    buffer.WriteInt(save.mVersion);
    save.Commit(buffer);
    world.reset();
    TakeFileFailureLines();
    if (!buffer.CommitFile(output.c_str())) {
        const std::string why = FirstFileFailureLine();
        std::fprintf(stderr, "make_level: can't write %s%s\n", ShownBytes(output).c_str(),
                     why.empty() ? "" : (" (" + ShownBytes(why) + ")").c_str());
        return 1;
    }
    return 0;
}
