// MyApp's game data operations over its own fields.
#include "game/app/game_data.h"
#include "game/app/my_app.h"
#include "game/levels/game_services.h"

namespace {

GameDataFields FieldsOf(MyApp& app) {
    return GameDataFields{app.mAutofix,          app.mUseJoypad, app.mControlPositions, app.mHiliteLevel,
                          app.mPlayerName,       app.mWon,       app.mWonNoDying,       app.mWonKillEverything,
                          app.mWonGotEverything, app.mScoreLists};
}

}  // namespace

void MyApp::LoadGameData() {
    // The safe page area: the visible page without the reserved edges.
    ReadGameData(mSettings, FieldsOf(*this), SafeArea().w);
}

void MyApp::SaveGameData() {
    WriteGameData(mSettings, FieldsOf(*this));
    SaveSettings();
}
