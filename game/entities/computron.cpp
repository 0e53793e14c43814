/*
 * Serves as a checkpoint: a robot coming close activates it, which refills the robot's health and
 * records the place and song to respawn with in the World. While active it goes on refilling
 * health, and Animate advances the eye, the flicker and the seed of the dot pattern. Draw rebuilds
 * the dots from that seed, so the picture holds still between the changes Animate makes.
 */
#include "game/entities/computron.h"

#include <algorithm>
#include <cmath>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/kesp_random.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/counter_math.h"
#include "game/entities/robot.h"
#include "game/levels/game_services.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

Computron::Computron() {
    kind = kKindComputron;
    scrollSpeed = gRand.Get(10) < 5 ? 1.0f : -1.0f;
}

bool Computron::RobotInside() const {
    World* w = gWorld;
    if (!w || !w->robot) return false;
    float dx = w->robot->position.x - position.x;
    float dy = w->robot->position.y - position.y;
    if (dx == 0.0f && dy == 0.0f) return true;
    // The radius is about 26.67 units: offsets of 16 and 21 give 26.4 and count as inside, while
    // 20 and 20 give 28.3 and do not.
    return std::sqrt(dx * dx + dy * dy) < 80.0f / 3.0f;
}

void Computron::Update() {
    World* w = gWorld;
    glow = std::max(0.0f, glow - 0.1f);
    if (!w) return;
    // Read before robotInside is overwritten below, because the activation test compares the
    // previous tick with this one.
    bool wasInside = robotInside;
    bool inside = RobotInside();
    if (w->physics >= 2) robotInside = inside;
    Robot* robot = w->robot;
    if (active) {
        if (inside && robot) {
            // The sound and message depend on missing health, otherwise they would repeat on every
            // tick the robot stands here.
            if (robot->health < robot->maxHealth) {
                PlaySound("sounds://computron", 1.0f, 1.0f);
                w->AddMessage(String("ROBOT PATTERN ENCODED"), String("TRANSMATTER COMPUTRON"), 8.0f);
            }
            // This also brings health above the maximum down to it.
            robot->health = robot->maxHealth;
        }
        Animate();
        return;
    }
    // With physics 2 or more, activation needs the tick on which the robot enters. A computron
    // switched off while the robot stands in it then waits for the robot to leave and return. With
    // lower physics, being inside is enough.
    if (!inside || !(w->physics <= 1 || !wasInside)) return;
    w->TurnOffComputrons();
    // Set after the call that turns computrons off, so that call cannot undo it.
    active = true;
    PlaySound("sounds://computron", 1.0f, 1.0f);
    scroll = 0.0f;
    scrollSpeed = gRand.Get(10) < 5 ? 1.0f : -1.0f;
    scrollPause = 100;
    w->AddMessage(String("ROBOT PATTERN ENCODED"), String("TRANSMATTER COMPUTRON"), 8.0f);
    w->respawnPoint = position;
    // During a pending song change the current song is on its way out, so the coming one is
    // remembered.
    w->respawnSong = w->songChangePending ? w->nextSong : w->song;
    if (robot) robot->health = robot->maxHealth;
    glow = 1.0f;
}

void Computron::Animate() {
    blink = std::max(blink, 1) - 1;
    patternCountdown = WrapAdd(patternCountdown, -1);
    if (patternCountdown <= 0) {
        pattern = gRand.Get(10000);
        patternCountdown = 5 + gRand.Get(5);
    }
    // A pause of 100 holds the eye for 99 calls; the next call finds 1, clears it and moves the
    // eye.
    if (scrollPause > 1) {
        scrollPause -= 1;
    } else {
        scrollPause = 0;
        scroll += scrollSpeed;
        // From 0 at speed 1 the eye reaches 8 on the eighth step; the ninth overshoots, is clamped
        // back to 8, reverses and starts a new pause of at least 15.
        if (scroll > 8.0f) {
            scroll = 8.0f;
            scrollSpeed = -1.0f;
            scrollPause = 15 + gRand.Get(50);
        } else if (scroll < -8.0f) {
            scroll = -8.0f;
            scrollSpeed = 1.0f;
            scrollPause = 15 + gRand.Get(50);
        }
    }
    flickerCountdown = WrapAdd(flickerCountdown, -1);
    if (flickerCountdown <= 0) {
        blink = 5 + gRand.Get(10);
        flickerCountdown = 50 + gRand.Get(100);
        // About one time in ten the long wait is replaced by a short one, so two flickers come
        // close together.
        if (gRand.Get(10) == 3) flickerCountdown = 5 + gRand.Get(10);
    }
}

void Computron::Draw() {
    Graphics* g = CPU::G();
    if (!g || !gBundle_Play) return;
    Bundle_Play& b = *gBundle_Play;
    KespPoint at(position.x, position.y - 8.0f);
    b.mComputronBody.Center(at);
    if (active) {
        g->SetColor(1.0f, 1.0f, 1.0f, blink > 0 ? 0.6f : 1.0f);
        b.mComputronEye.Center(at.x + scroll, at.y);
        static const Color kPrimaries[5] = {{1.0f, 0.2f, 0.2f, 1.0f},
                                            {0.2f, 1.0f, 0.3f, 1.0f},
                                            {0.3f, 0.5f, 1.0f, 1.0f},
                                            {1.0f, 0.9f, 0.2f, 1.0f},
                                            {0.3f, 1.0f, 1.0f, 1.0f}};
        KespRandom local;
        // A private generator seeded with pattern repeats the same dots on each draw. The order of
        // its calls is part of the picture: adding or moving one changes which dots light and
        // their colours.
        local.Seed(pattern);
        int k = 2 + local.Get(5);
        for (int c = 6; c >= 0; --c) {
            for (int r = 5; r >= 1; --r) {
                // A dot lights with a chance of one in k, so of the 35 places about 17 light when
                // k is 2.
                if (local.Get(k) != 0) continue;
                Color colour = kPrimaries[local.Get(5)];
                colour.a = 0.5f + 0.5f * local.GetFraction();
                g->SetColor(colour);
                float px = position.x - 17.0f + 4.65f * static_cast<float>(c);
                float py = position.y - 6.0f + 4.5f * static_cast<float>(r - 1);
                b.mFillSprite.DrawScaled(px, py, 0.1f);
                // The sparkle takes its strength from the shared generator, so it shimmers from
                // draw to draw while the dots stay put.
                g->SetColor(1.0f, 1.0f, 1.0f, 0.5f + 0.5f * gRand.GetFraction());
                b.mParticle.DrawScaled(px - 0.5f, py - 0.5f, 0.15f);
            }
        }
        g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
    if (glow != 0.0f) {
        g->RenderWhite(true);
        g->SetColor(1.0f, 1.0f, 1.0f, glow);
        b.mComputronBody.Center(at);
        g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        g->RenderWhite(false);
    }
}

void Computron::Sync(SaveGame& save) {
    Player::Sync(save);
    // The class decides the kind, whatever a damaged file says.
    if (!save.mSaving) kind = kKindComputron;
    save.StartChunk();
    save.Sync(&active);
    save.Sync(&scroll);
    save.Sync(&scrollSpeed);
    save.Sync(&scrollPause);
    // Storing the seed is enough to bring back the same dots after a load.
    save.Sync(&pattern);
    save.Sync(&patternCountdown);
    save.Sync(&blink);
    save.Sync(&flickerCountdown);
    save.Sync(&glow);
    save.EndChunk();
}
