/*
 * Handles collectibles from contact to disappearance. Update tests the distance to the robot,
 * marks the pickup taken and calls Apply once; after that it only fades until Kill. Apply changes
 * the robot's flags and counters, the touch buttons and the robot's appOrder list, and posts a
 * message, all through the global World. That list holds powerup ids, not pickup types, so
 * PowerupID, the removal ids in Apply and the cases of Robot::KeepsPowerup must keep to the same
 * numbers. Draw chooses its frame from the type by a separate mapping.
 */
#include "game/entities/pickup.h"

#include <algorithm>
#include <cmath>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/kesp_random.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/crmath.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/counter_math.h"
#include "game/entities/robot.h"
#include "game/entities/telepad.h"
#include "game/levels/game_services.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

namespace {

// A picture for messages while the sheets are not loaded.
Sprite& NoIcon() {
    // A function-local static, so the reference outlives the call; all callers share this one
    // sprite.
    static Sprite sprite;
    return sprite;
}

// The launch action has no case of its own: it gets the rocket-up icon through the default, as
// would any unknown action.
Sprite& ActionIcon(int action) {
    if (!gBundle_Play) return NoIcon();
    switch (action) {
        case AppLink::kJump:
            return gBundle_Play->mIconJump;
        case AppLink::kShoot:
            return gBundle_Play->mIconShoot;
        case AppLink::kRocket:
            return gBundle_Play->mIconRocket;
        default:
            return gBundle_Play->mIconRocketUp;
    }
}

void ActionMessage(World& w, const char* name, int action, const char* first, const char* second) {
    w.AddActionMessage(String(name), ActionIcon(action), AppLink::KeyBinding(action), AppLink::PadBinding(action),
                       String(first), String(second));
}

void Message(World& w, const char* first, const char* second) { w.AddMessage(String(first), String(second), 0.0f); }

// std::remove moves the kept ids forward and erase cuts off the rest, so every copy goes while the
// order of the others stays: [4, 6, 4] without 4 becomes [6].
void RemoveAll(std::vector<int32_t>& order, int32_t id) {
    order.erase(std::remove(order.begin(), order.end(), id), order.end());
}

// A frame of an animation, kept inside the frames that exist; null when
// there are none.
Sprite* PickupFrame(Array<Sprite>& frames, int index) {
    // This test must come first: with no frames the upper bound of the clamp would be -1, below
    // its lower bound.
    if (frames.mSize <= 0) return nullptr;
    // With 12 frames, index -3 gives frame 0 and index 40 gives frame 11, so an odd stored type
    // still draws something.
    return &frames[std::clamp(index, 0, frames.mSize - 1)];
}

// Radians in one degree, since spin counts degrees and cr_sinf takes radians.
constexpr float kPickupDegrees = 0.017453292f;

// What the World's map reads of pickups and telepads.
// By class, not by the kind a file may have changed.
void MapFacts(const Player* object, MapMarkerFacts& facts) {
    // An object of neither class leaves the facts as the caller filled them.
    if (const Pickup* pickup = dynamic_cast<const Pickup*>(object)) {
        facts.pickupType = pickup->type;
        facts.pickupTaken = pickup->taken;
    } else if (const Telepad* pad = dynamic_cast<const Telepad*>(object)) {
        facts.telepadState = pad->state;
    }
}

}  // namespace

// It stores the same pointer each time, so repeating the call from every Pickup constructor does
// no harm.
void InstallMapMarkerFacts() { gMapMarkerFactsHook = &MapFacts; }

Pickup::Pickup() {
    kind = kKindPickup;
    InstallMapMarkerFacts();
    // A random starting phase keeps pickups created together from pulsing in step.
    spin = 360.0f * gRand.GetFraction();
}

// Types 0 to 9 become ids 4 to 13 and later ones skip ahead by 15, so type 11 gives 26 and type 21
// gives 36. Type 14 breaks the rule with 42.
int Pickup::PowerupID(int t) {
    if (t == 14) return 42;
    if (t < 10) return t + 4;
    return t + 15;
}

