#pragma once
// Transition: changes the screen from one CPU to another behind a cover of
// tiles. Interim declaration: its owner completes it.

#include "engine/app/kesp_cpu.h"

class Transition : public CPU {
public:
    // Adds itself to the application; kills itself when done.
    Transition(CPU* from, CPU* to);
    ~Transition() override;
};
