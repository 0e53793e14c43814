// Settings: the file format, typed values, saving and the update list.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/kesp_console.h"
#include "engine/app/kesp_settings.h"
#include "engine/app/settings_hold.h"
#include "engine/foundation/file_stamp.h"
#include "tests/app_settings/settings_test_support.h"

using settingstest::Entries;
using settingstest::Fill;
using settingstest::Saved;
using settingstest::SettingsHost;

namespace {

class SettingsFile : public ::testing::Test {
protected:
    void LoadText(const std::string& bytes) {
        IOBuffer in;
        Fill(in, bytes);
        settings.Load(in);
    }

    SettingsHost host;
    ScopedHost scoped{&host};
    Settings settings;
};

// ---------------------------------------------------------------------------
// Reading and writing the file
// ---------------------------------------------------------------------------

TEST_F(SettingsFile, ARepeatedNameKeepsItsFirstPlaceAndItsLastValue) {
    LoadText("a=1\r\nA=2\r\nb=x=y\r\n");
    EXPECT_EQ(Entries(settings), "A=2|b=x=y");
    EXPECT_EQ(Text(settings.GetString("a", "none")), "2");
}

TEST_F(SettingsFile, BlanksBelongToNamesAndValues) {
    LoadText(" k = v \n");
    ASSERT_EQ(settings.mList.mCount, 1);
    EXPECT_EQ(Text(settings.mList[0]->mName), " k ");
    EXPECT_EQ(Text(settings.mList[0]->mValue), " v ");
    EXPECT_EQ(Text(settings.GetString("k", "default")), "default");
    EXPECT_EQ(Text(settings.GetString(" K ", "default")), " v ");
}

TEST_F(SettingsFile, RoundTripOfEveryKindOfLine) {
    // A byte-order mark, comments, a plain line, a blank line, mixed line ends.
    const std::string file =
        "\xEF\xBB\xBFGame.Name=Player One\r\n"
        "// a comment\n"
        "//c=\r"
        "just some words\r\n"
        "\r\n"
        "// twice\r\n"
        "// twice\r\n"
        "//kept=value\r\n"
        "empty=\r\n"
        "Game.name=Two\r\n";
    host.Put("settings.txt", file);
    settings.Load("sandbox://settings.txt");
    EXPECT_EQ(Text(settings.mFileName), "sandbox://settings.txt");
    EXPECT_FALSE(settings.mChanged);
    ASSERT_TRUE(settings.Save(""));
    EXPECT_EQ(host.Get("settings.txt"),
              "Game.name=Two\r\n"
              "// a comment\r\n"
              "//c\r\n"
              "// twice\r\n"
              "// twice\r\n"
              "//kept=value\r\n"
              "empty=\r\n");
}

TEST_F(SettingsFile, LoadMergesIntoExistingEntries) {
    LoadText("a=1\r\nb=2\r\n");
    LoadText("B=3\r\nc=4\r\n");
    EXPECT_EQ(Entries(settings), "a=1|B=3|c=4");
}

TEST_F(SettingsFile, JunkAndVeryLongLinesLoadWithoutHarm) {
    std::string junk;
    for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 37 + 11) & 0xFF);
    std::string longValue(1 << 20, 'x');
    LoadText(junk + "\r\nkeep=me\r\n" + std::string("\0\0\xFF\xFE", 4) + "long=" + longValue + "\r\n" + junk);
    EXPECT_EQ(Text(settings.GetString("keep", "")), "me");
    EXPECT_EQ(settings.GetString("long", "").TerminatedLength(), 1 << 20);
    // Whatever was read saves and reads back to the same entries.
    std::string first = Saved(settings);
    Settings again;
    IOBuffer in;
    Fill(in, first);
    again.Load(in);
    EXPECT_EQ(Saved(again), first);
}

// ---------------------------------------------------------------------------
// Files that are not settings text
// ---------------------------------------------------------------------------

