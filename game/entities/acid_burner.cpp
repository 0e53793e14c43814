/*
 * Carries burning acid down through the grid. Update follows stage first and, once that is 0,
 * state; MeltDown empties the current cell and picks the next state from the cell below. The
 * shared fade is the glow's alpha, scales the sound, and must be above 0.5 to hurt the robot while
 * warming, cooling or fading out. When it runs out, a burner with blocks left is killed, and a
 * spent one becomes a scorch mark. The position and meltCell must advance together, 40 units to a
 * cell.
 */
#include "game/entities/acid_burner.h"

#include <algorithm>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_random.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/crmath.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/counter_math.h"
#include "game/entities/robot.h"
#include "game/levels/game_services.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

namespace {

constexpr int kTileExplosiveA = 29;
constexpr int kTileExplosiveB = 30;

// Codes a burner leaves alone when melting.
bool Untouched(int code) { return code == 2 || code == 20 || code == 38 || code == 39 || code == 40 || code == 43; }
// Codes below that stop it.
bool Stops(int code) { return code == 2 || code == 20 || code == 38 || code == 39 || code == 43; }

// Null without the play sheet; Draw checks the sheet before using either sprite.
Sprite* Glow() { return gBundle_Play ? &gBundle_Play->mSprite5 : nullptr; }
Sprite* Scorch() { return gBundle_Play ? &gBundle_Play->mSprite3 : nullptr; }

}  // namespace

void HurtRobotOnContact(const Player& object) {
    World* w = gWorld;
    if (!w || !w->robot) return;
    Robot* robot = w->robot;
    // Pulling the bottom edge up by 2.5 means a robot resting exactly on top of the object is not
    // touching it, while one standing within 2.5 beside it is.
    KespRect r(robot->position.x + robot->box.x - 2.5f, robot->position.y + robot->box.y + 2.5f, robot->box.w + 5.0f,
               robot->box.h - 5.0f);
    if (r.Intersects(object.WorldBox())) robot->Die(false, false);
}

AcidBurner::AcidBurner() {
    kind = kKindAcidBurner;
    health = 3000;
    live = false;
    box = KespRect(-20.0f, -20.0f, 40.0f, 40.0f);
}

void AcidBurner::HitRobot() { HurtRobotOnContact(*this); }

void AcidBurner::Update() {
    World* w = gWorld;
    if (!w) return;
    int appCount = Host().AppUpdateCount();
    // 1.
    if (waiting) {
        int count = w->physics >= 2 ? w->tick : appCount;
        // By now meltCell is the block under the mark, so the mark goes when that block does. It
        // is looked at on every tenth count.
        if (count % 10 == 0 && w->GetGrid(meltCell.x, meltCell.y) == 0) Kill();
        return;
    }
    if (stage > 0) {
        // 2.
        if (fade > 0.5f) HitRobot();
        // Warming takes about 50 updates. Adding before the fade test further down also keeps a
        // new burner, which starts at 0, from being killed at once.
        fade += 0.02f;
        if (fade > 1.0f) {
            meltCell = startCell;
            fade = 1.0f;
            stage = 0;
            MeltDown();
        }
    } else if (stage < 0) {
        // 3.
        if (fade > 0.5f) HitRobot();
        fade = std::max(0.0f, fade - 0.04f);
    } else {
        // 4.
        switch (state) {
            case 0:
                position.y += fallSpeed;
                // MeltDown sets 40 updates at speed 1, which is 40 units, so the burner has moved
                // exactly one cell when the next melt is due.
                countdown = WrapAdd(countdown, -1);
                if (countdown <= 0) MeltDown();
                HitRobot();
                break;
            case 1:
                position.y += fallSpeed;
                // A speed of 0 means fading on the spot; a burner that came out into an empty cell
                // starts at 1 and gathers speed.
                if (fallSpeed > 0.0f) fallSpeed += 0.5f;
                fade = std::max(0.0f, fade - 0.06f);
                if (fade > 0.5f) HitRobot();
                break;
            case 2: {
                position.y += fallSpeed;
                // The cap of 10 is well under a cell's 40 units, so a falling burner cannot skip a
                // cell.
                fallSpeed = std::min(fallSpeed + 0.5f, 10.0f);
                IPoint below = World::WorldToGrid(position.x, position.y + 20.0f);
                // The lower edge has left meltCell, so the burner is put back at the centre of the
                // cell above that edge, and MeltDown then looks at the cell below it. If that is
                // empty too, state 2 simply goes on.
                if (below.y > meltCell.y) {
                    KespPoint centre = w->GridToWorld(below.x, WrapAdd(below.y, -1));
                    position = centre;
                    meltCell = IPoint(below.x, WrapAdd(below.y, -1));
                    MeltDown();
                }
                HitRobot();
                break;
            }
            case 3:
                position.y += fallSpeed;
                endCountdown = WrapAdd(endCountdown, -1);
                if (endCountdown <= 0) Kill();
                break;
            default:
                break;
        }
    }
    // 5.
    if (fade <= 0.0f) {
        if (blocksLeft > 0) {
            Kill();
        } else if (!waiting) {
            waiting = true;
            // Cell and position both move down one, onto the block that stopped the burner. This
            // matches the spot where Draw was already fading in the scorch.
            meltCell.y = WrapAdd(meltCell.y, 1);
            position.y += 40.0f;
            // Drawn before every other object.
            int index = w->objects.Find(this);
            if (index > 0) {
                w->objects.Remove(index);
                w->objects.Insert(this, 0);
            }
        }
    }
    // 6.
    if (position.y > static_cast<float>(w->gridHeight) * 40.0f + 320.0f) state = 1;
    // 7.
    if (appCount % 10 == 0) {
        // Louder while eating through a block below the start; the factor fade quiets it along
        // with the glow.
        float v = state == 0 && meltCell.y > startCell.y ? 0.6f : 0.2f;
        PlaySound("sounds://crumble", 1.75f - 0.5f * gRand.GetFraction(), v * fade * w->GetVolume(position));
    }
}

