/*
 * Spins a coin until the robot touches it, then floats it up, whitens it and removes it. The field
 * rise doubles as the state: 0 means waiting and anything else means taken, which is what keeps a
 * coin from being counted twice. Taking one updates the World's tally and message, and reaching
 * the total also starts coinBlockDelay.
 */
#include "game/entities/coin.h"

#include <algorithm>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/kesp_random.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/counter_math.h"
#include "game/entities/robot.h"
#include "game/levels/float_to_int.h"
#include "game/levels/game_services.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

namespace {

// The coin animation's frames as the sheet is made.
constexpr int kCoinFrames = 4;

}  // namespace

bool RobotTouches(const Player& object, float margin) {
    World* w = gWorld;
    if (!w || !w->robot) return false;
    const Robot* r = w->robot;
    // The corner moves out by half of what the size gains, so the wider box stays centred on the
    // robot's: a margin of 12.5 adds 25 to the width.
    KespRect wide(r->position.x + r->box.x - margin, r->position.y + r->box.y - 7.5f, r->box.w + 2.0f * margin,
                  r->box.h + 15.0f);
    return wide.Intersects(object.WorldBox());
}

int Coin::FrameCount() {
    // The fallback keeps the count above zero, so a coin can be made and updated without the
    // sheet.
    return gBundle_Play && gBundle_Play->mCoin.mSize > 0 ? gBundle_Play->mCoin.mSize : kCoinFrames;
}

Coin::Coin() {
    kind = kKindCoin;
    health = 1;
    live = false;
    // The box has no size, so the reach for picking up a coin comes from the robot's widened box.
    box = KespRect(0.0f, 0.0f, 0.0f, 0.0f);
    frame = gRand.GetFraction() * static_cast<float>(FrameCount());
}

void Coin::Update() {
    World* w = gWorld;
    if (!w) return;
    // 1.
    frame += 0.2f;
    if (rise != 0.0f) {
        // 2.
        frame += 0.1f;
        rise -= 5.0f;
        // From -1 the rise loses 5 a tick: the ninth tick gives -46 and the tenth -51, which
        // removes the coin.
        if (rise < -50.0f) Kill();
        white = std::min(1.0f, white + 0.1f);
    } else if (RobotTouches(*this, 12.5f)) {
        // 3.
        PlaySound("sounds://gotcoin", 1.0f, 1.0f);
        rise = -1.0f;
        int32_t n = WrapAdd(w->coins, 1);
        // The stored tally is capped at the total, but the message is chosen by the uncapped n:
        // with a total of 20, n = 19 shows "19/20" and n = 20 announces the full set.
        w->coins = std::min(n, w->coinsTotal);
        if (n < w->coinsTotal) {
            w->AddMessage(Sprintf("%d/%d", n, w->coinsTotal), String("BITCOIN!"), 0.0f);
        } else {
            w->AddMessage(String("ALL THE BITCOINS!"), String(""), 0.0f);
            w->coinBlockDelay = 50;
        }
    }
    // 4.
    float count = static_cast<float>(FrameCount());
    // A tick adds at most about 0.3, so one subtraction wraps a running animation.
    if (frame >= count) frame -= count;
}

void Coin::Draw() {
    Graphics* g = CPU::G();
    if (!g || !gBundle_Play || gBundle_Play->mCoin.mSize <= 0) return;
    Array<Sprite>& frames = gBundle_Play->mCoin;
    // A frame from a file may be anything: only existing ones are drawn.
    int f = FloatToInt(frame);
    if (f < 0 || f >= frames.mSize) f = 0;
    frames[f].Center(position.x, position.y + rise);
    if (white != 0.0f) {
        g->RenderWhite(true);
        g->SetColor(1.0f, 1.0f, 1.0f, white);
        frames[f].Center(position.x, position.y + rise);
        g->RenderWhite(false);
        g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
}

void Coin::Sync(SaveGame& save) {
    Player::Sync(save);
    if (!save.mSaving) kind = kKindCoin;
    save.StartChunk();
    save.Sync(&frame);
    save.Sync(&rise);
    if (gWorld && gWorld->physics == 2) save.Sync(&white);
    save.EndChunk();
}
