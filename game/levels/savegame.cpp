/*
 * Keeps a saved game as a tree of chunks in memory, with named nested save games beside it, and
 * lets one sequence of Sync calls serve both directions: mSaving decides whether a call appends to
 * the current chunk or reads from it. Saving builds the tree first and Commit writes it out in one
 * go; loading reads the entire file into the tree before a caller syncs anything. StartChunk and
 * EndChunk move mCurrent through the tree. Values carry no names or types here, so loading must
 * make the calls in the order saving made them.
 */
#include "game/levels/savegame.h"

#include "engine/app/kesp_console.h"
#include "engine/foundation/file_stamp.h"

namespace {

// Deeper chunk trees and deeper chains of nested save games are cut there:
// the rest of the file then reads as empty.
constexpr int kMaxDepth = 64;

// Every chunk and every nested entry takes at least 8 bytes of the file, so
// a count beyond the bytes left / 8 can only be damage (cut is set).
int CapCount(IOBuffer& buffer, int count, bool& cut) {
    // The count has been read by now, so the bytes left are those behind it. With 40 bytes left a
    // count of 7 gives 5 and sets cut, while 5 passes unchanged; a negative count gives 0 and sets
    // cut.
    if (count < 0) cut = true;
    if (count <= 0) return 0;
    int left = buffer.mSize - buffer.mCursor;
    // After a read error nothing counts as left, so each later count comes out as 0 and the
    // loading winds down.
    if (left < 0 || buffer.mError) left = 0;
    if (count <= left / 8) return count;
    cut = true;
    return left / 8;
}

// Whether the buffer still holds the 4 bytes of a count the layout needs
// (a read at the very end gives 0 without an error).
bool HasCount(const IOBuffer& buffer) { return buffer.mData && !buffer.mError && buffer.mSize - buffer.mCursor >= 4; }

// Damage noted last: the body read whole before it.
const char kTrailingBytes[] = "it goes on past its end";

void OutsideChunk() { gConsole.Out("SaveGame::Sync() - Trying to sync from outside a chunk!"); }

}  // namespace

// A chunk owns its children and its nested save game, so deleting the root frees the tree below
// it. Spare chunks are in no child list and are left to Clear.
SaveGame::Chunk::~Chunk() {
    delete mNested;
    mNested = nullptr;
    for (int i = 0; i < mChildren.mCount; ++i) delete mChildren[i];
    mChildren.Clear();
}

SaveGame::SaveGame() {
    mRoot = new Chunk;
    mCurrent = mRoot;
}

SaveGame::~SaveGame() { Clear(); }

// ---- lifecycle and files ------------------------------------------------------

void SaveGame::Saving(String path) {
    mSaving = true;
    mFileName = path;
    // Drops whatever tree was there; the file itself isn't touched before Commit.
    Reset();
}

bool SaveGame::Loading(String path) {
    IOBuffer buffer;
    buffer.SetFileSource(path.c());
    return LoadingBytes(path, buffer.mData, buffer.mData ? buffer.mSize : 0);
}

// False means either a body that wasn't read at all (no bytes or another version) or one read with
// damage. mReadInPart tells them apart: it stays false for the first and is true once a body was
// read, even a whole one.
bool SaveGame::LoadingBytes(String path, const char* bytes, int size) {
    mSaving = false;
    mFileName = path;
    mDamage.clear();
    mReadInPart = false;
    Clear();
    IOBuffer buffer;
    if (bytes && size > 0) buffer.SetMemoryPointerSource(const_cast<char*>(bytes), size, false);
    if (size < 1 || buffer.ReadInt() != mVersion) {
        // Callers may go on syncing without looking at the answer: give them
        // an empty tree that reads as zeros.
        Reset();
        return false;
    }
    Load(buffer);
    mReadInPart = true;
    // The tree keeps what could be read, for callers that go on anyway.
    return mDamage.empty();
}

void SaveGame::NoteDamage(const char* why) {
    // The first damage wins, since later ones mostly follow from it; WholeBeforeTrailingBytes
    // relies on this.
    if (mDamage.empty()) mDamage = why;
}

