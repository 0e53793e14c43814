#pragma once
// Points the game of this process (or of a forked child) at a home folder of
// its own: HOME and the XDG data, config and cache folders under it, with no
// window shown and no audio.

#include <stdlib.h>

#include <string>

inline void UseGameHome(const std::string& home) {
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    setenv("ZTP_HIDDEN", "1", 1);
    setenv("ZTP_NOAUDIO", "1", 1);
}
