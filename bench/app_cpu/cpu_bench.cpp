// One update and one draw pass of a CPU tree of 2,000 CPUs, as the frame
// loop runs them every update and every drawn frame.

#include <benchmark/benchmark.h>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/host.h"

namespace {

constexpr int kCPUs = 2000;

// An application that exists and runs; its update count is the root's.
class BenchHost : public HostServices {
public:
    bool HasApp() override { return true; }
    bool AppIsQuit() override { return false; }
    int AppUpdateCount() override { return mRoot ? mRoot->mUpdateCount : 0; }
    CPU* mRoot = nullptr;
};

// Drawing state kept the way a renderer would: a translation stack.
class BenchDraw : public CPUDrawLink {
public:
    void PushTranslate() override { mStack[mTop++] = {mX, mY}; }
    void Translate(float dx, float dy) override {
        mX += dx;
        mY += dy;
    }
    void PopTranslate() override {
        --mTop;
        mX = mStack[mTop].x;
        mY = mStack[mTop].y;
    }
    KespPoint mStack[64];
    int mTop = 0;
    float mX = 0.0f;
    float mY = 0.0f;
};

class Mover : public CPU {
public:
    void Update() override { mTicks += 1.0f; }
    void Draw() override { mDrawn += mTicks; }
    float mTicks = 0.0f;
    float mDrawn = 0.0f;
};

// fanOut children per parent, as flat (fanOut = kCPUs) or nested trees.
void BuildTree(CPU& root, int fanOut) {
    int made = 0;
    while (made < kCPUs) {
        CPU* parent = new Mover();
        root.AddCPU(parent);
        ++made;
        for (int i = 1; i < fanOut && made < kCPUs; ++i, ++made) {
            CPU* child = new Mover();
            child->Resize(static_cast<float>(i), 1.0f, 10.0f, 10.0f);
            parent->AddCPU(child);
        }
    }
}

void BM_CPUUpdateAndDraw(benchmark::State& state) {
    BenchHost host;
    ScopedHost hostGuard(&host);
    BenchDraw draw;
    ScopedCPULinks links(nullptr, &draw);
    {
        CPU root;
        host.mRoot = &root;
        BuildTree(root, static_cast<int>(state.range(0)));
        root.Core_Update();  // first update initialises every CPU
        for (auto _ : state) {
            root.Core_Update();
            root.Core_Draw();
        }
        state.SetItemsProcessed(state.iterations() * kCPUs);
        host.mRoot = nullptr;
    }
}
BENCHMARK(BM_CPUUpdateAndDraw)->Arg(1)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace
