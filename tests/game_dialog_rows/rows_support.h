#pragma once
// A headless application with one dialog and one panel for the row tests:
// the dialog records what its rows report and the labels they draw, the
// look's value font records the characters it draws, a SpriteGraphics
// records the textures of the sprites drawn, and the click sound plays
// through the offline mixer.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/app/kesp_app.h"
#include "engine/audio/kesp_sound.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/graphics/graphics_backend.h"
#include "engine/graphics/kesp_font.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "engine/platform/sound_core.h"
#include "engine/sprites/sprite_graphics.h"
#include "engine/ui/kesp_input.h"
#include "game/bundles/dialog_widget_bundle.h"
#include "game/ui/dialog.h"
#include "game/ui/dialog_joystick_button_grabber.h"
#include "game/ui/dialog_key_grabber.h"
#include "game/ui/dialog_panel.h"
#include "game/ui/dialog_widget.h"
#include "tests/support/fake_pads.h"
#include "tests/support/tone_wav.h"

namespace rows {

namespace fs = std::filesystem;

// Texture ids of the test's pictures.
constexpr int kWidgetFontTexture = 5;
constexpr int kValueFontTexture = 7;
constexpr int kCheckboxTexture = 30;  // frame 0; frame 1 is 31
constexpr int kKeyBoxTexture = 40;

class HeadlessApp : public App {
public:
    HeadlessApp() {
        static GraphicsBackend nothing;
        mGraphics.SetBackend(&nothing);
        mGraphics.mPageSize = {800, 600};
    }
};

// Pages of 256 x 256 for every texture; the texture of every quad drawn.
class RecordingSprites : public SpriteGraphics {
public:
    IPoint GetTextureDimensions(int texture) override { return texture >= 0 ? IPoint(256, 256) : IPoint(0, 0); }
    void SetTexture(int texture, bool) override { bound = texture; }
    void DrawTexturedQuad(QuadT<KespPoint>&, QuadT<KespPoint>&) override { textures.push_back(bound); }
    int Count(int texture) const {
        int n = 0;
        for (int t : textures) n += t == texture ? 1 : 0;
        return n;
    }
    int bound = -1;
    std::vector<int> textures;
};

// Records what its rows report and the labels drawn through it.
class RowsDialog : public Dialog {
public:
    void ClickControl(DialogWidget* widget) override { events.push_back({"click", widget}); }
    void ChangedControl(DialogWidget* widget) override { events.push_back({"changed", widget}); }
    void NextPanel(DialogPanel* panel) override { opened.push_back(panel); }
    void DrawText(Font*, const String& text, KespPoint) override { labels.push_back(text.c()); }

    struct Event {
        std::string what;
        DialogWidget* widget;
        bool operator==(const Event& other) const { return what == other.what && widget == other.widget; }
    };
    std::vector<Event> events;
    std::vector<DialogPanel*> opened;
    std::vector<std::string> labels;
};

// Records what it is told.
class Target : public CPU {
public:
    void Notify(void* source) override { notified.push_back(source); }
    std::vector<void*> notified;
};

inline std::string ReadBinary(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void LoadPixelFont(Font& font, int texture) {
    const std::string bytes = ReadBinary(std::string(ZTP_PIXELFONT_DIR) + "/pixelfont.font");
    ASSERT_FALSE(bytes.empty());
    IOBuffer stream;
    stream.SetMemorySource(bytes.data(), static_cast<int>(bytes.size()));
    font.ManualLoad(texture, stream);
}

// The keys the injected state holds down in the next update.
inline std::set<int>& HeldKeys() {
    static std::set<int> held;
    return held;
}

inline void HoldKeys(unsigned char* keys) {
    for (int key : HeldKeys()) keys[key] = 1;
}

class RowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ztp-rows-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        ASSERT_TRUE(Sound_Core::StartupOffline(48000, 2));
        const std::string wav = (root / "click.wav").string();
        WriteToneWav(wav);
        // Named without the extension, as the sound table names its sounds.
        ASSERT_TRUE(click.Load(String((root / "click").string().c_str()), 8));

        // The look: the game's layout values, the pixel font as widget and
        // value font, two check-box frames and the key box.
        look.mClickSound = &click;
        look.mWidgetBorder = KespPoint(10.0f, 10.0f);
        look.mPanelMargin = 14.0f;
        look.mPanelMargins = AABBRect(46.0f, 96.0f, -92.0f, -134.0f);
        look.mFontColor = Color(0.5f, 0.6f, 0.7f, 1.0f);
        LoadPixelFont(look.mWidgetFont, kWidgetFontTexture);
        LoadPixelFont(look.mValueFont, kValueFontTexture);
        look.mValueFont.mDrawHook = [this](int c, KespPoint, Font::Character*) {
            valueText.push_back(static_cast<char>(c));
            return true;
        };
        look.mCheckboxSprites.GuaranteeSize(2, false);
        for (int i = 0; i < 2; ++i)
            look.mCheckboxSprites[i].ManualLoad(kCheckboxTexture + i, KespRect(0.0f, 0.0f, 20.0f, 20.0f), 20, 20, 20.0f,
                                                20.0f, 0.0f, 0.0f, false);
        look.mKeyBox.ManualLoad(kKeyBoxTexture, KespRect(0.0f, 0.0f, 30.0f, 30.0f), 30, 30, 30.0f, 30.0f, 0.0f, 0.0f,
                                false);

        dialog = new RowsDialog;
        dialog->Resize(0.0f, 0.0f, 800.0f, 600.0f);
        app.AddCPU(dialog);
        dialog->SetBundle(&look);
        // What the look gives the dialog.
        dialog->mFont = &look.mWidgetFont;
        dialog->mTitleFont = &look.mTitleFont;
        dialog->mFontColor = look.mFontColor;
        dialog->mWidgetBorder = look.mWidgetBorder;
        dialog->mPanelMargin = look.mPanelMargin;
        dialog->mPanelArea = KespRect(46.0f, 96.0f, 708.0f, 466.0f);
        panel = dialog->MakeNewPanel("CONTROLS", true);
        panel->Resize(46.0f, 96.0f, 708.0f, 466.0f);
        panel->Hide(false);
        gCurrentDialog = dialog;

        HeldKeys().clear();
        app.mInput.injectHook = HoldKeys;
        fake.pads.resize(2);
        ++app.mUpdateCount;
        for (int pad = 0; pad < 2; ++pad) app.mInput.PollJoystick(pad);
        DialogJoystickButtonGrabber::gGrabbingCount = 0;
    }

