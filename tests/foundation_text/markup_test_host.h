#pragma once
// A host for the text reader tests: records console lines and serves files
// from memory (paths it does not hold fall through to the real file system).

#include <map>
#include <string>
#include <vector>

#include "engine/foundation/host.h"

class TextTestHost : public HostServices {
public:
    void ConsoleLine(const char* text) override { mLines.push_back(text ? text : ""); }
    char* ReadFile(const char* path, int* count) override {
        auto it = mFiles.find(path ? path : "");
        if (it == mFiles.end()) return HostServices::ReadFile(path, count);
        char* bytes = new char[it->second.size() + 1];
        it->second.copy(bytes, it->second.size());
        if (count) *count = static_cast<int>(it->second.size());
        return bytes;
    }

    std::vector<std::string> mLines;
    std::map<std::string, std::string> mFiles;
};
