#pragma once
// A service table for the win screen: keys, touch controls, replay and
// web-menu states the test sets; what the screen asks of the rest of the
// game recorded with the update in which it happened.

#include <set>
#include <string>
#include <vector>

#include "game/levels/game_services.h"

namespace win_test {

// Key codes the fake binds to the actions: 300 + action.
inline int BoundKey(int action) { return 300 + action; }

struct WinServices : GameServices {
    std::set<int> pressed;
    bool touchControls = false;
    bool viewing = false;
    bool webMenuOn = false;
    std::string message;
    int pageWidth = 569;
    int pageHeight = 320;
    float marginX = 0.0f;
    float marginY = 0.0f;

    struct Drawn {
        std::string text;
        float x, y, width;
    };
    std::vector<std::string> calls;
    std::vector<int> askedLevels;
    std::vector<Drawn> drawn;

    int KeyBinding(int action) override { return BoundKey(action); }
    bool KeyPressed(int key) override { return pressed.count(key) != 0; }
    bool TouchControls() override { return touchControls; }
    bool ReplayViewing() override { return viewing; }
    bool WebMenuOn() override { return webMenuOn; }
    void ReplayViewerLeave() override { calls.push_back("ReplayViewerLeave"); }
    void WebMenuLeftLevel() override { calls.push_back("WebMenuLeftLevel"); }
    String HighscoreMessage(int levelId) override {
        askedLevels.push_back(levelId);
        return String(message.c_str());
    }
    void DrawHighscoreMessage(const String& text, float x, float y, float width) override {
        drawn.push_back({text.c(), x, y, width});
    }
    void PlaySound(const char* name, float pitch, float volume) override {
        calls.push_back(std::string("PlaySound ") + name + " " + std::to_string(pitch) + " " + std::to_string(volume));
    }
    void FadeInMusic(int slot, float seconds) override {
        calls.push_back("FadeInMusic " + std::to_string(slot) + " " + std::to_string(seconds));
    }
    void FadeAllMusicExcept(int slot, float seconds) override {
        calls.push_back("FadeAllMusicExcept " + std::to_string(slot) + " " + std::to_string(seconds));
    }
    void PageAndLetterbox(int& w, int& h, float& mx, float& my) override {
        w = pageWidth;
        h = pageHeight;
        mx = marginX;
        my = marginY;
    }
};

}  // namespace win_test
