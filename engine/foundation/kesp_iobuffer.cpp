// IOBuffer: sources, growth, typed reads and writes, strings, blocks, the
// whole-buffer operations, CommitFile, QuickStack and the transfer list.

#include "engine/foundation/kesp_iobuffer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/foundation/text_match.h"

// Implements a byte buffer with a single cursor that files, memory and background transfers can
// fill. Cursor writes get their room from EnsureDataFit; typed reads are checked by CheckRead, and
// once mError is set they return zero. The bytes are either the buffer's own malloc block (mData
// equals mBlock), an adopted new[] array, or borrowed from the caller, and ReleaseStorage picks
// the way to free them from that. A buffer in transfer stands in one global list under a recursive
// lock: ListForTransfer enters it with a ticket, HandOver delivers the bytes for that ticket, and
// FinishLocked takes it off. CommitFile writes the content out and queues it for the cloud where
// the path asks for it.
QuickStack gStack;

namespace {

// ---------------------------------------------------------------------------
// The transfer list. Worker threads finish transfers while the main thread
// releases, resets and refills buffers, so every look at gDownloadingBuffers,
// and every change of a listed buffer's fields made on a worker, happens
// under one lock. Recursive, because a hand-over refills a reply buffer
// through its own source operation.
//
// The list is built at compile time and never destroyed, and the lock is
// made on first use and leaked: buffers with static storage duration in other
// files may still be used before, or destroyed after, this file's statics.
// ---------------------------------------------------------------------------
template <class T>
union Lasting {
    constexpr Lasting() : value() {}
    // A union does not destroy its members by itself, so this empty destructor is what leaves
    // value alive at exit.
    ~Lasting() {}
    T value;
};

constinit Lasting<PointerList<IOBuffer*>> gDownloadingStorage;
// constinit makes the build fail if the list ever needed run-time initialisation, which would
// break its use from other files' static objects.
constinit PointerList<IOBuffer*>& gDownloadingBuffers = gDownloadingStorage.value;
// The next transfer's ticket (under the lock).
constinit uint64_t gNextTicket = 1;

std::recursive_mutex& TransferLock() {
    static std::recursive_mutex* lock = new std::recursive_mutex;
    return *lock;
}

// The finishing step, under the lock. Only the pointer value is compared
// before the buffer is known to be listed: a released buffer is never
// dereferenced.
bool FinishLocked(IOBuffer* buffer) {
    int at = gDownloadingBuffers.Find(buffer);
    // Not listed means that the transfer was already finished or dropped, or that none was
    // started, so a second call for the same transfer answers false.
    if (at < 0) return false;
    HostServices& host = Host();
    // The buffer stays listed in this case, so a later call can still finish it.
    if (!host.HasApp() || host.AppIsQuit()) return false;
    gDownloadingBuffers.Remove(at);
    buffer->mFlags &= static_cast<uint8_t>(~IOBuffer::kInFlight);
    buffer->mCapacity = buffer->mSize;
    // Without data the error flag stays as it was, so a transfer that brought nothing does not
    // turn into a success.
    if (buffer->mData) buffer->mError = false;
    return true;
}

constexpr int kMaxSize = INT_MAX;

}  // namespace

// ---------------------------------------------------------------------------
// Transfer list
// ---------------------------------------------------------------------------

namespace DownloadingBuffers {
bool Contains(const IOBuffer* buffer) {
    std::lock_guard<std::recursive_mutex> guard(TransferLock());
    return gDownloadingBuffers.Find(const_cast<IOBuffer*>(buffer)) >= 0;
}
int Count() {
    std::lock_guard<std::recursive_mutex> guard(TransferLock());
    return gDownloadingBuffers.mCount;
}
}  // namespace DownloadingBuffers

uint64_t IOBuffer::ListForTransfer(IOBuffer* buffer) {
    std::lock_guard<std::recursive_mutex> guard(TransferLock());
    uint64_t ticket = gNextTicket++;
    gDownloadingBuffers.mUnique = true;
    gDownloadingBuffers.Add(buffer);
    // Listing a buffer again replaces its ticket. If ticket 5 is still running when the buffer is
    // listed with 6, the hand-over for 5 no longer matches and its bytes are dropped.
    buffer->mTransferTicket = ticket;
    buffer->mFlags |= kInFlight;
    return ticket;
}