// Without a World nothing is changed, not even the robot's flags. Each case updates the state and
// posts its message, while the list edit is only noted in adds or removes and done after the
// switch. Keycards, crystals, hearts and the timesaver leave the list alone.
void Pickup::Apply(int t, Robot& r) {
    World* world = gWorld;
    if (!world) return;
    World& w = *world;
    TouchButtons& buttons = w.touchButtons;
    bool* a = r.apps;
    int removes = 0;  // powerup id the list loses, 0 for none
    bool adds = false;
    switch (t) {
        case 0:
            a[kAppJump] = true;
            buttons.EnableButton(1, true);
            ActionMessage(w, "JUMP", AppLink::kJump, "YOU CAN JUMP!", "JUMP APP");
            adds = true;
            break;
        case 1:
            a[kAppJumpAddon] = true;
            Message(w, "YOU CAN DOUBLE JUMP!", "JUMP ADDON");
            adds = true;
            break;
        case 2:
            a[kAppDefense] = true;
            buttons.EnableButton(2, true);
            ActionMessage(w, "FIRE DEADLY LAZORS", AppLink::kShoot, "YOU CAN FIRE DEADLY LAZORZ!", "DEFENSE APP");
            adds = true;
            break;
        case 3:
            a[kAppZoom] = true;
            buttons.EnableButton(3, true);
            ActionMessage(w, "ROCKET AT LUDICROUS SPEED", AppLink::kRocket, "YOU CAN ROCKET AT LUDICROUS SPEED!",
                          "ZOOM APP");
            adds = true;
            break;
        case 4:
            a[kAppLaunch] = true;
            buttons.EnableButton(4, true);
            ActionMessage(w, "ROCKET SKYWARD", AppLink::kRocketUp, "YOU CAN ROCKET SKYWARD!", "LAUNCH APP");
            adds = true;
            break;
        case 5:
            a[kAppDefenseAddon] = true;
            Message(w, "YOU CAN ANNIHILIATE!", "DEFENSE ADDON");
            adds = true;
            break;
        case 6:
            a[kAppHelmet] = true;
            Message(w, "YOU CAN SMASH BRICKS ABOVE YOU!", "HELMET APP");
            adds = true;
            break;
        case 7:
            a[kAppRedKey] = true;
            Message(w, "YOU CAN OPEN RED GATES NOW!", "RED KEYCARD");
            break;
        case 8:
            a[kAppGreenKey] = true;
            Message(w, "YOU CAN OPEN GREEN GATES!", "GREEN KEYCARD");
            break;
        case 9:
            a[kAppBlueKey] = true;
            Message(w, "BLUE GATES CAN'T STOP YOU!", "BLUE KEYCARD");
            break;
        case 10:
            a[kAppExplozor] = true;
            Message(w, "YOUR LAZORZ ARE EXPLOZORS!", "DEFENSE ADDON");
            adds = true;
            break;
        case 11:
            a[kAppHaxxor] = true;
            Message(w, "MAKES SAD COMPUTERS HAPPY!", "HAXXOR APP");
            adds = true;
            break;
        case 12:
            // The message promises ten seconds for 500 ticks, which makes 50 ticks a second.
            w.bonusTicks = WrapAdd(w.bonusTicks, 500);
            Message(w, "SAVES TEN SECONDS!", "TIMESAVER APP");
            break;
        case 13:
            r.crystals = WrapAdd(r.crystals, 1);
            Message(w, "POWERS A TELEMATIC", "QUANTUM CRYSTAL");
            break;
        case 14:
            // Both values rise, so the number of missing hearts stays the same: 3 of 5 becomes 4
            // of 6.
            r.maxHealth = WrapAdd(r.maxHealth, 1);
            r.health = WrapAdd(r.health, 1);
            Message(w, "ADDS A ROBOHEART", "HEART APP");
            break;
        case 15:
            a[kAppDefense] = false;
            buttons.EnableButton(2, false);
            Message(w, "DELETED", "DEFENSE APP");
            // A removal must name the id its granting type recorded: the defense app is type 2,
            // and PowerupID(2) is 6.
            removes = 6;
            break;
        case 16:
            a[kAppLaunch] = false;
            buttons.EnableButton(4, false);
            Message(w, "DELETED", "LAUNCH APP");
            removes = 8;
            break;
        case 17:
            a[kAppHelmet] = false;
            Message(w, "DELETED", "HELMET APP");
            removes = 10;
            break;
        case 18:
            r.goldKeys = WrapAdd(r.goldKeys, 1);
            Message(w, "OPENS ONE GOLDEN GATE!", "GOLD KEYCARD");
            break;
        case 19:
            a[kAppVelcro] = true;
            // Velcro uses the same touch button as jumping, so it switches button 1 on even
            // without the jump app.
            buttons.EnableButton(1, true);
            Message(w, "STICK TO SOME WALLS!", "ELECTRIC VELCRO");
            adds = true;
            break;
        case 20:
            r.lazorPower = WrapAdd(r.lazorPower, 1);
            Message(w, "LAZOR POWER UPGRADED!", "GUN CONTROL APP");
            adds = true;
            break;
        case 21:
            a[kAppTracks] = true;
            Message(w, "YOU CAN NOW PUSH HEAVY THINGS!", "TRACKS APP");
            adds = true;
            break;
        case 22:
            a[kAppTracks] = false;
            Message(w, "DELETED", "TRACKS APP");
            removes = 36;
            break;
        case 23:
            a[kAppJump] = false;
            // Button 1 stays on while velcro still needs it. Type 29 makes the mirrored check for
            // the jump app.
            buttons.EnableButton(1, a[kAppVelcro]);
            Message(w, "DELETED", "JUMP APP");
            removes = 4;
            break;
        case 24:
            a[kAppJumpAddon] = false;
            Message(w, "DELETED", "JUMP ADDON");
            removes = 5;
            break;
        case 25:
            a[kAppZoom] = false;
            buttons.EnableButton(3, false);
            Message(w, "DELETED", "ZOOM APP");
            removes = 7;
            break;
        case 26:
            a[kAppDefenseAddon] = false;
            Message(w, "DELETED", "DEFENSE ADDON");
            removes = 9;
            break;
        case 27:
            a[kAppExplozor] = false;
            Message(w, "DELETED", "DEFENSE ADDON");
            removes = 25;
            break;
        case 28:
            a[kAppHaxxor] = false;
            Message(w, "DELETED", "HAXXOR APP");
            removes = 26;
            break;
        case 29:
            a[kAppVelcro] = false;
            buttons.EnableButton(1, a[kAppJump]);
            Message(w, "DELETED", "ELECTRIC VELCRO");
            removes = 34;
            break;
        case 30:
            // The last heart is never taken; at a maximum of 1 only the message appears. A full
            // robot stays full, 4 of 4 becoming 3 of 3, while a hurt one keeps its health, 2 of 4
            // becoming 2 of 3.
            if (r.maxHealth >= 2) {
                bool full = r.health == r.maxHealth;
                r.maxHealth -= 1;
                if (full) r.health = r.maxHealth;
            }
            Message(w, "TAKES A ROBOHEART", "HEART APP");
            break;
        case 31:
            a[kAppRedKey] = false;
            Message(w, "DELETED", "RED KEYCARD");
            break;
        case 32:
            a[kAppGreenKey] = false;
            Message(w, "DELETED", "GREEN KEYCARD");
            break;
        case 33:
            a[kAppBlueKey] = false;
            Message(w, "DELETED", "BLUE KEYCARD");
            break;
        case 34:
            // The count stops at zero, so with no gold key held only the message is shown.
            if (r.goldKeys > 0) r.goldKeys -= 1;
            Message(w, "DELETED", "GOLD KEYCARD");
            break;
        case 35:
            if (r.lazorPower > 0) r.lazorPower -= 1;
            Message(w, "LAZOR POWER DOWNGRADED!", "GUN CONTROL APP");
            removes = 35;
            break;
        // Negative types land here too and change nothing. Type 40 would append id 55, with no
        // message and no other effect.
        default:
            // A type beyond the table only records its id.
            adds = t > 35;
            break;
    }
    // Appending keeps the ids in the order they were gained. A repeated grant is listed again,
    // which is why removal clears every copy.
    if (adds) r.appOrder.push_back(PowerupID(t));
    if (removes != 0) RemoveAll(r.appOrder, removes);
}

