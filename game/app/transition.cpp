// Interim bodies until the transition is built.
#include "game/app/transition.h"

Transition::Transition(CPU*, CPU*) {}
Transition::~Transition() {}
