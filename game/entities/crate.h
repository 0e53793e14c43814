#pragma once
// Crate: a pushable 40 x 40 box (kind 28). It appends itself to the World's
// crate list when made and takes itself out when destroyed; the World's
// collision tests treat every live crate as solid. It rests on cells, goo
// and other crates, rides belts, slides off corners, falls, sinks into goo
// and carries what stands on it.

#include <cstdint>
#include <utility>
#include <vector>

#include "game/entities/player.h"

class Crate : public Player {
public:
    Crate();
    ~Crate() override;

    void Update() override;
    void Draw() override;
    // Crates take their belts in Update.
    void CheckMyFeet() override {}
    using Player::Sync;
    // The base chunk only.
    void Sync(SaveGame& save) override;

    // How far the crate could move horizontally toward dx: 0 to |dx|.
    float Room(float dx);
    // Moves the crate by up to dx with its riders; the signed distance moved.
    float Slide(float dx);
    // Whether something holds the crate up; onGoo when only goo does.
    bool Supported(bool* onGoo);
    // The mean signed belt speed under an aligned crate; code gets the first
    // belt code found (0 for none).
    float BeltUnder(int* code);
    // The merged support intervals under a move of the left edge from a to b.
    void Footing(float a, float b, std::vector<std::pair<float, float>>& out);
    // How far the crate moves toward dx before it lies wholly over a gap;
    // leftOut gets the left edge at that gap.
    float FreeX(float dx, float* leftOut);
    // Slides off a corner that holds less than one unit of it.
    void SlideOff();
    void Fall();
    void Sink();
    // What stands on the crate: the robot, then goals, red guys and crates
    // in list order.
    void RidersOf(std::vector<Player*>& out);
    // Pushes out or crushes what the moved crate box r overlaps.
    void Crush(KespRect r, bool sideways, float dir);
    // Ends the robot's push of this crate.
    void EndPush();

    float pushSpeed = 0.0f;  // the robot's push: -1, 0 or 1
    bool falling = false;
    float fallSpeed = 0.0f;
    float fallDistance = 0.0f;
    float sinkDepth = 0.0f;  // above 0: sinking into goo
    int32_t beltCode = 0;    // the belt ridden (0, 59 or 60)

private:
    bool Aligned() const;
    // Whether p stands on this crate with tolerance t.
    bool Rides(Player* p, float t);
    // Scratch lists kept between ticks.
    std::vector<std::pair<float, float>> mFooting;
    std::vector<Player*> mRiders;
};
