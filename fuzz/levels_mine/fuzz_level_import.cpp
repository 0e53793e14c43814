// Level files opened from outside: the first line is the name, the rest the
// file. The check and the import into a scratch sandbox never crash; an
// import that answers 0 leaves a level of that name that reads back with the
// name inside (the writer's bytes through the matching reader).

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/levels/level_file.h"
#include "game/levels/level_import.h"
#include "game/levels/my_levels.h"
#include "sandbox_host.h"

using levels_mine_fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static levels_mine_fuzz::SandboxHost host("fuzz_level_import");
    SetHost(&host);
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t line = input.find('\n');
    std::string name = line == std::string::npos ? input : input.substr(0, line);
    name = name.substr(0, name.find('\0'));  // the import takes a C text
    const std::string bytes = line == std::string::npos ? std::string() : input.substr(line + 1);

    const int check = LevelImportCheck(bytes, name.c_str());
    Check(check >= 0 && check <= 4);
    LevelMetadata meta;
    const int parsed = ParseLevel(bytes, meta);
    Check(parsed == 0 || parsed == 2 || parsed == 3);
    const int imported = LevelImport(bytes, name.c_str());
    Check(imported == check);
    if (imported == 0) {
        const std::string stored = ReadWholeFile(MyLevelFile(String(name.c_str())));
        Check(!stored.empty());
        if (IsLevelFile(stored.data(), static_cast<int>(stored.size()))) {
            LevelFileParts parts;
            Check(ReadLevelFile(stored, parts));
            Check(parts.name == name);
        } else {
            LevelMetadata out;
            Check(ParseLevel(stored, out) == 0);
            Check(stored.compare(static_cast<size_t>(out.nameStart) + 4, name.size() + 1,
                                 std::string(name.c_str(), name.size() + 1)) == 0);
        }
    }
    Check(host.OutsideUntouched());
    host.Clear();
    return 0;
}
