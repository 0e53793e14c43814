// The page browser screens (Browser, MyMLBox, MsgBrowser, PZBrowser).

#include "game/app/browser.h"

#include <algorithm>
#include <cstdlib>

#include "engine/app/kesp_app.h"
#include "engine/app/kesp_console.h"
#include "engine/audio/kesp_sound.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/crmath.h"
#include "engine/math/kesp_math.h"
#include "engine/ui/kesp_input.h"
#include "game/app/my_app.h"
#include "game/app/page_fit.h"
#include "game/bundles/bundle_sheets.h"
#include "game/bundles/bundle_sounds.h"
#include "game/levels/game_services.h"
#include "game/world/world.h"

// The three _xp items show a part-filled bar, a value equal to its maximum and one above it, which
// DrawCustom caps at a full bar.
const char* const kBrowserSamplePage =
    "<SETUP borders=20><BKGCOLOR #123a66>"
    "<CENTER><FONT LARGE>The Robot's Notebook<BR><LEFT><FONT NORMAL>"
    "Words in the <COLOR #ffd040>normal<COLOR> font, <FONT SMALL>smaller words<FONT NORMAL> and "
    "<FONT TINY>tiny ones<FONT NORMAL> share a line.<BR>"
    "<FILLLINE 2><BR>"
    "<IMG OK_BUTTON scale=2> <CUSTOM 60,18 \"_box\"> <CUSTOM 50,18 \"x:OK\"><BR>"
    "<CUSTOM 120,20 \"_xp:3:10\"> <CUSTOM 120,20 \"_xp:10:10\"> <CUSTOM 120,20 \"_xp:12:10\"><BR>"
    "Name <TEXTBOX ID=first_name WIDTH=140 DEFAULT=Robo><BR>"
    "<CHECKBOX CANCEL_BUTTON OK_BUTTON ID=agree> Keep my notes<BR>"
    "<LINK CMD=next><COLOR #60e0ff>Turn to the next page<COLOR></LINK><BR>"
    "<FILLLINE 1><BR>"
    "Crates slide on belts, doors wait for their keys and the Quorlet waits at the end of every level. "
    "Collect the crystals to wake the teleporters, and mind the goo.<BR>"
    "<CENTER><FONT SMALL>- end of the page -";

float MyMLBox::aOffset = 0.0f;
float MyMLBox::aLastOffset = 0.0f;
float MyMLBox::aBob = 0.0f;

namespace {

// The application's update count serves as the clock for the animations here; without an
// application it stays 0 and they stand still.
int AppUpdates() { return gAppPtr ? gAppPtr->mUpdateCount : 0; }

// The usable page: the page size less the letterbox margins.
void UsablePage(float& width, float& height) {
    // Zeroed before the early return, so callers work with a page of 0 by 0 when there is no
    // application.
    width = height = 0.0f;
    if (!gAppPtr) return;
    int pw = 0, ph = 0;
    float mx = 0.0f, my = 0.0f;
    gAppPtr->PageAndLetterbox(pw, ph, mx, my);
    width = static_cast<float>(pw) - mx;
    height = static_cast<float>(ph) - my;
}

// Draws text centred at (x, y), the font's justification restored after.
void BrowserDrawCentred(Font& font, const String& text, float x, float y) {
    const int32_t kept = font.mJustify;
    font.mJustify = 0;
    font.Draw(StringUTF8(text), x, y);
    font.mJustify = kept;
}

float SinDegrees(float degrees) { return cr_sinf((gMath.mPi * degrees) / 180.0f); }

void BrowserPlaySound(Sound* sound) {
    if (sound) sound->Play(1.0f);
}

}  // namespace

// ---------------------------------------------------------------------------
// MyMLBox

MyMLBox::~MyMLBox() = default;

void MyMLBox::Kill() {
    // Ending the box also ends the screen around it. Browser::Initialize sets owner to itself; a
    // box without an owner ends alone.
    if (owner) owner->Kill();
    MLBox::Kill();
}

