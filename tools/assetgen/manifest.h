#pragma once
// The manifest of everything the game loads: per sprite sheet its members in
// record order (kind, element count, picture role), then the sound names.
// The generated sheet classes and the sheet data both come from it.

#include <string>
#include <vector>

namespace manifest {

enum class Kind {
    kSprite,     // one sprite record
    kAnimation,  // `count` sprite records into an Array<Sprite>
    kFont,       // one font record
    kTileSets,   // `count` sets of `setSize` sprite records (Array<Array<Sprite>>)
};

struct Member {
    Kind kind = Kind::kSprite;
    // The member's name in the generated class ("mSprite9").
    std::string name;
    int count = 1;
    int setSize = 0;
    // The picture's role, also an alias of the member ("" when it has none).
    std::string role;
    // Number within its kind, from 1.
    int number = 0;
    // Declared by a hand-written base class, not by the generated one.
    bool inBase = false;
};

struct PresetPoint {
    // Sprite `sprite` (from 1) or frame `frame` of animation `animation`.
    int sprite = 0;
    int animation = 0;
    int frame = 0;
    int point = 0;
    float x = 0.0f;
    float y = 0.0f;
};

struct Sheet {
    std::string name;             // "Play"
    std::string className;        // "Bundle_Play"
    std::string global;           // "gBundle_Play", or "" when the constructor sets none
    std::string base;             // "SpriteBundle" or "DialogWidgetBundle"
    std::vector<Member> members;  // record order
    std::string fillMember;
    // Must sit on one page of at most 2048 x 2048.
    bool onePage = false;
};

// The five sheets: Play, Tiles, Loader, Controls, FunDialog.
const std::vector<Sheet>& Sheets();
const Sheet* FindSheet(const std::string& name);
const std::vector<PresetPoint>& PlayPresetPoints();

// Records of a sheet: sprites and fonts.
int SpriteRecords(const Sheet& sheet);
int FontRecords(const Sheet& sheet);

// The 63 sound names in table order ("click", ..., "crate_scratch/scratch2").
const std::vector<std::string>& SoundNames();
// Its file under sounds/: the name with ".ogg" for a "__STREAM" track and
// ".wav" for every other sound.
std::string SoundFileName(const std::string& name);
// The streams that tools/song_render makes from the project's songs
// (data/songs/title.song and eraser.song) instead of this generator.
bool RenderedFromSong(const std::string& name);
// Its member in the generated table: "m" + the name with its first letter
// raised and every '/' made '_' ("mClick", "mBubble_bubble1").
std::string SoundMemberName(const std::string& name);
enum class SoundKind { kSound, kStream, kLoop };
SoundKind KindOfSound(const std::string& name);

// Checks the manifest against the record counts it must give; false with
// the sheet and member at fault in *error.
bool Validate(std::string* error);

}  // namespace manifest
