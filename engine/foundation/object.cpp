#include "engine/foundation/object.h"

#include "engine/foundation/host.h"

std::atomic<int> gObjectUID{100};
constinit thread_local void* gWantHeap = nullptr;

// ---------------------------------------------------------------------------
// Object

Object::Object()
    : mObjectFlags(kNotInitialized), mID(0), mSerial(gObjectUID.fetch_add(1, std::memory_order_relaxed)), mSortKey(0) {
    if (static_cast<void*>(this) == gWantHeap) mObjectFlags |= kHeap;
}

Object::Object(const Object& other) : Object() {
    mID = other.mID;
    mSortKey = other.mSortKey;
}

Object& Object::operator=(const Object& other) {
    mID = other.mID;
    mSortKey = other.mSortKey;
    return *this;
}

Object::~Object() {}

void Object::Initialize() {}
void Object::Update() {}
void Object::Draw() {}
void Object::Notify(void*) {}
void Object::Sync(SyncBuffer&) {}
int Object::Query(const char*) { return 0; }
void Object::Kill() { mObjectFlags |= kKilled; }
bool Object::CanUpdate() { return true; }
bool Object::CanDraw() { return true; }

void* Object::operator new(std::size_t size) {
    void* block = ::operator new(size);
    gWantHeap = block;
    return block;
}

void* Object::operator new(std::size_t size, std::align_val_t align) {
    void* block = ::operator new(size, align);
    gWantHeap = block;
    return block;
}

void Object::operator delete(void* block) noexcept {
    gWantHeap = nullptr;
    ::operator delete(block);
}

void Object::operator delete(void* block, std::align_val_t align) noexcept {
    gWantHeap = nullptr;
    ::operator delete(block, align);
}

// ---------------------------------------------------------------------------
// ObjectManager

namespace {

// MoveObjectToKillList of the killed Object at first and of every killed
// Object right after it, with one pass over the rest of the list.
void MoveKilledRun(ObjectManager& manager, int first) {
    int end = first + 1;
    while (end < manager.mCount && manager.mItems[end] && manager.mItems[end]->IsKilled()) ++end;
    const int run = end - first;
    if (run == 1) {
        manager.MoveObjectToKillList(manager.mItems[first]);
        return;
    }
    // As for each in turn: out of both kill lists, onto the end of the
    // current one, in list order.
    PointerList<void*>& kill = manager.mKillList[ObjectManager::Parity()];
    for (int k = first; k < end; ++k) {
        Object* object = manager.mItems[k];
        for (PointerList<void*>& list : manager.mKillList) {
            int index;
            while (list.Contains(object) && (index = list.Find(object)) != -1) list.Remove(index);
        }
        kill.Add(object);
    }
    // Out of the list: the later Objects move down once for the whole run
    // (the run's own slots end up last and are dropped from the end).
    for (int m = end; m < manager.mCount; ++m) manager.Swap(m - run, m);
    for (int k = 0; k < run; ++k) manager.PointerList<Object*>::Remove(manager.mCount - 1);
}

}  // namespace

ObjectManager::ObjectManager() {
    mUnique = true;
    mAllowNull = false;
    mAutoGrow = true;
    mShrink = true;
}

ObjectManager::~ObjectManager() {
    // Inside the destructor these are this class's own operations.
    ObjectManager::Free();
}

int ObjectManager::Parity() {
    HostServices& host = Host();
    if (!host.HasApp()) return 0;
    // & 1 rather than % 2: a wrapped (negative) count still gives 0 or 1.
    return host.AppUpdateCount() & 1;
}

bool ObjectManager::Remove(Object* object) {
    bool found = PointerList<Object*>::Remove(object);
    // The kill lists hold no null item (a slot of one goes null only while
    // DestroyListOfObjects walks it).
    if (!object) return found;
    for (PointerList<void*>& kill : mKillList) {
        int index;
        while (kill.Contains(object) && (index = kill.Find(object)) != -1) {
            kill.Remove(index);
            found = true;
        }
    }
    return found;
}

void ObjectManager::DestroyObject(Object* object) {
    if (object && object->IsOnHeap()) delete object;
}

