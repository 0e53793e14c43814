#pragma once
// Level files that reach the game from outside become the player's levels:
// which level an import would replace, whether bytes and a name can be
// imported, and the import. An old-format file is checked for its chunk
// structure only, and its stored name is rewritten in place.

#include <cstdint>
#include <string>

#include "engine/foundation/file_stamp.h"
#include "engine/foundation/kesp_string.h"

// The result codes of the check and the import.
enum {
    kLevelImportOk = 0,
    kLevelImportBadName = 1,
    kLevelImportUnreadable = 2,
    kLevelImportOtherVersion = 3,
    kLevelImportEditing = 4,
    kLevelImportNotWritten = 5,  // the import only: the file couldn't be written
    kLevelImportMissing = 6,     // a file opened from outside that isn't there
    kLevelImportChanged = 7,     // the import only: the level the question
                                 // named changed since (it is asked again)
    kLevelImportBeside = 8,      // the import only: another level of the name
                                 // stands where the file goes
};

// Where an old level file's header chunk lies (byte offsets).
struct LevelMetadata {
    int32_t headerStart = 0;  // the header chunk's byte count
    int32_t nameStart = 0;    // the level name's length
    int32_t headerEnd = 0;    // just past the header's values
};

// A read cursor over an old level file; every offset sum is 64-bit and every
// count is checked against the bytes left before it is used.
struct LevelBytes {
    const char* bytes = nullptr;
    int32_t size = 0;
    int32_t position = 0;

    bool Save(int depth);
    bool Chunk(int depth);
};

// The player's level an import under the name would replace, or "": of
// the levels whose names are the name ignoring case, the one in the name's
// own letters, else the first in sorted order.
String LevelImportExisting(const char* name);
// What the question about an import named: the file of the level it
// replaces ("" for none) and that file as it was looked at.
struct LevelImportAsked {
    std::string file;
    FileStamp stamp;
};
LevelImportAsked LevelImportAsk(const char* name);
int LevelImportCheck(const std::string& bytes, const char* name);
// Imports the bytes as the level name, replacing only the level the
// question named (asked, as it was then; null: as it stands now): the new
// file goes where nothing stands, or over that level's file while it is as
// it was, which then goes when it is of the other format or letters. A
// level that changed since is asked again (kLevelImportChanged); nothing
// else is touched.
int LevelImport(const std::string& bytes, const char* name, const LevelImportAsked* asked = nullptr);
// The check of an older level file: 0, 2 (bytes not laid out as one) or 3
// (laid out as one, of a version other than 16).
int ParseLevel(const std::string& bytes, LevelMetadata& out);
