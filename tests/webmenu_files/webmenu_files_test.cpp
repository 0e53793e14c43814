// The private scheme's request mapping and answers, the start address, base64,
// the page-call text and the address rules.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/webmenu/webmenu_files.h"
#include "tests/support/scoped_env.h"

namespace {

namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& text) {
    // The parent folders are made first, so callers can name a nested path such as css/menu.css at
    // once.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string Real(const fs::path& path) {
    std::error_code error;
    // canonical resolves links and needs the path to exist. A missing path gives an empty string,
    // which callers have to treat as no file.
    const fs::path real = fs::canonical(path, error);
    return error ? "" : real.string();
}

// A temporary root holding the menu folder "menu/" and, beside it, a canary.
class WebMenuFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X's, so the pattern has to be a writable
        // array and is read back as the root.
        char pattern[] = "/tmp/webmenu_files_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        menu = root / "menu";
        WriteText(menu / "index.html", "<!DOCTYPE html><title>start</title>");
        WriteText(menu / "css" / "menu.css", "body{}");
        // The percent sign is part of the name on disk. Addresses aren't percent-decoded, so
        // "my%20page.html" finds this file and "my page.html" finds none.
        WriteText(menu / "my%20page.html", "percent");
        WriteText(root / "secret.txt", "canary");
        fs::create_directories(menu / "dir");
        // Two links lead out of the folder without any dots in the address: link.html straight to
        // the canary, and out to the whole root, which makes out/secret.txt a path to it.
        fs::create_symlink(root / "secret.txt", menu / "link.html");
        fs::create_directory_symlink(root, menu / "out");
        // Opening a FIFO for reading normally waits until someone writes to it. Nobody does here,
        // so a plain open would hang the test instead of failing it.
        ASSERT_EQ(mkfifo((menu / "fifo").c_str(), 0600), 0);
        // The folder is passed with its closing slash.
        folder = menu.string() + "/";
    }
    // remove_all deletes links themselves and doesn't follow them, so the out link back to the
    // root does no harm.
    void TearDown() override { fs::remove_all(root); }

    // Answers and closes the file at once.
    WebMenuAnswer Answer(const std::string& address) {
        WebMenuAnswer answer = WebMenu_Answer(folder, address);
        // The caller owns the open descriptor of an answer. After this close the number stays in
        // the returned answer, where it only tells whether a file was opened and must not be read
        // from.
        if (answer.fd >= 0) close(answer.fd);
        return answer;
    }

    fs::path root, menu;
    std::string folder;
};

// The content type comes from the path's ending, even when the file is missing: x.png answers 404
// with image/png. Endings are matched by case, so x.PNG falls back to application/octet-stream, as
// do paths without an ending.
TEST_F(WebMenuFolder, ServesFilesByTheAddressPath) {
    struct Case {
        const char* address;
        int status;
        const char* type;
        const char* file;  // relative to the menu folder; "" for none
    };
    const Case cases[] = {
        {"qvx://app", 200, "text/html", "index.html"},
        {"qvx://app/", 200, "text/html", "index.html"},
        {"qvx://app/?x=1", 200, "text/html", "index.html"},
        {"qvx://app#top", 200, "text/html", "index.html"},
        {"qvx://app/css/menu.css?v=3#top", 200, "text/css", "css/menu.css"},
        {"qvx://app/css/menu.css#a?b", 200, "text/css", "css/menu.css"},
        {"qvx://app/../secret.txt", 404, "application/octet-stream", ""},
        {"qvx://app/a/..b", 404, "application/octet-stream", ""},
        {"qvx://app/Index.HTML", 404, "application/octet-stream", ""},
        {"qvx://app/my%20page.html", 200, "text/html", "my%20page.html"},
        {"qvx://app/my page.html", 404, "text/html", ""},
        {"qvx://app/x.png", 404, "image/png", ""},
        {"qvx://app/x.js", 404, "text/javascript", ""},
        {"qvx://app/x.ttf", 404, "font/ttf", ""},
        {"qvx://app/x.json", 404, "application/json", ""},
        {"qvx://app/x.svg", 404, "image/svg+xml", ""},
        {"qvx://app/x.PNG", 404, "application/octet-stream", ""},
        {"qvx://other/logo.png", 200, "text/html", "index.html"},
        {"qvx://apple/x", 200, "text/html", "index.html"},
        {"", 200, "text/html", "index.html"},
        {"qvx://app/css", 404, "application/octet-stream", ""},
        {"qvx://app/css/", 404, "application/octet-stream", ""},
        {"qvx://app/dir", 404, "application/octet-stream", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const WebMenuAnswer answer = Answer(c.address);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.contentType, c.type);
        // An empty header list must stop the test here, since the next lines read its first
        // element.
        ASSERT_FALSE(answer.headers.empty());
        EXPECT_EQ(answer.headers[0].first, "Content-Type");
        EXPECT_EQ(answer.headers[0].second, c.type);
        // The expected file is compared in its canonical form, so a temporary folder that is
        // itself reached through a link still matches.
        if (c.file[0])
            EXPECT_EQ(answer.file, Real(menu / c.file));
        else
            EXPECT_EQ(answer.file, "");
        EXPECT_EQ(answer.reason, c.status == 200 ? "OK" : "Not Found");
    }
}

