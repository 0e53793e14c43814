#pragma once
// Bubbler: the ambient processor at the bottom of a goo column. While its
// area meets the World's ambient view it releases a rising bubble every 25 to
// 75 updates; its timing draws from gRand only.

#include <cstdint>

#include "game/world/processor.h"

class Bubbler : public Processor {
public:
    Bubbler() = default;
    ~Bubbler() override = default;

    void Update() override;

    int32_t countdown = 0;   // updates until the next bubble
    int32_t bubbleKind = 0;  // handed to every bubble it releases
};
