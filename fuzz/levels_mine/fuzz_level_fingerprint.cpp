// The player's level files as My levels reads them: any bytes give a
// fingerprint, whole or damaged, and never a crash. A whole current-format
// level written again by the level writer reads back to the same
// fingerprint; saved by the editor's save into a scratch sandbox, it reads
// back byte for byte with the digest the save answers.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/foundation/sha256.h"
#include "game/levels/level_file.h"
#include "game/levels/my_levels.h"
#include "sandbox_host.h"

using levels_mine_fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static levels_mine_fuzz::SandboxHost host("fuzz_level_fingerprint");
    SetHost(&host);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const LevelFingerprint f = LevelBytesFingerprint(bytes);
    Check(f.state == LevelFingerprint::kWhole || f.state == LevelFingerprint::kDamaged);
    Check(f.size == static_cast<long long>(size));
    if (f.state == LevelFingerprint::kDamaged) Check(f.contentHash == 0 && f.name.c()[0] == 0 && f.tags == 0);
    if (f.state == LevelFingerprint::kWhole && IsLevelFile(bytes.data(), static_cast<int>(bytes.size()))) {
        LevelFileParts parts;
        Check(ReadLevelFile(bytes, parts));
        const LevelFingerprint again = LevelBytesFingerprint(WriteLevelFile(parts));
        Check(again.state == LevelFingerprint::kWhole && again.contentHash == f.contentHash && again.tags == f.tags &&
              std::string(again.name.c()) == f.name.c());
    }
    if (f.state == LevelFingerprint::kWhole) {
        // The editor's save of these bytes over a level it opened.
        const String level("Fuzz");
        Check(CommitBytes(MyQuorletFile(level), "QVXL\x01 opened"));
        const OpenedLevelFile opened = OpenedLevelOf(MyQuorletFile(level), "QVXL\x01 opened");
        const EditorLevelSave save = SaveEditedLevel(level, bytes, opened, EditorSaveChoice::kAsk);
        Check(save.finding == EditorLevelSave::kSaved);
        const std::string stored = ReadWholeFile(String((std::string(kMyLevelsFolder) + save.now.file).c_str()));
        Check(stored == bytes);
        const Utils::Sha256Digest digest = Utils::Sha256Of(stored);
        Check(save.now.sha256 == Utils::HexOf(std::string(digest.begin(), digest.end())));
    }
    Check(host.OutsideUntouched());
    host.Clear();
    return 0;
}
