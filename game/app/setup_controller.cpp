// Interim bodies until the setup panel is built.
#include "game/app/setup_controller.h"

int gCanDefault = 0;

SetupController::SetupController() {}
SetupController::~SetupController() {}
void SetupController::Draw() {}
void SetupController::Notify(void*) {}
void SetupController::Go() {}
void SetupController::CheckDefaulty() {}
