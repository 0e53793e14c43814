#include "engine/app/kesp_cloudqueue.h"

#include <algorithm>

#include "engine/app/kesp_app.h"
#include "engine/foundation/host.h"
#include "engine/platform/os_core_threads.h"

namespace CloudQueue {

std::atomic<bool> gEnabled{false};
std::atomic<bool> gQueueSending{false};
CloudQueue* gCloudQueue = nullptr;

namespace {

// A queue whose entries a sender thread has written and freed; the main
// thread destroys the object itself.
std::atomic<CloudQueue*> aSentQueue{nullptr};

// Main thread.
void CollectSent() { delete aSentQueue.exchange(nullptr); }

// Main thread: lets a running sender finish before anything else is sent.
void WaitForSender() {
    while (gQueueSending.load()) ::Sleep(1);
    CollectSent();
}

// Writes every entry in order (when still enabled), then frees the entries.
// On the main thread the queue is deleted; a sender leaves it to the main
// thread.
void Send(CloudQueue* queue, bool onMainThread) {
    if (!queue) return;
    gQueueSending = true;
    if (gEnabled.load() && gAppPtr) {
        for (int i = 0; i < queue->mEntries.mCount; ++i) {
            Entry* entry = queue->mEntries.mItems[i];
            const IOBuffer& data = entry->mData;
            Host().PutCloud(entry->mKey.c(), data.mData, data.mData ? data.mSize : 0);
            ::Sleep(2);
        }
    }
    queue->FreeEntries();
    if (onMainThread)
        delete queue;
    else
        aSentQueue.store(queue);
    gQueueSending = false;
}

void SenderThread(void* queue) { Send(static_cast<CloudQueue*>(queue), false); }

// Main thread: the collecting queue leaves the update list and is written.
void HandOff(bool threaded) {
    CloudQueue* queue = gCloudQueue;
    WaitForSender();
    gAppPtr->mUpdateList.Remove(queue);
    gCloudQueue = nullptr;
    if (threaded) {
        // Set before the thread runs, so no update or dispatch slips in
        // between.
        gQueueSending = true;
        if (OS_Core::Thread(SenderThread, queue) == 0) return;
        gQueueSending = false;
    }
    Send(queue, true);
}

}  // namespace

// ---------------------------------------------------------------------------
// The queue
// ---------------------------------------------------------------------------

CloudQueue::~CloudQueue() {
    FreeEntries();
    if (gCloudQueue == this) gCloudQueue = nullptr;
}

void CloudQueue::FreeEntries() {
    for (int i = 0; i < mEntries.mCount; ++i) delete mEntries.mItems[i];
    mEntries.Clear();
}

Entry* CloudQueue::Push(const String& key, IOBuffer* data) {
    mCountdown = std::max(mCountdown, 100);
    const uint64_t hash = key.GetHash();
    for (int i = 0; i < mEntries.mCount; ++i) {
        Entry* entry = mEntries.mItems[i];
        if (entry->mHash == hash && entry->mKey == key) {
            if (data)
                entry->mData.Copy(data);
            else
                entry->mData.Reset(true);
            return entry;
        }
    }
    Entry* entry = new Entry;
    entry->mHash = hash;
    // A text of its own: the sender reads it on another thread.
    entry->mKey = String(key.c());
    entry->mKey.mCaseSensitive = key.mCaseSensitive;
    if (data) entry->mData.Copy(data);
    mEntries.Add(entry);
    return entry;
}

void CloudQueue::Update() {
    CollectSent();
    if (gQueueSending.load()) {
        mCountdown = 499;
        return;
    }
    const int32_t before = mCountdown--;
    if (before <= 1 && gEnabled.load() && gAppPtr && gCloudQueue == this) HandOff(true);
    // This queue may belong to the sender now.
}

// ---------------------------------------------------------------------------
// Free functions
// ---------------------------------------------------------------------------

void Put(const String& key, IOBuffer* data) {
    if (!gEnabled.load() || !gAppPtr) return;
    CollectSent();
    if (!gCloudQueue) {
        gCloudQueue = new CloudQueue;
        gAppPtr->mUpdateList.Add(gCloudQueue);
    }
    gCloudQueue->Push(key, data);
}

void SendCloudQueue(void* queue) {
    if (!queue) return;
    WaitForSender();
    Send(static_cast<CloudQueue*>(queue), true);
}

void Dispatch(bool threaded) {
    if (threaded)
        CollectSent();
    else
        WaitForSender();
    if (gEnabled.load() && gAppPtr && gCloudQueue) HandOff(threaded);
}

void Kill() {
    CollectSent();
    CloudQueue* queue = gCloudQueue;
    if (!queue) return;
    gCloudQueue = nullptr;
    if (gAppPtr) gAppPtr->mUpdateList.Remove(queue);
    delete queue;
}

void Enable() { gEnabled = true; }

void Disable() { gEnabled = false; }

}  // namespace CloudQueue