bool IOBuffer::HandOver(IOBuffer* buffer, uint64_t ticket, char* bytes, int count, IOBuffer* target, bool isReply,
                        bool finish) {
    std::lock_guard<std::recursive_mutex> guard(TransferLock());
    // The order matters: the ticket is read only after the address was found in the list, because
    // a buffer that is not listed may no longer exist.
    if (gDownloadingBuffers.Find(buffer) < 0 || buffer->mTransferTicket != ticket) {
        // bytes belongs to this function on every path and must come from new[]: it is freed here,
        // or adopted by the buffer or the target.
        delete[] bytes;
        return false;
    }
    if (count < 0 || !bytes) count = 0;
    // A reply goes to target, and the listed buffer keeps its own content.
    if (isReply) {
        if (target) {
            target->SetMemoryPointerSource(bytes, count, true);
            // As after a download: no data leaves the error flag set.
            if (count == 0) target->mError = true;
        } else {
            delete[] bytes;
        }
    } else {
        // The owner may have written meanwhile; what the transfer brings wins.
        buffer->ReleaseStorage();
        // Cleared only after the release, which reads this flag to decide whether the old bytes
        // may be freed.
        buffer->mFlags &= static_cast<uint8_t>(~kBorrowed);
        // ReleaseStorage has set mBlock to null, so the new bytes count as an adopted array and
        // are later freed with delete[].
        buffer->mData = count > 0 ? bytes : nullptr;
        if (count == 0) delete[] bytes;
        buffer->mSize = count;
        buffer->mCapacity = count;
    }
    // Without finish the buffer stays listed, although its bytes have arrived, until IsDownloadOK
    // takes it off.
    if (finish) FinishLocked(buffer);
    return true;
}

bool IOBuffer::IsDownloadOK() { return IsDownloadOK(this); }

bool IOBuffer::IsDownloadOK(void* buffer) {
    // The list is searched by address before anything of the buffer is touched.
    std::lock_guard<std::recursive_mutex> guard(TransferLock());
    return FinishLocked(static_cast<IOBuffer*>(buffer));
}

void IOBuffer::SetDownloading(bool on) {
    if (on)
        ListForTransfer(this);
    else
        Unlist();
}

bool IOBuffer::IsInFlight() const {
    // Under the lock because a worker may be clearing the flag in HandOver.
    std::lock_guard<std::recursive_mutex> guard(TransferLock());
    return (mFlags & kInFlight) != 0;
}

void IOBuffer::Unlist() {
    // Taking the lock waits for a hand-over in progress. Afterwards the transfer finds the buffer
    // unlisted and leaves its fields alone.
    std::lock_guard<std::recursive_mutex> guard(TransferLock());
    gDownloadingBuffers.Remove(this);
    mFlags &= static_cast<uint8_t>(~kInFlight);
}

// ---------------------------------------------------------------------------
// Storage
// ---------------------------------------------------------------------------

int IOBuffer::Reserved() const {
    if (!mData) return 0;
    // The buffer's own block may be larger than mCapacity shows, because EnsureDataFit reserves
    // ahead. For adopted or borrowed bytes mCapacity is all that is known.
    if (mData == mBlock && !(mFlags & kBorrowed)) return mBlockSize;
    return mCapacity < 0 ? 0 : mCapacity;
}

// Out of line, so the compiler does not pair a realloc'd block with the
// delete[] branch it can never reach.
[[gnu::noinline]] static void FreeAdopted(char* bytes) { delete[] bytes; }

void IOBuffer::ReleaseStorage() {
    if (mData && !(mFlags & kBorrowed)) {
        // The allocation decides the call: only the block from malloc or realloc may go to free,
        // while an adopted array needs delete[]. Size, capacity, cursor and flags are left for the
        // caller to set.
        if (mData == mBlock)
            std::free(mData);
        else
            FreeAdopted(mData);
    }
    mData = nullptr;
    mBlock = nullptr;
    mBlockSize = 0;
}

void IOBuffer::Drop() {
    // Leave the list first: a transfer that hands its bytes over after this
    // point finds the buffer gone and frees them itself.
    Unlist();
    ReleaseStorage();
    // After ReleaseStorage, which would otherwise take borrowed bytes for its own and free them.
    mFlags &= static_cast<uint8_t>(~kBorrowed);
}

