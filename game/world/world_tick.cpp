// One physics tick of the World, the keys due, the waking of parked objects,
// zooming and the replay viewer's keys.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/foundation/host.h"
#include "engine/platform/input_core.h"
#include "game/entities/counter_math.h"
#include "game/entities/robot.h"
#include "game/world/world.h"

namespace {

// Moves value towards target by step, stopping exactly at it.
float Approach(float value, float target, float step) {
    // The step must not be negative. Clamping to the target prevents overshoot: 0.49 moved towards
    // 0.5 by 0.0125 gives 0.5, not 0.5025.
    if (value < target) return std::min(value + step, target);
    if (value > target) return std::max(value - step, target);
    return value;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char ca = a[i];
        char cb = b[i];
        // Only the letters A to Z are folded, independent of the locale; other bytes must match
        // exactly.
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<char>(cb - 'A' + 'a');
        if (ca != cb) return false;
    }
    return true;
}

// The mask from the touch buttons or the key bindings; logs the controls the
// keyboard holds while the pad log is on.
uint32_t LiveMask(World& world) {
    uint32_t mask = 0;
    if (AppLink::TouchControls()) {
        KespPoint where;
        // Button 0 serves both directions: the sign of the reported x picks the side, and exactly
        // 0 counts as left.
        if (world.touchButtons.IsPressed(0, &where)) mask |= where.x > 0.0f ? World::kActRight : World::kActLeft;
        if (world.touchButtons.IsPressed(1, nullptr)) mask |= World::kActJump;
        if (world.touchButtons.IsPressed(2, nullptr)) mask |= World::kActShoot;
        if (world.touchButtons.IsPressed(3, nullptr)) mask |= World::kActRocket;
        if (world.touchButtons.IsPressed(4, nullptr)) mask |= World::kActRocketUp;
        return mask;
    }
    bool left = AppLink::ActionHeld(AppLink::kLeft);
    bool right = AppLink::ActionHeld(AppLink::kRight);
    // Jump enters the mask on the press only, while the other actions count for as long as they
    // are held. The held state of jump is read just for the log.
    bool jumpPressed = AppLink::ActionPressed(AppLink::kJump);
    bool jumpHeld = AppLink::ActionHeld(AppLink::kJump);
    bool shoot = AppLink::ActionHeld(AppLink::kShoot);
    bool rocket = AppLink::ActionHeld(AppLink::kRocket);
    bool rocketUp = AppLink::ActionHeld(AppLink::kRocketUp);
    if (left) mask |= World::kActLeft;
    if (right) mask |= World::kActRight;
    if (jumpPressed) mask |= World::kActJump;
    if (shoot) mask |= World::kActShoot;
    if (rocket) mask |= World::kActRocket;
    if (rocketUp) mask |= World::kActRocketUp;
    if (PadLogEnabled()) {
        // Remembers the last line across calls, so the log gets a line when the set of controls
        // changes and not on every tick.
        static String aLast;
        std::string line = "GAME robot control sees:";
        if (left) line += " LEFT";
        if (right) line += " RIGHT";
        if (jumpPressed)
            line += " JUMP(pressed)";
        else if (jumpHeld)
            line += " JUMP(held)";
        if (shoot) line += " SHOOT";
        if (rocket) line += " ROCKET";
        if (rocketUp) line += " ROCKETUP";
        if (!SameIgnoringCase(line, aLast.c())) {
            PadLog("%s", line.c_str());
            aLast = line.c_str();
        }
    }
    return mask;
}

}  // namespace

