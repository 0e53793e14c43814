#include "game/levels/game.h"

Game* gGame = nullptr;

void Game::Save() {}
