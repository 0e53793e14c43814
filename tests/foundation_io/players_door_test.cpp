// The door of the player's folders: no write, rename or removal reaches
// them but through it. The host's file operations refuse any other (a
// console line, nothing changed), and no source of the engine or the game
// makes such a change with the system's own calls outside the door and the
// file operations that check it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/file_stamp.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "tests/foundation_io/io_test_support.h"

using iotest::ReadReal;
using iotest::TempRoot;
using iotest::WriteReal;
namespace fs = std::filesystem;

namespace {

// The default host with the player's folder of the game's own host.
class DoorHost : public HostServices {
public:
    // Lines are collected because the first test counts them. A null text becomes an empty string,
    // since a std::string must not be built from a null pointer.
    void ConsoleLine(const char* text) override { lines.push_back(text ? text : ""); }
    // The path is put together from mRoot at call time, so it follows the temporary root that the
    // fixture assigns after the host has been constructed. "temp" is not named here, which makes
    // it the place where the same operations must still succeed.
    std::vector<std::string> PlayersFolders() override { return {mRoot + "/sandbox/"}; }
    std::vector<std::string> lines;
};

// Both folders start with the same layout, a kept.txt and an empty folder, but with different text
// in kept.txt. googletest builds a new fixture object for each test, so changes made by one test
// don't reach the next.
class PlayersDoor : public ::testing::Test {
public:
    PlayersDoor() : scoped(&host) {
        // The root has to be set before a test resolves a path through the host. The starting
        // files are then laid down by their real paths, without the host's operations.
        host.mRoot = root.dir.string();
        WriteReal(Real("sandbox", "kept.txt"), "the player's");
        WriteReal(Real("temp", "kept.txt"), "the game's");
        fs::create_directories(Real("sandbox", "folder"));
        fs::create_directories(Real("temp", "folder"));
    }
    fs::path Real(const std::string& scheme, const std::string& rest) const { return root.Real(scheme, rest); }

    // The order of these members matters. The host must exist before scoped takes its address, and
    // since members are destroyed in reverse, scoped goes first and the root last.
    TempRoot root;
    DoorHost host;
    ScopedHost scoped;
};

// Every kind of change, by the host's and the engine's own operations.
struct Change {
    // Printed with a failed expectation, so that a failure inside the loop names its operation.
    const char* what;
    // Takes the bare scheme, "sandbox" or "temp", and adds "://" itself. It returns nothing,
    // because the outcome is judged from the disk and not from what the operation reports.
    std::function<void(const std::string& scheme)> act;
    // Whether it left the folder as it was.
    std::function<bool(PlayersDoor& t, const std::string& scheme)> untouched;
};

// An operation that would create something is judged by absent, and one that would move or delete
// something by whether the old item is still there. The name is captured as a pointer by value,
// which stays valid after the return because the names passed in are string literals.
std::vector<Change> Changes() {
    const auto kept = [](PlayersDoor& t, const std::string& scheme) {
        return ReadReal(t.Real(scheme, "kept.txt")) == (scheme == "sandbox" ? "the player's" : "the game's");
    };
    const auto absent = [](const char* name) {
        return [name](PlayersDoor& t, const std::string& scheme) { return !fs::exists(t.Real(scheme, name)); };
    };
    return {
        {"the host's write", [](const std::string& s) { Host().WriteFile((s + "://new.txt").c_str(), "x", 1); },
         absent("new.txt")},
        {"the host's removal", [](const std::string& s) { Host().DeleteFile((s + "://kept.txt").c_str()); }, kept},
        {"the host's rename",
         [](const std::string& s) { Host().RenameFile((s + "://kept.txt").c_str(), (s + "://moved.txt").c_str()); },
         kept},
        {"the host's folder", [](const std::string& s) { Host().MakeDirectory((s + "://made/").c_str()); },
         absent("made")},
        {"the host's folder removal", [](const std::string& s) { Host().DeleteDirectory((s + "://folder").c_str()); },
         [](PlayersDoor& t, const std::string& scheme) { return fs::exists(t.Real(scheme, "folder")); }},
        {"a buffer's commit",
         [](const std::string& s) {
             IOBuffer buffer;
             buffer.WriteRaw("x", 1);
             buffer.CommitFile((s + "://new.txt").c_str());
         },
         absent("new.txt")},
        {"the files' removal", [](const std::string& s) { RemoveFile(String((s + "://kept.txt").c_str())); }, kept},
        {"the files' copy",
         [](const std::string& s) {
             CopyFile(String((s + "://kept.txt").c_str()), String((s + "://copy.txt").c_str()));
         },
         absent("copy.txt")},
        {"the files' rename",
         [](const std::string& s) {
             ::RenameFile(String((s + "://kept.txt").c_str()), String((s + "://moved.txt").c_str()));
         },
         kept},
    };
}

}  // namespace

