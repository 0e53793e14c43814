// The Ogg Vorbis decoder from the stb_vorbis header, compiled here so that its
// allocations go through a guarded allocator: a damaged file can ask for
// absurd sizes (a negative int becomes a huge size_t), and some failed opens
// leave blocks behind or free pointers they never set.

#include <alloca.h>
#include <assert.h>
#include <limits.h>
#include <math.h>
#include <pthread.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "engine/platform/sound_core_vorbis.h"

#define kMaxBlock ((size_t)16 << 20)
#define kMaxTotal ((size_t)64 << 20)

// The blocks allocated by the open in progress on this thread.
typedef struct {
    void** items;
    size_t count;
    size_t capacity;
    size_t total;
    int tracking;
} Tracker;

static _Thread_local Tracker tTracker;
// Where an open whose allocation fails leaves stb_vorbis: its own clean-up
// after a failed allocation reads tables it has not made yet.
static _Thread_local jmp_buf* tEscape;

static void* Refuse(void) {
    if (tTracker.tracking && tEscape) longjmp(*tEscape, 1);
    return NULL;
}

static void* VorbisMalloc(size_t size) {
    if (size == 0) return NULL;
    Tracker* t = &tTracker;
    if (size > kMaxBlock || (t->tracking && t->total + size > kMaxTotal)) return Refuse();
    // Zeroed: a failed set-up frees tables of pointers it never filled.
    void* block = calloc(1, size);
    if (!block) return Refuse();
    if (!t->tracking) return block;
    if (t->count == t->capacity) {
        const size_t capacity = t->capacity ? t->capacity * 2 : 64;
        void** items = (void**)realloc(t->items, capacity * sizeof(void*));
        if (!items) {
            free(block);
            return Refuse();
        }
        t->items = items;
        t->capacity = capacity;
    }
    t->items[t->count++] = block;
    t->total += size;
    return block;
}

static void VorbisFree(void* block) {
    if (!block) return;
    Tracker* t = &tTracker;
    if (t->tracking) {
        for (size_t i = t->count; i > 0; --i) {
            if (t->items[i - 1] == block) {
                t->items[i - 1] = t->items[--t->count];
                break;
            }
        }
    }
    free(block);
}

// Every open rebuilds the decoder's CRC table, racing with the threads that
// read it. The definition "crc32_init(void)" is renamed crc32_init_table and
// the call "crc32_init()" builds the table once.
static void CrcTableOnce(void);
#define crc32_init(x) CRC_INIT_##x
#define CRC_INIT_void crc32_init_table(void)
#define CRC_INIT_ CrcTableOnce()

#undef STB_VORBIS_HEADER_ONLY
#define malloc(size) VorbisMalloc(size)
#define free(block) VorbisFree(block)
#include <stb_vorbis.h>
#undef malloc
#undef free

static pthread_once_t gCrcOnce = PTHREAD_ONCE_INIT;
static void CrcTableOnce(void) { pthread_once(&gCrcOnce, crc32_init_table); }

stb_vorbis* SoundCoreVorbisOpen(const unsigned char* bytes, int count) {
    Tracker* t = &tTracker;
    t->tracking = 1;
    t->count = 0;
    t->total = 0;
    int error = 0;
    stb_vorbis* volatile vorbis = NULL;
    jmp_buf escape;
    tEscape = &escape;
    if (setjmp(escape) == 0) vorbis = stb_vorbis_open_memory(bytes, count, &error, NULL);
    tEscape = NULL;
    if (!vorbis)
        for (size_t i = 0; i < t->count; ++i) free(t->items[i]);
    free(t->items);
    t->items = NULL;
    t->count = 0;
    t->capacity = 0;
    t->total = 0;
    t->tracking = 0;
    return vorbis;
}