void Pickup::Update() {
    spin += 1.0f;
    // Subtracting a full turn instead of resetting to zero keeps the fraction left by the random
    // start.
    if (spin >= 360.0f) spin -= 360.0f;
    if (taken) {
        // From 1 the fade takes about ten ticks to run out. The return below keeps a taken pickup
        // from reaching Apply a second time.
        fade -= 0.1f;
        if (fade <= 0.0f) Kill();
        return;
    }
    World* w = gWorld;
    if (!w || !w->robot) return;
    Robot& r = *w->robot;
    float dx = r.position.x - position.x;
    float dy = r.position.y - position.y;
    bool same = dx == 0.0f && dy == 0.0f;
    // The reach is about 26.7 units: a robot 20 across and 15 down is 25 away and collects it, one
    // 20 and 20 away is at 28.3 and does not. The negated test also turns away a distance that is
    // not a number.
    if (!(same || std::sqrt(dx * dx + dy * dy) < 80.0f / 3.0f)) return;
    // Types 18 to 21 lie between the two deleting ranges and grant something. Draw repeats this
    // test, so the two must change together.
    bool deleting = (type >= 15 && type <= 17) || type >= 22;
    PlaySound("sounds://powerup", deleting ? 0.7f : 1.0f, 1.0f);
    taken = true;
    Apply(type, r);
}

