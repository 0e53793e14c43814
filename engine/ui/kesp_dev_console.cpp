#include "engine/ui/kesp_dev_console.h"

#include <cmath>
#include <string>

#include "engine/app/kesp_app.h"
#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/ui/kesp_input.h"

DevConsole* gDevConsole = nullptr;

namespace {

constexpr float kHitBand = 5.0f;
constexpr int kDragCursor = 6;
constexpr int kEdge = 10;

IPoint TouchNow() { return gAppPtr ? gAppPtr->mTouchPos : IPoint(); }

}  // namespace

DevConsole::DevConsole() { gDevConsole = this; }

DevConsole::~DevConsole() {
    if (gAppPtr) gAppPtr->mSettings.SetRect(kSettingName, KespRect(x, y, w, h));
    if (gDevConsole == this) gDevConsole = nullptr;
}

void DevConsole::Multitasking(bool foreground) {
    // Stored on the way to the background too, so that the settings saved
    // there (also at the program's end) hold the place already.
    if (!foreground && gAppPtr) gAppPtr->mSettings.SetRect(kSettingName, KespRect(x, y, w, h));
}

KespRect DevConsole::SafePlace() {
    if (!gAppPtr) return KespRect();
    int pw = 0, ph = 0;
    float mx = 0.0f, my = 0.0f;
    gAppPtr->PageAndLetterbox(pw, ph, mx, my);
    const float vw = static_cast<float>(pw - static_cast<int>(mx));
    const float vh = static_cast<float>(ph - static_cast<int>(my));
    return KespRect(kHitBand, kHitBand, vw - 2.0f * kHitBand, vh - 2.0f * kHitBand);
}

KespRect DevConsole::DefaultPlace() {
    if (!gAppPtr) return KespRect(10.0f, 10.0f, 0.0f, 0.0f);
    int pw = 0, ph = 0;
    float mx = 0.0f, my = 0.0f;
    gAppPtr->PageAndLetterbox(pw, ph, mx, my);
    return KespRect(10.0f, 10.0f, (static_cast<float>(pw) - mx) * 0.5f, (static_cast<float>(ph) - my) * 0.5f);
}

void DevConsole::Initialize() {
    if (gAppPtr && gAppPtr->mSettings.Exists(kSettingName)) {
        const KespRect r = gAppPtr->mSettings.GetRect(kSettingName, KespRect(0.0f, 0.0f, 0.0f, 0.0f));
        const KespRect safe = SafePlace();
        // A damaged entry (NaN, an empty or inverted size) fails like one off the page.
        // So does one smaller than a drag may leave.
        const bool sized = std::isfinite(r.w) && std::isfinite(r.h) && r.w >= kLeastWidth && r.h >= kLeastHeight;
        if (sized && safe.ContainsPoint(r.x, r.y) && safe.ContainsPoint(r.x + r.w, r.y) &&
            safe.ContainsPoint(r.x, r.y + r.h) && safe.ContainsPoint(r.x + r.w, r.y + r.h)) {
            Resize(r.x, r.y, r.w, r.h);
            return;
        }
    }
    const KespRect d = DefaultPlace();
    Resize(d.x, d.y, d.w, d.h);
}

void DevConsole::Update() {
    if (!gInputPtr || !gInputPtr->KeyPressed(kBackquote)) return;
    // A backquote typed into a text box is the box's.
    CPU* focus = CPUApp().GetKeyboardFocus();
    if (focus != nullptr && focus != this) return;
    Hide(IsFeature(kDrawn));
}

void DevConsole::Log(String line) {
    DevConsole* c = gDevConsole;
    if (!c) return;
    c->lines[c->next] = line;
    c->next = static_cast<int16_t>(c->next >= kLines - 1 ? 0 : c->next + 1);
    c->BringToFront();
}

void DevConsole::BringToFront() {
    if (!gAppPtr) return;
    CPUManager* kids = gAppPtr->mChildren;
    // Moving a child while the application walks its children would skip or
    // repeat a sibling: then the move waits for the update list.
    if (kids && kids->mWalking > 0) {
        if (!mMovePending && Host().AddToUpdateList(new CallSoonObject(&DevConsole::MoveLater, nullptr)))
            mMovePending = true;
        return;
    }
    if (mParent == gAppPtr) gAppPtr->RemoveCPU(this);
    gAppPtr->AddCPU(this);
}

void DevConsole::MoveLater(void*) {
    DevConsole* c = gDevConsole;
    if (!c) return;
    c->mMovePending = false;
    c->BringToFront();
}

void DevConsole::Clear() {
    for (String& line : lines) line = String("");
}

void ClearLog() {
    if (gDevConsole) gDevConsole->Clear();
}