void AcidBurner::MeltDown() {
    World* w = gWorld;
    if (!w) return;
    // 1.
    if (uint32_t* word = w->GetGridPtr(meltCell.x, meltCell.y)) {
        int code = static_cast<int>(*word & kCellCodeMask);
        if (code != 0 && !Untouched(code)) {
            // Besides setting code 0, the next statement clears the top nine bits of the cell's
            // word.
            w->SetGridEX(meltCell.x, meltCell.y, 0);
            *w->GetGridPtr(meltCell.x, meltCell.y) &= 0x007FFFFFu;
        }
        // The starting block is free, so the initial 3 counts further blocks only. Code 40 is left
        // standing above but still uses one up.
        if (code != 0 && meltCell.y > startCell.y) blocksLeft = WrapAdd(blocksLeft, -1);
    }
    // 2.
    meltCell.y = WrapAdd(meltCell.y, 1);
    int code = w->GetGrid(meltCell.x, meltCell.y);
    if (code == kTileExplosiveA || code == kTileExplosiveB) {
        w->Explode(meltCell.x, meltCell.y, 10);
        state = 3;
        endCountdown = 10;
    } else if (Stops(code)) {
        meltCell.y = WrapAdd(meltCell.y, -1);
        state = 1;
        fallSpeed = 0.0f;
    } else if (code == 0) {
        // After eating at least one further block the burner fades as it falls out; straight from
        // the starting block it drops on to find the next one.
        if (dropping) {
            fallSpeed = 1.0f;
            countdown = 40;
            state = 1;
        } else {
            state = 2;
        }
    } else if (blocksLeft > 0) {
        fallSpeed = 1.0f;
        countdown = 40;
        state = 0;
        dropping = true;
    } else {
        // No blocks left to spend: meltCell returns to the last cell reached, and the burner fades
        // there above the surviving block.
        meltCell.y = WrapAdd(meltCell.y, -1);
        state = 1;
        fallSpeed = 0.0f;
    }
}

void AcidBurner::Draw() {
    Graphics* g = CPU::G();
    if (!g || !gBundle_Play) return;
    // 1.
    if (waiting) {
        Scorch()->Center(position);
        return;
    }
    // 2.
    float pulse = 1.0f;
    if ((state == 0 || state == 3) && meltCell.y > startCell.y) {
        // The remainder keeps the float exact, and since 360000 times 25 degrees is a whole number
        // of turns, the pulse does not jump when it wraps. It ranges from 1.0 to 1.2.
        float count = static_cast<float>(Host().AppUpdateCount() % 360000);
        pulse = 1.1f + 0.1f * cr_sinf(25.0f * count * 0.017453292f);
    }
    // 3.
    g->SetColor(1.0f, 1.0f, 1.0f, fade);
    Glow()->DrawScaled(position.x, position.y, pulse);
    g->RenderAdditive();
    // The cube holds the additive pass back until late: at a fade of 0.5 its alpha is 0.125.
    g->SetColor(1.0f, 1.0f, 1.0f, fade * fade * fade);
    Glow()->DrawScaled(position.x, position.y, pulse);
    g->RenderNormal();
    // 4.
    if (blocksLeft == 0 && fallSpeed == 0.0f) {
        // The scorch appears as the glow goes: a fade of 0.25 gives it 0.75.
        g->SetColor(1.0f, 1.0f, 1.0f, 1.0f - fade);
        Scorch()->Center(position.x, position.y + 40.0f);
    }
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void AcidBurner::Sync(SaveGame& save) {
    Player::Sync(save);
    // Set after the base chunk, so a loaded burner has its own kind whatever the base Sync left
    // there.
    if (!save.mSaving) kind = kKindAcidBurner;
    save.StartChunk();
    save.Sync(&fade);
    // The stage travels through a char: saving writes the copy, and loading brings the read value
    // back. The order of these calls is the chunk's layout, so saving and loading must share it.
    char s = static_cast<char>(stage);
    save.Sync(&dropping);
    save.Sync(&s);
    stage = static_cast<int8_t>(s);
    save.Sync(&startCell);
    save.Sync(&meltCell);
    save.Sync(&countdown);
    save.Sync(&state);
    save.Sync(&fallSpeed);
    save.Sync(&blocksLeft);
    save.Sync(&waiting);
    save.Sync(&endCountdown);
    save.EndChunk();
}