TEST_F(WebMenuFolder, TheAnswerReadsTheFile) {
    // The fixture's Answer closes the descriptor, so this test asks WebMenu_Answer directly and
    // closes it after reading.
    WebMenuAnswer answer = WebMenu_Answer(folder, "qvx://app/css/menu.css");
    ASSERT_GE(answer.fd, 0);
    char buffer[32] = {};
    const ssize_t got = read(answer.fd, buffer, sizeof buffer);
    close(answer.fd);
    // read returns -1 on failure. Without this check the cast would turn that into a huge length.
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0), "body{}");
}

TEST_F(WebMenuFolder, PagesCarryTheSecurityHeaders) {
    const WebMenuAnswer page = Answer("qvx://app/index.html");
    std::vector<std::string> names;
    for (const auto& header : page.headers) names.push_back(header.first);
    // The order counts too, as the list is compared whole. The policy header goes with HTML pages
    // only: the style sheet below gets the other two.
    EXPECT_EQ(names, (std::vector<std::string>{"Content-Type", "Content-Security-Policy", "X-Content-Type-Options"}));
    EXPECT_EQ(page.headers[2].second, "nosniff");
    const WebMenuAnswer style = Answer("qvx://app/css/menu.css");
    ASSERT_EQ(style.headers.size(), 2u);
    EXPECT_EQ(style.headers[1].first, "X-Content-Type-Options");
}

TEST_F(WebMenuFolder, NoAddressReachesAFileOutsideTheFolder) {
    const std::string index = Real(menu / "index.html");
    // Real gives an empty string on a machine without /etc/hostname, and the loop below then skips
    // that canary.
    const std::string canaries[] = {Real(root / "secret.txt"), Real("/etc/hostname")};
    struct Attack {
        std::string address;
        bool index;  // another authority: the start page
    };
    std::vector<Attack> attacks;
    // Every one of these must answer 404 with nothing opened. They climb with plain,
    // percent-coded, doubly coded and backslashed dots, carry control bytes, or name a folder, a
    // link or the FIFO. css//menu.css is refused for its empty name, although the file is there.
    const char* paths[] = {
        "..",
        "../",
        "../secret.txt",
        "a/../../secret.txt",
        "..%2fsecret.txt",
        "..%2Fsecret.txt",
        "%2e%2e%2fsecret.txt",
        "%2E%2E%2Fsecret.txt",
        "%2e%2e/secret.txt",
        "%252e%252e%252fsecret.txt",
        ".%2e/secret.txt",
        "%2e./secret.txt",
        "..\\secret.txt",
        "..%5csecret.txt",
        "..%5Csecret.txt",
        "\\..\\secret.txt",
        "/etc/hostname",
        "//etc/hostname",
        "....//secret.txt",
        "..././secret.txt",
        "..;/secret.txt",
        "%c0%ae%c0%ae/secret.txt",
        "..%c0%afsecret.txt",
        "%uff0e%uff0e/secret.txt",
        "\xef\xbc\x8e\xef\xbc\x8e/secret.txt",
        "index.html%00../secret.txt",
        "%00",
        "\x01index.html",
        "index\x7f.html",
        "index.html\r\n",
        "\tindex.html",
        "dir/../../secret.txt",
        "dir/..",
        "dir/",
        "dir",
        "./../secret.txt",
        "../menu/../secret.txt",
        "..?x=1",
        "..#x",
        "link.html",
        "out/secret.txt",
        "out/",
        "out",
        "fifo",
        "fifo?x",
        "secret.txt",
        "../../../../../../../../etc/hostname",
        " ../secret.txt",
        "~/secret.txt",
        "css//menu.css",
        "css/./../../secret.txt",
    };
    for (const char* path : paths) attacks.push_back({std::string("qvx://app/") + path, false});
    // The length is given because a plain C string would end at the zero byte: 20 characters, the
    // zero, and 14 more make 35.
    attacks.push_back({std::string("qvx://app/index.html\0/../secret.txt", 35), false});
    attacks.push_back({std::string("qvx://app/\0", 11), false});
    // One letter more than the 255 bytes a single name may have.
    attacks.push_back({"qvx://app/" + std::string(256, 'a'), false});
    attacks.push_back({"qvx://app/" + std::string(256, 'a') + ".html", false});
    // Nine bytes at a time the address grows to 5004, while no single name is longer than eight
    // letters. It is the whole length that is tried here, not that of a name.
    std::string longPath = "qvx://app";
    while (longPath.size() < 5000) longPath += "/abcdefgh";
    attacks.push_back({longPath, false});
    const char* others[] = {
        "QVX://app/secret.txt",
        "QVX://app/x",
        "qvx://APP/../secret.txt",
        "qvx:/app/../secret.txt",
        "qvx://app@evil/../secret.txt",
        "qvx://app.evil/../secret.txt",
        "qvx://app:80/../secret.txt",
        "qvx://app..//secret.txt",
        "file:///etc/hostname",
        "/etc/hostname",
        "../secret.txt",
        "qvx://app\\..\\secret.txt",
    };
    for (const char* address : others) attacks.push_back({address, true});
    // Guards the lists themselves, so that the test can't pass with hardly anything in them.
    ASSERT_GE(attacks.size(), 50u);

    for (const Attack& attack : attacks) {
        // PrintToString shows control bytes as escapes, and the cut at 80 keeps the 5004-byte
        // address out of the log.
        SCOPED_TRACE(testing::PrintToString(attack.address.substr(0, 80)));
        const WebMenuAnswer answer = Answer(attack.address);
        // A refused address has an empty file name, which would equal an empty canary and fail the
        // comparison, so empty ones are left out.
        for (const std::string& canary : canaries)
            if (!canary.empty()) {
                EXPECT_NE(answer.file, canary);
            }
        if (attack.index) {
            EXPECT_EQ(answer.status, 200);
            EXPECT_EQ(answer.file, index);
        } else {
            EXPECT_EQ(answer.status, 404);
            EXPECT_EQ(answer.fd, -1);
        }
    }
}

TEST_F(WebMenuFolder, AMissingFolderAnswersEverything404) {
    const std::string missing = (root / "nothing").string() + "/";
    // The third address would get the start page, but that lies in the missing folder too, so it
    // is also a 404.
    for (const char* address : {"qvx://app", "qvx://app/index.html", "qvx://other/"}) {
        const WebMenuAnswer answer = WebMenu_Answer(missing, address);
        EXPECT_EQ(answer.status, 404) << address;
        EXPECT_EQ(answer.fd, -1);
    }
}

