// Web images: the blocking load, the cache-only load and background
// downloads through ImageDownloader.

#include "engine/sprites/kesp_web_image.h"

#include <atomic>
#include <cstring>
#include <string>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/foundation/text_match.h"

int gPendingImageDownloads = 0;

namespace {

// The longest URLToFN text that still leaves room in a file name (255
// bytes) for "." and the longest stamp.
constexpr size_t kLongestCacheName = 200;

// Plain ranges are used because std::isalnum depends on the locale and is undefined for negative
// char values.
bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The stamp becomes the end of a file name, so separators such as a slash or a colon must not get
// through.
bool IsValidStamp(const char* stamp) {
    const size_t n = std::strlen(stamp);
    if (n < 1 || n > 32) return false;
    for (size_t i = 0; i < n; ++i)
        if (!IsAsciiAlnum(stamp[i]) && stamp[i] != '.' && stamp[i] != '-' && stamp[i] != '_') return false;
    return true;
}

// A file name for an answer that cannot be cached under its own name.
String ScratchName(const String& extension) {
    // The counter gives each call in this process its own name, so two scratch files cannot
    // overwrite each other. fetch_add returns the old value, making the first number 0.
    static std::atomic<int> counter{0};
    return Sprintf("cache://webimage_scratch_%d.%s", counter.fetch_add(1), extension.c());
}

// Loads the answer into the image through a scratch file, then removes it.
void LoadUncached(Image& image, IOBuffer& answer, const String& extension) {
    const String scratch = ScratchName(extension);
    if (answer.CommitFile(scratch.c())) image.Load(scratch);
    // Runs after a failed commit as well, so a partly written file is not left behind.
    RemoveFile(scratch);
}

// The transfer's bytes; false when it brought none or too many.
bool HasData(IOBuffer& buffer) {
    if (buffer.mError || !buffer.mData || buffer.mSize <= 0) return false;
    // An answer of exactly the limit still passes.
    if (buffer.mSize > kWebImageMaxBytes) {
        ConsoleOut("Web image answer of %d bytes is beyond the limit of %d", buffer.mSize, kWebImageMaxBytes);
        return false;
    }
    return true;
}

}  // namespace

bool IsRejectedWebAnswer(IOBuffer& answer) {
    // The size test comes first, so reading the first byte below is within the data.
    if (!answer.mData || answer.mSize < 64) return true;
    // Any other first byte settles the matter without a text search, so words that happen to occur
    // inside picture data cannot cause a rejection.
    if (answer.mData[0] != '<') return false;
    const std::string head(answer.ToString(100).c());
    return Utils::ContainsIgnoringCase(head, "<html>") || Utils::ContainsIgnoringCase(head, "::KespML");
}

bool MakeWebCacheNames(const String& address, const String& stamp, WebCacheNames& names) {
    // A refused stamp returns before anything is written, so names keeps the values the caller
    // passed in.
    if (!IsValidStamp(stamp.c())) return false;
    const String fileName = URLToFN(address);
    names.mBase = String("cache://") + fileName;
    // The extension goes into a file name: only a plain one is kept.
    String tail = address.GetTail('.');
    const char* t = tail.c();
    const size_t n = std::strlen(t);
    // A tail such as "png?v=2" fails on its punctuation, and the data file then becomes the base
    // name with a bare dot.
    bool plain = n >= 1 && n <= 8;
    for (size_t i = 0; plain && i < n; ++i) plain = IsAsciiAlnum(t[i]);
    names.mExtension = plain ? tail : String("");
    names.mDataFile = plain ? URLtoWebCache(address, names.mExtension) : names.mBase + ".";
    names.mStampFile = names.mBase + "." + stamp;
    // A long address still counts as success, because LoadFromWeb needs the extension for its
    // scratch file. At the limit, 200 characters plus a dot and a 32-character stamp make 233,
    // below 255.
    names.mCacheable = std::strlen(fileName.c()) <= kLongestCacheName;
    return true;
}

bool Image::LoadFromWebCache(String address, String stamp) {
    WebCacheNames names;
    if (!MakeWebCacheNames(address, stamp, names) || !names.mCacheable) return false;
    // Both files are needed: a picture fetched under another stamp exists too, but without this
    // stamp's file it counts as out of date.
    if (!DoesImageExist(names.mBase) || !DoesFileExist(names.mStampFile)) return false;
    Load(names.mBase);
    return true;
}