char* IOBuffer::NewBlock(int count) {
    // malloc rather than new[], so that EnsureDataFit can grow the block with realloc. A count of
    // zero or less gives null.
    return count > 0 ? static_cast<char*>(std::malloc(static_cast<size_t>(count))) : nullptr;
}

void IOBuffer::TakeBlock(char* block, int count) {
    // The old storage must have been released before, since both pointers are overwritten. A null
    // block leaves an empty buffer whatever count says.
    mData = mBlock = block;
    mBlockSize = block ? count : 0;
    mSize = mCapacity = mBlockSize;
    mCursor = 0;
}

void IOBuffer::TakeOwned(char* bytes, int count) {
    mData = bytes;
    // A null mBlock marks the bytes as an adopted array, to be freed with delete[]. The borrowed
    // flag is not touched here, so callers clear it first through Drop.
    mBlock = nullptr;
    mBlockSize = 0;
    mSize = mCapacity = bytes ? count : 0;
    mCursor = 0;
}

IOBuffer::~IOBuffer() {
    Unlist();
    ReleaseStorage();
}

void IOBuffer::SetFileSource(const char* path) {
    Drop();
    mSize = mCapacity = 0;
    mCursor = 0;
    // Set before the read and cleared only after it succeeded. CopyFile relies on this to tell an
    // unreadable source from an empty one.
    mError = true;
    int count = 0;
    char* bytes = Host().ReadFile(path, &count);
    if (!bytes) return;
    TakeOwned(bytes, count < 0 ? 0 : count);
    mError = false;
}

void IOBuffer::SetFileSource(const char* path, int count) {
    if (count < 0) count = 0;
    Drop();
    mSize = count;
    mCapacity = 0;
    mCursor = 0;
    mError = true;
    char* bytes = Host().ReadPartialFile(path, count);
    if (!bytes) {
        // Nothing to read: a size without storage would invite reads of it.
        mSize = 0;
        return;
    }
    TakeOwned(bytes, count);
    mError = false;
}

void IOBuffer::SetMemorySource(const void* bytes, int count) {
    // Copied before Drop, because bytes may point into the storage that Drop frees. Null or a
    // count of zero gives an empty buffer without an error.
    char* fresh = bytes ? NewBlock(count) : nullptr;
    if (fresh) std::memcpy(fresh, bytes, static_cast<size_t>(count));
    Drop();
    TakeBlock(fresh, count);
    mError = false;
}

void IOBuffer::SetMemoryPointerSource(void* bytes, int count, bool own) {
    char* b = static_cast<char*>(bytes);
    // Storage that is already the buffer's own and is handed back must survive, so it is not
    // released.
    if (b != mData) ReleaseStorage();
    if (count <= 0 || !b) {
        // Ownership of storage that holds nothing still passes to us.
        if (own && b && b != mData) delete[] b;
        Reset(true);
        return;
    }
    // The buffer's own block handed back stays its own block.
    bool ownBlock = b == mData && b == mBlock && !(mFlags & kBorrowed);
    // Without own the caller keeps the bytes, and they must outlive their use here: kBorrowed
    // stops ReleaseStorage from freeing them.
    if (own || ownBlock)
        mFlags &= static_cast<uint8_t>(~kBorrowed);
    else
        mFlags |= kBorrowed;
    Unlist();
    mData = b;
    // Foreign bytes must not look like the malloc block, or they would be freed or reallocated the
    // wrong way.
    if (!ownBlock) {
        mBlock = nullptr;
        mBlockSize = 0;
    }
    mSize = mCapacity = count;
    mCursor = 0;
    mError = false;
}

void IOBuffer::LoadFromString(const String& text) {
    const char* t = text.c();
    // The terminating zero is not stored: "abc" gives a buffer of 3 bytes.
    int length = static_cast<int>(std::strlen(t));
    char* fresh = NewBlock(length);
    if (fresh) std::memcpy(fresh, t, static_cast<size_t>(length));
    Drop();
    TakeBlock(fresh, length);
    // An empty text gets no block and so leaves the error set, unlike an empty SetMemorySource.
    mError = true;
    if (!fresh) return;
    mError = false;
}