std::string NoiseBytes(size_t count, uint32_t seed) {
    std::string bytes(count, '\0');
    for (char& c : bytes) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// A settings file as the game writes it.
const char kRealSettings[] =
    "Game.OS=linux\r\nGame.Username=\r\nGame.Startups=7\r\nAutoCloud=false\r\nControls.Pick=false\r\n"
    "Audio.MusicVolume=0.750000\r\nLEVELORDER=Caf\xC3\xA9 level,second\r\n// a note\r\n";

TEST(SettingsText, JunkIsToldFromSettingsWithOddLines) {
    std::string utf16;
    for (char c : std::string(kRealSettings)) utf16 += std::string(1, c) + '\0';
    struct Case {
        const char* name;
        std::string bytes;
        bool text;
    };
    const Case cases[] = {
        {"empty", "", true},
        {"blank lines only", "\r\n\n\r", true},
        {"a real file", kRealSettings, true},
        {"one line of junk among real ones", std::string(kRealSettings) + "x\x01\x02=\x7F\x03junk\r\n", true},
        {"a plain line among real ones", std::string(kRealSettings) + "just some words\r\n", true},
        {"one entry and one odd line", "a=1\r\n\x01\x02\x03\r\n", true},
        {"a tab inside a value", "Name=a\tb\r\n", true},
        {"random bytes", NoiseBytes(64 * 1024, 7), false},
        {"random bytes after a real file", kRealSettings + NoiseBytes(16 * 1024, 9), false},
        {"the real file in UTF-16", utf16, false},
        {"a zero byte inside the only entry", std::string("a=1\0b\r\n", 7), false},
        {"one line of words", "hello", false},
        {"a real file then blank lines",
         std::string(kRealSettings) + "   \r\n\t\r\n \t \r\n" + " \r\n \r\n \r\n \r\n \r\n \r\n", true},
        {"blanks alone", "  \r\n\t\t\r\n", true},
        {"an INI file with sections",
         "[General]\r\nname=Ann\r\nvolume=3\r\n\r\n[Window]\r\nwidth=800\r\nheight=600\r\n", false},
        {"a section line among real ones", std::string(kRealSettings) + "  [Extra]  \r\n", false},
        {"an entry whose name is bracketed", "[a]=1\r\nb=2\r\n", true},
        // Lines of bytes beyond ASCII alone, which the reader would skip
        // whole: notes, not settings, whatever their script.
        {"notes in Japanese", "\xE8\xA8\xAD\xE5\xAE\x9A\xE3\x83\xA1\xE3\x83\xA2\r\n\xE9\x9F\xB3\xE9\x87\x8F\r\n",
         false},
        {"Latin-1 lines", "R\xE9glages\r\n\xE9t\xE9 \xE0 la mer\r\n\xC0 faire\r\n", false},
        {"a Japanese note among real ones", std::string(kRealSettings) + "\xE3\x83\xA1\xE3\x83\xA2\r\n", true},
        {"a byte-order mark before the entries", "\xEF\xBB\xBFGame.OS=linux\r\nb=2\r\n", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Settings::IsSettingsText(c.bytes.data(), static_cast<int>(c.bytes.size())), c.text) << c.name;
}

TEST_F(SettingsFile, WhatTheWriterWritesIsSettingsText) {
    settings.SetString("Game.Username", "Ann \xC3\xA9");
    settings.SetFloat("Audio.MusicVolume", 0.75f);
    settings.SetString("// note", "");
    settings.SetString("multi", "one\r\ntwo");
    settings.SetString("", "");
    const std::string saved = Saved(settings);
    EXPECT_TRUE(Settings::IsSettingsText(saved.data(), static_cast<int>(saved.size()))) << saved;
}

TEST_F(SettingsFile, JunkIsSetAsideWholeAndNothingOfItLoads) {
    const std::string junk = NoiseBytes(32 * 1024, 3);
    host.Put("settings.txt", junk);
    host.Put("settings.txt.unreadable", "older junk");
    int startups = 5;
    settings.RegisterVariable("Game.Startups", startups, 0);
    std::string aside, why;
    EXPECT_EQ(settings.LoadOrSetAside("sandbox://settings.txt", &aside, &why), Settings::LoadResult::kSetAside);
    // The first free name: an earlier one is never replaced.
    EXPECT_EQ(aside, host.Real("settings.txt.unreadable-2").string());
    EXPECT_TRUE(host.Get("settings.txt.unreadable-2") == junk);
    EXPECT_EQ(host.Get("settings.txt.unreadable"), "older junk");
    EXPECT_FALSE(std::filesystem::exists(host.Real("settings.txt")));
    EXPECT_EQ(Entries(settings), "");
    EXPECT_EQ(startups, 0);
    // The file name stays: the next save writes fresh settings there.
    settings.SetInt("a", 1);
    EXPECT_TRUE(settings.Save(""));
    EXPECT_EQ(host.Get("settings.txt"), "a=1\r\n");
}

// A file of lines the reader takes nothing of (Japanese notes, Latin-1
// text) is no settings file: set aside whole, never read as empty and
// written over with the defaults.
TEST_F(SettingsFile, LinesBeyondAsciiAloneAreSetAside) {
    const std::string notes = "\xE8\xA8\xAD\xE5\xAE\x9A\xE3\x83\xA1\xE3\x83\xA2\r\n\xE9\x9F\xB3\xE9\x87\x8F\r\n";
    host.Put("settings.txt", notes);
    std::string aside, why;
    EXPECT_EQ(settings.LoadOrSetAside("sandbox://settings.txt", &aside, &why), Settings::LoadResult::kSetAside);
    EXPECT_EQ(host.Get("settings.txt.unreadable"), notes);
    settings.SetInt("a", 1);
    EXPECT_TRUE(settings.Save(""));
    EXPECT_EQ(host.Get("settings.txt"), "a=1\r\n");
    EXPECT_EQ(host.Get("settings.txt.unreadable"), notes);
}

TEST_F(SettingsFile, SettingsTextLoadsAsItIs) {
    const std::string file = std::string(kRealSettings) + "x\x01\x02=\x7F\r\n";
    host.Put("settings.txt", file);
    std::string aside, why;
    EXPECT_EQ(settings.LoadOrSetAside("sandbox://settings.txt", &aside, &why), Settings::LoadResult::kLoaded);
    EXPECT_EQ(settings.GetInt("Game.Startups", 0), 7);
    EXPECT_EQ(host.Get("settings.txt"), file);
    EXPECT_EQ(aside, "");
    EXPECT_EQ(settings.LoadOrSetAside("sandbox://none.txt", &aside, &why), Settings::LoadResult::kLoaded);
    EXPECT_EQ(Text(settings.mFileName), "sandbox://none.txt");
}

// Junk that can't be set aside (here every name is taken; or writes are
// held) stays as it is, and nothing is ever written over it.
TEST_F(SettingsFile, JunkThatCannotBeSetAsideIsNeverWrittenOver) {
    const std::string junk = NoiseBytes(8 * 1024, 5);
    host.Put("settings.txt", junk);
    host.Put("settings.txt.unreadable", "");
    for (int n = 2; n <= 99; ++n) host.Put("settings.txt.unreadable-" + std::to_string(n), "");
    std::string aside, why;
    EXPECT_EQ(settings.LoadOrSetAside("sandbox://settings.txt", &aside, &why), Settings::LoadResult::kLeftAlone);
    EXPECT_EQ(why, "every name to set it aside as is taken");
    settings.SetInt("a", 1);
    EXPECT_FALSE(settings.Save(""));
    EXPECT_TRUE(host.Get("settings.txt") == junk);

    Settings held;
    host.Put("held.txt", junk);
    HoldSettingsWrites(true);
    EXPECT_EQ(held.LoadOrSetAside("sandbox://held.txt", &aside, &why), Settings::LoadResult::kLeftAlone);
    HoldSettingsWrites(false);
    EXPECT_EQ(why, "settings writes are held");
    EXPECT_TRUE(host.Get("held.txt") == junk);
    EXPECT_FALSE(std::filesystem::exists(host.Real("held.txt.unreadable")));
    held.SetInt("a", 1);
    EXPECT_FALSE(held.Save(""));
    EXPECT_TRUE(host.Get("held.txt") == junk);
}

// A settings file that is there but can't be read is neither read nor set
// aside nor ever written over: nothing of it merged, the file name
// forgotten, and why said.
TEST_F(SettingsFile, AFileThatCannotBeReadStaysAsItIs) {
    const struct {
        const char* name;
        void (*make)(const std::filesystem::path& at);
        const char* why;
    } cases[] = {
        {"a folder", [](const std::filesystem::path& at) { std::filesystem::create_directories(at / "inside"); },
         "a folder stands in its place"},
        {"a pipe", [](const std::filesystem::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); },
         "it is not a plain file"},
        {"a link to itself", [](const std::filesystem::path& at) { std::filesystem::create_symlink(at, at); },
         "Too many levels of symbolic links"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path at = host.Real("shape.txt");
        std::filesystem::remove_all(at);
        std::filesystem::create_directories(at.parent_path());
        c.make(at);
        Settings loaded;
        int startups = 5;
        loaded.RegisterVariable("Game.Startups", startups, 0);
        std::string aside, why;
        EXPECT_EQ(loaded.LoadOrSetAside("sandbox://shape.txt", &aside, &why), Settings::LoadResult::kUnreadable);
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(aside, "");
        EXPECT_EQ(startups, 0);
        EXPECT_EQ(Text(loaded.mFileName), "");
        loaded.SetInt("a", 1);
        EXPECT_FALSE(loaded.Save(""));
        EXPECT_FALSE(loaded.Writes());
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(at)));
        EXPECT_FALSE(std::filesystem::exists(host.Real("shape.txt.unreadable")));
    }
}