// The order of the steps is part of the behaviour: later steps read what earlier ones set, and
// some values, such as wakeView, are used one tick after they were computed. The early returns
// skip ticksRun and RecorderEndTick(), so those ticks are not counted.
void World::Update() {
    GameServices& services = Services();
    // 1. Keyboard zoom.
    if (!ReplayActive() && !AppLink::TouchControls() && !won) {
        // These keys change the zoom directly, within the limits of ZoomPlay(), and do not pass
        // through the action mask.
        if (AppLink::ActionPressed(AppLink::kZoomIn)) ZoomPlay(0.1f);
        if (AppLink::ActionPressed(AppLink::kZoomOut)) ZoomPlay(-0.1f);
    }
    // 2.
    if (ReplayViewing() && ReplayViewerHeld()) return;
    // 3.
    RecorderWorldUpdateStart(this);
    // 4.-7. Belts and keys.
    beltPhase += beltSpeed * 5.0f;
    // Cleared before UpdateKeys(), so the list starts empty for the keys activated in this tick.
    keysThisTick.clear();
    if (physics == 2) UpdateKeys();
    // The phase has already advanced with the old speed. A change of speed by 1 takes about 80
    // ticks.
    beltSpeed = Approach(beltSpeed, beltTarget, 0.0125f);
    // 8. Fade.
    if (fadeStep != 0.0f) {
        fade += fadeStep;
        if (fade <= 0.0f) {
            fade = 0.0f;
            fadeStep = 0.0f;
        } else if (fade >= 1.0f) {
            fade = 1.0f;
            // The step stays nonzero on purpose of the branch: each later tick adds 1 and is
            // clamped again, which holds the fade at 1. At the other end the step becomes 0 and
            // the fade rests.
            fadeStep = 1.0f;
        }
    }
    // 9.-10.
    messageTime = std::max(0.0f, messageTime - 0.25f);
    flash = std::max(0.0f, flash - 0.1f);
    shake = std::max(0.0f, shake - 1.0f);
    // 11. Bounce pads.
    int now = Host().AppUpdateCount();
    for (int i = 0; i < zoings.mCount;) {
        // An entry started at count 100 stays through 115 and goes at 116. The index does not
        // advance after a removal, because another entry then sits at i.
        if (now > zoings[i]->start + 15)
            zoings.Remove(i);
        else
            ++i;
    }
    // 12. Look offset.
    UpdatePadLook();
    // 13. Opening zoom.
    if (zoomPlaying) {
        zoom -= zoomStep;
        // The steps shrink by one percent each tick, so together they cover less than 100 times
        // the first one. A first step of 0.005 can cover almost 0.5, enough to get from 1.3 to
        // 0.9, where the opening ends.
        zoomStep *= 0.99f;
        if (zoom < 0.9f) {
            zoom = 0.9f;
            zoomPlaying = false;
        }
    }
    // 14. Waking.
    parkCheckCountdown -= 1;
    // Waking is checked on every tenth tick only, against the wakeView left by an earlier tick,
    // since this tick's view is computed further down.
    if (parkCheckCountdown <= 0) {
        parkCheckCountdown = 10;
        CheckPausedPlayers();
    }
    // 15. Won: only the closing zoom and fade.
    if (won) {
        // The closing zoom waits until the flash has died down, and does not run while a replay is
        // watched. From a zoom of 1 it reaches the limit of 8 after 22 ticks.
        if (flash > 0.0f || ReplayViewing()) return;
        zoom = std::min(zoom * 1.1f, 8.0f);
        fade = std::min(fade + 0.05f, 1.0f);
        return;
    }
    // 16. Timer.
    TickTimer();
    // 17.-18.
    MixPhysicsRandom();
    RecorderBeginTick(this);
    // 19.-22. The action mask.
    uint32_t mask = 0;
    bool replaying = RecorderReplayActions(this, &mask);
    // Live input is read only if the recorder supplies no actions for this tick.
    if (!replaying) mask = LiveMask(*this);
    // Added to replayed and live masks alike, and before RecorderActions(), which therefore
    // receives the same mask that drives the robot.
    mask |= gGlitchActions;
    RecorderActions(this, mask);
    // 23. Zoom bits.
    if (mask & kActZoomIn) ChangeZoom(0.1f);
    if (mask & kActZoomOut) ChangeZoom(-0.1f);
    // 24.
    if (robot) {
        // Left and right are not exclusive: with both bits set both calls are made, right last.
        if (mask & kActLeft) robot->GoLeft();
        if (mask & kActRight) robot->GoRight();
        if (mask & kActJump) robot->Jump();
    }
    // 25. Map and pause keys.
    if (!replaying && !AppLink::TouchControls()) {
        if (AppLink::ActionPressed(AppLink::kMenu)) Notify(&mapButton);
        if (AppLink::ActionPressed(AppLink::kMap)) OpenMap();
    }
    // 26.
    if (robot) {
        if (mask & kActShoot) robot->Shoot();
        // The stop call is made on every tick without the bit, not just on release, so it has to
        // tolerate being repeated. The same holds for the upward rocket.
        if (mask & kActRocket)
            robot->Rocket();
        else
            robot->StopRocket();
        if (mask & kActRocketUp)
            robot->RocketUp();
        else
            robot->StopRocketUp();
    }
    // 27.
    UpdateExploders();
    UpdateAmbient();
    // 28. Camera.
    KespPoint target = robot ? robot->position : camera;
    // Covers the fraction cameraFollow of the remaining gap: at 0.18 a gap of 100 shrinks by 18.
    // Without a robot the target is the camera itself, so it stays put.
    camera.x += cameraFollow * (target.x - camera.x);
    camera.y += cameraFollow * (target.y - camera.y);
    // The follow rate creeps up to 0.18 while the camera is close and grows faster, up to 2.0,
    // while it is not. On the change to close, the clamp pulls a higher rate down to 0.18 at once.
    if (cameraClose)
        cameraFollow = std::min(cameraFollow + 0.003f, 0.18f);
    else
        cameraFollow = std::min(cameraFollow + 0.0075f, 2.0f);
    // 29. Views.
    KespRect view = SimulatedView();
    if (robot && view.ContainsPoint(robot->position)) {
        // A robot in view with a vy of 10 or more leaves the flag as it was; only leaving the view
        // clears it.
        if (robot->vy < 10.0f) cameraClose = true;
    } else {
        cameraClose = false;
    }
    activeView = KespRect(view.x - 40.0f, view.y - 40.0f, view.w + 80.0f, view.h + 80.0f);
    ambientView =
        KespRect(activeView.x - 1600.0f, activeView.y - 3200.0f, activeView.w + 3200.0f, activeView.h + 6400.0f);
    // Read by CheckPausedPlayers() on later ticks. It reaches much farther sideways than up and
    // down.
    wakeView = KespRect(activeView.x - 2000.0f, activeView.y - 400.0f, activeView.w + 4000.0f, activeView.h + 800.0f);
    // 30.-31. Objects.
    objects.Update();
    objectsTick = tick;
    // 32. Parking.
    for (int i = 0; i < toPark.mCount; ++i) {
        Player* p = toPark[i];
        // Entries that are null or already killed are dropped from the queue without being parked.
        // Parking waits until objects.Update() is done, so this step does not move objects between
        // the lists during that call.
        if (!p || p->IsKilled()) continue;
        objects.Remove(p);
        parked.Add(p);
    }
    toPark.Clear();
    // 33.
    if (physics == 2) {
        RunScriptsDue();
        UpdateMapMemory();
    }
    // 34.-36.
    effectsFront.Update();
    effectsBehindObjects.Update();
    effectsBehindTiles.Update();
    ticksRun += 1;
    RecorderEndTick(this);
    (void)services;
}