void Image::LoadFromWeb(String address, String stamp) {
    WebCacheNames names;
    if (!MakeWebCacheNames(address, stamp, names)) {
        ConsoleOut("Web image stamp refused for %s", address.c());
        return;
    }
    if (names.mCacheable && DoesImageExist(names.mBase) && DoesFileExist(names.mStampFile)) {
        Load(names.mBase);
        return;
    }
    IOBuffer answer;
    answer.Download(address, nullptr);
    // A failed or rejected transfer returns before any write, so the image and the cached files
    // stay as they were.
    if (!HasData(answer) || IsRejectedWebAnswer(answer)) return;
    if (!names.mCacheable) {
        ConsoleOut("Web image address too long for the cache, not cached: %s", address.c());
        LoadUncached(*this, answer, names.mExtension);
        return;
    }
    // The data goes in before the stamp, because the stamp's presence is what lets a later request
    // skip the fetch.
    answer.CommitFile(names.mDataFile.c());
    // A stamp equal to the extension names the data file itself, whose
    // presence then records the fetch: writing the stamp would replace it.
    if (std::strcmp(names.mStampFile.c(), names.mDataFile.c()) != 0) {
        IOBuffer marker;
        marker.WriteRaw(stamp.c(), static_cast<int>(std::strlen(stamp.c())));
        marker.CommitFile(names.mStampFile.c());
    }
    Load(names.mBase);
}

ImageDownloader::ImageDownloader(String address, String stamp, SmartPointer<Image> image, float* progress,
                                 std::function<void(void*)> completion, void* user)
    : mImage(image),
      mAddress(address),
      mStamp(stamp),
      mProgress(progress),
      mCompletion(std::move(completion)),
      mUser(user) {
    // Set in the constructor, so the image reads as downloading even while it waits for a free
    // transfer slot.
    if (!mImage.IsNull()) mImage->mDownloadState |= Image::kDownloading;
    WebCacheNames names;
    // The result is not checked here, so callers must have validated the stamp first, as
    // DownloadImage does. Otherwise the names stay empty.
    MakeWebCacheNames(address, stamp, names);
    mBaseName = names.mBase;
    mStampFile = names.mStampFile;
    mDataFile = names.mDataFile;
    mCacheable = names.mCacheable;
}

ImageDownloader::~ImageDownloader() = default;

// Called repeatedly, each call doing one step: wait for a slot, start the transfer, wait for its
// end, then store the answer and finish.
void ImageDownloader::Update() {
    if (IsKilled()) return;
    if (!mStarted) {
        // At most three transfers started here run at once. A fourth stays unstarted and tries
        // again on its next update.
        if (gPendingImageDownloads >= 3) return;
        mBuffer.DownloadA(mAddress, mProgress);
        ++gPendingImageDownloads;
        mStarted = true;
        return;
    }
    if (DownloadingBuffers::Contains(&mBuffer) || mBuffer.IsInFlight()) return;
    // The slot is given back before the answer is examined, so failed and rejected transfers free
    // it too.
    if (gPendingImageDownloads > 0) --gPendingImageDownloads;
    Image* image = mImage.Get();
    // The complement is computed as an int, hence the cast back to the width of the state. Other
    // bits are kept.
    if (image) image->mDownloadState &= static_cast<uint8_t>(~(Image::kDownloading | Image::kRejected));
    if (HasData(mBuffer)) {
        if (IsRejectedWebAnswer(mBuffer)) {
            if (image) image->mDownloadState = Image::kRejected;
        } else if (!mCacheable) {
            ConsoleOut("Web image address too long for the cache, not cached: %s", mAddress.c());
            // The extension is not stored as a member, so it is recovered from the data file name.
            if (image) LoadUncached(*image, mBuffer, String(mDataFile.GetTail('.').c()));
        } else {
            // The answer is cached even when there is no image to fill, so a later request can
            // find it.
            mBuffer.CommitFile(mDataFile.c());
            // As in LoadFromWeb: never write the stamp over the data file.
            if (std::strcmp(mStampFile.c(), mDataFile.c()) != 0) {
                IOBuffer marker;
                marker.WriteString(mStamp);
                marker.CommitFile(mStampFile.c());
            }
            if (image) image->Load(mBaseName);
        }
    }
    // Runs on failure as well as success, after the image has been updated. The callback must look
    // at the image to learn the outcome: an error page leaves kRejected, while a transfer without
    // data leaves both flags clear.
    if (mCompletion) mCompletion(mUser);
    Kill();
}

SmartPointer<Image> DownloadImage(String address, String stamp, float* progress, std::function<void(void*)> completion,
                                  void* user) {
    SmartPointer<Image> image(new Image);
    WebCacheNames names;
    if (!MakeWebCacheNames(address, stamp, names)) {
        ConsoleOut("Web image stamp refused for %s", address.c());
        image->mDownloadState = Image::kRejected;
        return image;
    }
    // A cache hit returns a finished image and the completion is not called, so callers must
    // handle that case themselves.
    if (image->LoadFromWebCache(address, stamp)) return image;
    ImageDownloader* downloader = new ImageDownloader(address, stamp, image, progress, std::move(completion), user);
    // The update list owns the downloader from here on.
    if (!Host().AddToUpdateList(downloader)) {
        // Undoes the flag set by the constructor, since no update will come to clear it. The
        // completion does not run here, and no slot was taken.
        image->mDownloadState = 0;
        delete downloader;
    }
    return image;
}
