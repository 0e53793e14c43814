/*
 * Runs a radio that shows its message when the robot comes near and sends out growing, fading
 * waves. Update handles the touch first, then ages the waves, then starts a new one when the
 * countdown ends; Draw only reads the result. The text is fetched on the first touch that finds it
 * empty and then kept and saved.
 */
#include "game/entities/radio.h"

#include <algorithm>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/kesp_random.h"
#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/coin.h"
#include "game/entities/counter_math.h"
#include "game/levels/game_services.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

Radio::Radio() {
    kind = kKindRadio;
    health = 1;
    live = false;
    box = KespRect(0.0f, 0.0f, 0.0f, 0.0f);
}

// The radio owns its waves, so each is deleted here or when it outgrows its limit in Update.
Radio::~Radio() {
    for (int i = 0; i < waves.mCount; ++i) delete waves[i];
    waves.Clear();
}

void Radio::Update() {
    World* w = gWorld;
    if (!w) return;
    // 1.
    bool before = touched;
    if (RobotTouches(*this, 32.5f)) {
        touched = true;
        // Only the tick of arrival counts; the robot must leave and return to trigger it again.
        if (!before) {
            if (key != 0) w->Activate(key, World::WorldToGrid(position));
            if (text.TerminatedLength() == 0) text = w->GetRadioMessage(cell);
            if (text.TerminatedLength() != 0) {
                // The filter does not depend on the font; a stand-in serves
                // when the Play sheet is not loaded.
                Font* font = Services().PlayFont(GameServices::kMessageFont);
                Font standIn;
                w->AddMessage(String(""), PFilter(font ? *font : standIn, text, false), 0.0f);
                PlaySound("sounds://radio", 1.0f, 1.0f);
            }
        }
    } else {
        touched = false;
    }
    // 2.
    for (int i = 0; i < waves.mCount;) {
        Wave* wave = waves[i];
        wave->size += 0.025f;
        if (wave->size > 2.0f) {
            // The index stays put after a removal, so the wave now in that place is not skipped.
            waves.Remove(i);
            delete wave;
        } else {
            ++i;
        }
    }
    // 3.
    int32_t was = waveTicks;
    waveTicks = WrapAdd(waveTicks, -1);
    // A countdown of 30 brings the next wave 30 ticks later, when the old value is 1.
    if (was < 2) {
        Wave* wave = new Wave();
        wave->size = 0.25f;
        wave->angle = 10.0f * gRand.GetFraction() - 5.0f;
        waves.Add(wave);
        waveTicks = 30 + gRand.Get(10);
    }
}

void Radio::Draw() {
    Graphics* g = CPU::G();
    if (!g || !gBundle_Play) return;
    gBundle_Play->mRadioBody.Center(position);
    for (int i = 0; i < waves.mCount; ++i) {
        const Wave* wave = waves[i];
        // Opacity holds at 0.65 until a size of about 1.13, then falls to zero at size 2, where
        // Update removes the wave.
        g->SetColor(1.0f, 1.0f, 1.0f, std::min(0.65f, (1.0f - 0.5f * wave->size) * 1.5f));
        gBundle_Play->mRadioWaves.DrawRotatedScaled(position.x - 1.0f, position.y - 2.0f, wave->angle,
                                                    wave->size + 0.5f);
    }
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void Radio::Sync(SaveGame& save) {
    Player::Sync(save);
    if (!save.mSaving) kind = kKindRadio;
    save.StartChunk();
    save.Sync(&touched);
    save.Sync(&text);
    // The chunk's layout depends on the physics, so loading needs the same physics value as
    // saving.
    if (gWorld && gWorld->physics == 2) save.Sync(&waveTicks);
    save.EndChunk();
}
