#pragma once
// Only the door of the player's files (file_stamp.cpp) includes this: while
// a DoorPass lives, its thread may write, rename and remove in the player's
// folders (MayChange, host.h). Nothing else makes one.

class DoorPass {
public:
    DoorPass();
    ~DoorPass();
    DoorPass(const DoorPass&) = delete;
    DoorPass& operator=(const DoorPass&) = delete;
};

// A change the door makes at a path: told once when no kind of the
// player's files is declared for it.
void NoteDoorKind(const std::string& path);
