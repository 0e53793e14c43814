/*
 * Keeps the tables of textures and shapes that callers name by integer handle, and turns their
 * entries into OpenGL objects through Render. Creating an entry stores its bytes in memory and
 * marks it waiting; the first bind, update or shape draw calls MakeLive, which uploads it.
 * Unloading frees the slot at once, but OpenGL names given up on another thread wait in queues
 * until DeleteQueuedObjects runs on the thread noted by NoteContextThread. The handle functions
 * hold the graphics lock while they use the tables. Draws that take vertices directly go straight
 * to Render and leave the tables alone.
 */
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/platform/graphics_core.h"
#include "engine/platform/render_gl.h"

namespace Graphics_Core {

// A handle is an index here. Unloading marks an entry free with flags 0 instead of removing it, so
// other handles stay right, but an unloaded handle may later name a different texture.
Array<TextureStruct> gTextureList;
Array<ShapeStruct> gShapeList;
// Handles chosen for unit 0 and unit 1, with -1 for none.
int gCurrentTexture[2] = {-1, -1};
bool gFilter = true;
bool gIsRenderToTexture = false;
// Keeps its last value after drawing returns to the screen, so it means something only while
// gIsRenderToTexture is true.
int gRenderToTextureNumber = -1;

namespace {

// The tables live until the process ends; their copies go with them.
struct TableCleanup {
    // Defined after both tables, this object is destroyed before them, so their entries can still
    // be read here.
    ~TableCleanup() {
        for (int i = 0; i < gTextureList.mSize; ++i) {
            delete[] gTextureList[i].pixels;
            delete[] gTextureList[i].readBack;
        }
        for (int i = 0; i < gShapeList.mSize; ++i) {
            delete[] gShapeList[i].vertices;
            delete[] gShapeList[i].indices;
        }
    }
} aTableCleanup;

// The viewport in use before the first switch to a render target, put back by SetRenderTarget(-1).
int aHoldViewport[4] = {0, 0, 0, 0};
// Handle bound for each sheet above 0 (-1 none).
int gSheetTexture[Render::kSheetUnits] = {-1, -1, -1, -1};

// OpenGL objects of entries unloaded away from the context's thread, deleted
// by the main thread at its next frame.
std::mutex gQueueLock;
// gQueuedBuffers holds pairs: a shape's vertex buffer, then its index buffer. Both must be pushed
// under one hold of gQueueLock, or another thread's pair could land between them.
std::vector<unsigned int> gQueuedTextures, gQueuedFramebuffers, gQueuedBuffers;
std::thread::id gContextThread;
bool gHaveContextThread = false;

// False on every thread until NoteContextThread has run, so names released before that are queued.
bool OnContextThread() { return gHaveContextThread && std::this_thread::get_id() == gContextThread; }

// Checks the range only. A freed slot passes, but it has no pixels, so its MakeLive returns false.
bool ValidTexture(int handle) { return handle >= 0 && handle < gTextureList.mSize; }

// Holds the graphics lock for a scope. Loader threads add entries, which
// may move a table, so every use of the tables takes it; it is recursive,
// and the frame already holds it on the main thread.
struct TableHold {
    TableHold() { ThreadLock(); }
    ~TableHold() { ThreadUnlock(); }
    // A copy would unlock a second time for a single lock.
    TableHold(const TableHold&) = delete;
    TableHold& operator=(const TableHold&) = delete;
};

// Returns the lowest free slot or adds one. The slot still counts as free until the caller sets
// its flags, so the lock must be held until then. Take references to entries only after this call,
// as adding may move the table.
int FreeTextureEntry() {
    for (int i = 0; i < gTextureList.mSize; ++i)
        if (gTextureList[i].flags == 0) return i;
    gTextureList.Add(TextureStruct());
    return gTextureList.mSize - 1;
}

int FreeShapeEntry() {
    for (int i = 0; i < gShapeList.mSize; ++i)
        if (gShapeList[i].flags == 0) return i;
    gShapeList.Add(ShapeStruct());
    return gShapeList.mSize - 1;
}

// Refuses zero and negative sides before they are cast to size_t, where a negative number would
// become a huge one.
bool SizeFits(int width, int height) {
    return width >= 1 && height >= 1 && width <= kMaxTextureSide && height <= kMaxTextureSide;
}

// Fills a table entry with a fresh copy of w x h pixels of the format.
int NewTextureEntry(int width, int height, int format) {
    // For example, 64 x 32 takes 4096 bytes in format 565 and 8192 in format 0.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * BytesPerPixel(format);
    const int handle = FreeTextureEntry();
    TextureStruct& entry = gTextureList[handle];
    entry.texture = -1;
    // A nonzero value also claims the slot. This assignment drops other flags, so CreateRenderer
    // adds kRenderTarget afterwards.
    entry.flags = kWaiting;
    entry.width = width;
    entry.height = height;
    entry.format = format;
    // A slot freed by UnloadTexture holds null here, which delete[] ignores. The new block is
    // zeroed, so a texture from CreateTexture starts with all its bytes 0.
    delete[] entry.pixels;
    // Without a context no texture is ever made live: no pixels are kept.
    entry.pixels = Render::gDrawless ? nullptr : new unsigned char[bytes]();
    return handle;
}

// Any unit other than 0 is treated as unit 1. An out-of-range handle changes nothing, while -1
// clears the unit.
void BindUnit(int unit, int handle) {
    const int index = unit == 0 ? 0 : 1;
    if (handle != -1 && !ValidTexture(handle)) return;
    gCurrentTexture[index] = handle;
    if (handle == -1) {
        Render::BindTexture(index, 0, gFilter);
        return;
    }
    TextureStruct& entry = gTextureList[handle];
    if (!entry.MakeLive()) return;
    Render::BindTexture(index, static_cast<unsigned int>(entry.texture > 0 ? entry.texture : 0), gFilter);
}

// OpenGL calls need the thread that has the context, so elsewhere the names are queued. The
// entry's fields are left as they are; the caller must clear them, or the same names could be
// released twice.
void ReleaseTextureNames(TextureStruct& entry) {
    if (entry.texture > 0) {
        if (OnContextThread()) {
            Render::DeleteTexture(static_cast<unsigned int>(entry.texture));
        } else {
            std::lock_guard<std::mutex> hold(gQueueLock);
            gQueuedTextures.push_back(static_cast<unsigned int>(entry.texture));
        }
    }
    if (entry.framebuffer > 0) {
        if (OnContextThread()) {
            Render::DeleteFramebuffer(static_cast<unsigned int>(entry.framebuffer));
        } else {
            std::lock_guard<std::mutex> hold(gQueueLock);
            gQueuedFramebuffers.push_back(static_cast<unsigned int>(entry.framebuffer));
        }
    }
}

}  // namespace

// Call this on the thread where the OpenGL context is current.
void NoteContextThread() {
    gContextThread = std::this_thread::get_id();
    gHaveContextThread = true;
}

int BytesPerPixel(int format) { return (format == 1 || format == 2 || format == 565 || format == 4444) ? 2 : 4; }

void ConvertPixels(const unsigned char* rgba, int width, int height, int format, unsigned char* out) {
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    switch (format) {
        case 0:
        case 8888:
            std::memcpy(out, rgba, count * 4);
            return;
        case 1:
        case 565:
            for (size_t i = 0; i < count; ++i, rgba += 4, out += 2) {
                // Red 255, green 128, blue 64 become 31, 32 and 8, packed as 0xFC08 and stored low
                // byte first as 08 FC. Alpha is dropped.
                const unsigned value = ((rgba[0] >> 3) << 11) | ((rgba[1] >> 2) << 5) | (rgba[2] >> 3);
                out[0] = static_cast<unsigned char>(value & 0xff);
                out[1] = static_cast<unsigned char>(value >> 8);
            }
            return;
        case 2:
        case 4444:
            for (size_t i = 0; i < count; ++i, rgba += 4, out += 2) {
                // Four bits are kept of each channel: 255, 128, 64 with alpha 255 pack to 0xF84F,
                // stored as 4F F8.
                const unsigned value =
                    ((rgba[0] >> 4) << 12) | ((rgba[1] >> 4) << 8) | ((rgba[2] >> 4) << 4) | (rgba[3] >> 4);
                out[0] = static_cast<unsigned char>(value & 0xff);
                out[1] = static_cast<unsigned char>(value >> 8);
            }
            return;
        // An unknown format leaves out untouched; in LoadTexture that means the zeroed buffer.
        default:
            return;
    }
}

int CreateTexture(int width, int height, int format) {
    const TableHold hold;
    if (!SizeFits(width, height)) return -1;
    return NewTextureEntry(width, height, format);
}

int LoadTexture(int width, int height, const void* pixels, int format) {
    const TableHold hold;
    // Null pixels are accepted only when gDrawless is set, since the entry then keeps no copy.
    if (!SizeFits(width, height) || (!pixels && !Render::gDrawless)) return -1;
    const int handle = NewTextureEntry(width, height, format);
    // Without a buffer the handle is still good for size queries.
    if (!gTextureList[handle].pixels) return handle;
    ConvertPixels(static_cast<const unsigned char*>(pixels), width, height, format, gTextureList[handle].pixels);
    return handle;
}

int CreateRenderer(int width, int height, bool rgba, bool readable) {
    const TableHold hold;
    const int handle = CreateTexture(width, height, rgba ? 0 : 1);
    if (handle < 0) return -1;
    TextureStruct& entry = gTextureList[handle];
    // Must be set before the entry goes live, because MakeLive reads it only while uploading. The
    // lock held since the top keeps other threads' table calls out in between.
    entry.flags |= kRenderTarget;
    delete[] entry.readBack;
    entry.readBack = nullptr;
    // Sized for the format chosen above: 320 x 240 takes 307200 bytes as RGBA and 153600
    // otherwise.
    if (readable) entry.readBack = new unsigned char[static_cast<size_t>(width) * height * (rgba ? 4 : 2)]();
    return handle;
}

// Uploads the waiting pixels once; later calls return at the first test. It creates OpenGL
// objects, so it belongs on the context's thread. False means there is nothing to upload, as with
// a freed slot or an entry made while gDrawless was set.
bool TextureStruct::MakeLive() {
    if (flags & kLive) return true;
    if (!pixels) return false;
    // After ReloadEverything the entry still carries its earlier names, which are given up before
    // new ones replace them. On a first upload texture is -1 and is skipped.
    if (gRecoverGL) {
        if (texture > 0) Render::DeleteTexture(static_cast<unsigned int>(texture));
        if (framebuffer > 0) Render::DeleteFramebuffer(static_cast<unsigned int>(framebuffer));
        texture = -1;
        framebuffer = -1;
    }
    texture = static_cast<int32_t>(Render::CreateTexture(width, height, format, pixels));
    Render::Flush();
    if (flags & kRenderTarget) framebuffer = static_cast<int32_t>(Render::CreateFramebuffer(texture));
    flags = static_cast<uint8_t>((flags & ~kWaiting) | kLive);
    // The copy in memory is kept only for a later reload, so gRecoverGL must be on before an entry
    // goes live if it is to be uploaded again.
    if (!gRecoverGL) {
        delete[] pixels;
        pixels = nullptr;
    }
    return true;
}

bool ShapeStruct::MakeLive() {
    if (flags & kLive) return true;
    if (!vertices) return false;
    unsigned int vertexName = 0, indexName = 0;
    // Sizes are in bytes, with two per index: 4 vertices of stride 20 and 6 indices give 80 and
    // 12.
    Render::CreateShape(vertices, vertexCount * stride, indices, indexCount * 2, &vertexName, &indexName);
    vertexBuffer = static_cast<int32_t>(vertexName);
    indexBuffer = static_cast<int32_t>(indexName);
    flags = static_cast<uint8_t>((flags & ~kWaiting) | kLive);
    if (!gRecoverGL) {
        delete[] vertices;
        delete[] indices;
        vertices = nullptr;
        indices = nullptr;
    }
    return true;
}

bool UpdateTextureBGRA(int handle, int x, int y, int width, int height, const void* pixels, int stride) {
    const TableHold hold;
    if (!ValidTexture(handle) || !pixels || width < 1 || height < 1 || x < 0 || y < 0) return false;
    TextureStruct& entry = gTextureList[handle];
    // The source has four bytes per pixel, so two-byte textures are refused.
    if (entry.format != 0 && entry.format != 8888) return false;
    // A rectangle that crosses the edge is refused, not clipped. stride is the bytes from one
    // source row to the next: a width of 100 needs at least 400, and more allows for padding.
    if (x + width > entry.width || y + height > entry.height || stride < width * 4) return false;
    if (!entry.MakeLive() || entry.texture <= 0) return false;
    Render::UpdateTextureBGRA(static_cast<unsigned int>(entry.texture), x, y, width, height, pixels, stride);
    return true;
}

void UnloadTexture(int handle) {
    const TableHold hold;
    if (!ValidTexture(handle)) return;
    TextureStruct& entry = gTextureList[handle];
    // Must come before the fields are cleared, since it reads the names from them.
    ReleaseTextureNames(entry);
    entry.texture = 0;
    entry.framebuffer = 0;
    delete[] entry.pixels;
    delete[] entry.readBack;
    entry.pixels = nullptr;
    entry.readBack = nullptr;
    entry.flags = 0;
    // Away from the context's thread only the record changes; the queued
    // names stay valid until the next frame, which rebinds both units.
    for (int unit = 0; unit < 2; ++unit) {
        if (gCurrentTexture[unit] != handle) continue;
        gCurrentTexture[unit] = -1;
        if (OnContextThread()) Render::BindTexture(unit, 0, gFilter);
    }
    // Starts at 1 because slot 0 is texture unit 0, handled by the loop above.
    for (int slot = 1; slot < Render::kSheetUnits; ++slot) {
        if (gSheetTexture[slot] != handle) continue;
        gSheetTexture[slot] = -1;
        if (OnContextThread()) Render::BindSheet(slot, 0, gFilter);
    }
}

void DeleteQueuedObjects() {
    if (!OnContextThread()) return;
    std::vector<unsigned int> textures, framebuffers, buffers;
    {
        // Swapping empties the queues quickly, so other threads do not wait on gQueueLock during
        // the OpenGL calls below.
        std::lock_guard<std::mutex> hold(gQueueLock);
        textures.swap(gQueuedTextures);
        framebuffers.swap(gQueuedFramebuffers);
        buffers.swap(gQueuedBuffers);
    }
    for (unsigned int name : textures) Render::DeleteTexture(name);
    for (unsigned int name : framebuffers) Render::DeleteFramebuffer(name);
    for (size_t i = 0; i + 1 < buffers.size(); i += 2) Render::DeleteShape(buffers[i], buffers[i + 1]);
}

// A bad handle leaves the outputs untouched, so set them beforehand. An unloaded slot still
// reports its last size.
void GetTextureDimensions(int handle, int* width, int* height) {
    const TableHold hold;
    if (!ValidTexture(handle)) return;
    if (width) *width = gTextureList[handle].width;
    if (height) *height = gTextureList[handle].height;
}

void SetTexture(int handle, const char* unused) {
    const TableHold hold;
    BindUnit(0, handle);
}

void SetSheet(int slot, int handle) {
    const TableHold hold;
    if (slot == 0) {
        BindUnit(0, handle);
        return;
    }
    if (slot < 0 || slot >= Render::kSheetUnits) return;
    if (handle != -1 && !ValidTexture(handle)) return;
    gSheetTexture[slot] = handle;
    unsigned int name = 0;
    if (handle != -1) {
        TextureStruct& entry = gTextureList[handle];
        // An entry that cannot go live binds name 0 here, whereas BindUnit then makes no bind at
        // all.
        if (entry.MakeLive() && entry.texture > 0) name = static_cast<unsigned int>(entry.texture);
    }
    Render::BindSheet(slot, name, gFilter);
}

void SetMultiTexture(int unused, int handle, const char* unusedName) {
    const TableHold hold;
    BindUnit(1, handle);
}

// The filter is passed along with each bind, so textures in use are bound again for the change to
// reach them.
void Filter(bool linear) {
    const TableHold hold;
    gFilter = linear;
    for (int unit = 0; unit < 2; ++unit)
        if (gCurrentTexture[unit] >= 0) BindUnit(unit, gCurrentTexture[unit]);
    for (int slot = 1; slot < Render::kSheetUnits; ++slot)
        if (gSheetTexture[slot] >= 0) SetSheet(slot, gSheetTexture[slot]);
}

void Clamp() { Render::WrapTexture(false); }

void Wrap() { Render::WrapTexture(true); }

// Only flips flags; each entry is uploaded again when next used. kRenderTarget survives, so
// MakeLive also makes a new framebuffer for a target.
void ReloadEverything() {
    const TableHold hold;
    if (!gRecoverGL) return;
    Render::Flush();
    for (int i = 0; i < gTextureList.mSize; ++i) {
        TextureStruct& entry = gTextureList[i];
        if (entry.flags & kLive) entry.flags = static_cast<uint8_t>((entry.flags & ~kLive) | kWaiting);
    }
    for (int i = 0; i < gShapeList.mSize; ++i) {
        ShapeStruct& entry = gShapeList[i];
        if (entry.flags & kLive) entry.flags = static_cast<uint8_t>((entry.flags & ~kLive) | kWaiting);
    }
}

// Reloads on entering and on leaving the foreground alike.
void Multitasking(bool inForeground) { ReloadEverything(); }

void SetRenderTarget(int handle) {
    const TableHold hold;
    if (handle == -1) {
        Render::BindFramebuffer(0);
        // The saved viewport is restored only if a target was active; otherwise aHoldViewport
        // could be stale or still all zeros.
        if (gIsRenderToTexture)
            Render::SetViewport(aHoldViewport[0], aHoldViewport[1], aHoldViewport[2], aHoldViewport[3]);
        gIsRenderToTexture = false;
        Render::SetBlend(Render::kBlendNormal);
        return;
    }
    if (!ValidTexture(handle) || gTextureList[handle].flags == 0) return;
    TextureStruct& entry = gTextureList[handle];
    // Saved only when coming from the screen. Going from target A to B and then to -1 thus
    // restores the screen's viewport, not A's.
    if (!gIsRenderToTexture) Render::GetViewport(aHoldViewport, nullptr);
    // A target never made live has no framebuffer and keeps the previous one.
    if (entry.framebuffer == 0)
        Render::BindFramebuffer(0);
    else if (entry.framebuffer > 0)
        Render::BindFramebuffer(static_cast<unsigned int>(entry.framebuffer));
    Render::SetViewport(0, 0, entry.width, entry.height);
    gIsRenderToTexture = true;
    gRenderToTextureNumber = handle;
    Render::SetBlend(Render::kBlendSeparate);
}

// Works only while a target is set and was created readable. The entry owns the buffer: the next
// call overwrites it and UnloadTexture frees it, so do not delete it.
unsigned char* GetRenderTargetPixels() {
    const TableHold hold;
    if (!gIsRenderToTexture || !ValidTexture(gRenderToTextureNumber)) return nullptr;
    TextureStruct& entry = gTextureList[gRenderToTextureNumber];
    if (!entry.readBack) return nullptr;
    Render::ReadPixels(entry.width, entry.height, entry.format, entry.readBack);
    return entry.readBack;
}

int CreateShape(const void* vertices, int vertexCount, const uint16_t* indices, int indexCount, int stride) {
    const TableHold hold;
    // 16-bit indices reach 0 to 65535, hence 65536 vertices. The limits also keep the int products
    // in MakeLive in range: at most 65536 * 1024 = 67108864 vertex bytes and 33554432 index bytes.
    if (!vertices || !indices || vertexCount < 1 || indexCount < 1 || stride < 1 || vertexCount > 65536 ||
        stride > 1024 || indexCount > (1 << 24))
        return -1;
    const int handle = FreeShapeEntry();
    ShapeStruct& entry = gShapeList[handle];
    delete[] entry.vertices;
    delete[] entry.indices;
    entry.vertices = new unsigned char[static_cast<size_t>(vertexCount) * stride];
    std::memcpy(entry.vertices, vertices, static_cast<size_t>(vertexCount) * stride);
    entry.indices = new unsigned char[static_cast<size_t>(indexCount) * 2];
    std::memcpy(entry.indices, indices, static_cast<size_t>(indexCount) * 2);
    entry.vertexCount = vertexCount;
    entry.indexCount = indexCount;
    entry.stride = stride;
    entry.flags = kWaiting;
    return handle;
}

void DrawShape(int handle) {
    const TableHold hold;
    if (handle < 0 || handle >= gShapeList.mSize) return;
    ShapeStruct& entry = gShapeList[handle];
    if (!entry.MakeLive()) return;
    Render::DrawShape(static_cast<unsigned int>(entry.vertexBuffer), static_cast<unsigned int>(entry.indexBuffer),
                      entry.stride, entry.indexCount);
}

void UnloadShape(int handle) {
    const TableHold hold;
    if (handle < 0 || handle >= gShapeList.mSize) return;
    ShapeStruct& entry = gShapeList[handle];
    // Only a live shape has buffers to release; a waiting one has just its copies in memory.
    if ((entry.flags & kLive) && entry.vertexBuffer > 0) {
        if (OnContextThread()) {
            Render::DeleteShape(static_cast<unsigned int>(entry.vertexBuffer),
                                static_cast<unsigned int>(entry.indexBuffer));
        } else {
            std::lock_guard<std::mutex> hold(gQueueLock);
            gQueuedBuffers.push_back(static_cast<unsigned int>(entry.vertexBuffer));
            gQueuedBuffers.push_back(static_cast<unsigned int>(entry.indexBuffer));
        }
    }
    entry.vertexBuffer = 0;
    entry.indexBuffer = 0;
    delete[] entry.vertices;
    delete[] entry.indices;
    entry.vertices = nullptr;
    entry.indices = nullptr;
    entry.flags = 0;
}

// The -1 is out of range for DrawShape and UnloadShape, which then do nothing.
int CreateShapeN(const void*, int, const uint16_t*, int, int) { return -1; }
int CreateShapeMT(const void*, int, const uint16_t*, int, int) { return -1; }

void DrawIndexedShape(const void* vertices, const uint16_t* indices, int vertexCount, int triangleCount, int stride) {
    if (!vertices || vertexCount < 1) return;
    // Three indices per triangle: a quad of 4 vertices and 2 triangles passes 6.
    Render::Draw(Render::kVertexPlain, vertices, vertexCount, stride, indices, triangleCount * 3);
}

void DrawShape(const void* vertices, int triangleCount, int stride) {
    if (!vertices || triangleCount < 1) return;
    // Without indices each triangle brings its own three vertices, so 2 triangles read 6.
    Render::Draw(Render::kVertexPlain, vertices, triangleCount * 3, stride, nullptr, 0);
}

void DrawShapeN(const void* vertices, int triangleCount, int stride) {
    if (!vertices || triangleCount < 1) return;
    Render::Draw(Render::kVertexNormals, vertices, triangleCount * 3, stride, nullptr, 0);
}

void DrawShapeMT(const void* vertices, int triangleCount, int stride) {
    if (!vertices || triangleCount < 1) return;
    Render::Draw(Render::kVertexTwoUV, vertices, triangleCount * 3, stride, nullptr, 0);
}

void DrawSheets(const void* vertices, const uint8_t* sheets, const uint16_t* indices, int vertexCount,
                int triangleCount, int stride) {
    if (!vertices || !sheets || vertexCount < 1 || triangleCount < 1) return;
    Render::DrawSheets(vertices, sheets, vertexCount, stride, indices, triangleCount * 3);
}

void DrawIndexedShapeN(const void*, const uint16_t*, int, int, int) {}
void DrawIndexedShapeMT(const void*, const uint16_t*, int, int, int) {}
void DrawLine(float, float, float, float) {}

}  // namespace Graphics_Core