TEST_F(PlayersDoor, NoChangeReachesThePlayersFolderButThroughTheDoor) {
    for (const Change& change : Changes()) {
        // The count is read afresh before each change, as it adds up over the loop. The check
        // below asks for more than before, not for exactly one more, so an operation that names
        // two paths, such as a copy, may be refused at more than one step.
        const int refusedBefore = RefusedChanges();
        change.act("sandbox");
        EXPECT_TRUE(change.untouched(*this, "sandbox")) << change.what;
        EXPECT_GT(RefusedChanges(), refusedBefore) << change.what;
        // Elsewhere the same operation goes on.
        change.act("temp");
        // This half gives the first its meaning: an operation that did nothing anywhere would also
        // leave the sandbox untouched.
        EXPECT_FALSE(change.untouched(*this, "temp")) << change.what;
        // Removals and renames take kept.txt out of temp, and the folder removal takes the folder.
        // Both are put back so that the next change has something to act on; without this, a later
        // removal would look successful on a file that was already gone.
        WriteReal(Real("temp", "kept.txt"), "the game's");
        fs::create_directories(Real("temp", "folder"));
    }
    EXPECT_EQ(ReadReal(Real("sandbox", "kept.txt")), "the player's");
    // Told once a path, naming it.
    for (const char* name : {"new.txt", "kept.txt", "made", "folder"}) {
        const std::string real = Real("sandbox", name).string();
        // The list above tries kept.txt four times (two removals, two renames) and new.txt twice
        // (the host's write and the buffer's commit), yet one line is expected for each. Matching
        // the whole path up to " outside" keeps a longer path with the same beginning from being
        // counted.
        EXPECT_EQ(std::count_if(host.lines.begin(), host.lines.end(),
                                [&](const std::string& line) {
                                    return line.rfind("!Files: refused: ", 0) == 0 &&
                                           line.find(" of " + real + " outside") != std::string::npos;
                                }),
                  1)
            << name;
    }
}

TEST_F(PlayersDoor, TheDoorMakesEveryChange) {
    // The steps build on one another and can't be reordered: the folder must exist before new.txt
    // is written into it, and old.txt must be gone before the folder is removed as empty.
    EXPECT_TRUE(MakePlayersFolders("sandbox://made/"));
    EXPECT_TRUE(fs::is_directory(Real("sandbox", "made")));
    EXPECT_TRUE(WriteGameFile("sandbox://made/new.txt", "new", 3));
    EXPECT_EQ(ReadReal(Real("sandbox", "made/new.txt")), "new");
    // A second write to the same path must replace the file. Had it appended, the text read back
    // would be "newnewer".
    EXPECT_TRUE(WriteGameFile("sandbox://made/new.txt", "newer", 5));
    EXPECT_EQ(ReadReal(Real("sandbox", "made/new.txt")), "newer");
    EXPECT_TRUE(RenameGameFile("sandbox://made/new.txt", "sandbox://made/old.txt"));
    EXPECT_EQ(ReadReal(Real("sandbox", "made/old.txt")), "newer");
    EXPECT_TRUE(RemoveGameFile("sandbox://made/old.txt"));
    EXPECT_FALSE(fs::exists(Real("sandbox", "made/old.txt")));
    EXPECT_TRUE(RemoveEmptyPlayersFolder("sandbox://made"));
    EXPECT_FALSE(fs::exists(Real("sandbox", "made")));
    EXPECT_EQ(CheckFolderWrites(Real("sandbox", "").string()), 0);
    // The two entries are the kept.txt and folder laid down by the fixture. A third would be
    // something left behind by the steps above. The iterator doesn't descend, so the contents of
    // folder wouldn't be counted.
    EXPECT_EQ(std::distance(fs::directory_iterator(Real("sandbox", "")), fs::directory_iterator()), 2);
}

