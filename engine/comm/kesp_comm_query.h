#pragma once
// The query record of the KComm client and the buffer class it sends and
// receives through. Header-only, so that the application layer (the asset
// loader reads a query's progress) can hold queries without linking the
// client.
//
// Queries are finished on transfer threads while the main thread holds and
// copies references, so SmartPointer<MarrowickQuery> counts atomically, and
// done and progress are atomic.

#include <atomic>
#include <cstddef>
#include <functional>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_string.h"

namespace KComm {
class MarrowickQuery;
}  // namespace KComm

// A query reference whose count is atomic; otherwise as SmartPointer.
template <>
class SmartPointer<KComm::MarrowickQuery> {
public:
    struct Block {
        KComm::MarrowickQuery* mObject;
        std::atomic<int> mCount;
    };

    SmartPointer() : mBlock(nullptr) {}
    SmartPointer(std::nullptr_t) : mBlock(nullptr) {}
    // Takes ownership of a new query; the query remembers its block.
    inline explicit SmartPointer(KComm::MarrowickQuery* object);
    // Another reference to a query already held by some SmartPointer (null
    // for a query that none holds).
    static inline SmartPointer Share(KComm::MarrowickQuery* object);
    SmartPointer(const SmartPointer& other) : mBlock(other.mBlock) {
        if (mBlock) mBlock->mCount.fetch_add(1, std::memory_order_relaxed);
    }
    SmartPointer(SmartPointer&& other) noexcept : mBlock(other.mBlock) { other.mBlock = nullptr; }
    ~SmartPointer() { Release(); }

    SmartPointer& operator=(const SmartPointer& other) {
        if (&other == this) return *this;
        Block* taken = other.mBlock;
        if (taken) taken->mCount.fetch_add(1, std::memory_order_relaxed);
        Release();
        mBlock = taken;
        return *this;
    }
    SmartPointer& operator=(SmartPointer&& other) noexcept {
        if (&other == this) return *this;
        Block* taken = other.mBlock;
        other.mBlock = nullptr;
        Release();
        mBlock = taken;
        return *this;
    }

    // Drops this reference; the last one deletes the query and the block.
    inline void Release();

    KComm::MarrowickQuery* Get() const { return mBlock ? mBlock->mObject : nullptr; }
    KComm::MarrowickQuery* operator->() const { return Get(); }
    KComm::MarrowickQuery& operator*() const { return *Get(); }
    bool IsNull() const { return Get() == nullptr; }
    explicit operator bool() const { return !IsNull(); }
    bool HasBlock() const { return mBlock != nullptr; }
    int UseCount() const { return mBlock ? mBlock->mCount.load() : 0; }

    Block* mBlock;
};

namespace KComm {

using QueryRef = SmartPointer<MarrowickQuery>;
// The builder that made a query (any builder function, cast).
using BuilderTag = void (*)();
template <class F>
inline BuilderTag TagOf(F* builder) {
    return reinterpret_cast<BuilderTag>(builder);
}

// An IOBuffer that holds its query while a network transfer reports
// through it, so the query outlives every other reference until the
// transfer's completion; null at all other times.
class QueryBuffer : public IOBuffer {
public:
    QueryBuffer() = default;
    inline ~QueryBuffer() override;
    QueryBuffer(const QueryBuffer&) = delete;
    QueryBuffer& operator=(const QueryBuffer&) = delete;

    QueryRef mQuery;
};

class MarrowickQuery {
public:
    MarrowickQuery() = default;
    MarrowickQuery(const MarrowickQuery&) = delete;
    MarrowickQuery& operator=(const MarrowickQuery&) = delete;
    // Releases the next query first: a chain is owned from its head.
    ~MarrowickQuery() { mNext.Release(); }

    // Progress of this query and the rest of its chain: the mean.
    float Progress() const {
        float sum = 0.0f;
        int count = 0;
        for (const MarrowickQuery* q = this; q; q = q->mNext.Get()) {
            sum += q->mProgress.load();
            ++count;
        }
        return count > 1 ? sum / static_cast<float>(count) : mProgress.load();
    }
    // The reply is a marked text response: at least 16 bytes, the first
    // exactly "->TEXTRESPONSE<-".
    bool IsKespML() const {
        static const char kMarker[] = "->TEXTRESPONSE<-";
        if (!mResult.mData || mResult.mSize < 16) return false;
        for (int i = 0; i < 16; ++i)
            if (mResult.mData[i] != kMarker[i]) return false;
        return true;
    }
    // The block of the SmartPointer that took ownership of the query.
    void* mOwnBlock = nullptr;

    // Where a transfer writes the progress (the atomic holds a plain float).
    float* ProgressSlot() { return reinterpret_cast<float*>(&mProgress); }

    // ---- fields, in this order ----
    String mUnused;  // no role
    String mURL;
    QueryBuffer mPost;    // body: empty for a GET, else uploaded as a form
    QueryBuffer mResult;  // reply, rewound when the query finishes
    std::atomic<bool> mDone{false};
    void* mUserData = nullptr;
    BuilderTag mBuilder = nullptr;
    std::atomic<float> mProgress{0.0f};
    std::function<void()> mUnusedHook;  // no role
    std::function<void(QueryRef)> mOnFinish;
    std::function<bool(QueryRef)> mContinue;
    std::function<void(QueryRef)> mCustomHandler;
    QueryRef mNext;
    bool (*mChainTest)(MarrowickQuery* finished, MarrowickQuery* next) = nullptr;
};

static_assert(sizeof(std::atomic<float>) == sizeof(float) && std::atomic<float>::is_always_lock_free,
              "a transfer writes a query's progress as a plain float");

inline QueryBuffer::~QueryBuffer() { mQuery.Release(); }

}  // namespace KComm

inline SmartPointer<KComm::MarrowickQuery>::SmartPointer(KComm::MarrowickQuery* object)
    : mBlock(object ? new Block{object, 1} : new Block{nullptr, 1}) {
    if (object && !object->mOwnBlock) object->mOwnBlock = mBlock;
}

inline SmartPointer<KComm::MarrowickQuery> SmartPointer<KComm::MarrowickQuery>::Share(KComm::MarrowickQuery* object) {
    SmartPointer shared;
    if (object && object->mOwnBlock) {
        shared.mBlock = static_cast<Block*>(object->mOwnBlock);
        shared.mBlock->mCount.fetch_add(1, std::memory_order_relaxed);
    }
    return shared;
}

inline void SmartPointer<KComm::MarrowickQuery>::Release() {
    Block* block = mBlock;
    mBlock = nullptr;
    if (block && block->mCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete block->mObject;
        delete block;
    }
}