TEST_F(WebMenuFolder, AFolderThatCannotServeTheStartPageSaysWhy) {
    WriteText(root / "plain", "a file where the folder should be");
    fs::create_directories(root / "pageless" / "css");
    // Here index.html exists but is a folder, which has to count as no start page.
    fs::create_directories(root / "index-folder" / "index.html");
    fs::create_directories(root / "linked");
    fs::create_symlink(root / "secret.txt", root / "linked" / "index.html");
    struct Case {
        std::string folder;
        std::string problem;  // after "the menu folder <folder> "; "" for none
    };
    // A path that runs through a plain file (plain/WebMenu) counts as missing, while the plain
    // file itself is not a folder, with or without the closing slash.
    const Case cases[] = {
        {folder, ""},
        {(root / "nothing").string() + "/", "is missing"},
        {(root / "plain" / "WebMenu").string() + "/", "is missing"},
        {(root / "plain").string() + "/", "is not a folder"},
        {(root / "plain").string(), "is not a folder"},
        {(root / "pageless").string() + "/", "has no start page (index.html) that can be read"},
        {(root / "index-folder").string() + "/", "has no start page (index.html) that can be read"},
        // The start page is served only as a file of its own.
        {(root / "linked").string() + "/", "has no start page (index.html) that can be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // The message repeats the folder exactly as it was passed in, closing slash included.
        EXPECT_EQ(WebMenu_FolderProblem(c.folder),
                  c.problem.empty() ? "" : "the menu folder " + c.folder + " " + c.problem);
    }
    EXPECT_EQ(WebMenu_FolderProblem(""), "the menu folder (none) is missing");
}

TEST(WebMenuPaths, RequestPathCutsQueryAndFragment) {
    struct Case {
        const char* address;
        const char* path;
    };
    // The path ends at the first ? or #, whichever comes first, so "/a#b?c" and "/a?b#c" both give
    // "/a". An empty path, or another scheme or authority, becomes "/index.html".
    const Case cases[] = {
        {"qvx://app", "/index.html"},     {"qvx://app/", "/index.html"},  {"qvx://app/?a/b", "/index.html"},
        {"qvx://app/a#b?c", "/a"},        {"qvx://app/a?b#c", "/a"},      {"qvx://app/x", "/x"},
        {"qvx://apple/x", "/index.html"}, {"qvx://app?x", "/index.html"}, {"qvx://app/a/b.css", "/a/b.css"},
        {"https://app/x", "/index.html"},
    };
    for (const Case& c : cases) EXPECT_EQ(WebMenu_RequestPath(c.address), c.path) << c.address;
}

TEST(WebMenuPaths, PathRules) {
    struct Case {
        std::string path;
        bool allowed;
    };
    // A path starts with a slash, doesn't end with one and has no empty name. Two dots in a row
    // are refused even inside a name, as in "/a..b". Control bytes and 0x7f are refused, but bytes
    // from 0x80 up pass, so UTF-8 names work.
    const std::vector<Case> cases = {
        {"/index.html", true},
        {"/a/b/c.js", true},
        {"/" + std::string(255, 'a'), true},
        {"/" + std::string(256, 'a'), false},
        {"/a/" + std::string(255, 'b') + "/c", true},
        {"/a..b", false},
        {"/a\\b", false},
        {"/a//b", false},
        {"/a/", false},
        {"a", false},
        {"", false},
        {std::string("/a\0b", 4), false},
        {"/a\x1f", false},
        {"/a\x7f", false},
        {"/caf\xc3\xa9.html", true},
    };
    for (const Case& c : cases) EXPECT_EQ(WebMenu_PathAllowed(c.path), c.allowed) << testing::PrintToString(c.path);
    std::string longest;
    while (longest.size() + 8 <= kWebMenuPathMax) longest += "/abcdefg";
    // The loop stops less than eight bytes short of the limit. The filling adds at most seven
    // letters to the last name, far below 255, so the check turns on the total length alone.
    longest.resize(kWebMenuPathMax, 'x');
    EXPECT_TRUE(WebMenu_PathAllowed(longest));
    EXPECT_FALSE(WebMenu_PathAllowed(longest + "x"));
}

TEST(WebMenuPageURL, BuildsTheQueryFromTheVariables) {
    struct Case {
        const char* api;
        const char* check;
        const char* tour;
        const char* still;
        const char* url;
        // The default lets rows that don't set the patience leave it out.
        const char* patience = nullptr;
    };
    // Parameters come in a fixed order, and a null value adds none. A tour of "1" is sent empty,
    // while "11" keeps its value. still is sent empty whatever it holds. Other text is
    // percent-coded byte by byte in upper-case hex, with a space as %20.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, "qvx://app/index.html"},
        {nullptr, nullptr, "1", "yes", "qvx://app/index.html?tour=&still="},
        {"http://h/a b", nullptr, nullptr, nullptr, "qvx://app/index.html?api=http%3A%2F%2Fh%2Fa%20b"},
        {"a", "b", "c", "d", "qvx://app/index.html?api=a&check=b&tour=c&still="},
        {nullptr, "", nullptr, nullptr, "qvx://app/index.html?check="},
        {nullptr, nullptr, "11", nullptr, "qvx://app/index.html?tour=11"},
        {nullptr, nullptr, "", nullptr, "qvx://app/index.html?tour="},
        {"-._~Az09", nullptr, nullptr, nullptr, "qvx://app/index.html?api=-._~Az09"},
        {"\xc3\xa9&=?#+", nullptr, nullptr, nullptr, "qvx://app/index.html?api=%C3%A9%26%3D%3F%23%2B"},
        {nullptr, "\x01\x7f\xff", nullptr, nullptr, "qvx://app/index.html?check=%01%7F%FF"},
        // The service's patience of a test reaches the pages too.
        {"a", nullptr, nullptr, nullptr, "qvx://app/index.html?api=a&patience=2", "2"},
    };
    for (const Case& c : cases) {
        ScopedEnv env;
        // All five variables are set for every row, so no result depends on what the tests were
        // started with.
        env.Set("QVX_WEBMENU_API", c.api);
        env.Set("QVX_WEBMENU_CHECK", c.check);
        env.Set("QVX_WEBMENU_TOUR", c.tour);
        env.Set("QVX_WEBMENU_STILL", c.still);
        env.Set("QVX_API_PATIENCE", c.patience);
        EXPECT_EQ(PageURL(), c.url);
    }
}

