#pragma once
// Web images: pictures named by an http or https address, fetched into the
// web cache under "cache://" and loaded from there. The cache for an
// address and a stamp (the version the caller wants):
//   base name   "cache://" + URLToFN(address) (no ".")
//   data file   base name + "." + extension, the answer's bytes
//   stamp file  base name + "." + stamp, present once fetched under it
// The extension is the address's text after its last "." when that is 1 to
// 8 ASCII letters and digits, else none (such a picture is fetched anew on
// every request). A stamp must be 1 to 32 ASCII letters, digits, ".", "-"
// and "_"; another is refused.

#include <functional>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_string.h"
#include "engine/foundation/object.h"
#include "engine/sprites/kesp_image.h"

// ImageDownloader transfers in flight (main thread only; never below 0).
extern int gPendingImageDownloads;

// Answers larger than this end as "no data".
constexpr int kWebImageMaxBytes = 32 * 1024 * 1024;

// An error page rather than a picture: fewer than 64 bytes, or a first byte
// "<" with "<html>" or "::KespML" (any case) in the first 100 bytes.
bool IsRejectedWebAnswer(IOBuffer& answer);

// The cache names of an address and a stamp; false when the stamp is
// refused. cacheable is false for an address too long for a file name.
struct WebCacheNames {
    String mBase;
    String mExtension;
    String mDataFile;
    String mStampFile;
    bool mCacheable = true;
};
bool MakeWebCacheNames(const String& address, const String& stamp, WebCacheNames& names);

// Fills the shared image from the web once the transfer has ended; lives on
// the application's update list and kills itself when done.
class ImageDownloader : public Object {
public:
    ImageDownloader(String address, String stamp, SmartPointer<Image> image, float* progress,
                    std::function<void(void*)> completion, void* user);
    ~ImageDownloader() override;
    void Update() override;

    IOBuffer mBuffer;
    SmartPointer<Image> mImage;
    String mAddress;
    String mDataFile;
    String mBaseName;
    String mStampFile;
    String mStamp;
    float* mProgress = nullptr;
    bool mStarted = false;
    std::function<void(void*)> mCompletion;
    void* mUser = nullptr;
    bool mCacheable = true;
};

// The image at once from the cache, else an empty image marked downloading
// that an ImageDownloader fills later (then the completion runs). A refused
// stamp gives an empty image with state kRejected and starts nothing.
SmartPointer<Image> DownloadImage(String address, String stamp, float* progress, std::function<void(void*)> completion,
                                  void* user);
