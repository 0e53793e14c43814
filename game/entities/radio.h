#pragma once
// Radio: a message post. Walking into it fires its key and shows its text;
// it sends out decorative waves all the time.

#include <cstdint>
#include "engine/foundation/kesp_string.h"

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
#include "game/entities/player.h"

class Radio : public Player {
public:
    struct Wave {
        float size = 0.0f;
        float angle = 0.0f;  // degrees
    };

    Radio();
    ~Radio() override;
    Radio(const Radio&) = delete;
    Radio& operator=(const Radio&) = delete;

    void Update() override;
    void Draw() override;
    // The base chunk, then a chunk of its own fields.
    void Sync(SaveGame& save) override;

    bool touched = false;
    String text;
    int32_t waveTicks = 0;
    PointerList<Wave*> waves;  // owning, oldest first
};
