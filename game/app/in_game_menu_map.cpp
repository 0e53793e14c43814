// Interim bodies until the map view is built.
#include "game/app/in_game_menu.h"

bool gScrolling = false;
float gScrollAccum = 0.0f;
KespPoint gScrollSpot;

void InGameMenu::DrawMap() {}
void InGameMenu::ScrollMapWithStick() {}
void InGameMenu::MapTouchStart(int, int) {}
void InGameMenu::MapTouchMove(int, int) {}
void InGameMenu::MapTouchEnd(int, int) {}