// A kind is found by its paths, and so are its kept, set-aside and
// temporary copies.
TEST_F(PlayersDoor, EachPathFindsItsKind) {
    // The rows below compare addresses, so the object returned by the first declaration must stay
    // in place when the second kind is declared.
    const FileKind& saves = DeclareFileKind({"saves of a test", {"sandbox://RESUME_*.sav"}});
    const FileKind& settings = DeclareFileKind({"settings of a test", {"sandbox://settings.txt"}});
    struct Row {
        const char* path;
        const FileKind* kind;
    };
    const Row rows[] = {
        {"sandbox://RESUME_NOVICELEVEL.sav", &saves},
        {"sandbox://RESUME_NOVICELEVEL (this computer 3).sav", &saves},
        {"sandbox://RESUME_NOVICELEVEL.sav.unreadable-2", &saves},
        {"sandbox://settings.txt", &settings},
        {"sandbox://settings (this computer).txt", &settings},
        {"sandbox://settings.txt.~123.4", &settings},
        {"sandbox://settings.txt.unreadable", &settings},
        {"sandbox://sub/settings.txt", nullptr},
        {"sandbox://other.txt", nullptr},
        {"temp://settings.txt", nullptr},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(FileKindOf(row.path), row.kind) << row.path;
        // The path the host resolves must lead to the same kind as the path with its scheme.
        EXPECT_EQ(FileKindOf(host.FixPath(row.path)), row.kind) << row.path;
    }
}

namespace {

// Whether only blanks stand before position at on its line.
bool LineStartsAt(const std::string& text, size_t at) {
    // Walks back until a newline or the start of the text. CodeOf passes its partly blanked copy,
    // so a comment before a '#' already reads as spaces and the '#' still counts as the first
    // thing on its line.
    for (size_t i = at; i > 0 && text[i - 1] != '\n'; --i)
        if (text[i - 1] != ' ' && text[i - 1] != '\t') return false;
    return true;
}

// The source with its comments and text in quotes blanked (a quote's bytes
// stay for the mode of an fopen).
std::string CodeOf(const std::string& text) {
    // Blanking overwrites bytes in place and never removes them, so words on either side of a
    // comment don't run together. Newlines are kept, because LineStartsAt depends on them.
    std::string out = text;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out.compare(i, 2, "//") == 0) {
            while (i < out.size() && out[i] != '\n') out[i++] = ' ';
        } else if (out.compare(i, 2, "/*") == 0) {
            // A comment that is never closed is blanked to the end of the text.
            const size_t end = out.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? out.size() : end + 2;
            for (; i < stop; ++i)
                if (out[i] != '\n') out[i] = ' ';
        } else if (out[i] == '#' && LineStartsAt(out, i)) {
            // Preprocessor lines (an #include <fstream>) are no calls.
            while (i < out.size() && out[i] != '\n') out[i++] = ' ';
        } else if (out[i] == '"') {
            // Text in quotes stays (an fopen's mode), and its apostrophes
            // are no character quotes.
            for (++i; i < out.size() && out[i] != '"' && out[i] != '\n'; ++i)
                if (out[i] == '\\') ++i;
        } else if (out[i] == '\'' && i + 2 < out.size()) {
            // The search for the closing quote starts past the character itself. For '\'' it
            // starts at offset 3, since offset 2 holds the escaped quote; for 'a' it starts at
            // offset 2. Blanking matters because a ';' or '{' in quotes would otherwise split a
            // statement, and a '"' would open a string.
            const size_t end = out.find('\'', i + (out[i + 1] == '\\' ? 3 : 2));
            if (end != std::string::npos)
                for (; i <= end; ++i) out[i] = ' ';
        }
    }
    return out;
}