void MyMLBox::GoPending(String text) {
    ClearContents();
    pendingText = text;
    pendingSince = AppUpdates();
    ready = false;
}

bool MyMLBox::ClickLink(String link) {
    // The link "close" is consumed here and ends the owning screen. Without an owner it still
    // clicks and counts as handled. Other links go on to MLBox.
    if (link == "close") {
        if (gSounds) BrowserPlaySound(&gSounds->mClick);
        if (owner) owner->Kill();
        return true;
    }
    return MLBox::ClickLink(String(link.c()));
}

// Restyles the page's text boxes as white fields whose letters take the page's background colour.
// The kind test must stay ahead of the static_cast, which checks nothing itself.
void MyMLBox::Changed() {
    for (int i = 0; i < objects.mCount; ++i) {
        MLObject* o = objects.mItems[i].Get();
        if (!o || o->kind != kMLTextBox) continue;
        TextBox& t = static_cast<MLTextBox*>(o)->textBox;
        t.mBackColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
        t.mTextColor = background;
        t.mTextOffset = KespPoint(3.0f, -2.0f);
        t.mCursorWidth = 4.0f;
        t.mCursorOffset = KespPoint(0.0f, 2.0f);
    }
}

void MyMLBox::DrawOver() {
    Graphics* g = G();
    const float ch = mSwipeAreaSize[1];
    // Nothing is drawn for a page that fits. The test also keeps ch - h above zero for the
    // division below.
    if (!g || !(ch > h) || !(h > 0.0f)) return;
    // The thumb takes the share of the track that the view takes of the page, but at least 16
    // units. With h 400 and ch 1600 the track is 392 and the thumb 98; scrolled to 600, p is 600 /
    // 1200 = 0.5 and the thumb starts at 4 + 294 * 0.5 = 151.
    const float thumb = std::max(16.0f, h * (h - 8.0f) / ch);
    const float p = std::clamp(mScroll.y / (ch - h), 0.0f, 1.0f);
    g->SetColor(1.0f, 1.0f, 1.0f, 0.15f);
    g->FillRect(w - 7.0f, 4.0f, 4.0f, h - 8.0f);
    g->SetColor(1.0f, 1.0f, 1.0f, 0.6f);
    g->FillRect(w - 7.0f, 4.0f + (h - 8.0f - thumb) * p, 4.0f, thumb);
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void MyMLBox::DrawPending() {
    Graphics* g = G();
    if (!g || !gBundle_Play) return;
    Bundle_Play& play = *gBundle_Play;
    const float cx = x + w / 2.0f;
    const float cy = h / 2.0f;
    // The tinted text goes down first and the white text over it at the same spot; in the other
    // order the tint would cover the white.
    g->SetColor(0.18f, 0.73f, 0.8f, 1.0f);
    BrowserDrawCentred(play.mFont8, pendingText, cx, cy - 38.0f);
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    BrowserDrawCentred(play.mFont5, pendingText, cx, cy - 38.0f);

    const float px = cx - 150.0f, py = cy - 27.0f;
    g->SetColor(0.0f, 0.0f, 0.0f, 0.5f);
    play.mSprite157.DrawMagicBorder(px - 5.0f, py - 5.0f, 310.0f, 70.0f, true);
    g->SetColor(0.1f, 0.0f, 0.1f, 1.0f);
    play.mSprite157.DrawMagicBorder(px, py, 300.0f, 60.0f, true);
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);

    aLastOffset = aOffset;
    // The angle grows three degrees per update, so one swing to both sides and back takes 120
    // updates and stays within 100 units of the centre.
    aOffset = SinDegrees(static_cast<float>(AppUpdates() * 3 - pendingSince)) * 100.0f;
    const float d = aOffset - aLastOffset;
    // The change since the previous drawing tells the direction: f is -1 while the offset grows,
    // and 1 while it shrinks or rests, which turns the pictures round.
    const float f = d > 0.0f ? -1.0f : 1.0f;
    // Since f has the opposite sign to d, the phase grows by five times the distance moved in
    // either direction: d of 4 and d of -4 both add 20 degrees.
    aBob += d * f * -5.0f;
    play.mSprite135.DrawFlipped(cx + aOffset, cy, f, 1.0f);
    play.mSprite133.DrawFlipped(cx + aOffset, cy + SinDegrees(aBob), f, 1.0f);

    g->PushClip();
    // The two pictures below are placed 180 units from the centre, past the panel's half width of
    // 150, and move at a third of the sway. The clip cuts off what lies outside the panel.
    g->Clip(px + 3.0f, py + 2.0f, 296.0f, 56.0f);
    play.mSprite60.DrawFlipped(cx + 180.0f + aOffset / 3.0f, cy - 5.0f, -1.0f, 1.0f);
    play.mSprite60.DrawFlipped(cx - 180.0f + aOffset / 3.0f, cy - 5.0f, 1.0f, 1.0f);
    g->PopClip();
}