TEST(WebMenuBase64, KnownTexts) {
    // Lengths 0 to 6 go through each padding twice or more. The last pair has only high bytes,
    // which would go wrong if they were taken as negative numbers, and gives the digit "/" as
    // well.
    const char* pairs[][2] = {{"", ""},
                              {"f", "Zg=="},
                              {"fo", "Zm8="},
                              {"foo", "Zm9v"},
                              {"foob", "Zm9vYg=="},
                              {"fooba", "Zm9vYmE="},
                              {"foobar", "Zm9vYmFy"},
                              {"\xff\xfe\xfd", "//79"}};
    for (const auto& pair : pairs) {
        EXPECT_EQ(WebMenu_Base64Encode(pair[0]), pair[1]);
        EXPECT_EQ(WebMenu_Base64Decode(pair[1]), pair[0]);
    }
    // Four zero bytes are 32 bits, which fill six digits of A, and two padding signs complete the
    // second group. The explicit length keeps the zeros in the string.
    EXPECT_EQ(WebMenu_Base64Encode(std::string("\0\0\0\0", 4)), "AAAAAA==");
}

TEST(WebMenuBase64, RoundTripsEveryLengthWithZeroBytes) {
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(1234);
    for (size_t length = 0; length <= 300; ++length) {
        std::string bytes(length, '\0');
        // About one byte in four is forced to zero, so that code which stops at a zero byte is
        // caught at many lengths.
        for (char& b : bytes) b = static_cast<char>(random() % 4 == 0 ? 0 : random() & 0xFF);
        const std::string text = WebMenu_Base64Encode(bytes);
        EXPECT_EQ(text.size() % 4, 0u);
        // Every started group of three bytes takes four characters: length 1 gives 4, length 4
        // gives 8 and length 300 gives 400.
        EXPECT_EQ(text.size(), (length + 2) / 3 * 4);
        EXPECT_EQ(WebMenu_Base64Decode(text), bytes) << length;
    }
}

TEST(WebMenuBase64, DecoderSkipsEverythingOutsideTheAlphabet) {
    const std::string bytes = "level file \x01\x02\xff bytes";
    const std::string text = WebMenu_Base64Encode(bytes);
    std::string noisy;
    // At i = 0 all three kinds of noise follow the first character, so an early "=" must not end
    // the decoding. "-" and "_" are digits in the URL form of base64 but are skipped here.
    for (size_t i = 0; i < text.size(); ++i) {
        noisy += text[i];
        if (i % 5 == 0) noisy += "\r\n";
        if (i % 7 == 0) noisy += "=-_";
        if (i % 3 == 0) noisy += "\x80\xff ";
    }
    EXPECT_EQ(WebMenu_Base64Decode(noisy), bytes);
    std::string unpadded = text;
    while (!unpadded.empty() && unpadded.back() == '=') unpadded.pop_back();
    EXPECT_EQ(WebMenu_Base64Decode(unpadded), bytes);
    EXPECT_EQ(WebMenu_Base64Decode(text + "===="), bytes);
    EXPECT_EQ(WebMenu_Base64Decode("-_!\x80"), "");
    // Two digits hold 12 bits: one byte comes out and the other four bits are dropped. A single
    // digit holds only six bits, too few for a byte.
    EXPECT_EQ(WebMenu_Base64Decode("Zg"), "f");
    EXPECT_EQ(WebMenu_Base64Decode("Z"), "");
}