// The cast is needed because isalnum is undefined for negative values, which a plain char can hold
// for bytes of 128 and above.
bool WordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The system calls and library calls that write, rename or remove, found in
// one statement.
std::vector<std::string> ChangesIn(const std::string& statement) {
    // Compared with whole words and by exact case, so RenameFile is not taken for rename. open and
    // fopen are missing from the list because they may only read; they are judged below by their
    // flags or mode.
    static const char* const kCalls[] = {"unlink",
                                         "unlinkat",
                                         "rmdir",
                                         "rename",
                                         "renameat",
                                         "renameat2",
                                         "link",
                                         "linkat",
                                         "symlink",
                                         "mkdir",
                                         "mkdirat",
                                         "mkdtemp",
                                         "mkstemp",
                                         "creat",
                                         "truncate",
                                         "ftruncate",
                                         "remove",
                                         "remove_all",
                                         "create_directory",
                                         "create_directories",
                                         "copy_file",
                                         "resize_file",
                                         "create_symlink",
                                         "create_hard_link",
                                         "permissions",
                                         "ofstream"};
    std::vector<std::string> found;
    for (size_t at = 0; at < statement.size(); ++at) {
        // Goes on only at the first character of a word, so "link" is not found inside "unlink".
        if (!WordChar(statement[at]) || (at > 0 && WordChar(statement[at - 1]))) continue;
        size_t end = at;
        while (end < statement.size() && WordChar(statement[end])) ++end;
        const std::string word = statement.substr(at, end - at);
        size_t next = end;
        while (next < statement.size() && statement[next] == ' ') ++next;
        const bool call = next < statement.size() && statement[next] == '(';
        // A member's call (list.Remove, x.rename) is none of these.
        size_t before = at;
        while (before > 0 && statement[before - 1] == ' ') --before;
        // The '>' stands for the end of "->". A name after "::" is not a member here, so
        // fs::rename and ::rename both count.
        const bool member = before > 0 && (statement[before - 1] == '.' || statement[before - 1] == '>');
        at = end;
        if (member) continue;
        // Counted even without a parenthesis, because a declaration such as std::ofstream
        // out(path) has the variable's name after the type. ifstream is a different word and
        // passes.
        if (word == "ofstream" || word == "fstream") {
            found.push_back(word);
            continue;
        }
        if (!call) continue;
        // An open counts if one of these flags appears later in the statement, so one with just
        // O_RDONLY passes. The break keeps a call with several flags from being listed twice.
        if (word == "open" || word == "openat") {
            for (const char* flag : {"O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_APPEND"})
                if (statement.find(flag, end) != std::string::npos) {
                    found.push_back(word);
                    break;
                }
            continue;
        }
        if (word == "fopen") {
            // The mode: the second argument's quote.
            const size_t comma = statement.find(',', end);
            // A failed search is carried along as npos, so a call without a comma or a quoted mode
            // ends at the check below. For fopen(p, "rb") the piece tested is "rb with its opening
            // quote, which holds no w, a or +; "wb" would be reported.
            const size_t quote = comma == std::string::npos ? comma : statement.find('"', comma);
            const size_t close = quote == std::string::npos ? quote : statement.find('"', quote + 1);
            if (close != std::string::npos &&
                statement.substr(quote, close - quote).find_first_of("wa+") != std::string::npos)
                found.push_back(word);
            continue;
        }
        // std::remove (the algorithm) takes three arguments; the file's one.
        if (word == "remove") {
            // Counts the commas directly inside the call's own parentheses. remove(b, e, v) has
            // two and is passed over, while remove(Join(a, b)) has its comma at depth 2, so the
            // count stays 0 and it is reported.
            int depth = 0, commas = 0;
            for (size_t i = next; i < statement.size(); ++i) {
                if (statement[i] == '(') ++depth;
                if (statement[i] == ')' && --depth == 0) break;
                if (statement[i] == ',' && depth == 1) ++commas;
            }
            if (commas > 0) continue;
        }
        if (std::find(std::begin(kCalls), std::end(kCalls), word) != std::end(kCalls)) found.push_back(word);
    }
    return found;
}

}  // namespace

