// The input is the argument vector, arguments separated by NUL bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/app/builtin_levels.h"
#include "game/app/command_line.h"

// Rebuilds an argument vector from the bytes, joins it into one command line and checks that the
// name, row and result of ReadLevelSwitch agree.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words(1, "ztp");
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    // The last word has no NUL after it, so it is added here; empty input therefore gives "ztp"
    // and one empty word.
    words.push_back(word);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    const std::string line = JoinCommandLine(static_cast<int>(argv.size()), argv.data());

    std::string name;
    // -2 is accepted by neither branch below, so a row left unwritten aborts whatever the result.
    int row = -2;
    const LevelSwitch result = ReadLevelSwitch(line.c_str(), &name, &row);
    if (name.size() > 64) std::abort();
    if (name.find(' ') != std::string::npos) std::abort();
    if (result == LevelSwitch::kFound) {
        if (row < 0 || row >= kBuiltinLevelCount) std::abort();
        if (FindBuiltinLevel(name.c_str()) != row) std::abort();
    } else if (row != -1) {
        std::abort();
    }
    if ((result == LevelSwitch::kAbsent || result == LevelSwitch::kMissing) && !name.empty()) std::abort();
    return 0;
}