// Draws a page's CUSTOM item by the prefix of its name, measuring from the item's own corner at 0,
// 0. An unknown name, or a missing play bundle, draws nothing and is reported on the console.
void MyMLBox::DrawCustom(String name, MLImage* image) {
    Graphics* g = G();
    if (!g || !image) return;
    const float iw = image->w, ih = image->h;
    // Switches between 0 and 2 every 25 updates, so a full pulse takes 50.
    const float blink = ((AppUpdates() / 25) % 2 != 0) ? 2.0f : 0.0f;
    g->PushClip();
    g->Clip();
    Bundle_Play* play = gBundle_Play;
    // The branches record their result here instead of returning, because each path has to reach
    // the PopClip at the end.
    bool handled = true;
    if (!play) {
        handled = false;
    } else if (name.StartsWith("_box")) {
        g->SetColor(1.0f, 1.0f, 1.0f, 0.25f);
        play->mSprite157.DrawMagicBorder(-9.0f, -3.0f, iw + 18.0f, ih + 6.0f, true);
    } else if (name.StartsWith("_fix")) {
        // Centres the frame between the page's side paddings: with a width of 600, paddings of 20
        // and an item 200 wide, fx is 560 / 2 - 100 = 180.
        const float fx = (w - (setup.padLeft + setup.padRight)) / 2.0f - iw / 2.0f;
        g->SetColor(1.0f, 1.0f, 1.0f, 0.25f);
        play->mSprite157.DrawMagicBorder(fx - 9.0f, 17.0f, iw + 18.0f, ih + 6.0f, true);
    } else if (name.StartsWith("x:")) {
        // The button grows by blink on all four sides, so an item of 50 by 18 pulses to 54 by 22
        // around the same centre. Its shadow, 5 units down and right, has to be drawn first.
        const KespRect r(-blink, -blink, iw + 2.0f * blink, ih + 2.0f * blink);
        g->SetColor(0.0f, 0.0f, 0.0f, 0.5f);
        play->mSprite157.DrawMagicBorder(r.x + 5.0f, r.y + 5.0f, r.w, r.h, true);
        g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        play->mSprite157.DrawMagicBorder(r.x, r.y, r.w, r.h, true);
        g->SetColor(background.r, background.g, background.b, 0.75f);
        BrowserDrawCentred(play->mFont5, name.GetSegmentAfter(':'), r.x + r.w / 2.0f, r.y + r.h / 2.0f + 6.0f);
    } else if (name.StartsWith("_cb")) {
        g->SetColor(1.0f, 1.0f, 1.0f, 0.25f);
        play->mSprite157.DrawMagicBorder(-10.0f, -10.0f, iw + 20.0f, ih + 20.0f, true);
    } else if (name.StartsWith("_xp")) {
        // "_xp:value:max"; a missing field counts 0.
        String fields = name.GetSegmentAfter(':');
        const int value = std::atoi(fields.GetSegmentBefore(':').c());
        const int maximum = std::atoi(fields.GetSegmentAfter(':').c());
        g->FillRect(0.0f, 0.0f, iw, ih);
        g->SetColor(background);
        g->FillRect(4.0f, 4.0f, iw - 8.0f, ih - 8.0f);
        // A maximum of 0 or less has nothing to fill towards.
        const float fraction =
            maximum > 0 ? std::min(1.0f, static_cast<float>(value) / static_cast<float>(maximum)) : 0.0f;
        // The fill covers the fraction of the inner width: for 3 of 10 on an item 120 wide that is
        // 112 * 0.3 = 33.6 units.
        g->SetColor(1.0f, 1.0f, 1.0f, 0.5f);
        g->FillRect(4.0f, 4.0f, (iw - 8.0f) * fraction, ih - 8.0f);
        g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        // Below the maximum the count is shown steadily; from the maximum on, the notice is shown
        // for 10 updates and hidden for the next 10.
        if (value < maximum)
            BrowserDrawCentred(play->mFont5, Sprintf("%d/%d", value, maximum), iw / 2.0f, ih - 6.0f);
        else if ((AppUpdates() / 10) % 2 != 0)
            BrowserDrawCentred(play->mFont5, "YOU CAN LEVEL UP!", iw / 2.0f, ih - 6.0f);
    } else {
        handled = false;
    }
    if (handled)
        g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    else
        gConsole.Out("Unhandled Custom: %s", name.c());
    g->PopClip();
}