KespRect World::SimulatedView() const {
    float width = CameraWidth();
    // Physics 2 uses a fixed zoom, so the region simulated does not depend on how far the player
    // has zoomed. At 0.8 the view is 320 / 0.8 = 400 high, 200 to each side of the camera.
    float z = physics == 2 ? 0.8f : zoom;
    return KespRect(camera.x - (width * 0.5f) / z, camera.y - 160.0f / z, width / z, 320.0f / z);
}

// Advances the keyed belts, then counts down the waiting keys and activates those that are due.
// Update() calls it for physics 2 only.
void World::UpdateKeys() {
    for (KeyedBelts& belt : keyedBelts) {
        belt.phase += belt.speed * 5.0f;
        belt.speed = Approach(belt.speed, belt.target, 0.0125f);
    }
    std::vector<KeyDue> fired;
    size_t keep = 0;
    for (size_t i = 0; i < keysDue.size(); ++i) {
        KeyDue entry = keysDue[i];
        int32_t before = entry.ticksLeft;
        entry.ticksLeft = before - 1;
        // An entry with 3 ticks left fires on the third call; one at 1 or below fires now.
        if (before <= 1)
            fired.push_back(entry);
        else
            keysDue[keep++] = entry;
    }
    // The list is compacted before the first Activate(), so a key queued during activation cannot
    // disturb the loop above and first counts down on the next call.
    keysDue.resize(keep);
    for (const KeyDue& entry : fired) Activate(entry.key, entry.cell);
}

// Wakes the parked objects inside wakeView, then spreads the waking to their parked neighbours.
// The entries are used without a null check; Update() filters nulls out before parking.
void World::CheckPausedPlayers() {
    std::vector<Player*> woken;
    for (int i = 0; i < parked.mCount;) {
        Player* p = parked[i];
        if (wakeView.ContainsPoint(p->position)) {
            parked.Remove(i);
            objects.Add(p);
            woken.push_back(p);
        } else {
            ++i;
        }
    }
    // The list grows while it is walked, hence the index and the size read anew each round. Waking
    // so runs along a chain: A wakes B, and B wakes C even if C is too far from A.
    for (size_t w = 0; w < woken.size(); ++w) {
        KespPoint at = woken[w]->position;
        for (int i = 0; i < parked.mCount;) {
            Player* p = parked[i];
            float dx = p->position.x - at.x;
            float dy = p->position.y - at.y;
            // Compares squared distances, which saves the root; an object exactly at the limit
            // wakes too.
            if (dx * dx + dy * dy <= Player::kKeepAwakeDistanceSq) {
                parked.Remove(i);
                objects.Add(p);
                woken.push_back(p);
            } else {
                ++i;
            }
        }
    }
}