// Reads one body: the root chunk, a count, then that many names, each followed by a body of the
// same layout. Nested bodies share the buffer, so each starts where the one before it stopped.
void SaveGame::Load(IOBuffer& buffer) {
    Reset();
    if (mLoadDepth == 0) mDamage.clear();
    LoadChunkAt(buffer, mRoot, 0);
    // A body may end right after its root chunk.
    if (buffer.mCursor >= buffer.mSize || buffer.mError) {
        if (buffer.mError) NoteDamage("it is cut short");
        return;
    }
    bool cut = false;
    if (!HasCount(buffer)) NoteDamage("it is cut short");
    int count = CapCount(buffer, buffer.ReadInt(), cut);
    if (cut) NoteDamage("a count in it goes past its end");
    if (count > 0 && mLoadDepth >= kMaxDepth) {
        // The error stops the callers too: CapCount gives 0 for what they read next, so the
        // remaining entries stay empty.
        buffer.mError = true;
        NoteDamage("its save games nest too deep");
        return;
    }
    for (int i = 0; i < count; ++i) {
        Chunk* entry = new Chunk;
        entry->mNested = new SaveGame;
        entry->mNested->mSaving = mSaving;
        entry->mNested->mLoadDepth = mLoadDepth + 1;
        entry->mName = buffer.ReadString();
        entry->mNested->Load(buffer);
        // Only the outermost save game's damage decides what LoadingBytes answers, so a nested
        // one's has to be handed up.
        if (!entry->mNested->mDamage.empty()) NoteDamage(entry->mNested->mDamage.c_str());
        mNested.Add(entry);
    }
    if (buffer.mError) NoteDamage("it is cut short");
    // Only the outermost body ends the file.
    if (mLoadDepth == 0 && buffer.mCursor < buffer.mSize && !buffer.mError) NoteDamage(kTrailingBytes);
}

bool SaveGame::WholeBeforeTrailingBytes() const { return mDamage == kTrailingBytes; }

void SaveGame::LoadChunk(IOBuffer& buffer, Chunk* chunk) { LoadChunkAt(buffer, chunk, 0); }

// A chunk is its data, a child count and then the children, each in full before the next. The root
// has depth 0; a chunk at depth 64 keeps its data, but children below it are refused.
void SaveGame::LoadChunkAt(IOBuffer& buffer, Chunk* chunk, int depth) {
    if (!chunk) return;
    if (!HasCount(buffer)) NoteDamage("it is cut short");
    buffer.ReadBuffer(chunk->mData);
    if (buffer.mError) NoteDamage("it is cut short");
    bool cut = false;
    if (!HasCount(buffer)) NoteDamage("it is cut short");
    int count = CapCount(buffer, buffer.ReadInt(), cut);
    if (cut) NoteDamage("a count in it goes past its end");
    if (count > 0 && depth >= kMaxDepth) {
        buffer.mError = true;
        NoteDamage("its chunks nest too deep");
        return;
    }
    for (int i = 0; i < count; ++i) {
        Chunk* child = new Chunk;
        child->mParent = chunk;
        // Joined to the tree before it is filled, so that a child cut short is still owned and
        // keeps what was read.
        chunk->mChildren.Add(child);
        LoadChunkAt(buffer, child, depth + 1);
    }
}

void SaveGame::Commit() { Commit(mFileName); }

void SaveGame::Commit(String path) {
    if (!mSaving) return;
    IOBuffer buffer;
    // The version stands once, before the outermost body; LoadingBytes takes it off before Load,
    // and nested bodies have none.
    buffer.WriteInt(mVersion);
    Commit(buffer);
    WriteGameFile(path.c(), buffer.mData, buffer.mData && buffer.mSize > 0 ? buffer.mSize : 0);
}

// Each StartChunk must have met its EndChunk by now: a body is written only with mCurrent back at
// the root.
void SaveGame::Commit(IOBuffer& buffer) {
    if (mCurrent != mRoot) {
        gConsole.Out("SaveGame::Commit() - Trying to commit with an open Chunk!");
        return;
    }
    if (!mSaving) return;
    CommitBody(buffer);
}

