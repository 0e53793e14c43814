#pragma once
// CloudQueue: files committed under "sandbox://" or "cloud://" are copied to
// the cloud store in the background. Copies are collected in a queue (a
// later copy of a file replaces the earlier one) that sits on the
// application's update list; once no file has come in for a while, the queue
// leaves the list and a sender thread writes it.
//
// Everything except the sender runs on the main thread. A sender owns its
// queue exclusively; only one sender runs at a time, and the main thread
// waits for a running sender before it hands over another queue, so a newer
// copy of a file is never overwritten by an older one. The sender frees the
// entries itself but leaves the emptied queue object to the main thread,
// which destroys it at the next queue operation (a CPU's destructor touches
// the application).

#include <atomic>
#include <cstdint>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_string.h"

namespace CloudQueue {

// One queued file.
struct Entry {
    uint64_t mHash = 0;  // String::GetHash of the key
    String mKey;         // the cloud key
    IOBuffer mData;      // a copy of the file's bytes
};

class CloudQueue : public CPU {
public:
    CloudQueue() = default;
    ~CloudQueue() override;
    CloudQueue(const CloudQueue&) = delete;
    CloudQueue& operator=(const CloudQueue&) = delete;

    // Adds a copy of the data under the key, or replaces the copy of an entry
    // with the same key; holds the countdown at 100 updates or more.
    Entry* Push(const String& key, IOBuffer* data);
    // The countdown; hands the queue to a sender thread when it runs out.
    void Update() override;
    // Deletes every entry.
    void FreeEntries();

    PointerList<Entry*> mEntries;
    int32_t mCountdown = 500;
};

// The queue accepts and writes files only while set.
extern std::atomic<bool> gEnabled;
// A sender is writing a queue.
extern std::atomic<bool> gQueueSending;
// The queue that is collecting files.
extern CloudQueue* gCloudQueue;

// Queues a copy of the data under the key; nothing while disabled or without
// an application.
void Put(const String& key, IOBuffer* data);
// Writes the queue and deletes it (nothing is written while disabled).
void SendCloudQueue(void* queue);
// Writes the collecting queue now: on a new thread when threaded, else here.
// Without threading it first waits for a running sender, so everything
// queued so far is in the store when it returns.
void Dispatch(bool threaded);
// Drops the collecting queue without writing it.
void Kill();
void Enable();
void Disable();

}  // namespace CloudQueue
