#include "game/entities/robot.h"

#include "game/levels/savegame.h"

Robot::Robot() { kind = kKindRobot; }

void Robot::GoLeft() {}
void Robot::GoRight() {}
void Robot::Jump() {}
void Robot::Shoot() {}
void Robot::Rocket() {}
void Robot::StopRocket() {}
void Robot::RocketUp() {}
void Robot::StopRocketUp() {}

void Robot::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.Sync(&verticalSpeed);
    save.Sync(&heartCapacity);
    save.Sync(&jumpApp, 1);
    save.Sync(&gunApp, 1);
    save.Sync(&rocketApp, 1);
    save.Sync(&skywardApp, 1);
    save.Sync(&redKeycard);
    save.Sync(&greenKeycard);
    save.Sync(&blueKeycard);
    save.Sync(&goldKeycards);
    save.EndChunk();
}
