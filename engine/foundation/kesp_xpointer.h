#pragma once
// XPointer: a pointer to a value with an ownership flag. Made without
// arguments it owns a new value-initialised T (false, 0); pointed at a value
// that lives elsewhere it owns nothing. Every read and write goes through the
// pointer, so several holders can share one value. The destructor deletes the
// value only when it owns it.

template <class T>
class XPointer {
public:
    XPointer() : mPointer(new T()), mOwned(true) {}
    explicit XPointer(T* value, bool own = false) : mPointer(value), mOwned(own) {}
    ~XPointer() { Release(); }
    XPointer(const XPointer&) = delete;
    XPointer& operator=(const XPointer&) = delete;

    // Points at a value owned elsewhere (or, with own set, takes it over);
    // an owned value held before is deleted.
    void Point(T* value, bool own = false) {
        if (value == mPointer) {
            mOwned = own;
            return;
        }
        Release();
        mPointer = value;
        mOwned = own;
    }

    T* Get() const { return mPointer; }
    bool IsOwner() const { return mOwned; }

    T& operator*() const { return *mPointer; }
    T* operator->() const { return mPointer; }
    operator T() const { return *mPointer; }
    XPointer& operator=(const T& value) {
        *mPointer = value;
        return *this;
    }

private:
    void Release() {
        if (mOwned) delete mPointer;
        mPointer = nullptr;
        mOwned = false;
    }

    T* mPointer;
    bool mOwned;
};
