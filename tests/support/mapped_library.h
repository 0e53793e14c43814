#pragma once
// Whether this process has mapped a shared library whose file name starts
// with `name` (read from /proc/self/maps).

#include <fstream>
#include <string>

inline bool LibraryMapped(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("/" + name) != std::string::npos) return true;
    return false;
}