// An encoder from outside the program is the measure here, so a mistake that encoder and decoder
// share, which a round trip can't show, would come out.
TEST(WebMenuBase64, AgreesWithCoreutils) {
    std::mt19937 random(99);
    std::string bytes(1000, '\0');
    for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
    char path[] = "/tmp/webmenu_b64_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    // -w0 switches off the line breaks that base64 otherwise puts after every 76 characters.
    FILE* pipe = popen((std::string("base64 -w0 ") + path).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    // The 1000 bytes become 1336 characters, more than one buffer holds, so the text is gathered
    // in a loop.
    char buffer[512];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
    pclose(pipe);
    unlink(path);
    EXPECT_EQ(WebMenu_Base64Encode(bytes), text);
    // Coreutils' wrapped form decodes too.
    EXPECT_EQ(WebMenu_Base64Decode(text.substr(0, 76) + "\n" + text.substr(76)), bytes);
}

TEST(WebMenuScript, ReplacesBrokenUtf8) {
    const std::string fffd = "\xef\xbf\xbd";
    struct Case {
        std::string in;
        std::string out;
    };
    // A sequence cut short gives one replacement for all its bytes, as "\xe2\x82x" shows. Bytes
    // that can't start or go on a valid sequence get one each: two for the overlong C0 AF, three
    // for the surrogate ED A0 80. The "a\xff" literal is split because a following b would be read
    // as part of the hex escape.
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"a\xff"
         "b",
         "a" + fffd + "b"},
        {"a\xc3", "a" + fffd},
        {"\xe2\x82x", fffd + "x"},
        {"\xc0\xaf", fffd + fffd},
        {"\xed\xa0\x80", fffd + fffd + fffd},
        {"\xf4\x90\x80\x80", fffd + fffd + fffd + fffd},
        {"\xf0\x9f\x98", fffd},
        {"\x80\x80", fffd + fffd},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(WebMenu_RepairUtf8(c.in), c.out) << testing::PrintToString(c.in);
    // The closing ";0" makes the script's own result a plain 0, whatever the called function
    // returns.
    EXPECT_EQ(WebMenu_ScriptText("qvxReply", "{id:1,result:true}"), "qvxReply({id:1,result:true});0");
    // The repair happens inside WebMenu_ScriptText as well, so callers may pass text with broken
    // bytes.
    EXPECT_EQ(WebMenu_ScriptText("qvxEvent", "{t:'\xff'}"), "qvxEvent({t:'" + fffd + "'});0");
}

