#include "game/entities/crate_button.h"

CrateButton::CrateButton() { kind = kKindCrateButton; }