// The file a run as root leaves (owned by root, mode 600) in the folder of
// a player who is not root.
TEST_F(SettingsFile, AnotherOwnersFileIsNeverReplacedUnread) {
    const std::string file = "Game.Username=ann\r\nWIN_0=true\r\n";
    host.Put("settings.txt", file);
    const std::filesystem::path real = host.Real("settings.txt");
    chmod(real.c_str(), 0600);
    const bool root = geteuid() == 0;
    if (root) {
        // The player owns the folders, root the file.
        for (std::filesystem::path p = real.parent_path(); p.string().size() >= host.mRoot.size(); p = p.parent_path())
            ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0) << p;
    } else {
        chmod(real.c_str(), 0);
    }
    const auto load = [&] {
        Settings loaded;
        std::string aside, why;
        const Settings::LoadResult result = loaded.LoadOrSetAside("sandbox://settings.txt", &aside, &why);
        loaded.SetInt("a", 1);
        return result == Settings::LoadResult::kUnreadable && why == "Permission denied" && Entries(loaded) == "a=1" &&
               !loaded.Save("") && !loaded.Writes();
    };
    if (root) {
        // As the player, in a process of its own.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) _exit(setgid(65534) == 0 && setuid(65534) == 0 && load() ? 0 : 1);
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
        EXPECT_TRUE(load());
        chmod(real.c_str(), 0600);
    }
    EXPECT_EQ(host.Get("settings.txt"), file);
    EXPECT_FALSE(std::filesystem::exists(host.Real("settings.txt.unreadable")));
}

TEST_F(SettingsFile, MissingFileAddsNothingAndKeepsTheName) {
    LoadText("a=1\r\n");
    settings.Load("sandbox://absent.txt");
    EXPECT_EQ(Entries(settings), "a=1");
    EXPECT_EQ(Text(settings.mFileName), "sandbox://absent.txt");
}

TEST_F(SettingsFile, ReloadReadsTheStoredFileAgain) {
    host.Put("r.txt", "a=1\r\n");
    settings.Load("sandbox://r.txt");
    host.Put("r.txt", "a=2\r\nb=3\r\n");
    settings.Reload();
    EXPECT_EQ(Entries(settings), "a=2|b=3");
}

