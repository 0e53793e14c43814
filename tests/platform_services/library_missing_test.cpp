// A library the platform loads by name when a feature first needs it, made
// unloadable for a whole process (a damaged file, or another library under
// its name, first on LD_LIBRARY_PATH): the feature fails, and one line on
// standard error says once which feature is off and why.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unicode/uvernum.h>

#include "tests/support/command_output.h"
#include "tests/support/temp_files.h"

#define ZTP_ICU_TEXT2(x) #x
#define ZTP_ICU_TEXT(x) ZTP_ICU_TEXT2(x)
#define ZTP_ICU_MAJOR ZTP_ICU_TEXT(U_ICU_VERSION_MAJOR_NUM)

namespace {

// libmpg123 is not among them: SDL's sound libraries (PulseAudio's, through
// libsndfile) link it, so every process that starts has it already. Its
// loader is the one libvorbisfile's goes through.
const char* const kLibraries[][2] = {
    {"libSDL2_image-2.0.so.0", "PNG pictures are off"},
    {"libvorbisfile.so.3", "Ogg sounds are off"},
    {"libcurl.so.4", "Downloads and uploads are off"},
    {"libsecret-1.so.0", "The keyring is off"},
    {"libicui18n.so." ZTP_ICU_MAJOR, "Lists sort letters beyond ASCII after Z"},
};

// The file of a library this process has mapped, found by its name's start.
std::string MappedLibraryFile(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t at = line.find('/');
        if (at != std::string::npos && line.find("/" + name, at) != std::string::npos) return line.substr(at);
    }
    return "";
}

size_t Count(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// The probe's own lines of an output ("png ok", ...), without the platform's.
std::string ProbeLines(const std::string& text) {
    std::string kept, line;
    std::istringstream lines(text);
    while (std::getline(lines, line))
        for (const char* name : {"png ", "ogg ", "mp3 ", "download ", "keyring ", "collation "})
            if (line.rfind(name, 0) == 0) kept += line + "\n";
    return kept;
}

// Runs the probe with folder first on the library path; its own lines and
// standard error.
void Probe(const std::string& folder, std::string& out, std::string& err) {
    const std::string errFile = folder + "/err.txt";
    // A bus address that names nothing: the keyring's library is loaded,
    // and the look-up fails at once.
    out =
        ProbeLines(CommandOutput("LD_LIBRARY_PATH='" + folder + "' DBUS_SESSION_BUS_ADDRESS=unix:path=" + folder +
                                 "/no-bus '" + ZTP_LIBRARY_PROBE + "' '" + ZTP_FIXTURES_DIR + "' 2>'" + errFile + "'"));
    std::ifstream in(errFile, std::ios::binary);
    err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(LibraryMissing, EachFeatureSaysOnceWhyItIsOff) {
    const std::string other = MappedLibraryFile("libSDL2-2.0.so");
    ASSERT_FALSE(other.empty());
    struct Case {
        const char* name;
        bool broken;
        const char* why;  // the end of each line
    };
    const Case cases[] = {
        {"installed", false, ""},
        {"damaged", true, ": file too short)\n"},
        {"another library", true, "(a function is missing)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = MakeTempFolder("library_missing");
        ASSERT_FALSE(folder.empty());
        if (c.broken) {
            for (const auto& library : kLibraries) {
                const std::string path = folder + "/" + library[0];
                if (std::string(c.name) == "damaged")
                    std::ofstream(path, std::ios::binary) << "not a library\n";
                else
                    ASSERT_EQ(symlink(other.c_str(), path.c_str()), 0);
            }
        }
        std::string out, err;
        Probe(folder, out, err);
        const std::string works = c.broken ? "failed" : "ok";
        const std::string round =
            "png " + works + "\nogg " + works + "\nmp3 ok\ndownload failed\nkeyring failed\ncollation " + works + "\n";
        EXPECT_EQ(out, round + round);
        if (!c.broken) {
            EXPECT_EQ(err, "");
            continue;
        }
        for (const auto& library : kLibraries) {
            const std::string start = std::string(library[1]) + ": " + library[0] + " could not be loaded (";
            EXPECT_EQ(Count(err, start), 1u) << err;
            const size_t at = err.find(start);
            if (at == std::string::npos) continue;
            const std::string line = err.substr(at, err.find('\n', at) + 1 - at);
            EXPECT_EQ(line.substr(line.size() - std::strlen(c.why)), c.why) << line;
        }
        EXPECT_EQ(Count(err, "\n"), 5u) << err;
    }
}

}  // namespace
