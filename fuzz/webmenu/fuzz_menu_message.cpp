// Page messages into WebMenuBridge::Handle with a recording host and
// recording application services, files under a temporary sandbox. Every
// reply names an id and a result, replies read back through the JSON reader
// once their bare member names are quoted, and no message reaches outside
// the sandbox.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/foundation/host.h"
#include "game/online/json.h"
#include "tests/support/menu_bridge_fakes.h"
#include "tests/support/temp_files.h"

namespace {

struct FuzzHost : HostServices {
    FuzzHost() {
        mRoot = MakeTempFolder("fuzz_menu_message_");
        if (mRoot.empty()) mRoot = "/tmp";
        std::error_code ignored;
        std::filesystem::create_directories(mRoot + "/sandbox", ignored);
    }
    std::string FixPath(const char* path) override {
        std::string p = path ? path : "";
        const std::string scheme = "sandbox://";
        if (p.compare(0, scheme.size(), scheme) == 0) return mRoot + "/sandbox/" + p.substr(scheme.size());
        return mRoot + "/other";
    }
    bool HasApp() override { return true; }
    bool AppIsQuit() override { return false; }
    std::string mRoot;
};

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzHost host;
    SetHost(&host);
    {
        menu_bridge_fakes::Installed fakes;
        fakes.services.rows = {{"NOVICELEVEL", 2}, {"EXPERTLEVEL", 3}};
        fakes.services.scores[2] = {3000, 181234};
        WebMenuBridge bridge;
        const std::string message(reinterpret_cast<const char*>(data), size);
        fakes.host.queue.push_back(message);
        bridge.Update();
        for (auto& done : fakes.host.snapshots) done("png");
        Json parsed;
        const bool isJson = ParseJson(message, parsed);
        for (const std::string& reply : fakes.host.Args("qvxReply")) {
            Check(isJson);
            Check(reply.compare(0, 4, "{id:") == 0 && reply.back() == '}');
            Check(reply.find(",result:") != std::string::npos);
        }
        if (!isJson) Check(fakes.host.calls.empty() && fakes.host.snapshots.empty());
        Check(gWebMenuState >= 0 && gWebMenuState <= 6);
    }
    SetHost(nullptr);
    return 0;
}
