// Publishing record files: any bytes read as a record never crash, and what
// the writer makes of the record reads back into the same record (the same
// text again). The same bytes as a report of the service change the record
// only in the ways a report can.

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/levels/publishing.h"
#include "sandbox_host.h"

using levels_mine_fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static levels_mine_fuzz::SandboxHost host("fuzz_publishing_record");
    SetHost(&host);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    LevelPublishing record(String("Fuzz"));
    record.Read(bytes);
    const std::string text = record.Text();
    Check(text.find('\r') == std::string::npos);
    LevelPublishing again(String("Fuzz"));
    again.Read(text);
    Check(again.Text() == text);

    // Saved and read from its file, the same text.
    record.Save();
    const LevelPublishing stored(String("Fuzz"));
    Check(stored.Text() == text);

    const int upload = record.uploadID, live = record.liveID;
    record.Heard(String(bytes.substr(0, bytes.find('\0')).c_str()));
    Check(record.uploadID == upload || record.uploadID == -1);
    Check(record.liveID == live || record.liveID == upload);
    Check(host.OutsideUntouched());
    host.Clear();
    return 0;
}
