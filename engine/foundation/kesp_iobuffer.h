#pragma once
// IOBuffer: the engine's growable byte buffer with a read/write cursor and a
// sticky error flag. Every file the game stores goes through it, so its byte
// layout is the layout of those files:
//   - integers little-endian two's complement at their own width, float and
//     double as IEEE 754 little-endian, bool as one byte 0 or 1, no padding;
//   - strings as an int32 length (strlen + 1), the bytes and a NUL;
//   - blocks as an int32 count followed by the bytes;
//   - text lines end in CR LF.
//
// End-of-data rules (readers of damaged files rely on them): a typed read at
// or past the end gives 0 without setting the error flag; a read cut off
// inside a value sets it; once it is set every typed read, peek, string,
// block and line read gives 0 or empty until a source, Reset or a finished
// transfer clears it. Writes and ReadRaw ignore the flag.
//
// Hardening (observable only for bad input or bad callers):
//   - no read reads, writes or allocates beyond the data it holds: ReadBytes
//     takes the destination's capacity, ReadBuffer checks the count against
//     the remaining data before it allocates, ReadLine(char*) takes a
//     capacity, a negative cursor counts as damage;
//   - bytes between the old end and a cursor placed beyond it are zero when a
//     write grows the buffer (so CommitFile never writes stale memory);
//   - size and capacity keep their exact-fit values, but owned storage grows
//     geometrically behind them (one allocation per doubling, not per value);
//   - the list of buffers in transfer is guarded by a lock, and a transfer
//     hands its bytes over only while the buffer is still waiting for it.
//
// Storage: the buffer's own storage is malloc'd and grows with realloc;
// storage it adopts (the host's file and transfer bytes, and what
// SetMemoryPointerSource takes with own = true) is new char[] storage, as the
// host hands it out. The buffer releases either kind itself: callers never
// free mData; to keep the bytes, copy them.

#include <bit>
#include <cstdint>
#include <functional>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"

static_assert(std::endian::native == std::endian::little, "IOBuffer stores values in the machine's byte order");

class KespRandom;
class Matrix;
class SuperBits;
struct GlobalID;

// Completion of a background transfer; called with the buffer's address.
using TransferDone = std::function<void(void*)>;

class IOBuffer {
public:
    // Flag bits.
    enum : uint8_t {
        kBorrowed = 1,       // the storage belongs to someone else; never freed here
        kWritesRefused = 2,  // EnsureDataFit refuses, so every write does nothing
        kInFlight = 4,       // a transfer is filling the buffer (listed as downloading)
    };

    // ---- fields, in this order ----------------------------------------------
    char* mData = nullptr;  // storage; null when the buffer holds nothing
    int mSize = 0;          // bytes of content (the end of data)
    int mCapacity = 0;      // bytes the storage holds as far as callers see
    uint8_t mFlags = 0;     // kBorrowed | kWritesRefused | kInFlight
    int mCursor = 0;        // next read or write; may lie beyond mSize
    bool mError = false;    // sticky error flag

    // ---- virtual operations, in slot order ----------------------------------
    IOBuffer() = default;
    // A buffer owns raw storage and is listed by address while in transfer:
    // copy it explicitly with Copy.
    IOBuffer(const IOBuffer&) = delete;
    IOBuffer& operator=(const IOBuffer&) = delete;
    virtual ~IOBuffer();
    // The whole file (error on when it is missing or unreadable).
    virtual void SetFileSource(const char* path);
    // The file's first count bytes; the size is count whatever the file's
    // length (missing bytes read as 0). Negative counts count as 0.
    virtual void SetFileSource(const char* path, int count);
    // An owned copy of count bytes.
    virtual void SetMemorySource(const void* bytes, int count);
    // Uses bytes in place: owned (freed with delete[]) when own is set,
    // borrowed otherwise. count 0 (or null bytes) becomes Reset(true).
    virtual void SetMemoryPointerSource(void* bytes, int count, bool own);
    // Size, cursor, error and every flag back to 0. freeData releases owned
    // storage; without it owned storage is kept for the next writes, while
    // borrowed storage is always let go (the buffer never writes into or
    // frees a caller's storage after a Reset).
    virtual void Reset(bool freeData);
    // Makes room for count bytes at the cursor: the size grows to cursor +
    // count when that passes it, the capacity to exactly that when it passes
    // the capacity. False when writes are refused or the request is invalid
    // (negative count or cursor, or past 2 GiB).
    virtual bool EnsureDataFit(int count);
    // Copies other's content (in place when this capacity is at least other's).
    virtual void Copy(IOBuffer* other);
    // Exactly n bytes of other from position from; a range outside other's
    // content leaves this buffer empty with error on.
    virtual void Copy(IOBuffer* other, int from, int n);
    // Exactly n bytes (in place when the capacity suffices).
    virtual void Copy(const char* bytes, int n);

