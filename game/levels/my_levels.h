#pragma once
// The player's own levels: files in "sandbox://EXTRALEVELS64\", one per
// level, either the current format (".quorlet") or the old chunked one
// (".nubbo", a SaveGame of version 16 whose first chunk is the header:
// number, name, tag mask and four values passed through unread).

#include "engine/foundation/kesp_string.h"

class SaveGame;

// An old-format level's header chunk values, in file order.
struct NubboHeader {
    int number = -1;
    String name;
    long long tags = 0;
    int a = 0;
    bool b = false;
    bool c = false;
    int d = 0;

    // The values in file order (the chunk itself is the caller's).
    void Sync(SaveGame& save);
};

// Copies an old-format level file with its header rewritten: a non-empty
// newName replaces the stored name, a number other than -2 replaces the
// stored number. Everything else goes out as it was read. False, with
// nothing written, when from does not load as a version-16 SaveGame or has
// no header chunk; a failed write of to goes unnoticed.
bool RewriteNubbo(const String& from, const String& to, const String& newName, int number);