// ---------------------------------------------------------------------------
// Browser

Browser::Browser() {
    // Pairs with the Unload in the destructor, so the dialog bundle is requested for as long as
    // the screen exists.
    if (gBundle_FunDialog) gBundle_FunDialog->Load();
    FocusBackButton(true);
}

Browser::~Browser() {
    if (gBundle_FunDialog) gBundle_FunDialog->Unload(false);
    // Members, not heap children: off the child list before they go.
    RemoveCPU(&closeButton);
    RemoveCPU(&box);
}

void Browser::Initialize() {
    // With reserved edges the screen is cut to the safe area: x 0 and w 800 against a safe span
    // from 40 to 760 give x 40 and w 720. The new width needs the old x, so both results are
    // worked out before either is stored.
    if (gReserveLeft + gReserveRight != 0) {
        const KespRect safe = SafeArea();
        const float nx = std::max(x, safe.x);
        const float nw = std::min(x + w, safe.x + safe.w) - nx;
        x = nx;
        w = nw;
    }
    box.owner = this;
    // The two calls add up: a screen of 800 by 600 gets a box at 15, 59 that is 770 wide and 535
    // high, leaving room for the header above it.
    box.Resize(15.0f, 30.0f, w - 30.0f, h - 60.0f);
    box.Resize(box.x, box.y + 29.0f, box.w, box.h - 5.0f);
    box.background = Color(1.0f, 1.0f, 1.0f, 0.0f);
    AddCPU(&box);
    box.setup.padTop = box.setup.padBottom = box.setup.padLeft = box.setup.padRight = 20.0f;
    if (gBundle_Play) {
        Bundle_Play& play = *gBundle_Play;
        // These are the names that a page uses in its FONT and IMG tags, so they are registered
        // before any page is formatted below.
        box.AddFont(&play.mFont5, "NORMAL");
        box.AddFont(&play.mFont5, "DEFAULT");
        box.AddFont(&play.mFont3, "SMALL");
        box.AddFont(&play.mFont6, "LARGE");
        box.AddFont(&play.mFont1, "TINY");
        box.AddIMG(&play.mSprite73, "OK_BUTTON");
        box.AddIMG(&play.mSprite72, "CANCEL_BUTTON");
    }
    // The defined values also have to precede Format, and #width has to follow the resizing, since
    // it carries the final width of the box.
    String width;
    width.ParseDouble(static_cast<double>(box.w), 0x1402);
    box.Define("#width", width);
    box.Define("#username", gAppPtr ? gAppPtr->mUserName : String());
    // A page must never see the player's password.
    box.Define("#password", "");
    String number;
    number.ParseLong(110, 0x1402);
    box.Define("#avatar_width", number);
    number.ParseLong(42, 0x1402);
    box.Define("#avatar_height", number);
    if (gBundle_Play) {
        box.AddIMG(&gBundle_Play->mSprite160, "karma");
        box.AddIMG(&gBundle_Play->mSprite158, "trash");
    }
    // Markup supplied by the caller is shown at once and then dropped. Without it the box gets a
    // plain coloured page and stays not ready, which leaves it in the pending state.
    if (initialMarkup.TerminatedLength() > 0) {
        box.Format(initialMarkup);
        box.ready = true;
        initialMarkup = String("");
    } else {
        box.Format("<SETUP hborders=20><BKGCOLOR #004770><BR>");
        box.ready = false;
    }
    if (hasCloseButton) {
        closeButton.Size(57.0f, 57.0f);
        closeButton.x = w - 57.0f;
        closeButton.y = -3.0f;
        closeButton.mPressSound = gSounds ? &gSounds->mClick : nullptr;
        closeButton.mHoverSound = nullptr;
        closeButton.mReleaseSound = nullptr;
        // A press comes back through Notify, which recognises the button by its address and ends
        // the screen.
        closeButton.mNotifyTarget = this;
        AddCPU(&closeButton);
    } else {
        // The button is not added as a child here, but DrawOverlay still draws its picture at the
        // button's place, so it is parked far off the page.
        closeButton.Resize(-1000.0f, -1000.0f, 57.0f, 57.0f);
    }
}