    // ---- more sources ---------------------------------------------------------
    // The text's bytes without a NUL; an empty text leaves the buffer empty
    // with error on.
    void LoadFromString(const String& text);

    // ---- typed reads ------------------------------------------------------------
    char ReadChar();
    unsigned char ReadUChar();
    bool ReadBool();  // the low bit of the byte
    short ReadShort();
    unsigned short ReadUShort();
    short ReadVBIndex();
    int ReadInt();
    unsigned int ReadUInt();
    float ReadFloat();
    long long ReadLongLong();
    double ReadDouble();

    // ---- peeks (the cursor never moves) ---------------------------------------------
    char PeekChar(int offset);
    bool IsPeekString(int offset, const char* text);
    int PeekReadBytes();

    // ---- typed writes -----------------------------------------------------------------
    void WriteChar(char value);
    void WriteUChar(unsigned char value);
    void WriteBool(bool value);
    void WriteShort(short value);
    void WriteUShort(unsigned short value);
    void WriteVBIndex(short value);
    void WriteInt(int value);
    void WriteUInt(unsigned int value);
    void WriteFloat(float value);
    void WriteLongLong(long long value);
    void WriteDouble(double value);

    // ---- strings ------------------------------------------------------------------------
    // int32 strlen + 1, the bytes and the NUL (a null text is written as "").
    void WriteString(const char* text);
    void WriteString(const String& text);
    String ReadString();

    // ---- raw bytes and blocks -----------------------------------------------------------
    void WriteRaw(const void* bytes, int n);
    // n bytes, or dest zero-filled over n bytes and error set when fewer remain.
    void ReadRaw(void* dest, int n);
    // int32 n, then the n bytes.
    void WriteBytes(const void* bytes, int n);
    // Reads an int32 count and that many bytes into dest, which holds
    // destCapacity bytes. A count above destCapacity, above the remaining
    // data or below 0 sets error and copies nothing (dest is zero-filled over
    // what it can hold and the count would have covered). Returns the count
    // copied (0 on failure).
    int ReadBytes(void* dest, int destCapacity);
    // int32 inner's size, then inner's bytes from its start.
    void WriteBuffer(IOBuffer& inner);
    // inner gets exactly the block's bytes (cursor 0). A count beyond the
    // remaining data, or negative, sets error and leaves inner empty.
    void ReadBuffer(IOBuffer& inner);

    // ---- text lines (iobuffer_lines.cpp) ------------------------------------------------
    // The text's bytes followed by CR LF; a null text writes CR LF only.
    void WriteLine(const char* text);
    void WriteLine(const String& text);
    // The next line. Empty result without moving when there is nothing to
    // read (the null-text String); an empty line read from the data is the
    // one-byte empty String.
    String ReadLine();
    // Consumes the next line as ReadLine does and stores at most capacity of
    // its bytes into dest (no NUL is written). Returns the number stored.
    int ReadLine(char* dest, int capacity);
    // A line read without dropping leading bytes.
    String ReadRawLine();
    // A line that runs on across line ends while open and close are unbalanced.
    String ReadINILine(char open, char close);
    // One statement of C-like text ending at a delimiter outside quotes and
    // comments.
    String ReadCLine(const String& delimiters, bool keepDelimiter);