// Must write in the order Load reads: root chunk, count, then name and body of each entry.
void SaveGame::CommitBody(IOBuffer& buffer) {
    if (mRoot) {
        CommitChunk(buffer, mRoot);
    } else {
        // Two zeros are an empty chunk: no data and no children.
        buffer.WriteInt(0);
        buffer.WriteInt(0);
    }
    buffer.WriteInt(mNested.mCount);
    for (int i = 0; i < mNested.mCount; ++i) {
        Chunk* entry = mNested[i];
        buffer.WriteString(entry->mName);
        if (entry->mNested->mSaving) {
            entry->mNested->Commit(buffer);
        } else {
            // Still reading as loaded: it goes out as it was read, so the
            // name never stands without its body.
            entry->mNested->CommitBody(buffer);
        }
    }
}

void SaveGame::CommitChunk(IOBuffer& buffer, Chunk* chunk) {
    buffer.WriteBuffer(chunk->mData);
    buffer.WriteInt(chunk->mChildren.mCount);
    for (int i = 0; i < chunk->mChildren.mCount; ++i) CommitChunk(buffer, chunk->mChildren[i]);
}

void SaveGame::Reset() {
    if (mRoot) Clear();
    mRoot = new Chunk;
    mCurrent = mRoot;
}

// Leaves no root, so a caller that goes on needs Reset. Pointers from GetNestedSaveGame end here
// as well.
void SaveGame::Clear() {
    for (int i = 0; i < mNested.mCount; ++i) delete mNested[i];
    mNested.Clear();
    for (int i = 0; i < mSpareChunks.mCount; ++i) delete mSpareChunks[i];
    mSpareChunks.Clear();
    delete mRoot;
    mRoot = nullptr;
    mCurrent = nullptr;
}

// ---- chunks ---------------------------------------------------------------------

void SaveGame::StartChunk() {
    Chunk* current = Current();
    if (!current) return;
    if (mSaving) {
        Chunk* chunk = new Chunk;
        current->mChildren.Add(chunk);
        // Kept in step with the children while saving, though only loading picks a child by it.
        ++current->mNextChild;
        chunk->mParent = current;
        mCurrent = chunk;
        return;
    }
    // Children come back in the order they were written. In a chunk with two children the third
    // call gets index 2, which is past the end, and so a spare chunk.
    int index = current->mNextChild++;
    if (index >= 0 && index < current->mChildren.mCount) {
        mCurrent = current->mChildren[index];
        return;
    }
    // The file has no chunk here: an empty one whose reads are all zero.
    Chunk* spare = new Chunk;
    mSpareChunks.Add(spare);
    // The parent link lets EndChunk return from a spare chunk as from a real one.
    spare->mParent = current;
    mCurrent = spare;
}

// Data left unread in the chunk is simply skipped: the parent and the next sibling have read
// positions of their own.
void SaveGame::EndChunk() {
    if (!mCurrent || mCurrent == mRoot || !mCurrent->mParent) {
        gConsole.Out("ERROR: SaveGame::EndChunk called on Main Chunk!");
        return;
    }
    mCurrent = mCurrent->mParent;
}

void SaveGame::Rewind() {
    if (!mCurrent) {
        gConsole.Out("Called SaveGame::Rewind outside of a chunk!");
        return;
    }
    // Loading then hands out the same children again from the first. Read positions in the data,
    // the children's included, stay where they were, and saving still appends.
    mCurrent->mNextChild = 0;
}

// The result belongs to this save game. While loading, a name not found gets an empty entry, which
// a second call finds again. While saving, every call adds an entry, even for a name already used,
// and loading would find only the first of those.
SaveGame* SaveGame::GetNestedSaveGame(const String& name) {
    if (!mSaving) {
        for (int i = 0; i < mNested.mCount; ++i)
            if (name == mNested[i]->mName) return mNested[i]->mNested;
    }
    Chunk* entry = new Chunk;
    entry->mName = name;
    entry->mNested = new SaveGame;
    entry->mNested->mSaving = mSaving;
    mNested.Add(entry);
    return entry->mNested;
}

// ---- values -------------------------------------------------------------------------

SaveGame::Chunk* SaveGame::Current() {
    if (!mCurrent) OutsideChunk();
    return mCurrent;
}