// No source makes a change by the system's own calls outside the door of
// the player's folders, but those that check each change (the file
// operations of the host and the platform), and a few that change only
// their own files elsewhere, each named here with its folder.
TEST(PlayersDoorSources, NoSourceChangesFilesOutsideTheDoor) {
    // The keys are paths relative to the source root and must match the name built below exactly.
    // The text beside each is used just in the failure message.
    const std::map<std::string, const char*> allowed = {
        {"engine/foundation/file_stamp.cpp", "the door"},
        {"engine/foundation/file_door.cpp", "the door"},
        {"engine/foundation/host.cpp", "the default host's file operations, each checked"},
        {"engine/platform/os_core_files.cpp", "the platform's file operations, each checked"},
        {"engine/platform/os_core_misc.cpp", "the platform log in the application's storage folder"},
        {"engine/platform/graphics_core_images.cpp", "pictures saved where asked, checked"},
        {"engine/platform/input_core.cpp", "the pad log named by ZTP_PADLOG"},
        {"engine/app/app_host.cpp", "the folders above a file the door writes"},
        {"game/app/one_game.cpp", "the self-tests' recordings folder in TMPDIR"},
        {"game/replay/check_home.cpp", "the check's own home in TMPDIR"},
        {"game/replay/replay_working.cpp", "its note, opened through the door"},
        {"game/webmenu/webmenu_bridge.cpp", "the tour's pictures in QVX_TOUR_DIR, checked"},
    };
    // Climbs two levels from the fixtures folder to the source root. If "engine" or "game" isn't
    // found there, the directory iterator throws, so a wrong root can't pass as a clean result.
    const fs::path source = fs::path(ZTP_FIXTURES_DIR).parent_path().parent_path();
    std::vector<std::string> outside;
    std::set<std::string> used;
    for (const char* top : {"engine", "game"}) {
        for (const auto& entry : fs::recursive_directory_iterator(source / top)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".cc")) continue;
            const std::string name = fs::relative(entry.path(), source).string();
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            // The search for door_pass.h below reads the raw text, not this result, because CodeOf
            // blanks the #include lines where that name would stand. It applies to the allowed
            // files too, apart from the three it names.
            const std::string code = CodeOf(text.str());
            // A file that must stay in the door's own hands.
            if (name != "engine/foundation/file_stamp.cpp" && name != "engine/foundation/file_door.cpp" &&
                name != "engine/foundation/host.cpp" && text.str().find("door_pass.h") != std::string::npos)
                outside.push_back(name + ": takes the door's pass");
            // Splits at braces as well as semicolons, so "void F() { unlink(p); }" gives "void F()
            // " and " unlink(p)" as separate pieces. Text after the last separator is taken up to
            // the end of the file, and start then passes the size and ends the loop.
            size_t start = 0;
            for (size_t end = code.find_first_of(";{}", start); start < code.size();
                 end = code.find_first_of(";{}", start)) {
                if (end == std::string::npos) end = code.size();
                std::string statement = code.substr(start, end - start);
                // ChangesIn skips spaces but not newlines or tabs when it looks for the
                // parenthesis, so a call broken across lines is found only after this.
                for (char& c : statement)
                    if (c == '\n' || c == '\t') c = ' ';
                for (const std::string& call : ChangesIn(statement)) {
                    if (allowed.count(name)) {
                        used.insert(name);
                    } else {
                        outside.push_back(name + ": " + call);
                    }
                }
                start = end + 1;
            }
        }
    }
    // The message lists all findings together, so one run shows each file that needs attention.
    EXPECT_TRUE(outside.empty()) << [&] {
        std::string all;
        for (const std::string& line : outside) all += line + "\n";
        return all;
    }();
    // Each allowed file still needs its allowance.
    for (const auto& [name, why] : allowed) EXPECT_TRUE(used.count(name)) << name << " (" << why << ") changes nothing";
}