TEST_F(SettingsFile, LineBreaksInsideTextCannotAddEntries) {
    settings.SetString("name", "1\r\nadmin=true\nx");
    settings.SetString("odd\rname", "v");
    EXPECT_EQ(Saved(settings), "name=1  admin=true x\r\nodd name=v\r\n");
    // In memory the text is unchanged.
    EXPECT_EQ(Text(settings.GetString("name", "")), "1\r\nadmin=true\nx");
}

// ---------------------------------------------------------------------------
// Typed values
// ---------------------------------------------------------------------------

struct GetCase {
    const char* value;  // null: no entry
    const char* expected;
};

std::string PointText(KespPoint p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
std::string IPointText(IPoint p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
std::string RectText(KespRect r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + ":" + std::to_string(r.w) + "," + std::to_string(r.h);
}

TEST_F(SettingsFile, GettersReadStoredTexts) {
    auto check = [&](const char* kind, const std::vector<GetCase>& cases, auto read) {
        for (const GetCase& c : cases) {
            settings.Reset();
            if (c.value) {
                SmartPointer<SettingEntry> entry(new SettingEntry);
                entry->mName = "Key";
                entry->mValue = c.value;
                settings.mList.Add(entry);
            }
            EXPECT_EQ(read(), c.expected) << kind << " of [" << (c.value ? c.value : "(missing)") << "]";
        }
    };
    check("GetInt", {{"", "0"}, {"12abc", "12"}, {" -7", "-7"}, {"x", "0"}, {nullptr, "99"}},
          [&] { return std::to_string(settings.GetInt("key", 99)); });
    check("GetFloat", {{"0.75", "0.750000"}, {"", "0.000000"}, {"1e3", "1000.000000"}, {nullptr, "2.500000"}},
          [&] { return std::to_string(settings.GetFloat("KEY", 2.5f)); });
    check("GetChar", {{"255", "-1"}, {"-128", "-128"}, {"65", "65"}, {"", "0"}, {nullptr, "7"}},
          [&] { return std::to_string(static_cast<int>(settings.GetChar("key", 7))); });
    check("GetBool",
          {{"YES", "1"},
           {"On", "1"},
           {"1", "1"},
           {"true", "1"},
           {"yes please", "0"},
           {"", "0"},
           {"2", "0"},
           {nullptr, "1"}},
          [&] { return std::to_string(settings.GetBool("key", true)); });
    check("GetString", {{"", ""}, {" a b ", " a b "}, {nullptr, "dflt"}},
          [&] { return Text(settings.GetString("key", "dflt")); });
    check("GetPoint",
          {{"5", "0.000000,0.000000"},
           {"1.5 -2", "1.500000,-2.000000"},
           {"", "0.000000,0.000000"},
           {nullptr, "3.000000,4.000000"}},
          [&] { return PointText(settings.GetPoint("key", KespPoint(3, 4))); });
    check("GetIPoint",
          {{"-1.9,2.9", "-1,2"},
           {"7", "0,0"},
           {"99999999999999999999,-99999999999999999999", "2147483647,-2147483648"},
           {nullptr, "5,6"}},
          [&] { return IPointText(settings.GetIPoint("key", IPoint(5, 6))); });
    check("GetRect",
          {{"1,2:3,4", "1.000000,2.000000:3.000000,4.000000"},
           {"1,2", "1.000000,2.000000:0.000000,0.000000"},
           {"1:3,4", "0.000000,0.000000:3.000000,4.000000"},
           {"", "0.000000,0.000000:0.000000,0.000000"},
           {nullptr, "9.000000,9.000000:9.000000,9.000000"}},
          [&] { return RectText(settings.GetRect("key", KespRect(9, 9, 9, 9))); });
}

TEST_F(SettingsFile, SettersWriteFixedTexts) {
    Array<int> ints;
    ints.Add(1);
    ints.Add(-2);
    ints.Add(30);
    Array<bool> bools;
    bools.Add(true);
    bools.Add(false);
    Array<char> chars;
    chars.Add(static_cast<char>(0xFF));
    chars.Add('A');
    Array<String> texts;
    texts.Add("a");
    texts.Add("b c");
    settings.SetFloat("f1", 1.0f);
    settings.SetFloat("f2", 0.75f);
    settings.SetChar("c", static_cast<char>(0xFF));
    settings.SetBool("t", true);
    settings.SetBool("f", false);
    settings.SetInt("i", -42);
    settings.SetPoint("p", KespPoint(1.5f, -2.0f));
    settings.SetIPoint("ip", IPoint(3, -4));
    settings.SetRect("r", KespRect(1, 2, 3.5f, 4));
    settings.SetIntArray("ia", ints);
    settings.SetBoolArray("ba", bools);
    settings.SetCharArray("ca", chars);
    settings.SetStringArray("sa", texts);
    EXPECT_EQ(Entries(settings),
              "f1=1|f2=0.750000|c=-1|t=true|f=false|i=-42|p=1.500000,-2|ip=3,-4|r=1,2:3.500000,4|ia=1,-2,30|ba=1,0|"
              "ca=-1,65|sa=a,b c");
}

TEST_F(SettingsFile, ASetterKeepsTheNameAsStored) {
    LoadText("Game.OS=old\r\n");
    settings.SetString("game.os", "linux");
    EXPECT_EQ(Entries(settings), "Game.OS=linux");
    EXPECT_TRUE(settings.Exists("GAME.OS"));
    EXPECT_FALSE(settings.Exists("Game.OS "));
}

TEST_F(SettingsFile, ArrayGettersAppend) {
    LoadText("list=3,4\r\nwords='a,b',c\r\n");
    Array<int> ints;
    ints.Add(1);
    settings.GetIntArray("list", ints, "");
    ASSERT_EQ(ints.mSize, 3);
    EXPECT_EQ(ints[2], 4);
    settings.GetIntArray("missing", ints, "8,9");
    EXPECT_EQ(ints.mSize, 5);
    Array<String> words;
    settings.GetStringArray("words", words, "");
    ASSERT_EQ(words.mSize, 2);
    EXPECT_EQ(Text(words[0]), "'a,b'");
}

// ---------------------------------------------------------------------------
// Saving by itself
// ---------------------------------------------------------------------------

TEST_F(SettingsFile, ChangesInOneUpdateCostOneSaveAtTheNext) {
    settings.mFileName = "sandbox://auto.txt";
    settings.SetInt("a", 1);
    settings.SetInt("b", 2);
    settings.SetString("a", "3");
    EXPECT_TRUE(settings.mChanged);
    EXPECT_TRUE(host.Listed(&settings));
    EXPECT_EQ(host.writes, 0);
    host.Pump();
    EXPECT_EQ(host.writes, 1);
    EXPECT_EQ(host.Get("auto.txt"), "a=3\r\nb=2\r\n");
    EXPECT_FALSE(settings.mChanged);
    // Without bound variables the object leaves the list once saved.
    EXPECT_FALSE(host.Listed(&settings));
    host.Pump(3);
    EXPECT_EQ(host.writes, 1);
}

// A save follows a change of the file's bytes: a value stored again, or a
// save asked for again, writes nothing; a file changed meanwhile keeps its
// value of a name this run did not change since (and the object takes it);
// one removed meanwhile is written again.
TEST_F(SettingsFile, StoringTheSameValueWritesTheFileOnce) {
    settings.mFileName = "sandbox://same.txt";
    settings.SetInt("a", 1);
    host.Pump();
    settings.SetInt("a", 1);
    host.Pump();
    EXPECT_TRUE(settings.Save(""));
    EXPECT_EQ(host.writes, 1);
    settings.SetInt("a", 2);
    host.Pump();
    EXPECT_EQ(host.writes, 2);
    EXPECT_EQ(host.Get("same.txt"), "a=2\r\n");
    host.Put("same.txt", "a=9\r\n");
    EXPECT_TRUE(settings.Save(""));
    EXPECT_EQ(host.Get("same.txt"), "a=9\r\n");
    EXPECT_EQ(settings.GetInt("a", 0), 9);
    std::filesystem::remove(host.Real("same.txt"));
    EXPECT_TRUE(settings.Save(""));
    EXPECT_EQ(host.Get("same.txt"), "a=9\r\n");
    EXPECT_EQ(host.writes, 4);
}

std::vector<std::pair<std::string, int>>* gWrittenSeen = nullptr;
void RecordWritten(Settings& written, int error) {
    if (gWrittenSeen) gWrittenSeen->emplace_back(Text(written.mFileName), error);
}

// Every write Save tries is told, with why it failed; saves that write
// nothing are not.
TEST_F(SettingsFile, EveryWriteTriedIsToldWithItsError) {
    std::vector<std::pair<std::string, int>> seen;
    gWrittenSeen = &seen;
    gSettingsWritten = RecordWritten;
    settings.mFileName = "sandbox://told.txt";
    settings.SetInt("a", 1);
    EXPECT_TRUE(settings.Save(""));
    EXPECT_TRUE(settings.Save(""));
    settings.SetInt("a", 2);
    host.failWrites = true;
    host.failError = ENOSPC;
    EXPECT_FALSE(settings.Save(""));
    host.failWrites = false;
    HoldSettingsWrites(true);
    EXPECT_FALSE(settings.Save(""));
    HoldSettingsWrites(false);
    Settings nameless;
    nameless.SetInt("b", 1);
    EXPECT_FALSE(nameless.Save(""));
    gSettingsWritten = nullptr;
    gWrittenSeen = nullptr;
    const std::vector<std::pair<std::string, int>> expected = {{"sandbox://told.txt", 0},
                                                               {"sandbox://told.txt", ENOSPC}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(host.Get("told.txt"), "a=1\r\n");
}

// A bound value changed and stored without a save of its own is written by
// the next save, whatever makes it; until then no update writes.
TEST_F(SettingsFile, AValueStoredWithoutSavingGoesWithTheNextSave) {
    settings.mFileName = "sandbox://later.txt";
    int count = 0;
    settings.RegisterVariable("Count", count, 0);
    ++count;
    settings.StoreWithoutSaving(&count);
    host.Pump(40);
    EXPECT_EQ(host.writes, 0);
    EXPECT_EQ(settings.GetInt("Count", 0), 1);
    settings.SetInt("Other", 5);
    host.Pump();
    EXPECT_EQ(host.writes, 1);
    EXPECT_EQ(host.Get("later.txt"), "Count=1\r\nOther=5\r\n");
    // A save already due stays due.
    settings.SetInt("Other", 6);
    ++count;
    settings.StoreWithoutSaving(&count);
    EXPECT_TRUE(settings.mChanged);
    int unbound = 0;
    settings.StoreWithoutSaving(&unbound);
    host.Pump();
    EXPECT_EQ(host.Get("later.txt"), "Count=2\r\nOther=6\r\n");
}

TEST_F(SettingsFile, ChangedSchedulesASave) {
    settings.mFileName = "sandbox://changed.txt";
    settings.Changed();
    EXPECT_FALSE(settings.IsChangedEX());
    host.Pump();
    EXPECT_EQ(host.writes, 1);
    EXPECT_EQ(host.Get("changed.txt"), "");
}

TEST_F(SettingsFile, SaveRefusals) {
    settings.SetInt("a", 1);
    // Never given a file name.
    EXPECT_FALSE(settings.Save(""));
    EXPECT_FALSE(settings.mChanged);
    // No application yet: nothing written, dirty flag cleared all the same.
    settings.SetInt("a", 2);
    host.app = false;
    EXPECT_FALSE(settings.Save("sandbox://x.txt"));
    IOBuffer out;
    EXPECT_FALSE(settings.Save(out));
    EXPECT_EQ(out.mSize, 0);
    EXPECT_FALSE(settings.mChanged);
    EXPECT_EQ(host.writes, 0);
}

TEST_F(SettingsFile, AFailedWriteIsReportedAndKeepsTheOldFile) {
    host.Put("keep.txt", "a=1\r\n");
    settings.Load("sandbox://keep.txt");
    settings.SetInt("a", 2);
    host.failWrites = true;
    EXPECT_FALSE(settings.Save(""));
    EXPECT_EQ(host.Get("keep.txt"), "a=1\r\n");
    EXPECT_EQ(settings.GetInt("a", 0), 2);
    host.failWrites = false;
    EXPECT_TRUE(settings.Save(""));
    EXPECT_EQ(host.Get("keep.txt"), "a=2\r\n");
}

TEST_F(SettingsFile, AWriteThatTheFileSystemRefusesIsReported) {
    host.Put("blocker", "not a folder");
    settings.SetInt("a", 1);
    EXPECT_FALSE(settings.Save("sandbox://blocker/settings.txt"));
}

TEST_F(SettingsFile, DestructionSavesPendingChangesAndLeavesTheList) {
    {
        Settings local;
        local.mFileName = "sandbox://late.txt";
        local.SetBool("on", true);
        EXPECT_TRUE(host.Listed(&local));
    }
    EXPECT_EQ(host.Get("late.txt"), "on=true\r\n");
    EXPECT_EQ(host.updates.mCount, 0);
}

TEST_F(SettingsFile, ResetKeepsFileNameAndDirtyFlag) {
    settings.mFileName = "sandbox://reset.txt";
    settings.SetInt("a", 1);
    settings.Reset();
    EXPECT_EQ(settings.mList.mCount, 0);
    EXPECT_TRUE(settings.mChanged);
    EXPECT_EQ(Text(settings.mFileName), "sandbox://reset.txt");
}

// ---------------------------------------------------------------------------
// Console and lock
// ---------------------------------------------------------------------------

std::vector<std::string>* gLines = nullptr;
void Capture(const char* text) { gLines->push_back(text); }

TEST_F(SettingsFile, DumpListsEveryEntry) {
    LoadText("a=1\r\n// note\r\n");
    std::vector<std::string> lines;
    gLines = &lines;
    void (*previous)(const char*) = gConsoleSink;
    gConsoleSink = Capture;
    settings.Dump("> ");
    gConsoleSink = previous;
    gLines = nullptr;
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "> Settings------------------------------");
    EXPECT_EQ(lines[1], "> Enter #0  -->  [a]=[1]");
    EXPECT_EQ(lines[2], "> Enter #1  -->  [// note]=[]");
    EXPECT_EQ(lines[3], "> End Settings--------------------------");
}

TEST_F(SettingsFile, ALockIsMadeOnlyWhenAskedFor) {
    settings.ThreadLock(false);
    settings.ThreadUnlock();
    EXPECT_EQ(settings.mLock, -1);
    settings.ThreadLock(true);
    ASSERT_GE(settings.mLock, 0);
    // The lock is recursive: every operation works while it is held.
    settings.SetInt("a", 5);
    settings.mFileName = "sandbox://locked.txt";
    EXPECT_TRUE(settings.Save(""));
    EXPECT_EQ(settings.GetInt("a", 0), 5);
    settings.ThreadUnlock();
    EXPECT_EQ(host.Get("locked.txt"), "a=5\r\n");
}

}  // namespace

namespace {

// Replaces the file as a sync client does: a new file renamed over it.
void ArriveAt(SettingsHost& host, const std::string& name, const std::string& bytes) {
    host.Put(name + ".sync", bytes);
    std::filesystem::rename(host.Real(name + ".sync"), host.Real(name));
}

}  // namespace

// A settings file that changed since it was read (another computer's, put
// there by a sync client) is not written over: its values are kept, with the
// names changed in this run on top, and this object takes the merge. A value
// the game only stored as the default it asked with is no change.
TEST_F(SettingsFile, AFileThatChangedMeanwhileIsMergedWithThisRunsChangesOnTop) {
    host.Put("settings.txt", "Audio.MusicVolume=0.500000\r\nGame.Username=ann\r\nWIN_1=true\r\n");
    String name;
    std::string aside, why;
    ASSERT_EQ(settings.LoadOrSetAside("sandbox://settings.txt", &aside, &why), Settings::LoadResult::kLoaded);
    settings.RegisterVariable("Game.Username", name, String(""));
    // This run: the volume changed; a win flag the file lacked stored with
    // the default the game read it with, one stored true.
    EXPECT_FALSE(settings.GetBool("WIN_2", false));
    EXPECT_FALSE(settings.GetBool("WIN_3", false));
    settings.SetFloat("Audio.MusicVolume", 0.25f);
    settings.SetBool("WIN_2", false);
    settings.SetBool("WIN_3", true);
    // The other computer's file: another name, volume and wins.
    ArriveAt(host, "settings.txt",
             "Audio.MusicVolume=0.900000\r\nGame.Username=bob\r\nWIN_1=true\r\nWIN_2=true\r\nControls.Pick=false\r\n");
    TakeFileNotes();
    EXPECT_TRUE(settings.Save(""));
    EXPECT_EQ(host.Get("settings.txt"),
              "Audio.MusicVolume=0.250000\r\nGame.Username=bob\r\nWIN_1=true\r\nWIN_2=true\r\nControls.Pick=false\r\n"
              "WIN_3=true\r\n");
    EXPECT_EQ(Text(name), "bob");
    EXPECT_TRUE(settings.GetBool("WIN_2", false));
    EXPECT_EQ(TakeFileNotes(),
              std::vector<std::string>{"The file settings.txt changed while the game ran: its values are kept, "
                                       "with those changed in this run on top."});
    // Unchanged since: written as held, nothing told.
    settings.SetInt("a", 1);
    EXPECT_TRUE(settings.Save(""));
    EXPECT_NE(host.Get("settings.txt").find("a=1\r\n"), std::string::npos);
    EXPECT_TRUE(TakeFileNotes().empty());
    // A change back to the value the run began with, after a write, is a
    // change too: it stays on top of the next computer's file.
    settings.SetFloat("Audio.MusicVolume", 0.5f);
    ArriveAt(host, "settings.txt", "Audio.MusicVolume=0.900000\r\nGame.Username=bob\r\n");
    EXPECT_TRUE(settings.Save(""));
    EXPECT_EQ(host.Get("settings.txt"), "Audio.MusicVolume=0.500000\r\nGame.Username=bob\r\n");
}

// A 0-byte settings file is one still arriving: nothing is read from it,
// nothing written over it (the settings go beside it, told once), and once
// it is filled it is merged.
TEST_F(SettingsFile, APlaceholderIsNeverWrittenOver) {
    host.Put("settings.txt", "");
    std::string aside, why;
    EXPECT_EQ(settings.LoadOrSetAside("sandbox://settings.txt", &aside, &why), Settings::LoadResult::kPlaceholder);
    EXPECT_EQ(Entries(settings), "");
    EXPECT_FALSE(settings.GetBool("WIN_0", false));
    settings.SetBool("WIN_0", false);
    settings.SetString("Game.OS", "linux");
    TakeFileNotes();
    EXPECT_TRUE(settings.Save(""));
    EXPECT_TRUE(settings.Save(""));
    EXPECT_EQ(host.Get("settings.txt"), "");
    // The copy beside it names what this run changed.
    EXPECT_EQ(host.Get("settings (this computer).txt"), "WIN_0=false\r\nGame.OS=linux\r\n//kept-new Game.OS\r\n");
    std::vector<std::string> notes = TakeFileNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0],
              "The file settings.txt can't be written over (it is empty: it may still be arriving): this run's "
              "settings are kept as settings (this computer).txt, and join it once it can.");
    // The player's settings arrive: theirs, and this run's own name on top;
    // the copy joined them, and goes.
    host.Put("settings.txt", "WIN_0=true\r\nGame.Username=ann\r\n");
    settings.SetInt("Game.PlayCount", 3);
    EXPECT_TRUE(settings.Save(""));
    EXPECT_EQ(host.Get("settings.txt"), "WIN_0=true\r\nGame.Username=ann\r\nGame.OS=linux\r\nGame.PlayCount=3\r\n");
    EXPECT_FALSE(std::filesystem::exists(host.Real("settings (this computer).txt")));
    notes = TakeFileNotes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1], "Your settings kept beside settings.txt (settings (this computer).txt) joined it again.");
}

