// backend.cfg texts: the reader takes any bytes, keeps values without
// trailing blanks, and a configuration written back as name=value lines
// reads back the same.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/app/kesp_console.h"
#include "game/online/backend.h"

namespace {
void Check(bool ok) {
    if (!ok) __builtin_trap();
}
bool Clean(const std::string& s) {
    for (char c : s)
        if (c == '\n' || c == '\r' || c == '\0') return false;
    return s.empty() || (s.front() != ' ' && s.front() != '\t' && s.back() != ' ' && s.back() != '\t');
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gConsole.mEnabled = 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    BackendConfig cfg;
    ParseBackendCfg(text, cfg);
    for (const std::string* value : {&cfg.url, &cfg.user, &cfg.password}) Check(value->find('\n') == std::string::npos);
    if (Clean(cfg.url) && Clean(cfg.user) && Clean(cfg.password)) {
        BackendConfig again;
        ParseBackendCfg("url=" + cfg.url + "\r\nuser=" + cfg.user + "\npassword=" + cfg.password, again);
        Check(again.url == cfg.url && again.user == cfg.user && again.password == cfg.password);
    }
    return 0;
}
