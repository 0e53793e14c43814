// The writer opens its temporary file twice (made, then opened for the
// bytes): a first open that fails is told only when the second fails too,
// and a second that fails leaves no temporary file behind.

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/foundation/host.h"
#include "tests/platform_services/platform_test_support.h"

namespace {

// Which opens of a temporary file fail, and with what: bit 0 the first,
// bit 1 the second.
int gFailing = 0;
int gFailError = 0;
int gTempOpens = 0;

FILE* Opened(const char* path, const char* mode, const char* name) {
    using Open = FILE* (*)(const char*, const char*);
    static Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, name));
    if (path && std::strstr(path, ".~") && (gFailing & (1 << gTempOpens++))) {
        errno = gFailError;
        return nullptr;
    }
    return real(path, mode);
}

}  // namespace

extern "C" FILE* fopen(const char* path, const char* mode) { return Opened(path, mode, "fopen"); }
extern "C" FILE* fopen64(const char* path, const char* mode) { return Opened(path, mode, "fopen64"); }

namespace {

using namespace platformtest;

class TempOpen : public PlatformTest {};

TEST_F(TempOpen, OnlyAWriteThatFailsIsToldAndNoTemporaryStays) {
    const struct {
        const char* name;
        int failing;
        int error;
        bool written;
        const char* said;  // %s: the target's real path
    } cases[] = {
        {"the first open fails", 1, EMFILE, true, ""},
        {"the second open fails", 2, ENFILE, false, "unable to open file %s\n"},
        {"both fail", 3, EACCES, false, "unable to create file %s with error 13\nunable to open file %s\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Sandbox());
        const std::string target = Sandbox() + "save.txt";
        gFailing = c.failing;
        gFailError = c.error;
        gTempOpens = 0;
        StdoutCapture capture;
        const bool written = OS_Core::WriteFile("sandbox://save.txt", "bytes", 5);
        const int error = LastWriteError();
        gFailing = 0;
        EXPECT_EQ(written, c.written);
        std::string said = c.said;
        for (size_t at = said.find("%s"); at != std::string::npos; at = said.find("%s")) said.replace(at, 2, target);
        EXPECT_EQ(capture.Stop(), said);
        EXPECT_EQ(gTempOpens, 2);
        if (c.written) {
            EXPECT_EQ(ReadReal(target), "bytes");
        } else {
            EXPECT_EQ(error, c.error);
            EXPECT_FALSE(fs::exists(target));
        }
        // Nothing but the target in the folder.
        for (const auto& entry : fs::directory_iterator(Sandbox()))
            EXPECT_EQ(entry.path().filename().string(), "save.txt") << entry.path();
    }
}

}  // namespace
