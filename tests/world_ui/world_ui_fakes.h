#pragma once
// Fakes for the World's screen and input services: a fixed-width font, a
// recording service table and a robot placed by hand.

#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/graphics/kesp_font.h"
#include "game/entities/player.h"
#include "game/levels/game_services.h"
#include "game/world/world.h"

namespace world_ui_test {

// Every printable ASCII character 10 units wide; draws are recorded.
class FixedFont : public Font {
public:
    explicit FixedFont(float advance = 10.0f) {
        for (int c = 32; c < 127; ++c) CreateCharacter(c)->mAdvance = advance;
        mDrawHook = [this](int c, KespPoint at, Character*) {
            if (drawn.empty() || newDraw) {
                drawn.push_back({std::string(), at});
                newDraw = false;
            }
            drawn.back().first.push_back(static_cast<char>(c));
            return true;
        };
    }
    // Marks the start of the next Draw call's text.
    void Next() { newDraw = true; }
    std::vector<std::pair<std::string, KespPoint>> drawn;  // text, first glyph
    bool newDraw = true;
};

struct FakeServices : GameServices {
    Font* fonts[4] = {nullptr, nullptr, nullptr, nullptr};
    bool touchControls = false;
    bool padLast = false;
    bool viewing = false;
    bool barTakes = false;
    int touchID = 0;
    int pageWidth = 569;
    int pageHeight = 320;
    float marginX = 0.0f;
    float marginY = 0.0f;
    KespRect safeArea{0.0f, 0.0f, 569.0f, 320.0f};
    KespRect button{0.0f, 0.0f, 0.0f, 0.0f};  // the one fake touch button
    std::vector<int> keysNamed;
    std::vector<std::string> calls;

    Font* PlayFont(int role) override {
        if (auto* f = dynamic_cast<FixedFont*>(fonts[role])) f->Next();
        return fonts[role];
    }
    bool TouchControls() override { return touchControls; }
    bool PadWasLastInput() override { return padLast; }
    String ShortKeyName(int key) override {
        keysNamed.push_back(key);
        return String("Z");
    }
    KespRect SafeArea() override { return safeArea; }
    void PageAndLetterbox(int& w, int& h, float& mx, float& my) override {
        w = pageWidth;
        h = pageHeight;
        mx = marginX;
        my = marginY;
    }
    int CurrentTouchID() override { return touchID; }
    bool ReplayViewing() override { return viewing; }
    bool ReplayBarTouchStart(int, int) override { return Bar("bar start"); }
    bool ReplayBarTouchMove(int, int) override { return Bar("bar move"); }
    bool ReplayBarTouchEnd(int, int) override { return Bar("bar end"); }
    bool TouchButtonsMouseDown(TouchButtons&, int x, int y) override {
        calls.push_back("down " + std::to_string(x) + "," + std::to_string(y));
        return button.ContainsPoint(static_cast<float>(x), static_cast<float>(y));
    }
    void TouchButtonsMouseMove(TouchButtons&, int x, int y) override {
        calls.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    }
    void TouchButtonsMouseUp(TouchButtons&, int x, int y) override {
        calls.push_back("up " + std::to_string(x) + "," + std::to_string(y));
    }

private:
    bool Bar(const char* name) {
        calls.push_back(name);
        return barTakes;
    }
};

struct FakeHost : HostServices {
    int updateCount = 0;
    int AppUpdateCount() override { return updateCount; }
};

// Makes the object the World's robot (the robot class derives from Player
// alone) and keeps it in no list; the caller owns it.
inline void SetRobot(World& world, Player& robot) { world.robot = reinterpret_cast<Robot*>(&robot); }

// The centre of cell (x, y).
inline KespPoint CellCentre(int x, int y) {
    return KespPoint(static_cast<float>(x) * 40.0f + 20.0f, static_cast<float>(y) * 40.0f + 20.0f);
}

}  // namespace world_ui_test