void Browser::Update() {
    // The drift is a quarter unit per update and wraps by 256, the spacing of the tiles, so the
    // jump doesn't show. The offset stays above 0 and at most 256, and one round takes 1024
    // updates.
    backgroundScroll -= 0.25f;
    if (backgroundScroll <= 0.0f) backgroundScroll += 256.0f;
}

void Browser::Draw() {
    Graphics* g = G();
    if (!g) return;
    float pw = 0.0f, ph = 0.0f;
    UsablePage(pw, ph);
    g->PushClip();
    g->Clip(box.x - 10.0f, box.y - 10.0f, box.w + 20.0f, box.h + 20.0f);
    g->Translate(-backgroundScroll, 0.0f);
    g->SetClipColor(0.5f, 0.5f, 0.5f, 1.0f);
    // The extra column fills the gap that the drift opens on the right. For a width of 800,
    // columns is 4 and the inclusive loop draws five tiles, 1280 units; shifted left by the full
    // 256 they still reach 1024.
    const int columns = static_cast<int>(pw) / 256 + 1;
    const int rows = static_cast<int>(ph) / 256;
    for (int i = 0; i <= columns; ++i)
        for (int j = 0; j <= rows; ++j) DrawBKGTile(static_cast<float>(i * 256), static_cast<float>(j * 256), 0);
    // Undoes the drift by hand so that the shading below stands still while the tiles move.
    g->Translate(backgroundScroll, 0.0f);
    g->SetColor(1.0f, 1.0f, 1.0f, 0.99f);
    // The corners run top left, top right, bottom left, bottom right, and the colours follow the
    // same order: clear at the top, half-opaque blue at 320 units down.
    QuadT<KespPoint> shade(KespPoint(0.0f, 0.0f), KespPoint(pw, 0.0f), KespPoint(0.0f, 320.0f), KespPoint(pw, 320.0f));
    g->FillQuad(shade, Color(0.0f, 0.0f, 0.5f, 0.0f), Color(0.0f, 0.0f, 0.5f, 0.0f), Color(0.0f, 0.0f, 0.5f, 0.5f),
                Color(0.0f, 0.0f, 0.5f, 0.5f));
    g->SetClipColor(1.0f, 1.0f, 1.0f, 1.0f);
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    g->PopClip();
}

