#pragma once
// Puts the process into a locale whose decimal point is a comma (de_DE.UTF-8)
// for the life of the object, so that tests of locale-free conversions test
// something. scripts/install-deps generates that locale; where it is missing
// the guard builds it with localedef into a temporary folder (LOCPATH).

#include <stdlib.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/scoped_env.h"

class CommaLocale {
public:
    explicit CommaLocale(int category = LC_ALL) : mCategory(category) {
        const char* old = std::setlocale(mCategory, nullptr);
        mSaved = old ? old : "C";
        if (Enter()) return;
        char pattern[] = "/tmp/ztp-locale-XXXXXX";
        if (!mkdtemp(pattern)) return;
        mFolder = pattern;
        const std::string command = "localedef -i de_DE -f UTF-8 " + mFolder + "/de_DE.UTF-8 >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0 && !std::filesystem::exists(mFolder + "/de_DE.UTF-8")) return;
        mEnv.Set("LOCPATH", mFolder.c_str());
        Enter();
    }
    ~CommaLocale() {
        std::setlocale(mCategory, mSaved.c_str());
        if (!mFolder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(mFolder, ignored);
        }
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // True when the locale is in force and its decimal point is a comma.
    bool Active() const { return mActive; }

private:
    bool Enter() {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"}) {
            if (std::setlocale(mCategory, name)) {
                const std::lconv* conv = std::localeconv();
                mActive = conv && conv->decimal_point && std::string(conv->decimal_point) == ",";
                if (mActive) return true;
            }
        }
        return false;
    }

    int mCategory;
    std::string mSaved;
    std::string mFolder;
    ScopedEnv mEnv;
    bool mActive = false;
};