// Tells whether an id from appOrder is still backed by the robot's state. The ids are those of
// PowerupID, so 10 is the helmet app, type 6.
bool Robot::KeepsPowerup(int id) const {
    switch (id) {
        case 4:
            return apps[kAppJump];
        case 5:
            return apps[kAppJumpAddon];
        case 6:
            return apps[kAppDefense];
        case 7:
            return apps[kAppZoom];
        case 8:
            return apps[kAppLaunch];
        case 9:
            return apps[kAppDefenseAddon];
        case 10:
            return apps[kAppHelmet];
        case 25:
            return apps[kAppExplozor];
        case 26:
            return apps[kAppHaxxor];
        case 34:
            return apps[kAppVelcro];
        case 35:
            // Lazor power counts only together with the defense app: with three upgrades but no
            // defense app the answer is false.
            return apps[kAppDefense] && lazorPower > 0;
        case 36:
            return apps[kAppTracks];
        // Ids with no flag to check, such as the heart's 42, are always kept.
        default:
            return true;
    }
}

void Pickup::Draw() {
    Graphics* g = CPU::G();
    if (!g || !gBundle_Tiles) return;
    Bundle_Tiles& tiles = *gBundle_Tiles;
    Sprite* picture = nullptr;
    // These frames equal PowerupID only for types 0 to 14. Type 15, for instance, has id 30 but
    // frame 44, so PowerupID cannot replace this chain.
    if (type >= 0 && type <= 20) {
        int i;
        if (type == 14)
            i = 42;
        else if (type == 18)
            i = 50;
        else if (type == 19)
            i = 65;
        else if (type == 20)
            i = 72;
        else if (type >= 15 && type <= 17)
            i = type + 29;
        else if (type < 10)
            i = type + 4;
        else
            i = type + 15;
        picture = PickupFrame(tiles.mTileSprites, i);
    } else if (type >= 31 && type <= 34) {
        // A keycard's removal shows the same frame as the keycard itself: red is type 7, drawn
        // with frame 7 + 4 = 11, and gold is 50 in both places.
        const int frames[4] = {11, 12, 13, 50};
        picture = PickupFrame(tiles.mTileSprites, frames[type - 31]);
    } else if (type == 35) {
        // Types 21 to 30 use frames 0 to 9 of this sheet, so type 35 takes the one after them.
        picture = PickupFrame(tiles.mPickupTiles, 10);
    } else {
        // 21-30, and stored types outside the table.
        picture = PickupFrame(tiles.mPickupTiles, type - 21);
    }
    if (!picture) return;
    bool deleting = (type >= 15 && type <= 17) || type >= 22;
    if (type == 11) {
        // Eight waves fit in one turn of spin, so a pulse lasts 45 ticks and joins up smoothly
        // where spin wraps at 360. The scale swings between 0.975 and 1.025 before fading.
        float scale = (1.0f + 0.025f * cr_sinf(8.0f * spin * kPickupDegrees)) * fade;
        picture->DrawScaled(position.x - 0.5f, position.y, scale);
        // The first fade step already brings the value to 0.9, so the glow vanishes as soon as the
        // pickup begins to fade.
        if (fade > 0.95f && gBundle_Play) {
            g->RenderAdditive();
            // A new random opacity on each draw, from 0.2 up to 0.95, makes the glow flicker.
            g->SetColor(1.0f, 1.0f, 1.0f, 0.2f + 0.75f * gRand.GetFraction());
            gBundle_Play->mPickupGlow.DrawScaled(position.x - 0.5f, position.y, scale);
            gBundle_Play->mComputerLight.DrawScaled(position.x - 0.5f, position.y, scale);
            // Blending and colour belong to the shared Graphics, so both are put back before
            // anything else is drawn with them.
            g->RenderNormal();
            g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        }
    } else if (!deleting) {
        picture->DrawScaled(position.x, position.y, (1.0f + 0.05f * cr_sinf(8.0f * spin * kPickupDegrees)) * fade);
    } else {
        // The angle is drawn anew each time, within 6 degrees either way, so the picture shakes.
        // The sign over it gets its own random angle and shakes separately.
        picture->DrawRotatedScaled(position.x, position.y, 12.0f * gRand.GetFraction() - 6.0f, fade);
        if (gBundle_Play)
            gBundle_Play->mButtonNo.DrawRotatedScaled(position.x, position.y, 12.0f * gRand.GetFraction() - 6.0f, fade);
    }
}

void Pickup::Sync(SaveGame& save) {
    Player::Sync(save);
    // The class decides the kind, whatever a damaged file says.
    if (!save.mSaving) kind = kKindPickup;
    // The order of these calls is the stored layout. Keeping taken and fade lets a half-faded
    // pickup finish fading after a load without being applied again.
    save.StartChunk();
    save.Sync(&type);
    save.Sync(&spin);
    save.Sync(&taken);
    save.Sync(&fade);
    save.EndChunk();
}
