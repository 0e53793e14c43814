// Settings arrays through the comma-separated-value helpers.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/foundation/kesp_utils.h"

namespace {

// n settings values such as "Level 12,Level 13,...".
String NameList(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        // The comma goes before each value except the first, so the list has no empty last field;
        // n = 0 gives an empty text.
        if (i > 0) text += ',';
        text += "Level " + std::to_string(i);
    }
    return String(text.c_str());
}

String NumberList(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        if (i > 0) text += ',';
        // For 1000 values the numbers run from -5000 to 31963, and the first 136 are negative, so
        // signs and different digit counts are parsed.
        text += std::to_string(i * 37 - 5000);
    }
    return String(text.c_str());
}

void BM_CSVToArrayStrings(benchmark::State& state) {
    String text = NameList(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A new array per iteration keeps its growth and the release of its elements in the
        // measured time.
        Array<String> out;
        Utils::CSVToArray(text, out, ',');
        benchmark::DoNotOptimize(out.mData);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CSVToArrayStrings)->Arg(1000);

void BM_CSVToArrayInts(benchmark::State& state) {
    String text = NumberList(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Array<int> out;
        Utils::CSVToArray(text, out, ',');
        benchmark::DoNotOptimize(out.mData);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CSVToArrayInts)->Arg(1000);

void BM_ArrayToCSVStrings(benchmark::State& state) {
    Array<String> items;
    // The elements come from parsing a generated list once, before timing, so the loop measures
    // only the joining.
    Utils::CSVToArray(NameList(static_cast<int>(state.range(0))), items, ',');
    // The joined text is a temporary that lives until the end of this statement, so its data
    // pointer is still valid when it is passed on.
    for (auto _ : state) benchmark::DoNotOptimize(Utils::ArrayToCSV(items, ',').mData);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ArrayToCSVStrings)->Arg(1000);

}  // namespace