// The pages are told a redirect's status by address: only a 3xx of an
// http(s) address, the address a script string nothing in it can end.
TEST(WebMenuScript, RedirectsAreToldByStatus) {
    struct Case {
        std::string address;
        unsigned status;
        std::string script;
    };
    // Statuses 300 to 399 count, both ends included. Quotes, backslashes, angle brackets and
    // control bytes become \x escapes, and a UTF-8 letter is escaped byte by byte, so é gives
    // \xC3\xA9. An address longer than kWebMenuOutsideMax yields no script.
    const std::vector<Case> cases = {
        {"http://127.0.0.1:8/api/v1/levels?page=0", 301,
         R"(qvxRedirected({url:"http://127.0.0.1:8/api/v1/levels?page=0",status:301});0)"},
        {"https://x.example/api/v1/levels/7/file", 307,
         R"(qvxRedirected({url:"https://x.example/api/v1/levels/7/file",status:307});0)"},
        {"http://x/a\"b\\c<d>\x01\xc3\xa9", 302,
         R"(qvxRedirected({url:"http://x/a\x22b\x5Cc\x3Cd\x3E\x01\xC3\xA9",status:302});0)"},
        {"http://x/", 300, R"(qvxRedirected({url:"http://x/",status:300});0)"},
        {"http://x/", 399, R"(qvxRedirected({url:"http://x/",status:399});0)"},
        {"http://x/", 200, ""},
        {"http://x/", 404, ""},
        {"http://x/", 400, ""},
        {"qvx://app/index.html", 301, ""},
        {"file:///etc/passwd", 302, ""},
        {"http://x/" + std::string(kWebMenuOutsideMax, 'a'), 302, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebMenu_RedirectScript(c.address, c.status), c.script) << c.address.substr(0, 60) << " " << c.status;
}

TEST(WebMenuAddress, AppAddresses) {
    struct Case {
        const char* address;
        bool app;
    };
    const Case cases[] = {
        {"qvx://app", true},     {"qvx://app/", true},    {"qvx://app/index.html?x", true},
        {"qvx://apple/", false}, {"QVX://app/x", false},  {"qvx://other/", false},
        {"qvx://app?x", false},  {"https://app/", false}, {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(WebMenu_IsAppAddress(c.address), c.app) << c.address;
}

TEST(WebMenuAddress, OutsideAddresses) {
    struct Case {
        std::string address;
        bool gesture;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"https://example.org/", true, true},
        {"http://example.org/", true, true},
        {"mailto:someone@example.org", true, true},
        {"https://example.org/", false, false},
        {"HTTPS://example.org/", true, false},
        {"ftp://example.org/", true, false},
        {"file:///etc/hostname", true, false},
        {"javascript:alert(1)", true, false},
        {"qvx://app/", true, false},
        {"https://example.org/a b", true, false},
        {"https://example.org/\n", true, false},
        {"https://example.org/\x7f", true, false},
        {"https://example.org/" + std::string(kWebMenuOutsideMax - 20, 'a'), true, true},
        {"https://example.org/" + std::string(kWebMenuOutsideMax - 19, 'a'), true, false},
        {"", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebMenu_MayOpenOutside(c.address, c.gesture), c.opens) << c.address.substr(0, 40);
}

TEST(WebMenuAddress, OriginsAndThePolicy) {
    EXPECT_EQ(WebMenu_Origin("https://api.example.org/api/v1"), "https://api.example.org");
    EXPECT_EQ(WebMenu_Origin("http://127.0.0.1:8080"), "http://127.0.0.1:8080");
    EXPECT_EQ(WebMenu_Origin("http://[::1]:80/x"), "http://[::1]:80");
    // A host holding a semicolon or a space gives no origin at all. The origin is put into the
    // policy text, where a semicolon would start a new directive.
    EXPECT_EQ(WebMenu_Origin("https://h;script-src */"), "");
    EXPECT_EQ(WebMenu_Origin("https:///x"), "");
    EXPECT_EQ(WebMenu_Origin("ftp://h/"), "");
    EXPECT_EQ(WebMenu_Origin("https://a b/"), "");
    {
        ScopedEnv env;
        env.Set("QVX_WEBMENU_API", nullptr);
        const std::string policy = WebMenu_SecurityPolicy();
        // The parts ending in a semicolon also prove that nothing follows 'self' when no service
        // address is set.
        for (const char* part : {"script-src 'self';", "frame-src 'none'", "child-src 'none'", "object-src 'none'",
                                 "base-uri 'none'", "form-action 'none'", "connect-src 'self';", "img-src 'self';"})
            EXPECT_NE(policy.find(part), std::string::npos) << part;
        // Covers both 'unsafe-inline' and 'unsafe-eval', under whichever directive they might
        // stand.
        EXPECT_EQ(policy.find("unsafe"), std::string::npos);
    }
    {
        ScopedEnv env;
        env.Set("QVX_WEBMENU_API", "https://api.example.org/api/v1");
        const std::string policy = WebMenu_SecurityPolicy();
        // Only the origin is added: the path /api/v1 of the variable doesn't appear in the policy.
        EXPECT_NE(policy.find("connect-src 'self' https://api.example.org;"), std::string::npos);
        EXPECT_NE(policy.find("img-src 'self' https://api.example.org;"), std::string::npos);
    }
    {
        ScopedEnv env;
        // The text after the semicolon would become a directive of its own if the variable were
        // copied in unchecked.
        env.Set("QVX_WEBMENU_API", "https://x; script-src *");
        EXPECT_EQ(WebMenu_SecurityPolicy().find("script-src *"), std::string::npos);
    }
}

}  // namespace