void Browser::DrawOverlay() {
    if (!gBundle_FunDialog) return;
    Bundle_FunDialog& look = *gBundle_FunDialog;
    // The frame reaches 30 units past the screen on each side, so the title and header lie partly
    // above the screen's own top edge.
    const KespRect f(-30.0f, -30.0f, w + 60.0f, h + 60.0f);
    look.mFrameSprite.DrawMagicBorderEX_AllCorners(f.x, f.y + 10.0f, f.w, f.h - 10.0f, true);
    look.mHeaderSprite.DrawMagicBorderEX_LeftRight_TopOnly(f.x, f.y, f.w, 105.0f, false);
    if (title.TerminatedLength() > 0) BrowserDrawCentred(look.mTitleFont, title, f.x + f.w / 2.0f, f.y + 72.0f);
    // Picture 1 is the pressed look and picture 0 the resting one; the size test covers both
    // indices.
    if (look.mCloseButtonSprites.mSize >= 2) {
        Sprite& picture = look.mCloseButtonSprites[closeButton.mDown ? 1 : 0];
        picture.Center(closeButton.x + closeButton.w / 2.0f, closeButton.y + closeButton.h / 2.0f);
    }
}

void Browser::Notify(void* from) {
    if (from == &closeButton) Kill();
}

// Going back takes the same path as the close button, including a subclass's Notify. Only the
// address is compared, so it also works when the button was never added.
void Browser::Back() { Notify(&closeButton); }

void Browser::TouchStart(int, int) {
    if (closeOnTouch) Kill();
}

// ---------------------------------------------------------------------------
// MsgBrowser

MsgBrowser::~MsgBrowser() = default;

void MsgBrowser::Initialize() {
    // The base has to run first: it sizes the box and registers the fonts that the message needs.
    // The code below then adjusts that layout.
    Browser::Initialize();
    float pw = 0.0f, ph = 0.0f;
    UsablePage(pw, ph);
    x = pw / 2.0f - w / 2.0f;
    y = ph / 2.0f - h / 2.0f;
    // Shrinks the box and centres it in the screen: on 800 by 600 the base's 770 by 535 becomes
    // 720 by 510 at 40, 45.
    const float bw = box.w - 50.0f, bh = box.h - 25.0f;
    box.Resize((w - bw) / 2.0f, (h - bh) / 2.0f, bw, bh);
    // Moves the close button out of reach; Back still ends the message, since it doesn't depend on
    // the button's place.
    closeButton.x = -9999.0f - closeButton.w / 2.0f;
    closeButton.y = -9999.0f - closeButton.h / 2.0f;
    box.Format(message);
    message = String("");
    box.background = Color(0.0f, 0.0f, 0.0f, 0.0f);
}

// Replaces the base's tiled background with a frame that follows the box, not the whole screen.
void MsgBrowser::Draw() {
    if (!gBundle_Play) return;
    Sprite& frame = gBundle_Play->mSprite33;
    frame.DrawMagicBorderEX_AllCorners(box.x, box.y, box.w, box.h, true);
    frame.DrawMagicBorderEX_AllCorners(box.x, box.y, box.w, box.h, true);
}

// ---------------------------------------------------------------------------
// PZBrowser

PZBrowser::~PZBrowser() = default;

void PZBrowser::Notify(void* from) {
    if (from == &closeButton) Kill();
    // The code must match before mUserData[0] may be read as a String pointer, so this test stays
    // ahead of the cast. Such a notice plays the select sound whatever the link, but only "Cancel"
    // closes the screen.
    if (from == &mNotifyCode && static_cast<uint32_t>(mNotifyCode) == 0xABCDABCDu) {
        if (gSounds) BrowserPlaySound(&gSounds->mSelect);
        const String* link = static_cast<const String*>(mUserData[0]);
        if (link && *link == "Cancel") Kill();
    }
}

