#pragma once
// SaveGame: the older chunked container. A tree of chunks, each holding a
// run of values, plus named nested save games. One object serves both
// directions: the same sequence of Sync calls writes the values while saving
// and reads them back into the same variables while loading.
//
// File layout (little-endian int32 throughout):
//   file   int32 version, body
//   body   root chunk, int32 nested count N, N x (string name, body)
//   chunk  int32 byte count n, n bytes, int32 child count k, k chunks
//   string int32 length + 1, the text and a zero byte
//
// Damaged files: a count that cannot be read is 0, a byte count beyond the
// data leaves the chunk empty, child and nested counts are capped at the
// bytes left / 8 and nesting stops at 64 levels; what was read before the
// damage keeps its values, and every read past the end of a chunk is zero.
// Such a file does not read whole: mDamage says why, and Loading answers
// false, so that nobody takes it for the file that was written.

#include <string>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_string.h"
#include "engine/math/graphics_types.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"

class SaveGame {
public:
    class Chunk {
    public:
        Chunk() = default;
        // Destroys the nested save game, then the children.
        ~Chunk();
        Chunk(const Chunk&) = delete;
        Chunk& operator=(const Chunk&) = delete;

        String mName;                   // nested entries only
        IOBuffer mData;                 // the chunk's values
        SaveGame* mNested = nullptr;    // owned; nested entries only
        Chunk* mParent = nullptr;       // null for a root
        PointerList<Chunk*> mChildren;  // owned, in the order started
        // Saving: children started; loading: the child the next StartChunk enters.
        int mNextChild = 0;
    };

    // Version 0, loading direction, an empty root that is current.
    SaveGame();
    virtual ~SaveGame();
    SaveGame(const SaveGame&) = delete;
    SaveGame& operator=(const SaveGame&) = delete;

    // ---- lifecycle and files ----
    void Saving(String path);
    // False (with an empty current root) when the file is missing, empty or
    // of another version; false too when it does not read whole (mDamage),
    // the tree then holding what could be read.
    bool Loading(String path);
    // The same over a file's bytes already read (path is remembered).
    bool LoadingBytes(String path, const char* bytes, int size);
    // Whether the last load read a whole body that bytes only follow (a
    // level file may carry them, as older games kept it; a save may not).
    bool WholeBeforeTrailingBytes() const;
    // Whether the last load read the file's version and then its body, whole
    // or not (what a level loads as older games loaded it: what could be
    // read, zeros for the rest).
    bool ReadInPart() const { return mReadInPart; }
    // Reads a body; mDamage says why it does not read whole ("" when it does).
    void Load(IOBuffer& buffer);
    void LoadChunk(IOBuffer& buffer, Chunk* chunk);
    void Commit();
    void Commit(String path);
    void Commit(IOBuffer& buffer);
    void CommitChunk(IOBuffer& buffer, Chunk* chunk);
    void Reset();
    void Clear();

    // ---- chunks ----
    void StartChunk();
    void EndChunk();
    void Rewind();
    // Owned by this save game. Taken by reference: a copy of a String drops
    // its case flag.
    SaveGame* GetNestedSaveGame(const String& name);

    // ---- values ----
    void Sync(char* value);
    void Sync(bool* value);
    void Sync(int* value);
    void Sync(unsigned int* value);
    void Sync(long long* value);
    void Sync(float* value);
    void Sync(double* value);
    void Sync(KespPoint* value);
    void Sync(IPoint* value);
    void Sync(KespRect* value);
    void Sync(Color* value);
    void Sync(String* value);
    void Sync(IOBuffer* value);
    void Sync(void* bytes, int count);
    int Sync(int value);
    bool Sync(bool value);
    bool SyncNotNull(void* pointer);
    bool Checksum(int value);

    // ---- fields, in order ----
    int mVersion = 0;
    bool mSaving = false;
    String mFileName;
    Chunk* mRoot = nullptr;            // owned
    PointerList<Chunk*> mNested;       // owned nested entries
    PointerList<Chunk*> mSpareChunks;  // owned chunks made for missing children
    Chunk* mCurrent = nullptr;         // not owned
    // Why the last body loaded does not read whole: cut short, a count
    // beyond the bytes there, nested too deep, or bytes after its end.
    std::string mDamage;

private:
    bool mReadInPart = false;
    void NoteDamage(const char* why);
    // The current chunk, or null after printing the outside-a-chunk message.
    Chunk* Current();
    // The body (root, nested count, nested bodies) whatever the direction:
    // a nested save game that still reads as loading goes out as it was read.
    void CommitBody(IOBuffer& buffer);
    void LoadChunkAt(IOBuffer& buffer, Chunk* chunk, int depth);
    // Nesting level of this body among nested save games while loading.
    int mLoadDepth = 0;
};