void IOBuffer::Reset(bool freeData) {
    Unlist();
    // Reset(false) keeps the buffer's storage and capacity for reuse, but borrowed bytes are let
    // go in either case.
    if (freeData || (mFlags & kBorrowed)) {
        ReleaseStorage();
        mCapacity = 0;
    }
    mSize = 0;
    mCursor = 0;
    mError = false;
    // Comes last because ReleaseStorage still needs the borrowed flag. It also lifts a refusal set
    // by RefuseWrites.
    mFlags = 0;
}

bool IOBuffer::EnsureDataFit(int count) {
    if (mFlags & kWritesRefused) return false;
    if (count < 0 || mCursor < 0) return false;
    // The room is counted from the cursor, not from the end of the content. The wider type keeps
    // the sum from overflowing before it is compared with the limit.
    long long end = static_cast<long long>(mCursor) + count;
    if (end > kMaxSize) return false;
    int oldSize = mData && mSize > 0 ? mSize : 0;
    // Writing inside the existing content changes neither size nor capacity, so overwriting the
    // middle does not cut off the rest.
    if (mData && end <= oldSize) return true;
    // mCapacity follows the content exactly, while Reserved tells what the storage really holds;
    // memory is allocated only when the second is exceeded.
    if (end > mCapacity || !mData) {
        if (end > Reserved()) {
            // Exact-fit as far as size and capacity tell, geometric behind them.
            long long reserve = std::max<long long>(end, std::max<long long>(2LL * Reserved(), 64));
            // The first 4-byte write to an empty buffer reserves 64 bytes but shows a capacity of
            // 4. The next allocation comes when the end passes 64, and then reserves 128. Doubling
            // keeps many small writes from copying the content each time.
            if (reserve > kMaxSize) reserve = kMaxSize;
            // Only bytes that the storage really holds are carried over; if mSize claims more, the
            // difference is filled with zeros below.
            int keep = std::min(oldSize, Reserved());
            char* block;
            if (mData && mData == mBlock && !(mFlags & kBorrowed)) {
                // The buffer's own block: grows in place where the allocator can.
                block = static_cast<char*>(std::realloc(mData, static_cast<size_t>(reserve)));
                // realloc leaves the old block valid when it fails, so the buffer is unchanged and
                // still usable.
                if (!block) return false;
            } else {
                // Adopted or borrowed storage moves into a block of our own.
                block = static_cast<char*>(std::malloc(static_cast<size_t>(reserve)));
                if (!block) return false;
                if (keep > 0) std::memcpy(block, mData, static_cast<size_t>(keep));
                // Only after the copy, since the old bytes are its source.
                ReleaseStorage();
                mFlags &= static_cast<uint8_t>(~kBorrowed);
            }
            if (keep < oldSize) std::memset(block + keep, 0, static_cast<size_t>(oldSize - keep));
            mData = mBlock = block;
            mBlockSize = static_cast<int>(reserve);
        }
        mCapacity = static_cast<int>(end);
    }
    // Never leave stale bytes between the old end and the cursor.
    if (mCursor > oldSize) std::memset(mData + oldSize, 0, static_cast<size_t>(mCursor - oldSize));
    // The size already includes bytes not yet written, so the caller has to fill them and move the
    // cursor itself.
    mSize = static_cast<int>(end);
    return true;
}

void IOBuffer::RefuseWrites(bool refuse) {
    // The flag is tested by EnsureDataFit and Append. Operations that replace the whole content,
    // such as SetMemorySource, do not ask for it.
    if (refuse)
        mFlags |= kWritesRefused;
    else
        mFlags &= static_cast<uint8_t>(~kWritesRefused);
}

// ---------------------------------------------------------------------------
// Typed reads and writes
// ---------------------------------------------------------------------------

int IOBuffer::CheckRead(int n) {
    // Being exactly at the end is no error, so a reader may run up to it. With size 6, reading an
    // int at cursor 4 finds 2 bytes, sets the error and answers -1; at cursor 6 it answers 1 and
    // sets nothing.
    if (!mData || mError || mCursor >= mSize) return 1;
    if (mCursor < 0 || mSize - mCursor < n) {
        mError = true;
        return -1;
    }
    return 0;
}