void DevConsole::Draw() {
    Graphics* g = G();
    if (!g) return;
    const float b = border;
    g->SetColor(0.0f, 0.0f, 0.0f, 0.5f);
    g->FillRect(0.0f, 0.0f, w, h);
    g->SetColor(1.0f, 1.0f, 1.0f, 0.5f);
    g->FillRect(-b, -b, w + b, b);
    g->FillRect(-b, 0.0f, b, h);
    g->FillRect(w, -b, b, h + b);
    g->FillRect(-b, h, w + 2.0f * b, b);
    if (!font) {
        g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        return;
    }
    if (!titleFont) titleFont = font;
    const float L = titleFont->mLineHeight;
    textArea = KespRect(0.0f, L + b + 3.0f, w, h - (L + b + 3.0f));
    g->FillRect(0.0f, b + L, w, 1.0f);
    if (footer.mLength != 0) g->FillRect(0.0f, h - 2.0f - (L + b), w, 1.0f);
    g->SetColor(0.5f, 0.5f, 0.5f, 1.0f);
    const String fps = Sprintf("%d", gAppPtr ? gAppPtr->mFPS : 0);
    titleFont->Draw(StringUTF8(fps), 2.0f, L);
    // The title and the footer are cut short to stay inside the frame.
    const String more("...");
    if (title.mLength != 0) {
        const float room = w - 4.0f - titleFont->Width(StringUTF8(fps)) - 6.0f;
        const int32_t kept = titleFont->mJustify;
        titleFont->mJustify = -1;
        if (room > 0.0f) titleFont->Draw(StringUTF8(titleFont->Truncate(StringUTF8(title), room, more)), w - 2.0f, L);
        titleFont->mJustify = kept;
    }
    if (footer.mLength != 0) {
        titleFont->Draw(StringUTF8(titleFont->Truncate(StringUTF8(footer), w - 4.0f, more)), 2.0f, h - b);
        textArea.h -= L + b + 2.0f;
    }
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    g->PushClip();
    g->Clip(textArea.x, textArea.y, textArea.w, textArea.h);
    const float top = textArea.y;
    float penY = textArea.y + textArea.h - 2.0f;
    const float penX = textArea.x + 2.0f;
    int slot = next;
    // A line wider than the area wraps onto the rows above its end.
    const float room = textArea.w - 4.0f;
    if (penY >= top) {
        for (int n = 0; n < kLines - 1 && penY >= top; ++n) {
            slot = slot == 0 ? kLines - 1 : slot - 1;
            if (slot == next) break;
            if (lines[slot].mLength == 0) {
                penY -= font->mLineHeight;
                continue;
            }
            const String wrapped = font->Wrap(StringUTF8(lines[slot]), room);
            const std::string text(wrapped.c());
            size_t end = text.size();
            for (;;) {
                const size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
                const size_t from = start == std::string::npos || start >= end ? 0 : start + 1;
                font->Draw(StringUTF8(String(text.substr(from, end - from).c_str())), penX, penY);
                penY -= font->mLineHeight;
                if (from == 0 || penY < top) break;
                end = from - 1;
            }
        }
    }
    g->PopClip();
}

CPU* DevConsole::HitTest(float px, float py) {
    // The whole panel and the band around it: a touch on the log lines must
    // not act on what lies under the panel.
    if (!IsFeature(kHitTestable)) return nullptr;
    const KespRect grown(x - kHitBand, y - kHitBand, w + 2.0f * kHitBand, h + 2.0f * kHitBand);
    if (!grown.ContainsPoint(px, py)) return nullptr;
    return this;
}

void DevConsole::TouchStart(int px, int py) {
    dragging = true;
    const IPoint t = TouchNow();
    dragAnchor = KespPoint(static_cast<float>(t.x), static_cast<float>(t.y));
    const int iw = static_cast<int>(w), ih = static_cast<int>(h);
    // The title bar lies within the top edge's band: only the rim above the
    // panel pulls the top edge; the bar between the corners moves the panel.
    if (px < kEdge && py < kEdge)
        dragMode = 1;
    else if (py < kEdge && px > iw - kEdge)
        dragMode = 2;
    else if (py < 0)
        dragMode = 3;
    else if (px < kEdge && py > ih - kEdge)
        dragMode = 4;
    else if (px < kEdge)
        dragMode = 6;
    else if (px > iw - kEdge && py > ih - kEdge)
        dragMode = 5;
    else if (px > iw - kEdge)
        dragMode = 7;
    else if (py > ih - kEdge)
        dragMode = 8;
    else
        dragMode = 0;
}

void DevConsole::TouchMove(int, int) {
    if (!dragging) return;
    SetCursor(kDragCursor);
    const IPoint t = TouchNow();
    const float dx = static_cast<float>(t.x - static_cast<int>(dragAnchor.x));
    const float dy = static_cast<float>(t.y - static_cast<int>(dragAnchor.y));
    float left = x, top = y, right = x + w, bottom = y + h;
    const bool moveLeft = dragMode == 0 || dragMode == 1 || dragMode == 4 || dragMode == 6;
    const bool moveRight = dragMode == 0 || dragMode == 2 || dragMode == 5 || dragMode == 7;
    const bool moveTop = dragMode == 0 || dragMode == 1 || dragMode == 2 || dragMode == 3;
    const bool moveBottom = dragMode == 0 || dragMode == 4 || dragMode == 5 || dragMode == 8;
    if (moveLeft) left += dx;
    if (moveRight) right += dx;
    if (moveTop) top += dy;
    if (moveBottom) bottom += dy;
    // An edge stops where the console would get smaller than its least size.
    if (moveLeft != moveRight && right - left < kLeastWidth) {
        if (moveLeft)
            left = right - kLeastWidth;
        else
            right = left + kLeastWidth;
    }
    if (moveTop != moveBottom && bottom - top < kLeastHeight) {
        if (moveTop)
            top = bottom - kLeastHeight;
        else
            bottom = top + kLeastHeight;
    }
    Resize(KespPoint(left, top), KespPoint(right, bottom));
    dragAnchor = KespPoint(static_cast<float>(t.x), static_cast<float>(t.y));
}

void DevConsole::TouchEnd(int, int) { dragging = false; }