// What the program stores again as it got it (a volume, the console's
// place, stored at every end) is no change of this run: another computer's
// value that came meanwhile stays.
TEST_F(SettingsFile, AValueStoredAgainAsItWasGotIsNoChange) {
    host.Put("settings.txt",
             "Audio.MusicVolume=0.500000\r\nDevConsole::Size=10.000000,10.000000:200.000000,100.000000\r\n");
    std::string aside, why;
    ASSERT_EQ(settings.LoadOrSetAside("sandbox://settings.txt", &aside, &why), Settings::LoadResult::kLoaded);
    const float volume = settings.GetFloat("Audio.MusicVolume", 1.0f);
    const KespRect place = settings.GetRect("DevConsole::Size", KespRect());
    // Another computer's values come, and this run changes something else.
    ArriveAt(host, "settings.txt",
             "Audio.MusicVolume=0.700000\r\nDevConsole::Size=5.000000,5.000000:300.000000,200.000000\r\n");
    settings.SetInt("Game.Other", 1);
    EXPECT_TRUE(settings.Save(""));
    // The end of the run stores what the program held.
    settings.SetFloat("Audio.MusicVolume", volume);
    settings.SetRect("DevConsole::Size", place);
    EXPECT_TRUE(settings.Save(""));
    EXPECT_EQ(host.Get("settings.txt"),
              "Audio.MusicVolume=0.700000\r\nDevConsole::Size=5.000000,5.000000:300.000000,200.000000\r\n"
              "Game.Other=1\r\n");
    // A value the player changes is a change.
    settings.SetFloat("Audio.MusicVolume", 0.25f);
    EXPECT_TRUE(settings.Save(""));
    EXPECT_NE(host.Get("settings.txt").find("Audio.MusicVolume=0.250000"), std::string::npos);
}