    void TearDown() override {
        app.mInput.injectHook = nullptr;
        Graphics_Core::gFakeDevice = 0;
        gIgnoreNextTouchEnd = false;
        click.Stop();
        app.KillChildren();
        gCurrentDialog = nullptr;
        DialogJoystickButtonGrabber::gGrabbingCount = 0;
        Sound_Core::Shutdown();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // Adds the row to the panel. Where the panel does not lay rows out yet,
    // the row is placed as the panel would: full width, enlarged by the
    // border, one row under the other.
    template <class W>
    W* Add(W* row) {
        panel->Add(row);
        if (row->mPanel == nullptr) {
            const KespPoint b = dialog->mWidgetBorder;
            gCurrentDialog = dialog;
            row->mPanel = panel;
            row->mObjectFlags &= static_cast<uint8_t>(~Object::kNotInitialized);
            row->w = panel->w - 2.0f * b.x;
            row->FixAttributes();
            row->Initialize();
            row->w += 2.0f * b.x;
            if (row->IsGrouped()) row->h += 2.0f * b.y;
            row->x = 0.0f;
            row->y = nextY;
            nextY += row->h + 1.0f;
            panel->AddCPU(row);
        }
        return row;
    }

    // The page point of a point in the row's own coordinates.
    IPoint PageOf(CPU* row, float lx, float ly) {
        const KespPoint p = row->ConvertLocalToScreen(KespPoint(lx, ly));
        return IPoint(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    void Post(int type, int id, IPoint at) { app.System_ProcessMessage(type, id, at.x, at.y, id, nullptr); }
    // A whole click (down and up at the same point) with the touch id.
    void ClickAt(IPoint at, int id = -1) {
        Post(OS_Core::kMsgTouchStart, id, at);
        Post(OS_Core::kMsgTouchEnd, id, at);
    }
    void ClickRow(CPU* row) { ClickAt(PageOf(row, row->w / 2.0f, row->h / 2.0f)); }

    // One application update: the input state, then the CPU tree.
    void Step(std::set<int> keys = {}) {
        HeldKeys() = keys;
        ++app.mUpdateCount;
        app.mInput.Update();
        app.mChildren->Update();
    }

    // Voices of the click that play now: one per play since the last Stop.
    int Clicks() const {
        int n = 0;
        for (int i = 0; i < click.mVoices.mCount; ++i) n += click.mVoices[i]->IsPlaying() ? 1 : 0;
        return n;
    }

    // Draws the row as the grouped drawing pass does, with a fresh record.
    void DrawRow(DialogWidget* row) {
        sprites.textures.clear();
        valueText.clear();
        dialog->labels.clear();
        gCurrentDialog = dialog;
        row->Draw();
    }

    HeadlessApp app;
    RecordingSprites sprites;
    ScopedSpriteGraphics spritesScope{&sprites};
    FakePads fake;
    fs::path root;
    Sound click;
    DialogWidgetBundle look;
    RowsDialog* dialog = nullptr;
    DialogPanel* panel = nullptr;
    float nextY = 14.0f;
    std::string valueText;
};

}  // namespace rows