    // ---- positioning ------------------------------------------------------------------------
    void Seek(int pos) { mCursor = pos; }
    void Rewind(int n);
    void FastForward(int n);
    void SeekEnd() { mCursor = mSize < 0 ? 0 : mSize; }
    void SeekBeginning() { mCursor = 0; }

    // ---- whole buffer -----------------------------------------------------------------------
    String ToString(int max);
    bool IsBinary();
    void Dump(const String& name);
    void ExportAsCCharList(const String& path);
    void Append(IOBuffer* other);
    // Sets or clears kWritesRefused.
    void RefuseWrites(bool refuse);

    // ==== special records and checksums (iobuffer_records.cpp) ========================
    // Compact and composite records. Each component follows the typed-read
    // rule (0 at the end of data, without data or with error set; error set
    // and 0 when cut off) and each written component is skipped when writes
    // are refused. Float arithmetic is single precision; truncation is toward
    // zero (saturating: NaN gives 0, values past the int range its limit).

    // int32 whole part, int32 fraction in hundred-thousandths. No clamping.
    void WriteSafeFloat(float value);
    float ReadSafeFloat();
    // One byte: value x 255.
    void WriteFraction(float value);
    float ReadFraction();
    // int16 whole part (clamped to +-32700; 32760 marks a negative value whose
    // whole part is 0), uint8 fraction in 255ths.
    void WriteSmallFloat(float value);
    float ReadSmallFloat();
    // int8 whole part (clamped to +-125; 127 marks a negative value whose whole
    // part is 0), uint8 fraction in 255ths.
    void WriteTinyFloat(float value);
    float ReadTinyFloat();
    // uint8 whole part (0 .. 255), uint8 fraction in 255ths.
    void WriteTinyUFloat(float value);
    float ReadTinyUFloat();
    // The identifier's 16 bytes as four int32 words. The whole identifier
    // reads as zero when the error flag is set before or during the read; at
    // the end of data the words not read are 0.
    void WriteGlobalID(GlobalID id);
    GlobalID ReadGlobalID();
    // 16 IEEE singles row by row; values past the end read 0.
    void WriteMatrix(Matrix& matrix);
    Matrix ReadMatrix();
    // int32 word count, then the words. A stored count is capped at the words
    // the remaining data can hold, so a damaged count never allocates more
    // than the input.
    void WriteSuperbits(SuperBits& bits);
    void ReadSuperbits(SuperBits& bits);
    // 57 int32: j, k and the 55 table words (seed and resolution not stored).
    void WriteRandom(KespRandom& random);
    void ReadRandom(KespRandom& random);

    // djb2, sum form: h = h * 33 + byte (sign-extended), from 5381, 64-bit.
    uint64_t Hash();
    // Reflected 0x82F63B78 with the bytes sign-extended and arithmetic shifts,
    // from 0 and without inversions (not the standard CRC-32C).
    uint32_t GetCRC();
    // The same in 64 bits with 0x82F63B7887B36F28.
    uint64_t GetLongCRC();
    // True when the first min(size, 16) bytes are a prefix of "->TEXTRESPONSE<-"
    // (false without data).
    bool IsKespML();
    // More than 21 bytes beginning with the WAD marker (kesp_wad.cpp).
    bool IsWAD();
    // ==== end of special records and checksums =======================================

    // ---- files ------------------------------------------------------------------------------
    // Writes all mSize bytes to path (the host replaces the file through a
    // temporary file) and, once written, queues them for the cloud copy on
    // auto-cloud paths.
    // False when the file could not be written (the old file then stays).
    bool CommitFile(const char* path);