template <class T>
T IOBuffer::ReadValue() {
    // A failed read gives zero and leaves the cursor where it is.
    if (CheckRead(static_cast<int>(sizeof(T))) != 0) return T(0);
    T value;
    // Copied bytewise because the cursor need not be aligned for T. The bytes are in the machine's
    // own order.
    std::memcpy(&value, mData + mCursor, sizeof(T));
    mCursor += static_cast<int>(sizeof(T));
    return value;
}

template <class T>
void IOBuffer::WriteValue(T value) {
    // A write that finds no room or is refused is dropped without setting mError, and the cursor
    // stays.
    if (!EnsureDataFit(static_cast<int>(sizeof(T)))) return;
    std::memcpy(mData + mCursor, &value, sizeof(T));
    mCursor += static_cast<int>(sizeof(T));
}

char IOBuffer::ReadChar() { return ReadValue<char>(); }
unsigned char IOBuffer::ReadUChar() { return ReadValue<unsigned char>(); }
// Only the lowest bit counts, so a stored 2 reads as false.
bool IOBuffer::ReadBool() { return (ReadValue<unsigned char>() & 1) != 0; }
short IOBuffer::ReadShort() { return ReadValue<short>(); }
unsigned short IOBuffer::ReadUShort() { return ReadValue<unsigned short>(); }
short IOBuffer::ReadVBIndex() { return ReadValue<short>(); }
int IOBuffer::ReadInt() { return ReadValue<int>(); }
unsigned int IOBuffer::ReadUInt() { return ReadValue<unsigned int>(); }
float IOBuffer::ReadFloat() { return ReadValue<float>(); }
long long IOBuffer::ReadLongLong() { return ReadValue<long long>(); }
double IOBuffer::ReadDouble() { return ReadValue<double>(); }

void IOBuffer::WriteChar(char value) { WriteValue(value); }
void IOBuffer::WriteUChar(unsigned char value) { WriteValue(value); }
void IOBuffer::WriteBool(bool value) { WriteValue(static_cast<unsigned char>(value ? 1 : 0)); }
void IOBuffer::WriteShort(short value) { WriteValue(value); }
void IOBuffer::WriteUShort(unsigned short value) { WriteValue(value); }
void IOBuffer::WriteVBIndex(short value) { WriteValue(value); }
void IOBuffer::WriteInt(int value) { WriteValue(value); }
void IOBuffer::WriteUInt(unsigned int value) { WriteValue(value); }
void IOBuffer::WriteFloat(float value) { WriteValue(value); }
void IOBuffer::WriteLongLong(long long value) { WriteValue(value); }
void IOBuffer::WriteDouble(double value) { WriteValue(value); }

// ---------------------------------------------------------------------------
// Peeks
// ---------------------------------------------------------------------------

char IOBuffer::PeekChar(int offset) {
    if (!mData || mError || mCursor >= mSize) return 0;
    // A negative offset looks back before the cursor. The wider type keeps a large one from
    // wrapping into the valid range.
    long long at = static_cast<long long>(mCursor) + offset;
    if (at < 0 || at >= mSize) {
        mError = true;
        return 0;
    }
    return mData[at];
}

bool IOBuffer::IsPeekString(int offset, const char* text) {
    if (!mData || mError || mCursor >= mSize) return false;
    // An empty or null text matches wherever there is still something to read.
    if (!text || !*text) return true;
    long long at = static_cast<long long>(mCursor) + offset;
    if (at < 0 || at >= mSize) {
        mError = true;
        return false;
    }
    size_t length = std::strlen(text);
    // A text longer than what is left simply does not match; only an offset outside the buffer
    // sets the error.
    if (static_cast<long long>(length) > mSize - at) return false;
    return std::memcmp(mData + at, text, length) == 0;
}

int IOBuffer::PeekReadBytes() {
    // The cursor stays, so this shows the count in front of a string or block before it is read.
    // One to three bytes left set the error, as in a read.
    if (CheckRead(4) != 0) return 0;
    int n;
    std::memcpy(&n, mData + mCursor, 4);
    return n;
}

// ---------------------------------------------------------------------------
// Strings
// ---------------------------------------------------------------------------

