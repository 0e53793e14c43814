#pragma once
// MLBox: the engine's tag-markup text box. A scrolling box that loads one
// page of its markup from a file, a web address or a string on a thread of
// its own, parses it into markup objects (words, pictures, widgets, layout
// commands), lays them out in lines, columns and named regions, draws the
// visible part and hands link clicks to virtual operations.
//
// Threads: the main thread constructs, loads, updates, draws and destroys
// the box; one detached load thread per load reads or downloads the page and
// runs Format and Layout. boxLock guards the object list, the link buttons
// and the children (held across the box's whole update and draw); the flags
// ready, loading, changed and dying are atomic. Link buttons are built on the
// main thread: a page formatted on a load thread gets them at the box's first
// update after it is ready.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"
#include "engine/math/graphics_types.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"
#include "engine/sprites/kesp_sprite.h"
#include "engine/ui/kesp_button_variants.h"
#include "engine/ui/kesp_swipe_box.h"
#include "engine/ui/kesp_textbox.h"

class Font;
class MLBox;
class MLLink;

// Kind codes of markup objects.
enum : uint8_t {
    kMLPlain = 0,
    kMLText = 2,
    kMLBreak = 3,
    kMLColor = 4,
    kMLAlign = 5,
    kMLImage = 6,
    kMLCR = 7,
    kMLLF = 8,
    kMLMoveCursor = 9,
    kMLPushCursor = 10,
    kMLPopCursor = 11,
    kMLConfine = 12,
    kMLEndConfine = 13,
    kMLFillLine = 16,
    kMLSpace = 17,
    kMLRecord = 18,
    kMLTextBox = 19,
    kMLCheckBox = 20,
    kMLTab = 22,
};

// Flag bits of markup objects.
enum : int32_t {
    kMLAlwaysDrawn = 0x20,
    kMLPlaced = 0x40,
    kMLRelativeX = 0x80,
    kMLRelativeY = 0x100,
    kMLPercentX = 0x200,
    kMLPercentY = 0x400,
    kMLToEnd = 0x800,
};

// A link of the page: what a click on its objects does.
class MLLink {
public:
    MLLink() = default;
    MLLink(const MLLink&) = delete;
    MLLink& operator=(const MLLink&) = delete;
    virtual ~MLLink();

    String command;
    String record;
    bool web = false;
    CPU* button = nullptr;  // not owned
    char* id = nullptr;     // owned (new[])
};

class MLObject : public KespRect {
public:
    MLObject();
    MLObject(const MLObject&) = delete;
    MLObject& operator=(const MLObject&) = delete;
    virtual ~MLObject();
    virtual void Draw();
    virtual bool IsInArea(KespRect area);

    uint8_t kind = kMLPlain;
    int32_t flags = 0;
    SmartPointer<MLLink> link;
    MLBox* owner = nullptr;
    char* id = nullptr;  // owned (new[])

    // Replaces id by a copy of text.
    void SetID(const String& text);
};

class MLText : public MLObject {
public:
    MLText() { kind = kMLText; }
    ~MLText() override;
    void Draw() override;

    String text;
    Font* font = nullptr;
};

class MLColor : public MLObject {
public:
    MLColor() {
        kind = kMLColor;
        flags = kMLAlwaysDrawn;
    }
    ~MLColor() override;
    void Draw() override;

    Color color;
};

class MLAlign : public MLObject {
public:
    MLAlign() {
        kind = kMLAlign;
        flags = kMLAlwaysDrawn;
    }
    ~MLAlign() override;

    int16_t align = -1;
};

class MLImage : public MLObject {
public:
    MLImage() { kind = kMLImage; }
    ~MLImage() override;
    void Draw() override;
    bool IsInArea(KespRect area) override;

    Sprite* sprite = nullptr;  // not owned
    String name;
    KespPoint offset;
    float scale = 1.0f;
    float margin = 0.0f;
    bool hidden = false;
};

class MLMoveCursor : public MLObject {
public:
    explicit MLMoveCursor(uint8_t k) {
        kind = k;
        flags = kMLAlwaysDrawn;
    }
    ~MLMoveCursor() override;

    KespPoint point;
};

class MLFillLine : public MLObject {
public:
    MLFillLine() { kind = kMLFillLine; }
    ~MLFillLine() override;
    void Draw() override;

    float thickness = 0.0f;
};

class MLSpace : public MLObject {
public:
    MLSpace() { kind = kMLSpace; }
    ~MLSpace() override;

    float size = 0.0f;
};

class MLRecord : public MLObject {
public:
    MLRecord() { kind = kMLRecord; }
    ~MLRecord() override;

    bool isEnd = false;
    String name;
};

class MLTextBox : public MLObject {
public:
    MLTextBox() { kind = kMLTextBox; }
    ~MLTextBox() override;
    void Draw() override {}

    Font* font = nullptr;
    TextBox textBox;
    String allow;
};

class MLCheckBox : public MLObject {
public:
    MLCheckBox();
    ~MLCheckBox() override;

    CheckBox checkBox;
    KespPoint offset;
};

