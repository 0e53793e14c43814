#pragma once
// Phage: a floating enemy that creeps toward the robot only while the robot
// looks away, bites it on contact, keeps apart from the other phages and
// goes dormant after a while out of view. Shots push it but never kill it.

#include <cstdint>

#include "game/entities/player.h"

class World;

class Phage : public Player {
public:
    Phage();
    ~Phage() override;
    Phage(const Phage&) = delete;
    Phage& operator=(const Phage&) = delete;

    void Update() override;
    void Draw() override;
    // A shot pushes it 8 units along gOuchDir; health never changes.
    void Ouch(int damage) override;
    // The base chunk, then a chunk of its own fields (the list flag is not
    // stored).
    void Sync(SaveGame& save) override;

    // The position hash: 0 to 0.999999 from a float, in wrapping 32-bit
    // arithmetic.
    static float Hash(float v);

    float heading = -9999.0f;
    float speed = 0.0f;
    float topSpeed = 0.0f;
    float turnRate = 2.0f;
    float pitch = 1.0f;
    float size = 0.0f;
    int32_t chasing = 0;
    int32_t frame = 1;
    int8_t beat = 0;
    float squash = 1.0f;
    // In gPhageList (the awake phages of every World alive).
    bool inPhageList = true;
    // The World current when it was made: it keeps apart from that World's
    // phages only, never from those of a World left and not yet destroyed.
    const World* home = nullptr;
    int32_t awakeTicks = 0;

private:
    void SetUp();
};
