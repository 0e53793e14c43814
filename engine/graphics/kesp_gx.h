#pragma once
// GX: a developer overlay for seeing geometry while debugging. Code anywhere
// adds points, lines, triangles, boxes, planes and labels, in page
// coordinates (2D) or in world coordinates (3D, projected through the current
// 3D camera at each draw), and GX::Draw paints them all over the frame with
// the application's Graphics (CPU::G). The one overlay is GetGX().
//
// Each primitive is shared: the list holds one reference and the add call
// returns another; the last one destroys it. Objects stay in the list until
// a holder removes them with the list's own operations.

#include <utility>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
#include "engine/math/graphics_types.h"
#include "engine/math/kesp_cube.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"

class GXObj {
public:
    // Deleting a primitive through its base is safe.
    virtual ~GXObj() = default;
    virtual void Draw() {}
};

class GXPoint : public GXObj {
public:
    Vector mPosition;
    Color mColor;
    float mSize = 0.0f;
    void Draw() override;
};

class GXPoint3D : public GXObj {
public:
    Vector mPosition;
    Color mColor;
    float mSize = 0.0f;
    void Draw() override;
};

class GXLine : public GXObj {
public:
    KespPoint mFrom, mTo;
    Color mColor;
    float mThickness = 0.0f;
    void Draw() override;
};

class GXLine3D : public GXObj {
public:
    Vector mFrom, mTo;
    Color mColor;
    float mThickness = 0.0f;
    void Draw() override;
};

// A line whose colour runs from mFromColor to mToColor.
class GXDirLine3D : public GXObj {
public:
    Vector mFrom, mTo;
    Color mFromColor, mToColor;
    float mThickness = 0.0f;
    void Draw() override;
};

class GXTri : public GXObj {
public:
    KespPoint mCorner[3];
    Color mColor;
    float mThickness = 0.0f;
    void Draw() override;
};

class GXTri3D : public GXObj {
public:
    Vector mCorner[3];
    Color mColor;
    float mThickness = 0.0f;
    void Draw() override;
};

class GXFilledTri : public GXObj {
public:
    KespPoint mCorner[3];
    Color mColor;
    float mThickness = 0.0f;  // not used
    void Draw() override;
};

class GXFilledTri3D : public GXObj {
public:
    Vector mCorner[3];
    Color mColor;
    float mThickness = 0.0f;  // not used
    void Draw() override;
};

// A label over a filled background, centred on its position's x.
class GXText : public GXObj {
public:
    Vector mPosition;
    Color mTextColor;
    Color mBackgroundColor;
    String mText;
    KespRect mBackground;
    void Draw() override;
};

// The same at a projected position: the background of the stored size
// centred there, the text 5 units below.
class GXText3D : public GXText {
public:
    void Draw() override;
};

// A unit square in a plane, filled at half opacity and outlined, and a line
// along the normal.
class GXPlane3D : public GXObj {
public:
    Vector mPoint;
    Vector mNormal;          // unit length
    float mDistance = 0.0f;  // -(normal . point)
    Vector mAxis1, mAxis2;
    Color mColor;
    float mThickness = 0.0f;
    void Draw() override;
};

// The list's entry for a primitive made by an add call: it shares the
// primitive with the caller's pointer and draws it.
class GXHolder : public GXObj {
public:
    virtual GXObj* Held() const = 0;
};

template <class T>
class GXHeld : public GXHolder {
public:
    explicit GXHeld(SmartPointer<T> object) : mObject(std::move(object)) {}
    void Draw() override {
        if (T* object = mObject.Get()) object->Draw();
    }
    GXObj* Held() const override { return mObject.Get(); }

private:
    SmartPointer<T> mObject;
};

class GX : public PointerList<SmartPointer<GXObj>> {
public:
    SmartPointer<GXPoint> AddPoint(KespPoint at, Color color, float size);
    SmartPointer<GXPoint3D> AddPoint3D(Vector at, Color color, float size);
    SmartPointer<GXLine> AddLine(KespPoint from, KespPoint to, Color color, float thickness);
    SmartPointer<GXLine3D> AddLine3D(Vector from, Vector to, Color color, float thickness);
    SmartPointer<GXDirLine3D> AddDirLine3D(Vector from, Vector to, Color fromColor, Color toColor, float thickness);
    SmartPointer<GXTri> AddTri(KespPoint a, KespPoint b, KespPoint c, Color color, float thickness);
    SmartPointer<GXTri3D> AddTri3D(Vector a, Vector b, Vector c, Color color, float thickness);
    SmartPointer<GXFilledTri> AddFilledTri(KespPoint a, KespPoint b, KespPoint c, Color color, float thickness);
    SmartPointer<GXFilledTri3D> AddFilledTri3D(Vector a, Vector b, Vector c, Color color, float thickness);
    SmartPointer<GXText> AddText(KespPoint at, String text, Color textColor, Color backgroundColor);
    SmartPointer<GXText3D> AddText3D(Vector at, String text, Color textColor, Color backgroundColor);
    SmartPointer<GXPlane3D> AddPlane3D(Vector point, Vector normal, Color color, float thickness);
    // The box's 12 edges as 3D lines; only the list holds them.
    void AddCube(CubeT<float> box, Color color, float thickness);

    // Paints the list in order with the application's Graphics (nothing without one).
    void Draw();

    // Also finds a primitive by the pointer its add call returned.
    int FindPtr(void* p) const override;

    // Added to every position given to an add operation (x and y for 2D).
    Vector mOffset;
    // While false, add operations build and return their object but do not
    // list it, and AddCube does nothing.
    bool mEnabled = true;

private:
    template <class T>
    SmartPointer<T> Keep(T* object) {
        SmartPointer<T> shared(object);
        if (mEnabled) Add(SmartPointer<GXObj>(new GXHeld<T>(shared)));
        return shared;
    }
};

// The one overlay, made on first use and never destroyed.
GX& GetGX();
