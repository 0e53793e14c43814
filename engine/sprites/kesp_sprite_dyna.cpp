// ".dyna" image archives: a sheet whose members are read by name from one
// open archive file next to its single page.

#include <chrono>
#include <cstring>
#include <thread>

#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/sprites/kesp_image.h"
#include "engine/sprites/kesp_sprite.h"
#include "engine/sprites/sprite_graphics.h"

namespace {

bool StreamReadable(const IOBuffer* data) {
    // A cursor at the very end counts as unreadable, which ends the directory loop and lets
    // GetDynaFile notice an unknown name.
    return data && data->mData && !data->mError && data->mCursor >= 0 && data->mCursor < data->mSize;
}

}  // namespace

// A record is a length-prefixed name, the absolute position of the next record, then the data.
// With a 2 byte name at position 0, the header takes 4 + 2 + 4 bytes, so mPosition is 10; a next
// of 30 leaves 20 bytes of data. The first bad record ends the walk, and the entries before it
// stay.
void SpriteBundle::ReadDynaDirectory() {
    IOBuffer& data = *mData;
    while (StreamReadable(&data)) {
        const int start = data.mCursor;
        const int left = data.mSize - start;
        if (left < 4) break;
        int n = 0;
        // Copied without moving the cursor, so ReadString still finds the length in front of the
        // name.
        std::memcpy(&n, data.mData + start, 4);
        // A name longer than the bytes left ends the directory.
        if (n < 0 || n > left - 4) break;
        String name = data.ReadString();
        const int next = data.ReadInt();
        if (data.mError) break;
        // The next member starts after this one's header (its data may be
        // empty) and within the file.
        if (next < data.mCursor || next > data.mSize) break;
        SmartPointer<DynaData> entry(new DynaData);
        entry->mName = name;
        entry->mPosition = data.mCursor;
        mDynaDirectory.Add(entry);
        // next lies beyond this record's header, so each pass moves forward and the loop must end.
        data.Seek(next);
    }
}

bool SpriteBundle::LoadDyna(String name, bool markLoaded) {
    const int before = mLoadCount++;
    if (before > 0) return false;
    if (mLoadingInThread.load() && !mLoaderMark.load()) {
        while (mLoadingInThread.load()) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        return mLoaded.load();
    }
    // "hero" becomes "hero.dyna", and its page is then loaded as "hero".
    if (name.FindI(".dyna") < 0) name += ".dyna";
    bool result = false;
    if (DoesFileExist(name)) {
        // ReadDynaDirectory only appends, so the old directory has to be emptied first.
        DropData();
        mData = new IOBuffer;
        mData->SetFileSource(name.c());
        ReadDynaDirectory();
        String page(name.c());
        page.DeleteI(".dyna");
        mPages.Reset();
        // GetSize keeps its sizes until this array is emptied, so it is reset along with the
        // pages.
        mPageSizes.Reset();
        mPages[0] = GetSpriteGraphics().LoadTextureFile(page.c());
        result = true;
    }
    if (markLoaded) mLoaded = true;
    return result;
}

bool SpriteBundle::LoadDyna(IOBuffer& source, Image& page, bool markLoaded) {
    const int before = mLoadCount++;
    if (before > 0) return false;
    if (mLoadingInThread.load() && !mLoaderMark.load()) {
        while (mLoadingInThread.load()) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        return mLoaded.load();
    }
    const bool any = source.mData && source.mSize > 0;
    if (any) {
        DropData();
        mData = new IOBuffer;
        // The whole buffer is copied, not just the part after the cursor, because the directory's
        // positions are absolute. The Seek then starts the walk where the source stood.
        mData->Copy(&source);
        mData->Seek(source.mCursor);
        ReadDynaDirectory();
        mPages.Reset();
        mPageSizes.Reset();
        mPages[0] = GetSpriteGraphics().LoadTexture(page, 8888);
    }
    if (markLoaded) mLoaded = true;
    return any;
}

// Leaves the load count alone and refuses once a counted load holds the sheet; UnloadDynaDataOnly
// keeps its hands off the stream in that case too.
bool SpriteBundle::LoadDynaDataOnly(String name) {
    if (mLoadCount >= 1) return false;
    if (mLoadingInThread.load() && !mLoaderMark.load()) {
        while (mLoadingInThread.load()) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        return mLoaded.load();
    }
    if (name.FindI(".dyna") < 0) name += ".dyna";
    if (!DoesFileExist(name)) return false;
    DropData();
    mData = new IOBuffer;
    mData->SetFileSource(name.c());
    ReadDynaDirectory();
    return true;
}

void SpriteBundle::UnloadDynaDataOnly() {
    if (mLoadCount == 0) DropData();
}

// The stream returned still belongs to the sheet: the next lookup moves its cursor, and DropData
// deletes it.
IOBuffer* SpriteBundle::PointAtDyna(const char* name) {
    // No archive open: nothing to point at.
    if (!mData) return nullptr;
    const String wanted(name ? name : "");
    for (int i = 0; i < mDynaDirectory.mCount; ++i) {
        const SmartPointer<DynaData>& entry = mDynaDirectory[i];
        if (!entry.IsNull() && entry->mName == wanted) {
            mData->Seek(entry->mPosition);
            return mData;
        }
    }
    mData->SeekEnd();
    return mData;
}

bool SpriteBundle::GetDynaFile(const char* name, IOBuffer& out) {
    IOBuffer* data = PointAtDyna(name);
    if (!StreamReadable(data)) return false;
    // The member is read into a local buffer first, so a failed read leaves out unchanged.
    IOBuffer block;
    data->ReadBuffer(block);
    if (data->mError) {
        // The stream is shared by all members; with the flag left set, StreamReadable would turn
        // down every later request.
        data->mError = false;
        return false;
    }
    out.Reset(true);
    if (block.mSize > 0) out.Copy(&block);
    out.SeekBeginning();
    return true;
}

// Looks only at the directory, so unlike PointAtDyna it leaves the cursor where it was.
bool SpriteBundle::DoesDynaExist(const char* name) {
    if (!mData) return false;
    const String wanted(name ? name : "");
    for (int i = 0; i < mDynaDirectory.mCount; ++i) {
        const SmartPointer<DynaData>& entry = mDynaDirectory[i];
        if (!entry.IsNull() && entry->mName == wanted) return true;
    }
    return false;
}

void SpriteBundle::DumpDyna() {
    if (!mData) return;
    for (int i = 0; i < mDynaDirectory.mCount; ++i) {
        const SmartPointer<DynaData>& entry = mDynaDirectory[i];
        if (!entry.IsNull()) ConsoleOut("Dyna: [%s]", entry->mName.c());
    }
}