void IOBuffer::WriteString(const char* text) {
    // Asking for one byte first lets a buffer that refuses writes return before the text is looked
    // at.
    if (!EnsureDataFit(1)) return;
    if (!text) text = "";
    size_t length = std::strlen(text);
    // Leaves room in an int for the terminating zero and the 4-byte count.
    if (length >= static_cast<size_t>(kMaxSize) - 8) return;
    // The stored count includes the terminating zero: "abc" is written as 4 and four bytes, 8 in
    // all, and a null text as 1 and a single zero.
    WriteInt(static_cast<int>(length + 1));
    WriteRaw(text, static_cast<int>(length + 1));
}

void IOBuffer::WriteString(const String& text) { WriteString(text.c()); }

String IOBuffer::ReadString() {
    if (CheckRead(4) != 0) return String();
    int n;
    std::memcpy(&n, mData + mCursor, 4);
    mCursor += 4;
    // A damaged length gives an empty text; the next read starts after it.
    if (n < 0 || static_cast<long long>(mCursor) + n > mSize) return String();
    if (mCursor == mSize) return String();
    const char* start = mData + mCursor;
    int available = mSize - mCursor;
    const void* nul = std::memchr(start, 0, static_cast<size_t>(available));
    int length = nul ? static_cast<int>(static_cast<const char*>(nul) - start) : available;
    String text;
    text.SetBytes(start, length);
    // The cursor moves by the stored count, not by the text's length, so the zero and whatever
    // follows it inside the block are skipped.
    mCursor += n;
    return text;
}

// ---------------------------------------------------------------------------
// Raw bytes and blocks
// ---------------------------------------------------------------------------

void IOBuffer::WriteRaw(const void* bytes, int n) {
    if (n <= 0) return;
    // The source may lie in this buffer's own storage, which growing moves.
    const char* src = static_cast<const char*>(bytes);
    std::vector<char> copy;
    // Compared as integers, because ordering pointers into different allocations has no defined
    // meaning in C++.
    auto at = reinterpret_cast<std::uintptr_t>(src);
    auto base = reinterpret_cast<std::uintptr_t>(mData);
    if (src && mData && at >= base && at < base + static_cast<std::uintptr_t>(Reserved())) {
        copy.assign(src, src + n);
        src = copy.data();
    }
    if (!EnsureDataFit(n)) return;
    // A null source writes n zero bytes.
    if (src)
        std::memcpy(mData + mCursor, src, static_cast<size_t>(n));
    else
        std::memset(mData + mCursor, 0, static_cast<size_t>(n));
    mCursor += n;
}

void IOBuffer::ReadRaw(void* dest, int n) {
    if (n <= 0) {
        // Zero bytes are a successful read of nothing, a negative count is an error.
        if (n < 0) mError = true;
        return;
    }
    bool fits = mData && mCursor >= 0 && static_cast<long long>(mCursor) + n <= mSize;
    // All or nothing: a read that does not fit fills dest with zeros, sets the error and leaves
    // the cursor. Unlike the typed reads, it also treats standing at the end as an error.
    if (!fits) {
        if (dest) std::memset(dest, 0, static_cast<size_t>(n));
        mError = true;
        return;
    }
    // With a null dest the bytes are only skipped.
    if (dest) std::memcpy(dest, mData + mCursor, static_cast<size_t>(n));
    mCursor += n;
}

void IOBuffer::WriteBytes(const void* bytes, int n) {
    if (!EnsureDataFit(1)) return;
    // The count must match what follows, so null bytes are written as an empty block with count 0.
    if (n < 0 || !bytes) n = 0;
    WriteInt(n);
    WriteRaw(bytes, n);
}

int IOBuffer::ReadBytes(void* dest, int destCapacity) {
    if (!mData || mError || mCursor >= mSize) {
        if (mCursor > mSize) mError = true;
        return 0;
    }
    if (CheckRead(4) != 0) return 0;
    int n;
    std::memcpy(&n, mData + mCursor, 4);
    mCursor += 4;
    // A null dest counts as no room, so only an empty block can then be read.
    if (destCapacity < 0 || !dest) destCapacity = 0;
    if (n < 0) {
        mError = true;
        return 0;
    }
    if (n > destCapacity || static_cast<long long>(mCursor) + n > mSize) {
        // A stored count of 10 with room for 4 clears those 4 bytes, so the caller does not see
        // old content. The cursor stays just behind the count, not behind the block.
        int clear = std::min(n, destCapacity);
        if (clear > 0) std::memset(dest, 0, static_cast<size_t>(clear));
        mError = true;
        return 0;
    }
    if (n > 0) std::memcpy(dest, mData + mCursor, static_cast<size_t>(n));
    mCursor += n;
    return n;
}

