// A KComm reply from outside: the bytes answer a level upload through the
// local-server hook. The reply lands whole and rewound, IsKespML answers
// exactly for the 16-byte marker, and the preview goes out exactly when the
// reply's text (up to its first NUL) is "OK" in any case.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/comm/kesp_comm.h"

namespace {

const uint8_t* gBytes = nullptr;
size_t gSize = 0;
int gCalls = 0;

bool Answer(KComm::MarrowickQuery* q) {
    if (gCalls++ == 0 && gSize > 0) q->mResult.WriteRaw(gBytes, static_cast<int>(gSize));
    return true;
}

bool IsOK(const uint8_t* data, size_t size) {
    size_t n = 0;
    while (n < size && data[n] != 0) ++n;
    return n == 2 && (data[0] | 0x20) == 'o' && (data[1] | 0x20) == 'k';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    gBytes = data;
    gSize = size;
    gCalls = 0;
    KComm::SetLocalServer(Answer);
    IOBuffer level, preview;
    level.WriteRaw("L", 1);
    preview.WriteRaw("P", 1);
    KComm::QueryRef first = KComm::LevelSharing_UploadLevel("", "", "", 0, level, preview, "", nullptr);
    KComm::MarrowickQuery* q = first.Get();
    if (!q->mDone.load() || !q->mNext->mDone.load()) std::abort();
    if (q->mResult.mCursor != 0) std::abort();
    if (static_cast<size_t>(q->mResult.mSize > 0 ? q->mResult.mSize : 0) != size) std::abort();
    if (size > 0 && std::memcmp(q->mResult.mData, data, size) != 0) std::abort();
    bool marker = size >= 16 && std::memcmp(data, "->TEXTRESPONSE<-", 16) == 0;
    if (q->IsKespML() != marker) std::abort();
    bool ok = IsOK(data, size);
    if (KComm::PZUploadCallback(q, q->mNext.Get()) != ok) std::abort();
    if (gCalls != (ok ? 2 : 1)) std::abort();
    KComm::SetLocalServer(nullptr);
    return 0;
}
