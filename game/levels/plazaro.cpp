// The level-sharing client state: the tag names (the order of the player's
// own levels, "LEVELORDER", is kept by game/online/level_order.cpp).

#include <cstring>

#include "engine/app/kesp_app.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_utils.h"
#include "game/levels/game_services.h"
#include "game/levels/my_levels.h"

Plazaro::Plazaro() {
    gPlazaro = this;
    FillTags(String(kLevelTagTable));
}

Plazaro::~Plazaro() {
    if (gPlazaro == this) gPlazaro = nullptr;
}

void Plazaro::FillTags(String list) {
    if (list.TerminatedLength() == 0) return;
    mTagNames.Reset();
    for (String token = list.GetToken('|'); token.TerminatedLength() > 0; token = list.GetNextToken('|'))
        mTagNames.Add(token);
    if (!gAppPtr) return;
    const String saved = gAppPtr->mSettings.GetString(String("TAGS"), String(""));
    if (!(saved == list)) {
        gAppPtr->mSettings.SetString(String("TAGS"), list);
        gAppPtr->SaveSettings();
    }
}