void IOBuffer::WriteBuffer(IOBuffer& inner) {
    int n = inner.mData && inner.mSize > 0 ? inner.mSize : 0;
    if (&inner == this) {
        // Copied first, since WriteInt changes the size and may overwrite or move the very bytes
        // to be written. What goes in is the content from before the call.
        std::vector<char> copy(mData, mData + n);
        WriteInt(n);
        WriteRaw(copy.data(), n);
        return;
    }
    WriteInt(n);
    WriteRaw(inner.mData, n);
}

void IOBuffer::ReadBuffer(IOBuffer& inner) {
    if (&inner == this) {
        // Reading a buffer into itself would wipe what it reads.
        mError = true;
        return;
    }
    // Emptied before anything is read, so a damaged or empty block leaves inner empty.
    inner.Reset(true);
    int n = ReadInt();
    if (n == 0) return;
    if (n < 0 || static_cast<long long>(mCursor) + n > mSize) {
        mError = true;
        return;
    }
    char* bytes = NewBlock(n);
    std::memcpy(bytes, mData + mCursor, static_cast<size_t>(n));
    // inner gets a copy of its own with the cursor at 0, independent of this buffer's storage.
    inner.TakeBlock(bytes, n);
    mCursor += n;
}

// ---------------------------------------------------------------------------
// Positioning and whole-buffer operations
// ---------------------------------------------------------------------------

void IOBuffer::Rewind(int n) {
    long long at = static_cast<long long>(mCursor) - n;
    // Stops at 0 but not at mSize: a negative n may move the cursor past the end, and
    // EnsureDataFit then zeroes the gap on the next write.
    mCursor = at < 0 ? 0 : static_cast<int>(std::min<long long>(at, kMaxSize));
}

void IOBuffer::FastForward(int n) {
    long long at = static_cast<long long>(mCursor) + n;
    // Stops at the end: with size 10 and cursor 8, going 5 forward gives 10.
    if (at > mSize) at = mSize;
    mCursor = at < 0 ? 0 : static_cast<int>(at);
}

String IOBuffer::ToString(int max) {
    if (mSize <= 0 || !mData) return String();
    // A max of zero or less, or one beyond the size, means the whole buffer. The cursor plays no
    // part, and the text ends at the first zero byte.
    int limit = (max <= 0 || max >= mSize) ? mSize : max;
    const void* nul = std::memchr(mData, 0, static_cast<size_t>(limit));
    int length = nul ? static_cast<int>(static_cast<const char*>(nul) - mData) : limit;
    String text;
    text.SetBytes(mData, length);
    return text;
}

bool IOBuffer::IsBinary() {
    if (!mData || mSize <= 0) return false;
    // Only the first million bytes are searched, which bounds the cost; a zero byte after them
    // goes unnoticed.
    int limit = std::min(mSize, 1000000);
    return std::memchr(mData, 0, static_cast<size_t>(limit)) != nullptr;
}

void IOBuffer::Dump(const String& name) {
    ConsoleOut("IOBuffer::Dump(%s)", name.c());
    if (!mData) return;
    for (int i = 0; i < mSize; ++i) {
        // Signed on every platform, whatever plain char is there: a byte of 255 is shown as -1.
        int value = static_cast<signed char>(mData[i]);
        ConsoleOut("[%d] = %d (%c)", i, value, value);
    }
}

void IOBuffer::ExportAsCCharList(const String& path) {
    String text = Sprintf("char aCharList[%d]={", mSize < 0 ? 0 : mSize);
    std::string body;
    for (int i = 0; mData && i < mSize; ++i) {
        body += i == 0 ? "" : ",";
        body += std::to_string(static_cast<int>(static_cast<signed char>(mData[i])));
    }
    text += body.c_str();
    text += "};";
    IOBuffer out;
    out.WriteLine(text);
    out.CommitFile(path.c());
}

