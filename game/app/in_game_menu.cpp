// Interim bodies until the menu is built.
#include "game/app/in_game_menu.h"

float gAdOffset_Keys = 50.0f;
float gAdOffset_Resume = 40.0f;

InGameMenu::InGameMenu() {}
InGameMenu::~InGameMenu() {}
void InGameMenu::Initialize() {}
void InGameMenu::Update() {}
void InGameMenu::Draw() {}
void InGameMenu::Notify(void*) {}
void InGameMenu::TouchStart(int, int) {}
void InGameMenu::TouchMove(int, int) {}
void InGameMenu::TouchEnd(int, int) {}
void InGameMenu::UpdatePad() {}
void InGameMenu::Choose(int) {}
void InGameMenu::CloseMap() {}
void InGameMenu::FillPowerups(PointerList<void*>&) {}
void ReturnToPlazaro(CPU*) {}
