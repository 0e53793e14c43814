#pragma once
// What a check reads: the recording's bytes, the bytes of the earlier files
// of its play that it names, and the level copy's bytes, each read once.
// The check reads nothing else of the player's: a check the game runs is
// handed these bytes (CheckInputBytes, through a sealed memory file on its
// standard input), a check a user runs (ZTP_REPLAY=FILE) gathers them from
// beside the recording first. Either way the verdict is a function of them
// and of the game's own data.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct CheckInput {
    // The checked recording: its name (a protobuf recording when it ends
    // ".qvxrec") and bytes.
    std::string name;
    std::string bytes;
    // Files before it that its play may go on from, by name.
    std::vector<std::pair<std::string, std::string>> earlier;
    // The level copy's bytes (empty when none was found) and where they were
    // read, as the report shows it.
    std::string level;
    std::string levelShown;
};

// The same read in place: views into the bytes read (which must outlive
// it), so that each input is held once.
struct CheckInputView {
    std::string_view name;
    std::string_view bytes;
    std::vector<std::pair<std::string, std::string_view>> earlier;
    std::string_view level;
    std::string_view levelShown;
};

// Most bytes a check's input may hold: a recording, the files before it and
// a level copy, each within its bound.
inline constexpr int64_t kMaxCheckInputBytes = int64_t{3} << 26;

// The input in the form a check is handed it (a protobuf message).
std::string CheckInputBytes(const CheckInput& input);
// That form read back; false with why for bytes that are not one.
bool ReadCheckInput(const std::string& bytes, CheckInput& out, std::string* why);
bool ReadCheckInput(std::string_view bytes, CheckInputView& out, std::string* why);

// Reads all of file descriptor fd, at most kMaxCheckInputBytes; false when
// it can't be read or holds more.
bool ReadAllOf(int fd, std::string* bytes);
// All of fd, at most kMaxCheckInputBytes, as a view: a file sealed against
// writes (the memory file the game hands over) mapped where it lies, else
// read into *owned; false when it can't be read or holds more.
bool MapAllOf(int fd, std::string_view* view, std::string* owned);
// Lets the pages of part of the mapped input go from the process's memory
// once it is read (the file keeps them; a later read brings them back);
// nothing for bytes that are not of the mapping.
void ReleaseMappedInput(std::string_view part);