void IOBuffer::Copy(IOBuffer* other) {
    if (!other || other == this) return;
    int n = other->mData && other->mSize > 0 ? other->mSize : 0;
    // When the storage is large enough, only the bytes and the size change and the cursor stays.
    // Otherwise a new block is taken and the cursor comes from other.
    if (mCapacity >= other->mCapacity && n <= Reserved()) {
        // memmove because other may be borrowing this same storage.
        if (n > 0) std::memmove(mData, other->mData, static_cast<size_t>(n));
        mSize = n;
        return;
    }
    char* fresh = NewBlock(n);
    if (fresh) std::memcpy(fresh, other->mData, static_cast<size_t>(n));
    int cursor = other->mCursor;
    Drop();
    TakeBlock(fresh, n);
    mCursor = cursor;
}

void IOBuffer::Copy(IOBuffer* other, int from, int n) {
    if (!other) return;
    int otherSize = other->mData && other->mSize > 0 ? other->mSize : 0;
    // With size 10, from 4 and n 6 just fit, while from 5 and n 6 end at 11 and fail. A range that
    // does not fit leaves the buffer empty with the error set.
    bool valid = from >= 0 && n >= 0 && static_cast<long long>(from) + n <= otherSize;
    char* fresh = valid ? NewBlock(n) : nullptr;
    // Copied before Drop, so other may be this buffer, which is then cut down to the range.
    if (fresh) std::memcpy(fresh, other->mData + from, static_cast<size_t>(n));
    Drop();
    TakeBlock(fresh, n);
    if (!valid) mError = true;
}

void IOBuffer::Copy(const char* bytes, int n) {
    if (!bytes || n < 0) n = 0;
    if (mCapacity >= n && n <= Reserved()) {
        // bytes may lie inside this buffer's own storage, so the ranges can overlap.
        if (n > 0) std::memmove(mData, bytes, static_cast<size_t>(n));
        mSize = n;
        return;
    }
    char* fresh = NewBlock(n);
    if (fresh) std::memcpy(fresh, bytes, static_cast<size_t>(n));
    Drop();
    TakeBlock(fresh, n);
}

void IOBuffer::Append(IOBuffer* other) {
    if (!other || (mFlags & kWritesRefused)) return;
    int n = other->mData && other->mSize > 0 ? other->mSize : 0;
    if (n == 0) return;
    // Taken first because other may be this buffer; "ab" appended to itself gives "abab".
    std::vector<char> copy(other->mData, other->mData + n);
    int cursor = mCursor;
    // WriteRaw writes at the cursor, so the cursor visits the end and is put back afterwards; a
    // reader's position is not disturbed.
    mCursor = mSize < 0 ? 0 : mSize;
    WriteRaw(copy.data(), n);
    mCursor = cursor;
}

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

bool IOBuffer::CommitFile(const char* path) {
    if (!path) return false;
    // A buffer without data writes an empty file.
    int n = mData && mSize > 0 ? mSize : 0;
    bool written = Host().WriteFile(path, mData, n);
    // A file that could not be written is not queued for the cloud copy
    // either: the two stay as they were, together.
    if (!written || !IsAutoCloudLocation(path)) return written;
    String key = FilenameToCloudKey(path);
    if (Host().HasCloud()) Host().CloudQueuePut(key.c(), mData, n);
    return written;
}

bool IsAutoCloudLocation(const char* path) {
    HostServices& host = Host();
    // Without a running application that has the feature switched on, every path counts as local,
    // and file operations leave the cloud alone.
    if (!host.HasApp() || !host.AppAutoCloud() || host.AppStopped()) return false;
    std::string location = host.GetStorageLocation(path ? path : "");
    const char* l = location.c_str();
    if (Utils::ContainsIgnoringCase(l, ".nocloud")) return false;
    return Utils::StartsWithIgnoringCase(l, "sandbox://") || Utils::StartsWithIgnoringCase(l, "cloud://");
}

// ---------------------------------------------------------------------------
// QuickStack
// ---------------------------------------------------------------------------

void QuickStack::Pop(void* dest, int n) {
    // The cursor is the top of the stack. With cursor 12 and n 4 it goes back to 8, the read moves
    // it to 12 again, and the second Rewind returns it to 8, so the next write overwrites the
    // popped bytes.
    Rewind(n);
    ReadRaw(dest, n);
    Rewind(n);
}
