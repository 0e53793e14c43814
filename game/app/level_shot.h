#pragma once
// A one-frame CPU that draws the running level into a picture for the menu
// pages ("issue.level"): added as the app's last child, it draws once, after
// the level, and kills itself.

#include "engine/app/kesp_cpu.h"

class LevelShot : public CPU {
public:
    ~LevelShot() override;
    void Update() override {}
    void Draw() override;
};

// The shot's width for the visible page: the page width less its horizontal
// letterbox, at least 480.
int LevelShotWidth();
// Adds a LevelShot to the application.
void TakeLevelShot();
