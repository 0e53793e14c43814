#pragma once
// Processor: a lightweight ambient object that the World keeps in a bucket of
// its super grid and owns there (bubblers derive from it).

#include "engine/foundation/object.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"

class Processor : public Object {
public:
    Processor() = default;
    ~Processor() override = default;

    KespRect area;    // the world rectangle it serves
    KespPoint point;  // where it acts
};
