#pragma once
// Object: the base of everything the engine updates and draws.
// ObjectManager: the list that owns a set of Objects, initialises each just
// before its first update, updates and draws them in list order, and deletes
// killed heap Objects two application updates later (two kill lists chosen by
// the parity of the application's update count).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "engine/foundation/containers.h"

class SyncBuffer;

class Object {
public:
    // Flag bits.
    enum : uint8_t {
        kNotInitialized = 1,  // Initialize not yet called
        kKilled = 2,          // Kill called; the manager takes it out
        kHeap = 4,            // made by Object's operator new: its manager deletes it
    };

    Object();
    // A copy is a new Object (own serial, flags as for construction); only the
    // group id and the sort key are copied.
    Object(const Object& other);
    Object& operator=(const Object& other);
    virtual ~Object();

    virtual void Initialize();
    virtual void Update();
    virtual void Draw();
    virtual void Notify(void* source);
    virtual void Sync(SyncBuffer& buffer);
    virtual int Query(const char* what);
    // Only marks the Object; its manager takes it out and destroys it later.
    virtual void Kill();
    virtual bool CanUpdate();
    virtual bool CanDraw();

    bool IsKilled() const { return (mObjectFlags & kKilled) != 0; }
    bool IsInitialized() const { return (mObjectFlags & kNotInitialized) == 0; }
    bool IsOnHeap() const { return (mObjectFlags & kHeap) != 0; }

    // Record the block in gWantHeap so that the constructor marks the Object
    // as heap-owned.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, std::align_val_t align);
    static void operator delete(void* block) noexcept;
    static void operator delete(void* block, std::align_val_t align) noexcept;

    uint8_t mObjectFlags;
    int mID;       // group id, owner-defined
    int mSerial;   // from gObjectUID
    int mSortKey;  // owner-defined order; 0 means unkeyed
};

// The next serial; 100 at start-up. Atomic because loader threads construct
// Objects too.
extern std::atomic<int> gObjectUID;
// The block most recently returned by Object's operator new on this thread;
// null after every Object operator delete.
extern thread_local void* gWantHeap;

class ObjectManager : public PointerList<Object*> {
public:
    using PointerList<Object*>::Remove;
    using PointerList<Object*>::operator=;

    ObjectManager();
    ObjectManager(const ObjectManager&) = delete;
    ObjectManager& operator=(const ObjectManager&) = delete;
    ~ObjectManager() override;

    // Takes the Object out of the main list and out of both kill lists; true
    // when it was in any of them. The manager never destroys it afterwards.
    bool Remove(Object* object) override;
    // Destroys both kill lists, then takes out every Object of the main list
    // and destroys the heap-owned ones.
    virtual void Free();
    // Deletes the Object when it is heap-owned.
    virtual void DestroyObject(Object* object);
    // DestroyObject for each item in order, then empties the list.
    virtual void DestroyListOfObjects(PointerList<void*>& list);

    void Update();
    // As Update, skipping (not initialising) Objects whose CanUpdate is false.
    void UpdateConditionally();
    void Draw();
    void DrawConditionally();
    void Notify(void* source);
    // Destroys the kill list of the current parity.
    void HouseKeeping();
    void MoveObjectToKillList(Object* object);
    // Moves every killed Object to the kill list of the current parity.
    void Cleanup();
    int CountID(int id) const;
    // Keyed Objects in ascending key order among themselves (stable);
    // unkeyed ones (key 0) keep their place relative to the keyed ones before
    // them.
    void Sort();

    // The application's update count modulo 2 (0 while there is none), read
    // afresh on every call.
    static int Parity();

    PointerList<void*> mKillList[2];
    Object* mCurrentObject = nullptr;

private:
    void Walk(bool conditional);
    void MoveToKillList(Object* object);
};
