// Creatures and their bits: blue and red guys, drips and acid, buzzoid
// wings, the green guy, the phage and the Quorlet, the goal of each level.

#include <cmath>

#include "tools/assetgen/play_art_draw.h"

namespace art::play {
namespace {

// One hue per level, 0 to 3. A creature has four animations in a row, and the level is the
// animation number less the first of them.
constexpr uint8_t kBlueGuyHues[4] = {kBlue, kCyan, kViolet, kRed};
constexpr uint8_t kRedGuyHues[4] = {kRed, kOrange, kViolet, kGreen};
constexpr uint8_t kPlayArtCreaturesDripHues[4] = {kGoo, kOrange, kViolet, kRed};
constexpr uint8_t kBuzzHues[4] = {kCyan, kGold, kViolet, kRed};

// Relies on the palette keeping a hue's dark, middle and light tones at neighbouring indices. It
// must be given the middle tone, or the result belongs to another hue.
uint8_t PlayArtCreaturesDark(uint8_t hue) { return static_cast<uint8_t>(hue - 1); }
uint8_t PlayArtCreaturesLight(uint8_t hue) { return static_cast<uint8_t>(hue + 1); }

// Takes degrees. Callers that need a cosine ask for the sine of the angle plus 90.
double PlayArtCreaturesSin(double deg) { return std::sin(deg * 3.14159265358979 / 180.0); }

// A floating jelly with one big eye in the middle; its skirt waves by frame.
SpriteArt BlueGuyBody(int level, int f) {
    const uint8_t hue = LevelHue(kBlueGuyHues, level);
    Canvas c(36, 38);
    Ball(c, 17, 15, 13, hue);
    // Skirt of five tentacles, each swinging with the frame.
    for (int k = 0; k < 5; ++k) {
        const int base = 7 + k * 5;
        // Each frame adds 90 degrees, so the wave closes after four frames, and 70 degrees between
        // neighbours keeps the tentacles out of step. In frame 0 the second one has 2 * sin 70 =
        // 1.88, rounded to a sway of 2.
        const int sway = static_cast<int>(std::lround(2.0 * PlayArtCreaturesSin(90.0 * f + 70.0 * k)));
        c.Rect(base - 1, 20, base + 2, 29, hue);
        // The root stays put, the middle takes half the sway and the tip all of it, which bends
        // the tentacle. Integer division drops a sway of 1 to 0 here, so then only the tip moves.
        c.Rect(base - 1 + sway / 2, 29, base + 2 + sway / 2, 32, hue);
        c.Rect(base + sway, 32, base + 2 + sway, 35, hue);
    }
    c.Shade(hue);
    // Eye white (the pupil is drawn by the game over it).
    Ball(c, 17, 14, 7, kWhite);
    Ring(c, 17, 14, 7, 1, kSteelLight);
    // Cheek spots and a highlight.
    c.Rect(7, 7, 9, 9, PlayArtCreaturesLight(hue));
    c.Set(6, 9, PlayArtCreaturesLight(hue));
    c.Outline();
    // The origin is the middle of pixel (17, 14), the centre of the eye, so whatever is placed at
    // the creature's position lands on the eye.
    return At(c, 17.5f, 14.5f);
}

// Canvas size, eye centre, radius and origin all match BlueGuyBody, so the lid covers the white
// and its rim exactly. Change them in both places. There is no Outline call, as a dark rim would
// ring the lid in the middle of the body.
SpriteArt BlueGuyEyeShut(int level) {
    const uint8_t hue = LevelHue(kBlueGuyHues, level);
    Canvas c(36, 38);
    Ball(c, 17, 14, 7, hue);
    c.Shade(hue);
    c.Line(11, 15, 23, 15, kOutline);
    c.Line(12, 16, 22, 16, PlayArtCreaturesDark(hue));
    // The two corners sit one row above the lid line, which makes the closed eye curve downwards.
    c.Set(10, 14, kOutline);
    c.Set(24, 14, kOutline);
    return At(c, 17.5f, 14.5f);
}

// A small round pupil with a glint.
SpriteArt Pupil(int r, uint8_t ink) {
    Canvas c(2 * r + 2, 2 * r + 2);
    // The canvas has an even width, so the centre is the corner where four pixels meet, with one
    // pixel free all round. For r = 3 that is an 8 x 8 canvas with its centre at (4, 4).
    BallEven(c, r + 1, r + 1, r, ink);
    c.Set(r - 1, r - 1, kWhite);
    c.Set(r, r - 1, kWhite);
    c.Set(r - 1, r, kWhite);
    return Centered(c);
}

// The red guy faces right; all six parts share one frame so they line up.
SpriteArt RedGuyPart(int level, int f) {
    const uint8_t hue = LevelHue(kRedGuyHues, level);
    Canvas c(40, 36);
    switch (f) {
        case 0:
        case 1: {  // eyes on stalks
            const int ex = f == 0 ? 22 : 29;
            c.Rect(ex, 6, ex + 2, 12, PlayArtCreaturesDark(hue));
            Ball(c, ex + 1, 5, 4, kWhite);
            // The pupil sits one pixel right of the eye's centre, so the eye looks the way the
            // creature faces.
            Ball(c, ex + 2, 5, 2, kOutline);
            c.Set(ex + 1, 4, kWhite);
            break;
        }
        case 2:
        case 4: {  // legs
            const int lx = f == 2 ? 12 : 23;
            c.Rect(lx, 22, lx + 4, 30, PlayArtCreaturesDark(hue));
            c.Rect(lx - 1, 29, lx + 6, 32, hue);
            break;
        }
        case 3:  // the tail, behind the body
            c.Fill(PlayArtCreaturesDark(hue), [](int x, int y) {
                // The tail tapers to the left. At column 11 it fills rows 14 to 21, at column 3
                // only rows 17 to 19, since both limits close in with the distance from column 12.
                const int px = x / 2, py = y / 2;
                return px >= 3 && px < 12 && py >= 14 + (12 - px) / 3 && py < 22 - (12 - px) / 4;
            });
            break;
        default: {  // body: a round beetle shell with a belly band
            Ellipse(c, 20, 19, 13, 9, hue);
            c.Shade(hue);
            // Belly, seam, mouth and highlight follow Shade, so they keep their flat tones on top
            // of the shaded shell.
            Ellipse(c, 22, 24, 9, 3, PlayArtCreaturesLight(hue));
            c.Fill(PlayArtCreaturesDark(hue), Box(13, 11, 14, 22));
            c.Rect(29, 18, 33, 20, kOutline);  // mouth
            c.Rect(14, 13, 17, 14, PlayArtCreaturesLight(hue));
            break;
        }
    }
    c.Outline();
    return At(c, 20.0f, 20.0f);
}

// The drip hangs from the ceiling and grows a drop beneath it.
SpriteArt DripFrame(int level, int f) {
    const uint8_t hue = LevelHue(kPlayArtCreaturesDripHues, level);
    Canvas c(32, 40);
    // Odd frames sit one pixel lower and narrower, which makes the body bob while the drop grows.
    // Frame 4 is the full drop and stays unsquashed.
    const int squash = f == 4 ? 0 : (f % 2);
    Ellipse(c, 15, 9 + squash, 12 - squash, 8, hue);
    // Frames 0 to 3 grow the drop from radius 2 to 5 and lower its centre from row 19 to 25. Frame
    // 4 jumps to radius 7 at row 28, ending at row 35 of the 40 row canvas.
    const int dropR = f == 4 ? 7 : 2 + f;
    const int dropY = f == 4 ? 28 : 19 + f * 2;
    // The neck ends at the drop's centre, so body and drop stay joined however far the drop hangs.
    c.Rect(14, 14, 18, dropY, hue);
    Ball(c, 16, dropY, dropR, hue);
    c.Shade(hue);
    // Two worried eyes.
    Ball(c, 11, 8 + squash, 2, kWhite);
    Ball(c, 20, 8 + squash, 2, kWhite);
    c.Set(11, 9 + squash, kOutline);
    c.Set(20, 9 + squash, kOutline);
    // A small drop needs the glint nearer its middle column, 16, because column 13 would miss a
    // drop of radius 2. In frame 4 it lands at (13, 28 - 3) = (13, 25).
    c.Set(dropR > 3 ? 13 : 15, dropY - dropR / 2, PlayArtCreaturesLight(hue));
    c.Outline();
    return At(c, 16.0f, 16.0f);
}

SpriteArt BuzzWings(int level, int f) {
    const uint8_t hue = LevelHue(kBuzzHues, level);
    Canvas c(32, 20);
    for (int side = 0; side < 2; ++side) {
        const int cx = side == 0 ? 9 : 22;
        if (f == 0)
            Ellipse(c, cx, 6, 7, 4, PlayArtCreaturesLight(hue));
        else
            Ellipse(c, cx, 12, 6, 5, PlayArtCreaturesLight(hue));
    }
    c.Fill(kWhite, [f](int x, int y) {
        const int py = y / 2, px = x / 2;
        return (f == 0 ? py == 5 : py == 11) && px % 13 > 4 && px % 13 < 9;
    });
    c.Outline();
    // The joint comes after Outline so that it gets no rim of its own. Rows 8 to 13 meet the wings
    // in both the raised and the lowered position.
    c.Rect(15, 8, 17, 14, kOutline);
    return Centered(c);
}

// The shut version holds nothing but the lids, to be laid over the open picture. Both use a 32 x
// 32 canvas and Centered, which is what puts the lids on the eyes.
SpriteArt Quorlet(bool eyesShut) {
    Canvas c(32, 32);
    if (!eyesShut) {
        Ball(c, 15, 16, 13, kGold);
        c.Shade(kGold);
        Ball(c, 14, 15, 10, kGoldLight);
        Ball(c, 11, 11, 3, kWhite);
        // Eyes and a smile.
        c.Rect(10, 14, 13, 19, kOutline);
        c.Rect(18, 14, 21, 19, kOutline);
        c.Set(10, 14, kWhite);
        c.Set(18, 14, kWhite);
        c.Line(12, 22, 19, 22, kGoldDark);
        c.Set(11, 21, kGoldDark);
        c.Set(20, 21, kGoldDark);
        c.Rect(6, 19, 9, 21, kOrangeLight);
        c.Rect(22, 19, 25, 21, kOrangeLight);
        c.Outline();
    } else {
        // Shut eyes: two lids over the eye places.
        c.Rect(9, 14, 14, 19, kGoldLight);
        c.Rect(17, 14, 22, 19, kGoldLight);
        c.Line(9, 17, 13, 17, kOutline);
        c.Line(17, 17, 21, 17, kOutline);
    }
    return Centered(c);
}

SpriteArt QuorletTail(int f) {
    Canvas c(24, 20);
    // The tip's column and row for each frame, swinging from high to low. The table is read with f
    // unchecked, so f must be 0 to 2.
    const int tip[3][2] = {{3, 4}, {2, 9}, {4, 15}};
    // Two strokes one row apart thicken the tail. They start from the same root in every frame, so
    // only the tip moves against the body. They stop 2 pixels short of the ball's centre, inside
    // its radius of 3.
    Thick(c, 20, 10, tip[f][0] + 4, tip[f][1], kGold);
    Thick(c, 20, 11, tip[f][0] + 4, tip[f][1] + 1, kGold);
    Ball(c, tip[f][0] + 2, tip[f][1], 3, kGoldLight);
    c.Set(tip[f][0] + 1, tip[f][1] - 1, kWhite);
    c.Outline();
    return At(c, 22.0f, 10.0f);
}

SpriteArt Phage(int f) {
    Canvas c(28, 34);
    // Head: a hexagon.
    c.Fill(kViolet, [](int x, int y) {
        // Measured in half pixels from the centre (14, 8). The head is 6 pixels wide each way at
        // the middle row and narrows to 3 at the top and bottom, where the limit on dy cuts it
        // flat.
        const int dx = std::abs(x - 28), dy = std::abs(y - 16);
        return dy <= 12 && dx * 2 + dy <= 24;
    });
    c.Shade(kViolet);
    c.Rect(12, 10, 16, 12, kVioletLight);
    // Collar and tail.
    c.Rect(13, 15, 15, 24, kSteel);
    c.Rect(10, 15, 18, 17, kSteelDark);
    c.Rect(10, 23, 18, 25, kSteelDark);
    // Legs: spread or tucked.
    const int spread = f == 0 ? 10 : 6;
    // The step of 2 takes side from -1 to 1 without 0, mirroring the legs about column 14. Spread
    // puts the outer feet at columns 2 and 26, tucked at 6 and 22.
    for (int side = -1; side <= 1; side += 2) {
        c.Line(14, 25, 14 + side * spread, 29, kSteelDark);
        c.Line(14 + side * spread, 29, 14 + side * (spread + 2), 33, kSteelDark);
        c.Line(14, 25, 14 + side * (spread / 2), 32, kSteelDark);
    }
    c.Outline();
    return Centered(c);
}

SpriteArt Bubble(int f) {
    // The frame picks a colour here, not a stage of movement.
    const uint8_t hue = f == 0 ? kGoo : kViolet;
    Canvas c(14, 14);
    Ball(c, 6, 6, 5, hue);
    Ball(c, 6, 6, 3, PlayArtCreaturesLight(hue));
    c.Rect(4, 4, 6, 5, kWhite);
    c.Outline();
    return Centered(c);
}

SpriteArt PlayArtCreaturesWake(int f) {
    const uint8_t hue = f == 0 ? kGoo : kViolet;
    Canvas c(28, 10);
    c.Fill(PlayArtCreaturesLight(hue), [](int x, int y) {
        // The upper half of a flat ring, in half pixels around (14, 9). The weights 4 and 49 make
        // it 7 wide to 2 high: the outer edge reaches 13 pixels sideways but only about 3.7 up.
        const long dx = x - 28, dy = y - 18;
        const long d = dx * dx * 4 + dy * dy * 49;
        return dy < 0 && d <= 26L * 26 * 4 && d >= 20L * 20 * 4;
    });
    c.Rect(2, 8, 26, 9, hue);
    c.Outline();
    return Centered(c);
}

}  // namespace

SpriteArt CreatureSprite(int n) {
    switch (n) {
        case 2: {  // acid drop
            Canvas c(12, 16);
            c.Fill(kGoo, [](int x, int y) {
                // Rows from 9 down belong to a circle of radius 5 pixels. Above that the half
                // width grows with the row, from 1 pixel at row 1 to 4.5 at row 8, close to the
                // circle's width where they meet.
                const int dx = std::abs(x - 12), py = y / 2;
                return py >= 9 ? dx * dx + (y - 21) * (y - 21) <= 100 : dx <= py + 1 && py >= 1;
            });
            c.Shade(kGoo);
            c.Set(4, 9, kWhite);
            c.Set(4, 10, kGooLight);
            c.Outline();
            return At(c, 6.0f, 10.0f);
        }
        case 3: {  // scorch mark
            Canvas c(26, 10);
            // Later shapes cover earlier ones, so the large ellipse must come first. Without an
            // outline the mark lies flat like a stain.
            Ellipse(c, 12, 4, 12, 4, kNightDark);
            Ellipse(c, 12, 4, 7, 2, kOutline);
            c.Set(3, 4, kEarthDark);
            c.Set(21, 4, kEarthDark);
            return Centered(c);
        }
        case 4: {  // trail droplet
            Canvas c(8, 8);
            BallEven(c, 4, 4, 3, kGoo);
            c.Set(3, 2, kGooLight);
            c.Set(2, 3, kGooLight);
            c.Outline();
            return Centered(c);
        }
        case 5: {  // burner glow
            Canvas c(28, 28);
            // Drawn from largest to smallest, since each disc covers the middle of the one before
            // and leaves a ring of it showing. The reverse order would leave just the dark disc.
            BallEven(c, 14, 14, 13, kGooDark);
            BallEven(c, 14, 14, 9, kGoo);
            BallEven(c, 14, 14, 5, kGooLight);
            BallEven(c, 14, 14, 2, kWhite);
            return Centered(c);
        }
        case 7:
            return Pupil(3, kOutline);
        case 34:
            return Pupil(4, kNightDark);
        case 38: {  // a red baby's birth puff
            Canvas c(18, 18);
            for (int k = 0; k < 5; ++k) {
                // Five balls 72 degrees apart, the first straight up at (8, 3). They begin 2
                // pixels from the centre, and the ball of radius 4 drawn after them closes that
                // hole.
                const double a = 72.0 * k;
                Ball(c, 8 + static_cast<int>(std::lround(5 * PlayArtCreaturesSin(a))),
                     8 - static_cast<int>(std::lround(5 * PlayArtCreaturesSin(a + 90))), 3, kRedLight);
            }
            Ball(c, 8, 8, 4, kOrangeLight);
            c.Outline();
            return Centered(c);
        }
        case 59: {  // a round puff, tinted by whoever makes it
            Canvas c(26, 26);
            for (int k = 0; k < 6; ++k) {
                // The 30 degree start puts no ball straight up or down. Distance 7 plus radius 5
                // reaches 12 pixels from the centre, which keeps the puff inside its 26 pixel
                // canvas.
                const double a = 60.0 * k + 30.0;
                Ball(c, 12 + static_cast<int>(std::lround(7 * PlayArtCreaturesSin(a))),
                     12 - static_cast<int>(std::lround(7 * PlayArtCreaturesSin(a + 90))), 5, kSteelLight);
            }
            Ball(c, 12, 12, 7, kWhite);
            c.Outline();
            return Centered(c);
        }
        case 147: {  // exploder flare
            Canvas c(18, 18);
            for (int k = 0; k < 8; ++k) {
                const double a = 45.0 * k;
                // Rounding each axis apart gives straight rays a length of 8 and diagonal ones 6
                // on both axes: at 45 degrees, 8 * 0.707 = 5.66, so the ray ends at (14, 2).
                c.Line(8, 8, 8 + static_cast<int>(std::lround(8 * PlayArtCreaturesSin(a))),
                       8 - static_cast<int>(std::lround(8 * PlayArtCreaturesSin(a + 90))), kOrange);
            }
            Ball(c, 8, 8, 3, kGoldLight);
            c.Outline();
            return Centered(c);
        }
        case 47: {  // green guy: a neck scale
            Canvas c(14, 14);
            Ball(c, 6, 6, 6, kGreen);
            c.Shade(kGreen);
            Ball(c, 6, 6, 2, kGreenDark);
            c.Outline();
            return Centered(c);
        }
        case 48: {  // neck core
            Canvas c(10, 10);
            BallEven(c, 5, 5, 4, kMoss);
            c.Shade(kMoss);
            c.Outline();
            return Centered(c);
        }
        case 49: {  // eye
            Canvas c(14, 14);
            Ball(c, 6, 6, 5, kWhite);
            Ball(c, 5, 6, 2, kOutline);
            c.Set(4, 5, kWhite);
            c.Outline();
            return Centered(c);
        }
        case 50: {  // base: a pot it grows from
            Canvas c(34, 18);
            c.Fill(kEarth, [](int x, int y) {
                // The row is in whole pixels but dx in half pixels, so each side draws in by half
                // a pixel a row: 11.5 pixels from the middle at row 3, 4.5 at row 17. The wider
                // rim then covers the top rows.
                const int py = y / 2, dx = std::abs(x - 34);
                return py >= 3 && dx <= 26 - py;
            });
            c.Rect(1, 1, 33, 5, kEarth);
            c.Shade(kEarth);
            c.Rect(3, 2, 31, 3, kEarthLight);
            c.Outline();
            return Centered(c);
        }
        case 51: {  // head: a snapping bud with a wide mouth, facing right
            Canvas c(32, 28);
            // Leaves behind the head.
            Ellipse(c, 6, 6, 5, 3, kMoss);
            Ellipse(c, 12, 3, 3, 3, kMoss);
            Ellipse(c, 15, 14, 13, 11, kGreen);
            // The leaves have their own hue, so they need the second Shade call. Both calls
            // precede the mouth and teeth, which stay flat.
            c.Shade(kGreen);
            c.Shade(kMoss);
            // The mouth: a wedge open to the right with two teeth.
            c.Fill(kRedDark, [](int x, int y) {
                // The wedge starts at column 16 on row 16 and opens by 2 rows for every 3 columns,
                // reaching 8 rows each way at column 28.
                const int px = x / 2, py = y / 2;
                return px >= 16 && px < 29 && std::abs(py - 16) * 3 <= (px - 16) * 2;
            });
            c.Fill(kClear, [](int x, int y) {
                // Clears a narrower wedge within the mouth, so the gap is see-through and a red
                // lining remains. At column 28 it takes 3 rows each way of the mouth's 8. It comes
                // before Outline, which works on the finished shape.
                const int px = x / 2, py = y / 2;
                return px >= 26 && std::abs(py - 16) * 3 <= (px - 16) * 2 - 14;
            });
            // The upper tooth starts at the wedge's edge: at column 22 the mouth opens 6 * 2 / 3 =
            // 4 rows, which is row 12. Changing the slope means moving the teeth.
            c.Rect(22, 12, 24, 14, kWhite);
            c.Rect(22, 18, 24, 20, kWhite);
            c.Rect(8, 8, 11, 10, kGreenLight);
            c.Outline();
            return Centered(c);
        }
        case 60:
            return Quorlet(false);
        case 61:
            return Quorlet(true);
        default:
            return PlainSprite(n);
    }
}

// These ranges must agree with the ones PlayFrame sends here. A number it sends without a line of
// its own falls through to the plain marker.
SpriteArt CreatureFrame(int anim, int f) {
    if (anim >= 1 && anim <= 4) return BlueGuyBody(anim - 1, f);
    // The frame number stands in for the level, so animation 5 is a set of lids in the body
    // colours, one for each level.
    if (anim == 5) return BlueGuyEyeShut(f);
    if (anim == 11) return Bubble(f);
    if (anim >= 12 && anim <= 15) return BuzzWings(anim - 12, f);
    if (anim >= 20 && anim <= 23) return DripFrame(anim - 20, f);
    if (anim == 31) return QuorletTail(f);
    if (anim == 35) return Phage(f);
    if (anim >= 41 && anim <= 44) return RedGuyPart(anim - 41, f);
    if (anim == 47) return PlayArtCreaturesWake(f);
    return PlainFrame(anim, f);
}

}  // namespace art::play