    // ---- transfers and the cloud store (kesp_download.cpp) ------------------------------
    // Blocking GET into this buffer ("http://" is put in front of a url
    // whose first four characters are not "http").
    void Download(const String& url, float* progress);
    // Blocking form upload of this buffer's bytes; the answer becomes the
    // content of reply (or of this buffer when reply is null).
    void Upload(const String& url, IOBuffer* reply, float* progress);
    // Background GET. The buffer is listed and kInFlight set until the
    // finishing step; done, when given, replaces it and is called with the
    // buffer's address on the worker thread: it should call
    // IOBuffer::IsDownloadOK(address) first and touch the buffer only when
    // that answers true. progress must outlive the transfer.
    void DownloadA(const String& url, float* progress, TransferDone done = {});
    // Background upload of this buffer's bytes; the answer becomes reply's
    // content while this buffer still waits for it.
    void UploadA(const String& url, IOBuffer* reply, float* progress, TransferDone done = {});
    // The finishing step: true once per transfer, when the buffer was still
    // waiting for it and an application that is not quitting exists.
    bool IsDownloadOK();
    // The same by address, for completions: the buffer is looked up in the
    // transfer list before anything of it is touched, so a buffer released
    // meanwhile answers false safely.
    static bool IsDownloadOK(void* buffer);
    void SetDownloading(bool on);
    // kInFlight read under the transfer lock (for owners polling from
    // another thread than the transfer's).
    bool IsInFlight() const;
    bool CloudLoad(const String& key);
    bool CloudSave(const String& key, bool now);

private:
    // Bytes really allocated behind mData when it is this buffer's own grown
    // block; for any other storage the capacity is all there is.
    int Reserved() const;
    // Releases owned storage (borrowed storage is only forgotten); data null.
    void ReleaseStorage();
    // The drop step of every source: release owned storage, clear kBorrowed,
    // leave the transfer list.
    void Drop();
    // Leaves the transfer list and clears kInFlight (under the lock).
    void Unlist();
    // Takes new[] storage of count bytes as the owned content (cursor 0).
    void TakeOwned(char* bytes, int count);
    // A block of the buffer's own (malloc; null for 0 bytes), and taking one
    // as the whole content (cursor 0).
    static char* NewBlock(int count);
    void TakeBlock(char* block, int count);
    template <class T>
    T ReadValue();
    template <class T>
    void WriteValue(T value);
    // 0 when n bytes can be read at the cursor; 1 at or past the end, without
    // data or with error set; -1 when cut off (error set).
    int CheckRead(int n);

    // ---- the transfer list (kesp_iobuffer.cpp) ----
    // Lists the buffer (once) and sets kInFlight; returns the new transfer's
    // ticket, which replaces any earlier one.
    static uint64_t ListForTransfer(IOBuffer* buffer);
    // When buffer is still listed under ticket: target (buffer when null)
    // takes bytes as its content and, with finish, buffer gets the finishing
    // step. Otherwise bytes are freed. True when the buffer was listed.
    static bool HandOver(IOBuffer* buffer, uint64_t ticket, char* bytes, int count, IOBuffer* target, bool isReply,
                         bool finish);

    // The buffer's own block (malloc, grown with realloc) and its allocated
    // size. Owned storage that is not this block was adopted from the host or
    // a caller and is new[] storage.
    char* mBlock = nullptr;
    int mBlockSize = 0;
    // The ticket of the transfer the buffer is listed for; read and written
    // only under the transfer lock.
    uint64_t mTransferTicket = 0;
};

// A buffer used as a byte stack.
class QuickStack : public IOBuffer {
public:
    ~QuickStack() override = default;
    void Push(const void* bytes, int n) { WriteRaw(bytes, n); }
    // Moves back by n and copies the n bytes there; the cursor ends n below
    // (2n below, with dest zero-filled and error set, when the old cursor lay
    // beyond the size).
    void Pop(void* dest, int n);
};

extern QuickStack gStack;

// True when path's storage location is mirrored into the cloud copy: an
// application exists with "AutoCloud" on and is not stopped, and the location
// begins with "sandbox://" or "cloud://" (case ignored) without ".nocloud".
bool IsAutoCloudLocation(const char* path);

// Locked looks at gDownloadingBuffers, the buffers with a transfer in
// flight. A listed buffer carries the ticket of its transfer, so a transfer
// that finishes after its buffer was reset, released or restarted finds
// itself gone.
namespace DownloadingBuffers {
bool Contains(const IOBuffer* buffer);
int Count();
}  // namespace DownloadingBuffers

// The platform's cloud keys, appended in its order.
void EnumCloud(Array<String>& out);
