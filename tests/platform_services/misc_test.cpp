// Local time, logs, names, URL opening, message boxes, clipboard and the
// empty game-service connection.

#include <SDL.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "engine/platform/message_box.h"
#include "engine/platform/os_core_misc.h"
#include "tests/platform_services/platform_test_support.h"

using namespace platformtest;

namespace {

// The start-failure box's lines: cut at blanks, a long path after a '/'
// that fits, anything else where the line ends; line breaks stay.
TEST(FailureBoxText, WrapsAtBlanksThenSlashesThenAnywhere) {
    // With 12 columns, "/home/player" would fill the line and leave no room for its '/', so the
    // cut comes after "/home/"; "player/data/" is exactly 12 and stays whole. Sixteen letters at 6
    // columns give pieces of 6, 6 and 4. An empty text still gives one empty line.
    const struct {
        const char* text;
        int columns;
        std::vector<std::string> lines;
    } cases[] = {
        {"short", 10, {"short"}},
        {"the game couldn't start", 10, {"the game", "couldn't", "start"}},
        {"folder /home/player/data/x", 12, {"folder", "/home/", "player/data/", "x"}},
        {"abcdefghijklmnop", 6, {"abcdef", "ghijkl", "mnop"}},
        {"one\ntwo three", 5, {"one", "two", "three"}},
        {"", 5, {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(OS_Core::WrapBoxText(c.text, c.columns), c.lines) << c.text;
}

const std::string kNewHeader = "*** Previous SecureLog did not exist, created new ***\r\n";
const std::string kBigHeader = "*** Previous SecureLog was too big, created new ***\r\n";

class PlatformMisc : public PlatformTest {
protected:
    // The log code remembers across calls what it has already done in this run. Without the reset
    // a test would go on with the state an earlier one left, and the first-call behaviour checked
    // below would not show.
    void SetUp() override {
        PlatformTest::SetUp();
        OS_Core::ResetLogState();
        fs::create_directories(Sandbox());
    }
};

// -1 is outside the range of each field, so one that GetTime left unwritten can't pass for a
// reading.
struct Stamp {
    int hour = -1, minute = -1, second = -1, month = -1, day = -1, year = -1, weekday = -1;
};

// The offset is in seconds. The pointers are all int*, so the compiler won't notice two of them
// swapped: the order is hour, minute, second, month, day, year, weekday.
Stamp TimeAt(int offset) {
    Stamp s;
    OS_Core::GetTime(offset, &s.hour, &s.minute, &s.second, &s.month, &s.day, &s.year, &s.weekday);
    return s;
}

}  // namespace

TEST_F(PlatformMisc, GetTimeWithADayOffsetGivesTomorrow) {
    // UTC has no clock changes, so 86,400 seconds later is the same time of day on the next date.
    // tzset makes the C library take up the new TZ.
    env.Set("TZ", "UTC");
    tzset();
    Stamp today, tomorrow;
    // Retry when the minute turned between the readings.
    for (int attempt = 0; attempt < 5; ++attempt) {
        today = TimeAt(0);
        tomorrow = TimeAt(86400);
        // A third reading with the first one's minute shows that the pair was taken within one
        // minute, which the hour and minute comparisons below rely on.
        if (TimeAt(0).minute == today.minute) break;
    }
    struct tm next {};
    // struct tm counts years from 1900 and months from 0. The day may run past the month's end
    // here: 32 December 2024 comes out of timegm as 1 January 2025.
    next.tm_year = today.year - 1900;
    next.tm_mon = today.month - 1;
    next.tm_mday = today.day + 1;
    next.tm_hour = 12;
    timegm(&next);  // normalises month and year ends
    EXPECT_EQ(tomorrow.day, next.tm_mday);
    EXPECT_EQ(tomorrow.month, next.tm_mon + 1);
    EXPECT_EQ(tomorrow.year, next.tm_year + 1900);
    EXPECT_EQ(tomorrow.weekday, (today.weekday + 1) % 7);
    EXPECT_EQ(tomorrow.hour, today.hour);
    EXPECT_EQ(tomorrow.minute, today.minute);
    EXPECT_GE(today.year, 2024);
    EXPECT_GE(today.month, 1);
    EXPECT_LE(today.month, 12);

    // Null pointers are skipped, the others written.
    int hour = -7, year = -7;
    // The clock can't give -7, so the two checks show that both values were really written.
    OS_Core::GetTime(0, &hour, nullptr, nullptr, nullptr, nullptr, &year, nullptr);
    EXPECT_GE(hour, 0);
    EXPECT_EQ(year, today.year);
    OS_Core::GetTime(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    env.Set("TZ", nullptr);
    // The C library keeps the zone of the last tzset, so later tests would still run in UTC
    // without this second call.
    tzset();
}

TEST_F(PlatformMisc, SecureLogStartsAMissingFileWithItsHeader) {
    // The 55 bytes include the "\r\n". The file is compared with this same constant, so only the
    // length check would notice a changed header.
    ASSERT_EQ(kNewHeader.size(), 55u);
    OS_Core::SecureLog("sandbox://securelog.txt", "first");
    OS_Core::SecureLog("sandbox://securelog.txt", "second");
    EXPECT_EQ(ReadReal(Sandbox() + "securelog.txt"), kNewHeader + "first\r\nsecond\r\n");
    // A folder in its place counts as missing; nothing can be written there.
    fs::create_directories(Sandbox() + "folderlog");
    OS_Core::SecureLog("sandbox://folderlog", "x");
    EXPECT_TRUE(fs::is_directory(Sandbox() + "folderlog"));
}

TEST_F(PlatformMisc, SecureLogMovesABigLogToItsBackupOncePerRun) {
    ASSERT_EQ(kBigHeader.size(), 53u);
    // One byte over the 64,000 that are still kept. The whole old log replaces any earlier backup,
    // and the new file starts with the header for a log that was too big.
    const std::string big(64001, 'b');
    WriteReal(Sandbox() + "securelog.txt", big);
    WriteReal(Sandbox() + "securelog.txt_backup", "older backup");
    OS_Core::SecureLog("sandbox://securelog.txt", "after");
    EXPECT_EQ(ReadReal(Sandbox() + "securelog.txt_backup"), big);
    EXPECT_EQ(ReadReal(Sandbox() + "securelog.txt"), kBigHeader + "after\r\n");

    // The size is looked at only by the first call that finds the file.
    WriteReal(Sandbox() + "securelog.txt", big);
    OS_Core::SecureLog("sandbox://securelog.txt", "more");
    EXPECT_EQ(ReadReal(Sandbox() + "securelog.txt"), big + "more\r\n");
}

TEST_F(PlatformMisc, SecureLogKeepsALogOfExactlyTheLimit) {
    // Exactly 64,000 bytes are not too many: the line is appended, with no header and no backup.
    const std::string full(64000, 'f');
    WriteReal(Sandbox() + "securelog.txt", full);
    OS_Core::SecureLog("sandbox://securelog.txt", "x");
    EXPECT_EQ(ReadReal(Sandbox() + "securelog.txt"), full + "x\r\n");
    EXPECT_FALSE(fs::exists(Sandbox() + "securelog.txt_backup"));
}

TEST_F(PlatformMisc, LogStartsOverOnItsFirstLineOfTheRun) {
    const fs::path file = root / "data/TestApp/log.txt";
    WriteReal(file, "from an earlier run\n");
    // While logging is off, Log leaves even the old file alone. The first line after
    // LogEnable(true) discards the old content and writes the "--- Starting" line; later ones are
    // appended. These lines end in "\n", not in SecureLog's "\r\n".
    OS_Core::Log("not yet %d", 1);
    EXPECT_EQ(ReadReal(file), "from an earlier run\n");
    OS_Core::LogEnable(true);
    OS_Core::Log("line %d", 1);
    OS_Core::Log("%s", "line 2");
    OS_Core::LogEnable(false);
    OS_Core::Log("off again");
    EXPECT_EQ(ReadReal(file), "--- Starting  TestApp --------------------------\nline 1\nline 2\n");
}

TEST_F(PlatformMisc, LocalNameIsAnonymousWithoutUserAndStaysSo) {
    env.Set("USER", nullptr);
    EXPECT_STREQ(OS_Core::GetLocalName(), "Anonymous");
    // The name given first is kept, so a USER set later changes nothing.
    env.Set("USER", "somebody");
    EXPECT_STREQ(OS_Core::GetLocalName(), "Anonymous");
}

TEST_F(PlatformMisc, ExecuteOpensOnlyWebAddresses) {
    // A stand-in URL opener records its arguments.
    const fs::path bin = root / "bin";
    const fs::path record = root / "opened.txt";
    // The script writes the number of its arguments and then each one on a line of its own. Its
    // folder goes first on PATH so that it is found before an installed xdg-open, and the rest of
    // PATH stays for the shell.
    WriteReal(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$ZTP_OPENED\"\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    env.Set("PATH", (bin.string() + ":" + std::getenv("PATH")).c_str());
    env.Set("ZTP_OPENED", record.c_str());

    // Execute answers true when it refuses and false when it has started the opener. Even a blank
    // before "http" is refused.
    for (const char* refused : {"x", "", "file:///etc/passwd", "ftp://host/f", "javascript://alert(1)", "steam://run/1",
                                " http://lead.ing/blank"})
        EXPECT_TRUE(OS_Core::Execute(refused)) << refused;
    EXPECT_TRUE(OS_Core::Execute(nullptr));
    // An opener started by mistake would run beside the test, so it gets time to write its record
    // before the record is found absent.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(record));

    // A shell would split this address at the blank and run the part after the ';'. The expected
    // record, a count of 1 and the address unchanged, shows that it arrived as a single argument.
    const char* url = "https://example.org/a b;touch $HOME/x";
    EXPECT_FALSE(OS_Core::Execute(url));
    // Execute doesn't wait for the opener to finish, so the record is polled for up to two seconds
    // (200 times 10 ms).
    for (int i = 0; i < 200 && ReadReal(record).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ReadReal(record), std::string("1\n") + url + "\n");
    EXPECT_FALSE(fs::exists(root / "home/x"));
}

TEST(PlatformOSRelease, ReadsThePrettyNameOfFixtureFiles) {
    struct Case {
        const char* file;
        const char* name;
    };
    // An empty name and "Unknown" are different answers: the files that are missing or refused for
    // a control character or a zero byte give "Unknown".
    const Case cases[] = {
        {"os-release-debian", "Debian GNU/Linux 12 (bookworm)"},
        {"os-release-unquoted", "Plain Linux 1.0"},
        {"os-release-none", ""},
        {"os-release-twice", "First"},
        {"os-release-crlf", "Carriage Linux"},
        {"os-release-nearmiss", ""},
        {"os-release-control", "Unknown"},
        {"os-release-zero", "Unknown"},
        {"os-release-missing", "Unknown"},
    };
    // The reason for refusing a file is printed on standard output, so the capture has to start
    // before the names are read.
    StdoutCapture capture;
    for (const Case& c : cases) EXPECT_STREQ(getLinuxDistributionName(Fixture(c.file).c_str()).c(), c.name) << c.file;
    std::string printed = capture.Stop();
    EXPECT_NE(printed.find(Fixture("os-release-control") + ": PRETTY_NAME holds a control character"),
              std::string::npos);
    EXPECT_NE(printed.find(Fixture("os-release-zero") + ": the file holds a zero byte"), std::string::npos);

    std::string name, error;
    std::string longName = "PRETTY_NAME=\"" + std::string(3000, 'n') + "\"\n";
    EXPECT_FALSE(OS_Core::ParseOSRelease(longName.data(), static_cast<int>(longName.size()), name, error));
    EXPECT_EQ(error, "PRETTY_NAME is too long");
    // The 13 bytes are PRETTY_NAME, '=' and the opening quote. A value that ends there is an empty
    // name, not an error, whereas the 3,000-character one above fails with its reason in error.
    EXPECT_TRUE(OS_Core::ParseOSRelease("PRETTY_NAME=\"", 13, name, error));
    EXPECT_EQ(name, "");

    char version[Common::kPathSize] = "";
    OS_Core::GetOSVersion(version);
    EXPECT_STREQ(version, getLinuxDistributionName().c());
}

TEST(PlatformMessageBox, ButtonsByKind) {
    auto zero = OS_Core::MessageBoxButtons(0);
    ASSERT_EQ(zero.size(), 1u);
    EXPECT_STREQ(zero[0].text, "OK");
    EXPECT_EQ(zero[0].buttonid, 1);
    // The only button answers both Return and Escape.
    EXPECT_EQ(zero[0].flags, Uint32(SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT));
    for (int kind : {1, 2, 7}) {
        auto buttons = OS_Core::MessageBoxButtons(kind);
        ASSERT_EQ(buttons.size(), kind == 1 ? 2u : 3u);
        EXPECT_STREQ(buttons[0].text, "Yes");
        EXPECT_EQ(buttons[0].buttonid, 1);
        EXPECT_EQ(buttons[0].flags, Uint32(SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT));
        EXPECT_STREQ(buttons[1].text, "No");
        EXPECT_EQ(buttons[1].buttonid, 0);
        EXPECT_EQ(buttons[1].flags, 0u);
        // Kind 1 has no Cancel, and neither of its buttons carries the Escape flag. Kind 7 gets
        // the same three buttons as kind 2.
        if (kind != 1) {
            EXPECT_STREQ(buttons[2].text, "Cancel");
            EXPECT_EQ(buttons[2].buttonid, -1);
            EXPECT_EQ(buttons[2].flags, Uint32(SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT));
        }
    }
}

TEST(PlatformMessageBox, HeadlessRunsAnswerWithoutABox) {
    ScopedEnv env;
    env.Set("ZTP_HIDDEN", "1");
    // The answers are button ids: OK (1) for kind 0, and No (0) for the kinds that ask, even where
    // there is a Cancel (-1).
    EXPECT_EQ(OS_Core::MessageBox("t", "m", 0), 1);
    EXPECT_EQ(OS_Core::MessageBox("t", "m", 1), 0);
    EXPECT_EQ(OS_Core::MessageBox("t", "m", 2), 0);
    // ZTP_HIDDEN is taken away first, so the answer below comes from ZTP_PADTEST alone.
    env.Set("ZTP_HIDDEN", nullptr);
    env.Set("ZTP_PADTEST", "");
    EXPECT_EQ(OS_Core::MessageBox("t", "m", 2), 0);
}

TEST(PlatformClipboard, CopiesAndPastesThroughSDL) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no display: " << SDL_GetError();
    // \xC3\xA9 is one letter, é, in UTF-8, so text beyond ASCII has to survive the round trip. The
    // 'l' after it is no hex digit and ends the escape.
    OS_Core::CopyToClipboard("h\xC3\xA9llo clipboard");
    EXPECT_STREQ(OS_Core::PasteFromClipboard().c(), "h\xC3\xA9llo clipboard");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(PlatformSocial, NoServiceOnThisPlatform) {
    Social_Core::Startup();
    Social_Core::Pump();
    Social_Core::SubmitScore("level", 10);
    Social_Core::SubmitAchievement("a", 0.5f);
    EXPECT_FALSE(Social_Core::IsConnected());
    EXPECT_FALSE(Social_Core::IsConnecting());
    EXPECT_STREQ(Social_Core::GetPlayerName(), "");
    Social_Core::Shutdown();
    EXPECT_STREQ(OS_Core::GetOSQuarantine(), "");
    EXPECT_STREQ(OS_Core::GetFilename("t", "*.png", false), "");
    // GetAppID leaves the buffer as it was, so a caller has to give it a value beforehand.
    char id[8] = "keep";
    OS_Core::GetAppID(id);
    EXPECT_STREQ(id, "keep");
    EXPECT_EQ(OS_Core::PartnerQuery(42LL), 0);
    EXPECT_EQ(OS_Core::PartnerQueryString("q", nullptr), nullptr);
}

TEST(PlatformCrash, QueueCrashCatcherEndsWithTheStatus) {
    // The call ends its process, so EXPECT_EXIT runs it in a child and compares the child's exit
    // status with the 7 passed in.
    EXPECT_EXIT(QueueCrashCatcher(7), ::testing::ExitedWithCode(7), "");
}
