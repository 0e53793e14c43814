#pragma once
// Utils over points, sorting and vertices: point lists, stable list sorts by
// a key inside the items, quicksorts of Objects and texts, and the vertex
// list builders of the drawing layer.
//
// List sorts take a PointerList<void*> whose items point to the caller's
// objects. Where the key lies inside the items the caller passes a base
// pointer and a pointer to the key, both inside one sample object; the key's
// offset in every item is (key - base). The sorted order is built in a
// temporary list, then the caller's list is cleared and refilled with
// AddList, so its own flags (unique, allow null) apply. Nothing here owns or
// deletes what the lists point to. Null items are left out.

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
#include "engine/foundation/object.h"
#include "engine/math/graphics_types.h"
#include "engine/math/kesp_cube.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"

namespace Utils {

// ---- point lists ----------------------------------------------------------------
// Items are KespPoint*; when no item equals p a new heap KespPoint holding p
// is appended (the caller owns it).
void AddUniquePointToList(PointerList<void*>& list, KespPoint p);
// Appends p unless an element lies closer than tolerance (squared distances
// in float); a tolerance of 0 always appends.
void AddUniquePointToArray(Array<KespPoint>& array, KespPoint p, float tolerance);
void AddUniqueIPointToArray(Array<IPoint>& array, IPoint p);
// Deletes every equal element, keeping the order of the rest.
void RemovePointFromArray(Array<KespPoint>& array, KespPoint p);
void RemoveIPointFromArray(Array<IPoint>& array, IPoint p);
bool IsPointInArray(Array<KespPoint>& array, KespPoint p);
bool IsIPointInArray(Array<IPoint>& array, IPoint p);

// ---- sorts -------------------------------------------------------------------------
// Stable, ascending by the x (or y) of the KespPoint at the key offset.
void SortPointListByX(PointerList<void*>& list, void* base, KespPoint* point);
void SortPointListByY(PointerList<void*>& list, void* base, KespPoint* point);
// Stable, ascending by the float (or signed int) at the key offset. An item
// whose float key is NaN goes to the end when it arrives; later items pass it.
void SortListByZ(PointerList<void*>& list, void* base, float* key);
void SortListByZ(PointerList<void*>& list, void* base, int* key);
// Items are Objects; stable, descending by sort key.
void SortListOfObjects(PointerList<void*>& list);
// Nearest-neighbour chain from start over KespPoint* items (or the KespPoint
// at the key offset). Items equal to a point already on the chain, with a NaN
// coordinate, or 999999 or more away from where the chain has reached are
// left out of the list.
void SortPointListByClosest(PointerList<void*>& list, KespPoint start);
void SortPointListByClosest(PointerList<void*>& list, void* base, KespPoint* point, KespPoint start);
// Stable, ascending by x (or y).
void SortIPointArrayByX(Array<IPoint>& array);
void SortIPointArrayByY(Array<IPoint>& array);
// Quicksorts of positions low .. high - 1 (high -1: the element count) with
// the item at low as pivot; not stable. Items are Objects, keyed by their
// sort key.
void QuicksortObjects(PointerList<void*>& list, int low, int high);
void QuicksortObjectsReverse(PointerList<void*>& list, int low, int high);
void QuicksortObjects(PointerList<SmartPointer<Object> >* list, int low, int high);
void QuicksortObjectsReverse(PointerList<SmartPointer<Object> >* list, int low, int high);
// Ascending by text, bytes lower-cased (A to Z only) and compared unsigned.
void Alphabetize(Array<char*>& array, int low, int high);
void Alphabetize(Array<String>& array, int low, int high);

// ---- vertices and lines -------------------------------------------------------------
// out becomes the six vertices of the quad's triangles (corners 0, 1, 2, 1,
// 2, 3) with z 1 and opaque white; an array of exactly 6 is reused.
void QuadsToVerts(QuadT<KespPoint>& positions, QuadT<KespPoint>& uvs, Array<Vertex2D>& out);
// verts gets the distinct vertices in order of first appearance and indices
// one index per input vertex. Two vertices are the same when every float
// differs by at most gPrettyCloseNumber and the colours are equal; a vertex
// takes the index of the first kept vertex it matches. More than 32767
// distinct vertices cannot be indexed in 16 bits: both arrays are then left
// empty and the result is false.
bool VertsToIndexedVerts(int count, Vertex2D* in, Array<Vertex2D>& verts, Array<short>& indices);
bool VertsToIndexedVerts(int count, Vertex2DN* in, Array<Vertex2DN>& verts, Array<short>& indices);
bool VertsToIndexedVerts(int count, Vertex2DMT* in, Array<Vertex2DMT>& verts, Array<short>& indices);
// The same with exact matching (seven floats equal, colour equal), searched
// only among the kept vertices in the vertex's cell of a PointerVolume of
// edge 2 over cube; vertices outside the cube (grown by 0.1) are never merged.
bool VertsToIndexedVertsInVolume(CubeT<float> cube, int count, Vertex2DMT* in, Array<Vertex2DMT>& verts,
                                 Array<short>& indices);
// out becomes the crossings of line with each entry of lines (entry's ends
// first). False when out is locked too small for the crossings: the ones that
// fit are kept and the rest are dropped.
bool GetLineIntersections(KespLine line, Array<KespLine>& lines, Array<KespPoint>& out);
// The crossings of every ordered pair of different entries (each crossing
// twice), with the same rule for a locked out.
bool GetLineIntersections(Array<KespLine>& lines, Array<KespPoint>& out);

// The largest number of distinct vertices the indexed builders accept.
constexpr int kMaxIndexedVertices = 32767;

}  // namespace Utils

// One partition step of the quicksorts over low .. high - 1 with the item at
// low as pivot; returns the pivot's final position.
int QuicksortPartitionObjects(PointerList<void*>& list, int low, int high);
int QuicksortPartitionObjectsReverse(PointerList<void*>& list, int low, int high);
int QuicksortPartitionObjects(PointerList<SmartPointer<Object> >* list, int low, int high);
int QuicksortPartitionObjectsReverse(PointerList<SmartPointer<Object> >* list, int low, int high);
int AlphabetizePartition(Array<char*>& array, int low, int high);
int AlphabetizePartition(Array<String>& array, int low, int high);