// Without a current chunk the value stays as it was; the other pointer forms below do the same.
void SaveGame::Sync(char* value) {
    if (Chunk* c = Current()) {
        if (mSaving)
            c->mData.WriteChar(*value);
        else
            *value = c->mData.ReadChar();
    }
}

void SaveGame::Sync(bool* value) {
    if (Chunk* c = Current()) {
        if (mSaving)
            c->mData.WriteBool(*value);
        else
            *value = c->mData.ReadBool();
    }
}

void SaveGame::Sync(int* value) {
    if (Chunk* c = Current()) {
        if (mSaving)
            c->mData.WriteInt(*value);
        else
            *value = c->mData.ReadInt();
    }
}

void SaveGame::Sync(unsigned int* value) {
    if (Chunk* c = Current()) {
        if (mSaving)
            c->mData.WriteUInt(*value);
        else
            *value = c->mData.ReadUInt();
    }
}

void SaveGame::Sync(long long* value) {
    if (Chunk* c = Current()) {
        if (mSaving)
            c->mData.WriteLongLong(*value);
        else
            *value = c->mData.ReadLongLong();
    }
}

void SaveGame::Sync(float* value) {
    if (Chunk* c = Current()) {
        if (mSaving)
            c->mData.WriteFloat(*value);
        else
            *value = c->mData.ReadFloat();
    }
}

void SaveGame::Sync(double* value) {
    if (Chunk* c = Current()) {
        if (mSaving)
            c->mData.WriteDouble(*value);
        else
            *value = c->mData.ReadDouble();
    }
}

// Goes member by member, so the order of these calls is part of the file's layout, as it is for
// the rectangle and the colour below.
void SaveGame::Sync(KespPoint* value) {
    Sync(&value->x);
    Sync(&value->y);
}

void SaveGame::Sync(IPoint* value) {
    Sync(&value->x);
    Sync(&value->y);
}

void SaveGame::Sync(KespRect* value) {
    Sync(&value->x);
    Sync(&value->y);
    Sync(&value->w);
    Sync(&value->h);
}

void SaveGame::Sync(Color* value) {
    Sync(&value->r);
    Sync(&value->g);
    Sync(&value->b);
    Sync(&value->a);
}

void SaveGame::Sync(String* value) {
    if (Chunk* c = Current()) {
        if (mSaving)
            c->mData.WriteString(*value);
        else
            *value = c->mData.ReadString();
    }
}

void SaveGame::Sync(IOBuffer* value) {
    if (Chunk* c = Current()) {
        if (mSaving)
            c->mData.WriteBuffer(*value);
        else
            c->mData.ReadBuffer(*value);
    }
}

// The count comes from the caller when loading too, so it has to be the one used when saving.
void SaveGame::Sync(void* bytes, int count) {
    if (Chunk* c = Current()) {
        if (count <= 0) return;
        if (mSaving)
            c->mData.WriteRaw(bytes, count);
        else
            c->mData.ReadRaw(bytes, count);
    }
}

// For values that have no variable to fill: loading ignores the argument and returns what the file
// holds, so callers must go on with the result.
int SaveGame::Sync(int value) {
    Chunk* c = Current();
    if (!c) return value;
    if (!mSaving) return c->mData.ReadInt();
    c->mData.WriteInt(value);
    return value;
}

bool SaveGame::Sync(bool value) {
    Chunk* c = Current();
    if (!c) return value;
    if (!mSaving) return c->mData.ReadBool();
    c->mData.WriteBool(value);
    return value;
}

// Stores only whether there is an object, never the pointer. When loading, the argument doesn't
// matter; the answer tells the caller whether the object's own values follow.
bool SaveGame::SyncNotNull(void* pointer) {
    bool present = pointer != nullptr;
    Chunk* c = Current();
    if (!c) return present;
    if (!mSaving) return c->mData.ReadBool();
    c->mData.WriteBool(present);
    return present;
}

// A marker between values: saving writes it, and loading answers false when the reads have drifted
// from the writes. A marker of 0 proves little, since an empty spare chunk reads as 0 too.
bool SaveGame::Checksum(int value) {
    Chunk* c = Current();
    if (!c) return mSaving ? true : value == -1;
    if (!mSaving) return c->mData.ReadInt() == value;
    c->mData.WriteInt(value);
    return true;
}