// ---------------------------------------------------------------------------
// TitleBox

TitleBox* gTitleBox = nullptr;

TitleBox::~TitleBox() {
    // Clears the global only while it still points here, so destroying an older card leaves a
    // newer one registered.
    if (gTitleBox == this) gTitleBox = nullptr;
}

void TitleBox::Go(std::function<void(CPU*)> done) {
    if (gAppPtr) gAppPtr->AddCPU(this);
    Throttle(std::move(done), false, false);
}

void TitleBox::Initialize() {
    // Wraps with the font of the white title in Draw. The panel there is w - 100 wide, so a line
    // of w - 150 leaves 25 units free on each side.
    if (gBundle_Play) text = gBundle_Play->mFont6.Wrap(StringUTF8(text), w - 150.0f);
}

void TitleBox::Update() {
    // Slots of the key bindings that dismiss the card: the directions, jump, the weapons, menu and
    // map. Slots 0 and 1, the zoom keys, are left out.
    static const int kBindingSlots[10] = {4, 5, 2, 3, 6, 7, 8, 9, 10, 11};
    bool pressed = false;
    if (gInputPtr) {
        for (int slot : kBindingSlots)
            if (!pressed && gInputPtr->KeyPressed(gApp.mKeyBindings[slot])) pressed = true;
        // These fixed keys work whatever the player has bound; 44 and 41 are also the default keys
        // for jump and menu.
        for (int key : {44, 40, 41})
            if (!pressed && gInputPtr->KeyPressed(key)) pressed = true;
    }
    if (pressed) {
        ThrottleRelease(0);
        return;
    }
    // The test uses the value from before the decrement: starting at 250, the 250th update sees 1
    // and releases the card.
    const int before = countdown--;
    if (before < 2) {
        ThrottleRelease(0);
        return;
    }
    // A card without a title is released on its first update instead of waiting out the countdown.
    if (text.TerminatedLength() == 0) ThrottleRelease(0);
}

void TitleBox::Draw() {
    Graphics* g = G();
    if (!g || !gBundle_Play) return;
    Bundle_Play& play = *gBundle_Play;
    float pw = 0.0f, ph = 0.0f;
    UsablePage(pw, ph);
    g->Clear(0.0f, 0.0f, 0.32f, 1.0f);
    const float panelW = w - 100.0f, panelH = h - 75.0f;
    const float px = pw / 2.0f - panelW / 2.0f, py = ph / 2.0f - panelH / 2.0f;
    // The copy 5 units lower goes first, so that only its lower rim shows under the panel.
    play.mSprite33.DrawMagicBorderEX_AllCorners(px, py + 5.0f, panelW, panelH, true);
    play.mSprite33.DrawMagicBorderEX_AllCorners(px, py, panelW, panelH, true);
    const float cx = px + panelW / 2.0f, cy = py + panelH / 2.0f;
    struct Line {
        const String& text;
        Font& coloured;
        Font& white;
        float y;
    };
    const String by("by");
    const Line lines[3] = {{text, play.mFont9, play.mFont6, py + 80.0f},
                           {by, play.mFont8, play.mFont5, cy + 20.0f},
                           {author, play.mFont8, play.mFont5, cy + 50.0f}};
    // Each line is drawn twice at one spot, tinted font first and white font on top, the same
    // layering as the pending text of MyMLBox.
    for (const Line& line : lines) {
        g->SetColor(0.18f, 0.73f, 0.8f, 1.0f);
        BrowserDrawCentred(line.coloured, line.text, cx, line.y);
        g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        BrowserDrawCentred(line.white, line.text, cx, line.y);
    }
}

void TitleBox::TouchStart(int, int) { ThrottleRelease(0); }
