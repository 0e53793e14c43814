// The menu bridge's update: empty, and with a "builtin.list" message.

#include <benchmark/benchmark.h>

#include "tests/support/menu_bridge_fakes.h"

namespace {

// Rows and scores share the index 0 to 10, so each of the eleven levels has a score entry.
void Setup(menu_bridge_fakes::Installed& fakes) {
    for (int i = 0; i < 11; ++i) {
        fakes.services.rows.emplace_back("LEVEL" + std::to_string(i), i);
        fakes.services.scores[i] = {3000 + i, 4000, 180000};
    }
}

void BM_BridgeUpdate(benchmark::State& state) {
    menu_bridge_fakes::Installed fakes;
    Setup(fakes);
    WebMenuBridge bridge;
    const bool withList = state.range(0) != 0;
    for (auto _ : state) {
        // Queued anew before each update, so every measured update has a message to handle.
        if (withList) fakes.host.queue.push_back(R"({"cmd":"builtin.list","id":1})");
        bridge.Update();
        // The fakes' records are emptied each time, or they could grow with the number of
        // iterations and distort the timing.
        fakes.host.calls.clear();
        fakes.services.asked.clear();
    }
}
BENCHMARK(BM_BridgeUpdate)->Arg(0)->Arg(1)->ArgNames({"list"});

}  // namespace