void World::ZoomPlay(float d) {
    float v = zoom + d;
    // The result is held to 0.8 to 1.0 even if the zoom was outside before: 1.2 with a step of
    // -0.1 becomes 1.0.
    zoom = v < 0.8f ? 0.8f : std::min(1.0f, v);
}

void World::ChangeZoom(float d) {
    zoom = std::max(0.5f, std::min(1.3f, zoom + d));
    // Ends the opening zoom, which would otherwise keep shrinking the value chosen here.
    zoomPlaying = false;
}

void World::UpdatePadLook() {
    if (gPadLooking) {
        lookOffset.x += gPadLookDirection.x * -7.0f;
        lookOffset.y += gPadLookDirection.y * -7.0f;
        KespPoint r = robot ? robot->position : KespPoint();
        float dx = zoom * (r.x - (camera.x + cameraShift.x));
        float dy = zoom * (r.y - (camera.y + cameraShift.y));
        float h = SafeArea().w * 0.5f - 24.0f;
        // The clamps keep dx plus the offset within h on both sides. With a safe area 480 wide h
        // is 216, so a dx of 50 allows offsets from -266 to 166. The vertical limit of 136 works
        // the same way.
        lookOffset.x = std::min(lookOffset.x, h - dx);
        lookOffset.x = std::max(lookOffset.x, -h - dx);
        lookOffset.y = std::min(lookOffset.y, 136.0f - dy);
        lookOffset.y = std::max(lookOffset.y, -136.0f - dy);
    } else if (!gSwipeScroll) {
        lookOffset.x *= 0.9f;
        lookOffset.y *= 0.9f;
    }
}

void World::OpenMap() {
    CPU* menu = Services().MakeInGameMenu(true);
    if (menu) menu->HookTo(&inGameMenu);
    if (menu && !Services().AddToApplication(menu)) {
        // The application did not take the menu, so it is still owned here: the hook and the
        // pointer are cleared before it is deleted.
        menu->mHook = nullptr;
        inGameMenu = nullptr;
        delete menu;
    }
    PadLog("WORLD pause=%d", 1);
    paused = true;
    mPauseCount += 1;
}

void World::ViewerKeys() {
    // An open menu or a nonzero pause count disables these keys, so OpenMap() cannot be stacked
    // from here.
    if (inGameMenu || mPauseCount != 0) return;
    if (AppLink::ActionPressed(AppLink::kMenu)) {
        Notify(&mapButton);
        return;
    }
    if (AppLink::ActionPressed(AppLink::kMap)) {
        OpenMap();
        return;
    }
    if (AppLink::ActionPressed(AppLink::kZoomIn)) {
        // A gViewZoom of 0 means none chosen yet, so the first step starts from the world's own
        // zoom. The clamp keeps the result at 0.5 or more, so it cannot fall back to that marker.
        float base = gViewZoom != 0.0f ? gViewZoom : (gWorld ? gWorld->zoom : 1.0f);
        gViewZoom = std::max(0.5f, std::min(1.3f, base + 0.1f));
    }
    if (AppLink::ActionPressed(AppLink::kZoomOut)) {
        float base = gViewZoom != 0.0f ? gViewZoom : (gWorld ? gWorld->zoom : 1.0f);
        gViewZoom = std::max(0.5f, std::min(1.3f, base - 0.1f));
    }
}

// For example 1000 played, 200 for deaths and 50 bonus give 1150. The wrapping helpers keep
// extreme counts from overflowing a signed int.
int32_t World::TimerTarget() const { return WrapSub(WrapAdd(ticksPlayed, deathTicks), bonusTicks); }

void World::TickTimer() {
    ticksPlayed = WrapAdd(ticksPlayed, 1);
    int32_t total = TimerTarget();
    int32_t c = timerCatchUp;
    if (c == 0) {
        // The shown time only rises: if a bonus lowers the total, the display holds until the
        // total has caught up.
        shownTime = std::max(shownTime, total);
    } else {
        // The countdown drops by 2 per tick, and the divisor below is the number of ticks left.
        // With c at 6 and a gap of 30, the divisor is 7 / 2 = 3 and the step 10; two ticks later
        // the countdown ends and the rest is added. In that branch c is at least 3, so the divisor
        // is at least 2.
        timerCatchUp = c >= 3 ? c - 2 : 0;
        if (timerCatchUp == 0) {
            shownTime = std::max(shownTime, total);
        } else if (total > shownTime) {
            // In 64 bits: the gap and the divisor may not fit in 32; the
            // step is below the gap, so the sum stays within total.
            int64_t step = (static_cast<int64_t>(total) - shownTime) / ((static_cast<int64_t>(c) + 1) / 2);
            shownTime = static_cast<int32_t>(shownTime + step);
        }
    }
}
