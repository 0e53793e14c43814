// Compiling level scripts: a script of 100 commands of every kind, and a long
// source of junk that fails only at its end, which shows the compiler stays
// linear in the length of its input.
#include <benchmark/benchmark.h>

#include <string>

#include "game/world/script.h"

namespace {

std::string HundredCommands() {
    static const char* const kLines[] = {
        "base_block(1, @(2,3))",     "erase(@(1,1)..@(3,2))", "paint(2, @(0,0)..@(1,4))",
        "paint_tile(3, 17, @(4,5))", "key(5, @(6,6))",        "activate(9, 25)",
        "print(\"the door opens\")", "robot(@(7,1))",         "quorlet(@(-2,30))  # goal",
        "BASE_BLOCK(100, @(9,9))",
    };
    std::string out = "# a script of a hundred commands\n";
    for (int i = 0; i < 100; ++i) {
        out += kLines[i % 10];
        out += '\n';
    }
    return out;
}

void BM_CompileScript(benchmark::State& state) {
    const std::string source = HundredCommands();
    for (auto _ : state) {
        Script::Program program = Script::Compile(source);
        if (!program.ok) state.SkipWithError(program.errorText.c_str());
        benchmark::DoNotOptimize(program);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_CompileScript);

// Many commands on separate lines, then one stray character: the whole
// source is lexed and parsed before the failure.
void BM_CompileLongSource(benchmark::State& state) {
    std::string source;
    while (source.size() < static_cast<size_t>(state.range(0))) source += "erase(@(1,1))\n";
    source += "$";
    for (auto _ : state) {
        Script::Program program = Script::Compile(source);
        benchmark::DoNotOptimize(program);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CompileLongSource)->Range(1 << 10, 1 << 20)->Complexity(benchmark::oN);

}  // namespace
