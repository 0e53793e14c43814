#pragma once
// Downloaded files kept on disk beside a version marker, fetched in the
// background at most three at a time. The transfers themselves are IOBuffer
// members (Download, DownloadA, Upload, UploadA, IsDownloadOK, CloudLoad,
// CloudSave; see kesp_iobuffer.h).

#include <functional>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/object.h"

// BufferDownloader downloads running; changed on the main thread only.
extern int gPendingDownloadCount;

// Runs one DownloadFile download from the application's update list: waits
// for a free slot, starts the transfer, and when it has ended keeps the file
// and its marker (only after a successful download), calls done and kills
// itself, so that the list destroys it.
class BufferDownloader : public Object {
public:
    BufferDownloader(const String& url, const String& file, const String& version, float* progress,
                     std::function<void(void*)> done, void* data);
    ~BufferDownloader() override;
    // Once per application update, on the main thread.
    void Update() override;

    SmartPointer<IOBuffer> mBuffer;
    String mUrl;
    String mFile;
    bool mWaiting = true;
    float* mProgress = nullptr;
    std::function<void(void*)> mDone;
    void* mData = nullptr;
    String mVersion;
};

// The file's content at once when file and its marker file + "." + version
// exist (progress 1, done not called); otherwise a buffer that fills when a
// BufferDownloader on the update list has fetched url (without an application
// nothing is fetched). A failed download writes nothing, so the next call
// tries again.
SmartPointer<IOBuffer> DownloadFile(const String& url, const String& file, const String& version, float* progress,
                                    std::function<void(void*)> done, void* data);