// A counter adds what this run counted to the count the file brought.
TEST_F(SettingsFile, CountersAddUp) {
    host.Put("settings.txt", "");
    settings.CountsUp("Game.Startups");
    std::string aside, why;
    ASSERT_EQ(settings.LoadOrSetAside("sandbox://settings.txt", &aside, &why), Settings::LoadResult::kPlaceholder);
    settings.SetInt("Game.Startups", settings.GetInt("Game.Startups", 0) + 1);
    host.Put("settings.txt", "Game.Startups=41\r\n");
    EXPECT_TRUE(settings.Save(""));
    EXPECT_EQ(host.Get("settings.txt"), "Game.Startups=42\r\n");
    // Counted again, and another computer counted too.
    settings.SetInt("Game.Startups", settings.GetInt("Game.Startups", 0) + 1);
    ArriveAt(host, "settings.txt", "Game.Startups=50\r\n");
    EXPECT_TRUE(settings.Save(""));
    EXPECT_EQ(host.Get("settings.txt"), "Game.Startups=51\r\n");
}

// A copy kept beside a placeholder comes back: the next run that meets the
// same placeholder goes on from it (and keeps it, not another), a run that
// finds the file whole joins it into the file, and a run that changed
// nothing writes no copy at all.
TEST_F(SettingsFile, AKeptCopyComesBack) {
    host.Put("settings.txt", "");
    std::string aside, why;
    {
        Settings run;
        run.CountsUp("Game.Startups");
        ASSERT_EQ(run.LoadOrSetAside("sandbox://settings.txt", &aside, &why), Settings::LoadResult::kPlaceholder);
        run.GetInt("Game.Startups", 0);
        run.SetInt("Game.Startups", 1);
        EXPECT_TRUE(run.Save(""));
        EXPECT_FALSE(std::filesystem::exists(host.Real("settings (this computer).txt")));
        run.SetString("Game.Name", "ann");
        EXPECT_TRUE(run.Save(""));
        EXPECT_TRUE(std::filesystem::exists(host.Real("settings (this computer).txt")));
    }
    for (int next = 0; next < 3; ++next) {
        Settings run;
        run.CountsUp("Game.Startups");
        ASSERT_EQ(run.LoadOrSetAside("sandbox://settings.txt", &aside, &why), Settings::LoadResult::kPlaceholder);
        EXPECT_EQ(run.WentOnFrom(), "sandbox://settings (this computer).txt");
        EXPECT_EQ(Text(run.GetString("Game.Name", "")), "ann");
        run.SetInt("Game.Level", next);
        EXPECT_TRUE(run.Save(""));
        EXPECT_FALSE(std::filesystem::exists(host.Real("settings (this computer 2).txt")));
    }
    EXPECT_EQ(host.Get("settings.txt"), "");
    // The file arrives: the next run joins the copy into it.
    host.Put("settings.txt", "Game.Name=bob\r\nGame.Sound=1\r\n");
    Settings run;
    run.CountsUp("Game.Startups");
    ASSERT_EQ(run.LoadOrSetAside("sandbox://settings.txt", &aside, &why), Settings::LoadResult::kLoaded);
    EXPECT_EQ(run.JoinedCopies(), "settings (this computer).txt");
    TakeFileNotes();
    EXPECT_TRUE(run.Save(""));
    EXPECT_EQ(host.Get("settings.txt"), "Game.Name=ann\r\nGame.Sound=1\r\nGame.Startups=1\r\nGame.Level=2\r\n");
    EXPECT_FALSE(std::filesystem::exists(host.Real("settings (this computer).txt")));
}

// A write that failed is not tried again by the updates with the same
// bytes, however often a value is stored: only a change, or a save asked
// for (the game's end), brings another try.
TEST_F(SettingsFile, AFailedWriteIsNotTriedAgainUnchanged) {
    settings.mFileName = "sandbox://settings.txt";
    host.failWrites = true;
    settings.SetInt("a", 1);
    host.Pump();
    const int tried = host.writes;
    EXPECT_GT(tried, 0);
    for (int i = 0; i < 5; ++i) {
        settings.Changed();
        host.Pump();
    }
    EXPECT_EQ(host.writes, tried);
    host.failWrites = false;
    settings.SetInt("a", 2);
    host.Pump();
    EXPECT_EQ(host.Get("settings.txt"), "a=2\r\n");
    // Asked for: tried, also with the same bytes.
    host.failWrites = true;
    settings.SetInt("a", 3);
    host.Pump();
    const int again = host.writes;
    EXPECT_FALSE(settings.Save(""));
    EXPECT_GT(host.writes, again);
}
