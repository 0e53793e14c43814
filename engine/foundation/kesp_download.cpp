// Transfers into buffers, the cloud store, and downloaded files.
//
// A background transfer runs on a worker thread into storage of its own and
// hands the bytes over under the transfer lock, and only while the buffer is
// still listed under that transfer's ticket; a buffer that was released,
// reset or restarted meanwhile is never touched, and the bytes are freed.

#include "engine/foundation/kesp_download.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"

int gPendingDownloadCount = 0;

namespace {

// "http://" in front unless the first four characters are "http" (ASCII
// case ignored unless the url is case-sensitive).
String WithScheme(const String& url) {
    bool http = url.mCaseSensitive ? url.CompareS("http", 4) == 0 : url.CompareI("http", 4) == 0;
    return http ? url : String("http://") + url;
}

bool IsEmpty(const String& s) { return s.TerminatedLength() == 0; }

}  // namespace

// ---------------------------------------------------------------------------
// Blocking transfers
// ---------------------------------------------------------------------------

void IOBuffer::Download(const String& url, float* progress) {
    Reset(true);
    String address = WithScheme(url);
    mError = true;
    uint64_t ticket = ListForTransfer(this);
    char* bytes = nullptr;
    int count = 0;
    Host().Download(address.c(), &bytes, &count, progress);
    HandOver(this, ticket, bytes, count, nullptr, false, true);
}

void IOBuffer::Upload(const String& url, IOBuffer* reply, float* progress) {
    if (!mData) return;
    mError = true;
    char* body = mData;
    int bodyCount = mSize > 0 ? mSize : 0;
    char* answer = nullptr;
    int answerCount = 0;
    Host().Upload(url.c(), &body, &bodyCount, progress, &answer, &answerCount);
    IOBuffer* target = reply ? reply : this;
    target->SetMemoryPointerSource(answer, answerCount, true);
    mError = false;
}

// ---------------------------------------------------------------------------
// Background transfers
// ---------------------------------------------------------------------------

void IOBuffer::DownloadA(const String& url, float* progress, TransferDone done) {
    if (IsEmpty(url)) {
        // Nothing to fetch: finish at once with the current content.
        ListForTransfer(this);
        if (progress) *progress = 1.0f;
        if (done)
            done(this);
        else
            IsDownloadOK();
        return;
    }
    Reset(true);
    std::string address = WithScheme(url).c();
    mError = true;
    uint64_t ticket = ListForTransfer(this);
    HostServices* host = &Host();
    IOBuffer* self = this;
    host->StartThread([host, address, ticket, self, progress, done]() {
        char* bytes = nullptr;
        int count = 0;
        host->Download(address.c_str(), &bytes, &count, progress);
        HandOver(self, ticket, bytes, count, nullptr, false, !done);
        // The caller's completion checks IsDownloadOK before touching the buffer.
        if (done) done(self);
    });
}

void IOBuffer::UploadA(const String& url, IOBuffer* reply, float* progress, TransferDone done) {
    if (IsEmpty(url) || !mData || mSize <= 0) {
        ListForTransfer(this);
        if (progress) *progress = 1.0f;
        if (done)
            done(this);
        else
            IsDownloadOK();
        return;
    }
    std::string address = WithScheme(url).c();
    mError = true;
    uint64_t ticket = ListForTransfer(this);
    // The worker sends its own copy, so the owner may release this buffer
    // while the upload runs.
    auto body = std::make_shared<std::vector<char>>(mData, mData + mSize);
    HostServices* host = &Host();
    IOBuffer* self = this;
    host->StartThread([host, address, ticket, self, reply, body, progress, done]() {
        char* sent = body->data();
        int sentCount = static_cast<int>(body->size());
        char* answer = nullptr;
        int answerCount = 0;
        host->Upload(address.c_str(), &sent, &sentCount, progress, &answer, &answerCount);
        HandOver(self, ticket, answer, answerCount, reply, true, !done);
        if (done) done(self);
    });
}

// ---------------------------------------------------------------------------
// Cloud store
// ---------------------------------------------------------------------------

bool IOBuffer::CloudLoad(const String& key) {
    if (!Host().HasCloud()) return false;
    Drop();
    mSize = mCapacity = mCursor = 0;
    mError = true;
    std::vector<char> bytes;
    if (!Host().GetCloud(key.c(), bytes) || bytes.empty()) return false;
    int n = static_cast<int>(bytes.size());
    char* fresh = NewBlock(n);
    std::memcpy(fresh, bytes.data(), bytes.size());
    TakeBlock(fresh, n);
    mError = false;
    return true;
}

bool IOBuffer::CloudSave(const String& key, bool now) {
    if (!Host().HasCloud()) return false;
    int n = mData && mSize > 0 ? mSize : 0;
    if (!now) {
        Host().CloudQueuePut(key.c(), mData, n);
        return true;
    }
    return Host().PutCloud(key.c(), mData, n);
}

void EnumCloud(std::vector<String>& out) {
    if (!Host().HasCloud()) return;
    std::vector<std::string> keys;
    Host().EnumCloud(keys);
    for (const std::string& key : keys) out.push_back(String(key.c_str()));
}

// ---------------------------------------------------------------------------
// Downloaded files
// ---------------------------------------------------------------------------

BufferDownloader::BufferDownloader(const String& url, const String& file, const String& version, float* progress,
                                   std::function<void(void*)> done, void* data)
    : mBuffer(std::make_shared<IOBuffer>()),
      mUrl(url),
      mFile(file),
      mProgress(progress),
      mDone(std::move(done)),
      mData(data),
      mVersion(version) {}

BufferDownloader::~BufferDownloader() = default;

void BufferDownloader::Update() {
    if (mKilled) return;
    if (mWaiting) {
        if (gPendingDownloadCount > 2) return;
        mBuffer->DownloadA(mUrl, mProgress);
        ++gPendingDownloadCount;
        mWaiting = false;
        return;
    }
    if (mBuffer->IsInFlight()) return;
    if (gPendingDownloadCount > 0) --gPendingDownloadCount;
    // The file first, then its marker: an interrupted save leaves no marker,
    // and a failed download leaves neither, so the next call fetches again.
    bool arrived = mBuffer->mData && !mBuffer->mError;
    if (arrived && !IsEmpty(mFile)) {
        mBuffer->CommitFile(mFile.c());
        IOBuffer marker;
        const char* version = mVersion.c();
        marker.WriteRaw(version, static_cast<int>(std::strlen(version)));
        marker.CommitFile((mFile + "." + mVersion).c());
    }
    if (mDone) mDone(mData);
    Kill();
}

std::shared_ptr<IOBuffer> DownloadFile(const String& url, const String& file, const String& version, float* progress,
                                       std::function<void(void*)> done, void* data) {
    if (DoesFileExist(file, version)) {
        auto kept = std::make_shared<IOBuffer>();
        kept->SetFileSource(file.c());
        if (progress) *progress = 1.0f;
        return kept;
    }
    auto downloader = std::make_shared<BufferDownloader>(url, file, version, progress, std::move(done), data);
    std::shared_ptr<IOBuffer> buffer = downloader->mBuffer;
    Host().AddUpdateTask([downloader]() {
        downloader->Update();
        return !downloader->IsKilled();
    });
    return buffer;
}