class MLBox : public SwipeBox {
public:
    struct Setup {
        float padTop = 0.0f;
        float padBottom = 0.0f;
        float padLeft = 0.0f;
        float padRight = 0.0f;
        String caption;
    };
    struct RecordStruct {
        virtual ~RecordStruct() = default;
        String name;
        uint64_t hash = 0;
        KespRect area;
        PointerList<SmartPointer<MLObject>> objects;
    };
    struct FlagStruct {
        virtual ~FlagStruct() = default;
        String name;
        String value;
    };
    struct DefineStruct {
        virtual ~DefineStruct() = default;
        String name;
        String value;
    };
    struct FontStruct {
        virtual ~FontStruct() = default;
        Font* font = nullptr;
        String name;
    };
    struct IMGStruct {
        virtual ~IMGStruct();
        Sprite* sprite = nullptr;
        String name;
        bool ownsSprite = false;
    };
    struct WebBundleStruct : public SpriteBundle {
        ~WebBundleStruct() override = default;
        String name;
    };
    // A sprite made for a web or local picture; the entry owns it.
    struct WebImageStruct {
        virtual ~WebImageStruct();
        Sprite* sprite = nullptr;
    };
    // A page text handed to Preload; lives while a handle to it does.
    struct Preloader {
        virtual ~Preloader() = default;
        String text;
    };

    MLBox();
    ~MLBox() override;

    // ---- CPU / SwipeBox ----
    void Core_Update() override;
    void Core_Draw() override;
    void Update() override;
    void Draw() override;
    void Notify(void* sender) override;

    // ---- hooks ----
    virtual void DrawPending() {}
    virtual void DrawBackground();
    virtual void DrawCustom(String name, MLImage* image) {}
    virtual bool ClickLink(String link);
    virtual bool ClickWebLink(String link) { return false; }
    virtual void Changed() {}
    virtual void Exe(Array<String>& words) {}

    // ---- loading ----
    void Load(String name);
    void LoadFromString(String text);
    SmartPointer<Preloader> Preload(String text);
    static void LoadStub(void* box);
    void ClearContents();

    // ---- the language and layout ----
    void Format(String text);
    void FormatTag(String tag, PointerList<SmartPointer<MLObject>>& result);
    void Layout();

    // ---- images of a page ----
    Sprite* GetWebImage(String address);
    Sprite* GetLocalImage(String name);
    String DownloadFile(String address);

    // ---- registration and lookups ----
    void AddFont(Font* font, String name);
    void AddIMG(Sprite* sprite, String name);
    void Define(String name, String value);
    String GetDefine(String name);
    FlagStruct* GetFlagStruct(String name);
    bool IsFlagSet(String name);
    String GetFlagValue(String name);
    KespRect GetRecord(String name);
    KespRect GetRecord(int key);
    SmartPointer<MLObject> GetObjectByID(String id);

    // Whether a name is a web address ("http:\\", "http://", "www.", any case).
    static bool IsWebAddress(const String& name);
    // The cache file name of an address under a version text: only A-Z, a-z,
    // 0-9, '.', '-' and '_' stay; long names end in a hash. Empty when the
    // name is refused.
    static String CacheName(const String& address, const String& version);

    String pageName;
    String pageText;
    CPU* linkListener = nullptr;
    std::atomic<bool> changed{false};
    Setup setup;
    PointerList<SmartPointer<MLObject>> objects;
    Font* defaultFont = nullptr;
    Font* currentFont = nullptr;
    PointerList<SmartPointer<FontStruct>> fonts;
    PointerList<SmartPointer<IMGStruct>> images;
    int boxLock = -1;
    std::atomic<bool> loading{false};
    std::atomic<bool> ready{true};
    PointerList<SmartPointer<WebImageStruct>> webImages;
    PointerList<SmartPointer<WebBundleStruct>> webBundles;
    std::atomic<bool> dying{false};
    PointerList<SmartPointer<MLLink>> links;
    SmartPointer<MLLink> currentLink;
    PointerList<CPU*> linkButtons;
    PointerList<CPU*> widgets;
    PointerList<CPU*> childWidgets;
    String versionText;
    Color textColor{1.0f, 1.0f, 1.0f, 1.0f};
    PointerList<SmartPointer<RecordStruct>> records;
    Stack<SmartPointer<RecordStruct>> recordStack;
    PointerList<SmartPointer<FlagStruct>> pageFlags;
    PointerList<SmartPointer<DefineStruct>> defines;
    // MLImage objects, shared with the page.
    PointerList<SmartPointer<MLObject>> pendingImages;
    PointerList<SmartPointer<MLLink>> recordLinks;
    Color background{0.0f, 0.0f, 0.0f, 1.0f};
    bool skipping = false;

    // Link buttons waiting for the main thread: the link and the button's
    // rectangle.
    struct PendingButton {
        virtual ~PendingButton() = default;
        SmartPointer<MLLink> link;
        KespRect area;
    };
    PointerList<SmartPointer<PendingButton>> pendingButtons;
    // Buttons taken off the box by a load thread; destroyed on the main thread.
    PointerList<CPU*> retiredButtons;

    // Builds the waiting link buttons (main thread, under boxLock).
    void MakeLinkButtons();

private:
    void AddWord(const char* bytes, int n, PointerList<SmartPointer<MLObject>>& result);
    void AppendObject(MLObject* object, PointerList<SmartPointer<MLObject>>& result);
    float LineHeight() const;
};

// Every MLBox alive, guarded by MLBoxListLock().
extern PointerList<MLBox*> gMLBoxList;
std::mutex& MLBoxListLock();
extern SmartPointer<MLBox::Preloader> gPreloader;

// Values read from a page: NaN and infinities become 0, the rest is held
// within +-1,000,000.
float MLSane(float value);
// atof without the locale: leading blanks, a sign, digits, a fraction and an
// exponent; 0 when there is no number.
float MLAtoF(const char* text);