void ObjectManager::DestroyListOfObjects(PointerList<void*>& list) {
    // Each item leaves the list before it is destroyed (its slot goes null,
    // which no search matches), so a destructor that removes a later item
    // from this manager keeps that item alive, and one that kills more
    // objects cannot make the walk skip or repeat any. Emptying the slot in
    // place rather than closing the gap keeps the walk linear in the list.
    const bool allowNull = list.mAllowNull;
    list.mAllowNull = true;
    for (int i = 0; i < list.mCount; ++i) {
        void* item = list.mItems[i];
        if (!item) continue;
        list.Set(nullptr, i);
        DestroyObject(static_cast<Object*>(item));
    }
    list.mAllowNull = allowNull;
    list.Clear();
}

void ObjectManager::Free() {
    if (mKillList[0].mCount > 0) DestroyListOfObjects(mKillList[0]);
    if (mKillList[1].mCount > 0) DestroyListOfObjects(mKillList[1]);
    while (mCount > 0) {
        Object* object = mItems[0];
        if (!object) {  // a gap left by Set
            PointerList<Object*>::Remove(0);
            continue;
        }
        Remove(object);
        DestroyObject(object);
    }
}

void ObjectManager::MoveToKillList(Object* object) {
    Remove(object);
    mKillList[Parity()].Add(object);
}

void ObjectManager::Walk(bool conditional) {
    mCurrentObject = nullptr;
    PointerList<void*>& due = mKillList[Parity()];
    if (due.mCount > 0) DestroyListOfObjects(due);
    for (int i = 0; i < mCount;) {
        Object* object = mItems[i];
        mCurrentObject = object;
        if (!object) {  // a gap left by Set
            ++i;
            continue;
        }
        if (object->IsKilled()) {
            // The next Object moves into position i.
            MoveKilledRun(*this, i);
            continue;
        }
        if (!conditional || object->CanUpdate()) {
            if (object->mObjectFlags & Object::kNotInitialized) {
                object->mObjectFlags &= ~(Object::kNotInitialized | Object::kKilled);
                object->Initialize();
            }
            object->Update();
        }
        ++i;
    }
    mCurrentObject = nullptr;
}

void ObjectManager::Update() { Walk(false); }

void ObjectManager::UpdateConditionally() { Walk(true); }

void ObjectManager::Draw() {
    mCurrentObject = nullptr;
    for (int i = 0; i < mCount; ++i) {
        Object* object = mItems[i];
        if (object && !(object->mObjectFlags & (Object::kNotInitialized | Object::kKilled))) object->Draw();
    }
    mCurrentObject = nullptr;
}

void ObjectManager::DrawConditionally() {
    mCurrentObject = nullptr;
    for (int i = 0; i < mCount; ++i) {
        Object* object = mItems[i];
        if (object && !(object->mObjectFlags & (Object::kNotInitialized | Object::kKilled)) && object->CanDraw())
            object->Draw();
    }
    mCurrentObject = nullptr;
}

void ObjectManager::Notify(void* source) {
    for (int i = 0; i < mCount; ++i) {
        Object* object = mItems[i];
        if (object && !object->IsKilled()) object->Notify(source);
    }
}

void ObjectManager::HouseKeeping() {
    PointerList<void*>& due = mKillList[Parity()];
    if (due.mCount > 0) DestroyListOfObjects(due);
}

void ObjectManager::MoveObjectToKillList(Object* object) { MoveToKillList(object); }

void ObjectManager::Cleanup() {
    for (int i = 0; i < mCount;) {
        Object* object = mItems[i];
        if (object && object->IsKilled())
            MoveToKillList(object);
        else
            ++i;
    }
}

int ObjectManager::CountID(int id) const {
    int n = 0;
    for (int i = 0; i < mCount; ++i)
        if (mItems[i] && mItems[i]->mID == id) ++n;
    return n;
}

void ObjectManager::Sort() {
    PointerList<Object*> sorted;
    for (int i = 0; i < mCount; ++i) {
        Object* object = mItems[i];
        if (!object) continue;
        int key = object->mSortKey;
        if (key == 0 || sorted.mCount == 0) {
            sorted.Add(object);
            continue;
        }
        // Insert before the first keyed Object with a greater key, at the
        // index equal to the number of keyed Objects not greater than key.
        int notGreater = 0;
        int at = -1;
        for (int j = 0; j < sorted.mCount; ++j) {
            int other = sorted.mItems[j]->mSortKey;  // sorted holds no nulls
            if (other == 0) continue;
            if (other > key) {
                at = notGreater;
                break;
            }
            ++notGreater;
        }
        if (at >= 0)
            sorted.Insert(object, at);
        else
            sorted.Add(object);
    }
    Clear();
    AddList(sorted);
}
