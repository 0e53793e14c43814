// The in-level message and action prompts, the level timer, radio texts and
// the names of pad buttons.
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/levels/game_services.h"
#include "game/world/world.h"

// Prepares the message, prompt and timer texts that a level shows. AddMessage is the one place
// that wraps and stores a message; ShowOpeningMessage and AddActionMessage build their strings,
// pass them through it and afterwards set the fields it has just reset, such as messageTime and
// messageIcon. DrawTimer draws the level time in two parts from strings it keeps between frames. A
// font may be missing: messages are then stored unwrapped and that layer of the timer is not
// drawn.
float gMessageYMod = 0.0f;

namespace {

// Right-aligned text for Font::mJustify (1 left, 0 centred).
constexpr int32_t kJustifyRight = -1;
constexpr float kMessageMargin = 70.0f;
constexpr float kMessageBaseTime = 27.0f;

Font* PlayFont(int role) { return Services().PlayFont(role); }

String WrapToWidth(Font* font, const String& text, float width) {
    if (!font) return text;
    return font->Wrap(text, width);
}

// Draws the text right-aligned at (x, y): the outline font in the outline
// colour, then the plain font in white.
void DrawRightAligned(Graphics* g, Font* outline, Font* plain, const String& text, float x, float y) {
    if (outline) {
        if (g) g->SetColor(0.18f, 0.73f, 0.8f, 1.0f);
        // The justification is changed for this one draw; if it were not put back, later text in
        // the same font would come out right-aligned.
        int32_t justify = outline->mJustify;
        outline->mJustify = kJustifyRight;
        outline->Draw(text, x, y);
        outline->mJustify = justify;
    }
    if (plain) {
        if (g) g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        int32_t justify = plain->mJustify;
        plain->mJustify = kJustifyRight;
        plain->Draw(text, x, y);
        plain->mJustify = justify;
    }
}

}  // namespace

String PadButtonName(int index) {
    switch (index) {
        case 0:
            return String("CROSS");
        case 1:
            return String("CIRCLE");
        case 2:
            return String("SQUARE");
        case 3:
            return String("TRIANGLE");
        case 4:
            return String("SHARE");
        case 5:
            return String("PS");
        case 6:
            return String("OPTIONS");
        case 7:
            return String("L3");
        case 8:
            return String("R3");
        case 9:
            return String("L1");
        case 10:
            return String("R1");
        case 11:
            return String("D-PAD UP");
        case 12:
            return String("D-PAD DOWN");
        case 13:
            return String("D-PAD LEFT");
        case 14:
            return String("D-PAD RIGHT");
        case 20:
            return String("TOUCHPAD");
        case 21:
            return String("L2");
        case 22:
            return String("R2");
        default:
            break;
    }
    if (index < 0) return String("NONE");
    // Indexes without a name still give readable text: 15 becomes BUTTON 15.
    return Sprintf("BUTTON %d", index);
}

void World::AddMessage(String body, String title, float extra) {
    gMessageYMod = 0.0f;
    // Drops the icon of an earlier prompt, so a caller that wants an icon must set it after this
    // call.
    messageIcon = nullptr;
    Font* font = PlayFont(GameServices::kMessageFont);
    float width = w - kMessageMargin;
    messageText = WrapToWidth(font, body, width);
    messageTitle = WrapToWidth(font, title, width);
    messageTime = extra + kMessageBaseTime;
    // A message without a body shifts by -40. The reset at the top keeps that shift from carrying
    // over to the next message.
    if (body == "") gMessageYMod = -40.0f;
}

void World::ShowOpeningMessage(float time) {
    // The filter does not depend on the font; a stand-in serves when the
    // Play sheet is not loaded.
    Font* font = PlayFont(GameServices::kMessageFont);
    Font standIn;
    String body = PFilter(font ? *font : standIn, messageText, false);
    String title = PFilter(font ? *font : standIn, messageTitle, false);
    AddMessage(body, title, 0.0f);
    // AddMessage has just stored the base time of 27, so the caller's time must be written after
    // it.
    messageTime = time;
}

