// The KComm client without a network: one search built, sent and finished
// on the placeholder host, and the progress of a long chain (linear in its
// length). No target: the game sends no query.

#include <benchmark/benchmark.h>

#include "engine/comm/kesp_comm.h"

namespace {

void BM_PlaceholderSearch(benchmark::State& state) {
    for (auto _ : state) {
        KComm::QueryRef q = KComm::LevelSharing_SearchLevels("a level & more", "someone", true, 0, 20, 7, nullptr);
        benchmark::DoNotOptimize(q->mDone.load());
    }
}
BENCHMARK(BM_PlaceholderSearch);

void BM_ChainProgress(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    KComm::QueryRef head(new KComm::MarrowickQuery);
    KComm::MarrowickQuery* last = head.Get();
    for (int i = 1; i < length; ++i) {
        last->mNext = KComm::QueryRef(new KComm::MarrowickQuery);
        last = last->mNext.Get();
        last->mProgress = static_cast<float>(i % 3) * 0.5f;
    }
    for (auto _ : state) benchmark::DoNotOptimize(head->Progress());
    state.SetComplexityN(length);
    // Free the chain from its tail, so no release recurses 1,000 deep.
    while (!head->mNext.IsNull()) {
        KComm::MarrowickQuery* before = head.Get();
        while (!before->mNext->mNext.IsNull()) before = before->mNext.Get();
        before->mNext.Release();
    }
}
BENCHMARK(BM_ChainProgress)->Arg(1000)->Arg(100)->Complexity(benchmark::oN);

}  // namespace