void World::AddActionMessage(String action, Sprite& icon, int key, int padButton, String text, String title) {
    GameServices& services = Services();
    // While a replay is viewed with touch controls, the caller's own text is shown in place of a
    // prompt to act.
    if (services.TouchControls() && services.ReplayViewing()) {
        AddMessage(text, title, 0.0f);
        return;
    }
    if (services.TouchControls()) {
        const char* touch = "TOUCH ";
        const char* blank = " ";
        String body = Sprintf("%s%s TO %s!", touch, blank, action);
        AddMessage(body, title, 0.0f);
        // Only the address is kept, so the sprite must outlive the message.
        messageIcon = &icon;
        Font* font = PlayFont(GameServices::kMessageFont);
        float firstLine = 0.0f;
        float touchWidth = 0.0f;
        float blankWidth = 0.0f;
        if (font) {
            int breakPos = -1;
            int breakCode = 0;
            // Measured on messageText, which AddMessage has already wrapped, not on the unwrapped
            // body.
            firstLine = font->GetJustifyWidth(messageText, breakPos, breakCode);
            touchWidth = font->Width(String(touch));
            blankWidth = font->Width(String(blank));
        }
        // Puts the icon in the middle of the blank after the first word, taking the line as
        // centred on w. With w 800, a line of 300, 90 for the word and 20 for the blank, x is 400
        // - 150 + 90 + 10 = 350. Without a font the widths are 0 and x is w / 2.
        messageIconX = w / 2.0f - firstLine / 2.0f + touchWidth + blankWidth / 2.0f;
        return;
    }
    if (services.PadWasLastInput()) {
        AddMessage(Sprintf("PRESS %s TO %s!", PadButtonName(padButton), action), title, 0.0f);
        return;
    }
    AddMessage(Sprintf("PRESS '%s' TO %s!", services.ShortKeyName(key), action), title, 0.0f);
}

String World::TimerText(int32_t shown) {
    int32_t seconds = shown / 50;
    // Time counts 50 steps to the second, so 180000 is one hour: 190000 gives 3800 seconds and
    // reads 1:03:20. Below that the hours are left out, and 4567 gives 91 seconds and reads 1:31.
    if (shown >= 180000) return Sprintf("%d:%.2d:%.2d", seconds / 3600, (seconds / 60) % 60, seconds % 60);
    return Sprintf("%d:%.2d", shown / 3000, seconds % 60);
}

// One step is two hundredths, so 4567 leaves 17 steps and reads :34.
String World::TimerHundredths(int32_t shown) { return Sprintf(":%.2d", (shown % 50) * 2); }

void World::DrawTimer() {
    int32_t target = TimerTarget();
    // While the shown time is past the target and the level is not won, the timer blinks: five
    // updates drawn, five skipped.
    if ((Host().AppUpdateCount() / 5) % 2 != 0 && shownTime > target && !won) return;
    Graphics* g = G();
    if (timerCatchUp != 0 && g) g->SetClipColor(1.0f, 0.0f, 0.0f, 1.0f);
    KespRect safe = Services().SafeArea();
    float right = safe.x + safe.w - 5.0f;
    // The flag forces the first build, since timerTextsFor means nothing before any text was made.
    if (!timerTextsMade || timerTextsFor != shownTime) {
        timerText = TimerText(shownTime);
        timerHundredths = TimerHundredths(shownTime);
        timerTextsFor = shownTime;
        timerTextsMade = true;
    }
    DrawRightAligned(g, PlayFont(GameServices::kMessageOutlineFont), PlayFont(GameServices::kMessageFont), timerText,
                     right - 44.0f, kTopTextBaseline);
    DrawRightAligned(g, PlayFont(GameServices::kCaptionOutlineFont), PlayFont(GameServices::kCaptionFont),
                     timerHundredths, right, kTopTextBaseline);
    // Uses the same test as the switch to red above; otherwise the red would stay on for whatever
    // is drawn next.
    if (timerCatchUp != 0 && g) g->SetClipColor(1.0f, 1.0f, 1.0f, 1.0f);
}

String World::GetRadioMessage(IPoint cell) {
    for (int i = 0; i < radioTexts.mCount; ++i) {
        RadioText* entry = radioTexts[i].Get();
        // The first entry for the cell wins; a cell without one gives an empty string.
        if (entry && entry->cell.x == cell.x && entry->cell.y == cell.y) return entry->text;
    }
    return String("");
}
