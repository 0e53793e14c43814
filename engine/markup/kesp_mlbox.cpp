// MLBox: construction, loading on the load thread, clearing, link clicks,
// the images of a page and the page-state lookups.

#include "engine/markup/kesp_mlbox.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>

#include "engine/app/kesp_app.h"
#include "engine/app/kesp_console.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/graphics/kesp_font.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/platform/network_core.h"
#include "engine/platform/os_core.h"
#include "engine/platform/os_core_files.h"
#include "engine/platform/os_core_misc.h"
#include "engine/platform/os_core_threads.h"
#include "engine/sprites/kesp_image.h"

// Runs the life of a markup page box. Load and LoadFromString empty the box, note the source and
// start LoadStub on a thread, which fetches the text and passes it to Format; Update then turns
// pending links into buttons, and Notify follows their clicks. A load thread can outlive its box,
// so this list and its lock tell whether the box still exists, and the loading flag makes the
// destructor wait for a thread at work. Images go through a cache folder into sprites the box
// keeps.
PointerList<MLBox*> gMLBoxList;

std::mutex& MLBoxListLock() {
    // Never destroyed: a load thread may still ask for it at exit.
    static std::mutex* lock = new std::mutex();
    return *lock;
}
// Holds a page's Preloader just for the length of the Format call made by Preload.
SmartPointer<MLBox::Preloader> gPreloader;

namespace {

// Set on a box's load thread: what touches CPUs waits for the main thread.
thread_local bool tOnLoadThread = false;

// Cache names longer than this end in a hash.
constexpr int kMaxCacheName = 120;

size_t PageCap() {
    const size_t cap = Network_Core::gMaxReplyBytes.load();
    // A cap of 0 means no limit was set. The largest int is used then, because the sizes compared
    // with it come from an int.
    return cap == 0 ? static_cast<size_t>(INT32_MAX) : cap;
}

// The shown callers hold MLBoxListLock. The pointer is looked up by value, so it may belong to a
// box that is already gone.
bool InBoxList(MLBox* box) { return gMLBoxList.FindPtr(box) >= 0; }

}  // namespace

// Keeps page numbers usable for layout: NaN and infinities become 0, and 2500000 is cut to
// 1000000.
float MLSane(float value) {
    if (!std::isfinite(value)) return 0.0f;
    if (value > 1000000.0f) return 1000000.0f;
    if (value < -1000000.0f) return -1000000.0f;
    return value;
}

// Parses a leading number without regard to the locale and ignores what follows it, so "12px"
// gives 12. Blanks and the sign are handled by hand because std::from_chars skips no blanks and
// refuses a plus.
float MLAtoF(const char* text) {
    if (!text) return 0.0f;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    // A second sign is refused here, since from_chars would accept the minus in "+-5".
    if (*text == '+' || *text == '-') return 0.0f;
    const char* end = text + std::strlen(text);
    float value = 0.0f;
    const auto result = std::from_chars(text, end, value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument) return 0.0f;
    if (result.ec == std::errc::result_out_of_range) value = 0.0f;
    return negative ? -value : value;
}

// ---------------------------------------------------------------------------
// Links and objects

MLLink::~MLLink() { delete[] id; }

MLObject::MLObject() : KespRect(0.0f, 0.0f, -1.0f, 0.0f) {}

MLObject::~MLObject() {
    delete[] id;
    link.Release();
}

void MLObject::Draw() {}

bool MLObject::IsInArea(KespRect area) { return Intersects(area); }

void MLObject::SetID(const String& text) {
    // The object owns its id as an array. The old one is freed before the new copy replaces it,
    // and the destructor frees the last one.
    delete[] id;
    id = text.c_copy();
}

MLText::~MLText() = default;
MLColor::~MLColor() = default;
MLAlign::~MLAlign() = default;
MLImage::~MLImage() = default;
MLMoveCursor::~MLMoveCursor() = default;
MLFillLine::~MLFillLine() = default;
MLSpace::~MLSpace() = default;
MLRecord::~MLRecord() = default;
MLTextBox::~MLTextBox() = default;

MLCheckBox::MLCheckBox() {
    kind = kMLCheckBox;
    checkBox.mID = 2;
}
MLCheckBox::~MLCheckBox() = default;

bool MLImage::IsInArea(KespRect area) {
    // Tests the area with offset and margin applied: x = 10, offset 5, margin 2 and w = 20 give a
    // left edge of 13 and a width of 24.
    KespRect r(x + offset.x - margin, y + offset.y - margin, w + margin * 2.0f, h + margin * 2.0f);
    return r.Intersects(area);
}

MLBox::IMGStruct::~IMGStruct() {
    // A sprite that is not owned is left to whoever supplied it.
    if (ownsSprite) delete sprite;
}

MLBox::WebImageStruct::~WebImageStruct() {
    if (!sprite) return;
    // The texture number is read from the sprite, so it has to be unloaded before the sprite goes.
    // A negative number means there is no texture.
    if (sprite->mTexture >= 0 && CPU::G()) CPU::G()->UnloadTexture(sprite->mTexture);
    delete sprite;
}

// ---------------------------------------------------------------------------
// The box

MLBox::MLBox() {
    boxLock = OS_Core::CreateThreadLock();
    // The box is listed last, once its own lock exists.
    std::lock_guard<std::mutex> guard(MLBoxListLock());
    gMLBoxList.Add(this);
}

MLBox::~MLBox() {
    {
        // Taking the box off the list comes first: a load thread that has not checked the list yet
        // will then return without touching the box.
        std::lock_guard<std::mutex> guard(MLBoxListLock());
        gMLBoxList.Remove(this);
    }
    // A thread that did find the box set loading under the list lock, so the wait below catches
    // it. This flag lets it skip Format if it has not begun.
    dying = true;
    while (loading) OS_Core::Sleep(5);
    // Freed after the wait, when no load thread is working on the box any more.
    OS_Core::ReleaseThreadLock(boxLock);
    boxLock = -1;
    ClearContents();
    // Buttons a load thread set aside and no later Update got to delete.
    for (int i = 0; i < retiredButtons.mCount; ++i) delete retiredButtons.mItems[i];
    retiredButtons.Clear();
}

void MLBox::Core_Update() {
    OS_Core::ThreadLock(boxLock);
    SwipeBox::Core_Update();
    OS_Core::ThreadUnlock(boxLock);
}

void MLBox::Core_Draw() {
    OS_Core::ThreadLock(boxLock);
    SwipeBox::Core_Draw();
    OS_Core::ThreadUnlock(boxLock);
}

void MLBox::Update() {
    SwipeBox::Update();
    OS_Core::ThreadLock(boxLock);
    for (int i = 0; i < retiredButtons.mCount; ++i) delete retiredButtons.mItems[i];
    retiredButtons.Clear();
    // Link buttons are made here rather than on the load thread, and not before the page is ready
    // and its thread has finished.
    if (ready && !loading) MakeLinkButtons();
    OS_Core::ThreadUnlock(boxLock);
    if (changed) {
        // Cleared before the call, so a change raised inside Changed is kept for the next Update.
        // The call is made after the unlock, so the handler does not run under boxLock.
        changed = false;
        Changed();
    }
}

void MLBox::MakeLinkButtons() {
    for (int i = 0; i < pendingButtons.mCount; ++i) {
        PendingButton* p = pendingButtons.mItems[i].Get();
        Button* button = new Button();
        button->Resize(p->area.x, p->area.y, p->area.w, p->area.h);
        button->mNotifyTarget = this;
        button->mDragOutHorizontal = true;
        button->mDragOutVertical = true;
        button->mIgnoreReleaseAfterDragOut = false;
        // A plain pointer that does not keep the link alive. ClearContents removes the buttons
        // before it clears the objects.
        button->mUserData[0] = p->link.Get();
        p->link->button = button;
        linkButtons.Add(button);
        // The button follows the scroll as the other children do.
        button->x -= mScroll.x;
        button->y -= mScroll.y;
        AddCPU(button);
    }
    // Emptied so that the next Update does not make the same buttons again.
    pendingButtons.Clear();
}

void MLBox::Load(String name) {
    setup.padTop = setup.padBottom = setup.padLeft = setup.padRight = 0.0f;
    setup.caption = String();
    ClearContents();
    ready = false;
    pageName = name;
    // The text is emptied because LoadStub prefers it to the name. Both fields must be set before
    // the thread starts.
    pageText = String();
    OS_Core::Thread(&MLBox::LoadStub, this);
}

void MLBox::LoadFromString(String text) {
    setup.padTop = setup.padBottom = setup.padLeft = setup.padRight = 0.0f;
    setup.caption = String();
    ClearContents();
    ready = false;
    pageName = String();
    // An empty text sends LoadStub to the name, which is empty as well, so the result is an empty
    // page.
    pageText = text;
    OS_Core::Thread(&MLBox::LoadStub, this);
}

// Formats on the calling thread, unlike Load. The global handle is dropped right afterwards so
// that a later Format is not taken for a preload, and the caller's handle keeps the result.
SmartPointer<MLBox::Preloader> MLBox::Preload(String text) {
    Preloader* preloader = new Preloader();
    preloader->text = text;
    // No handle to itself: that cycle would never be released.
    SmartPointer<Preloader> handle(preloader);
    gPreloader = handle;
    Format(text);
    gPreloader.Release();
    return handle;
}

void MLBox::LoadStub(void* data) {
    MLBox* box = static_cast<MLBox*>(data);
    // Thread local, so it marks this thread alone. ClearContents reads it to decide how buttons
    // are disposed of.
    tOnLoadThread = true;
    if (Graphics* g = CPU::G()) g->Threading();
    MLBoxListLock().lock();
    if (!InBoxList(box)) {
        MLBoxListLock().unlock();
        return;
    }
    if (!box->pageText.IsNull() && box->pageText.TerminatedLength() > 0) {
        // Set before the unlock. The destructor needs the same lock to unlist the box, so it
        // either finds this flag or has already made the check above fail.
        box->loading = true;
        String text = box->pageText;
        MLBoxListLock().unlock();
        if (!box->dying) box->Format(text);
        box->loading = false;
        return;
    }
    // Copied under the lock, because the box may be destroyed during the download. loading stays
    // false meanwhile, so a destructor does not have to wait for the network.
    String name = box->pageName;
    MLBoxListLock().unlock();

    IOBuffer buffer;
    if (IsWebAddress(name))
        buffer.Download(name, nullptr);
    else if (!name.IsNull() && name.TerminatedLength() > 0)
        buffer.SetFileSource(name.c());
    // A page beyond the platform's cap is an empty page.
    if (buffer.mSize < 0 || static_cast<size_t>(buffer.mSize) > PageCap()) buffer.Reset(true);

    MLBoxListLock().lock();
    // The second check is needed since the lock was free during the whole download.
    if (!InBoxList(box)) {
        MLBoxListLock().unlock();
        return;
    }
    box->loading = true;
    MLBoxListLock().unlock();
    if (!box->dying) box->Format(buffer.ToString(-1));
    box->loading = false;
}

bool MLBox::IsWebAddress(const String& name) {
    return name.CompareI("http:\\\\", 7) == 0 || name.CompareI("http://", 7) == 0 || name.CompareI("www.", 4) == 0;
}

// Empties the page from the outside in: buttons first, as they point to links, then the widgets,
// and the objects after that. Defines, page flags and loaded images are not touched here.
void MLBox::ClearContents() {
    for (int i = 0; i < linkButtons.mCount; ++i) {
        CPU* button = linkButtons.mItems[i];
        if (!button) continue;
        if (tOnLoadThread) {
            // Killing reaches the application's lists: the main thread
            // destroys the button instead.
            RemoveCPU(button);
            retiredButtons.Add(button);
        } else {
            button->Kill();
        }
    }
    // Taken out of the box before the objects go, because an object such as MLCheckBox holds its
    // widget as a member.
    for (int i = 0; i < widgets.mCount; ++i) RemoveCPU(widgets.mItems[i]);
    linkButtons.Clear();
    widgets.Clear();
    childWidgets.Clear();
    pendingButtons.Clear();
    objects.Clear();
    records.Clear();
    currentLink.Release();
    // A box that has no swipe area yet skips the resize call.
    if (mSwipeAreaSize[0] != 0.0f || mSwipeAreaSize[1] != 0.0f) {
        mSwipeAreaSize[0] = 0.0f;
        mSwipeAreaSize[1] = 0.0f;
        SwipeAreaResized();
    }
}

void MLBox::Notify(void* sender) {
    for (int i = 0; i < linkButtons.mCount; ++i) {
        CPU* button = linkButtons.mItems[i];
        if (button != sender) continue;
        MLLink* link = static_cast<MLLink*>(button->mUserData[0]);
        if (!link) return;
        String target = link->command;
        // A quoted command is reduced to the text between its quotes.
        if (target.c()[0] == '"') target = String(link->command).GetBracedToken('"', '"', false);
        if (link->web) {
            if (!ClickWebLink(target)) {
                // Only web addresses leave the program.
                if (target.CompareI("http://", 7) == 0 || target.CompareI("https://", 8) == 0)
                    Host().Execute(target.c());
            }
            if (gAppPtr) gAppPtr->Minimize();
        } else {
            ClickLink(target);
        }
        // Leaves at once, because ClickLink may have gone through ClearContents and emptied the
        // list this loop walks.
        return;
    }
}

// Returns true when the box loads the target itself, false when the link was left to the listener,
// if there is one.
bool MLBox::ClickLink(String link) {
    if (IsWebAddress(link)) {
        ClearContents();
        Load(link);
        return true;
    }
    if (linkListener) {
        linkListener->mNotifyCode = static_cast<int32_t>(0xABCDABCDu);
        // Points to this call's parameter, so the listener has to take what it needs before Notify
        // returns.
        linkListener->mUserData[0] = &link;
        linkListener->Notify(&linkListener->mNotifyCode);
    }
    return false;
}

// ---------------------------------------------------------------------------
// Images of a page

String MLBox::CacheName(const String& address, const String& version) {
    String name = address;
    name.DeleteI("http://");
    name.DeleteI("http:\\");
    // The version is part of the name, so a page with another version does not pick up older
    // files. Version 2 of "img/a b.png" is stored as "v2_img_a_b.png".
    String full = String("v") + version + "_" + name;
    std::string bytes(full.c());
    for (char& c : bytes) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                          c == '-' || c == '_';
        if (!keep) c = '_';
    }
    // A long name keeps its first 80 characters, then an underscore with 16 hex digits, then an
    // ending of at most 10 characters: 107 at most, below the limit of 120. The hash is taken over
    // the text before characters were replaced, so names that share those 80 characters still
    // differ.
    if (static_cast<int>(bytes.size()) > kMaxCacheName) {
        const size_t dot = bytes.rfind('.');
        std::string ext = (dot != std::string::npos && bytes.size() - dot <= 10) ? bytes.substr(dot) : std::string();
        const uint64_t hash = String::GetHash(full.c());
        char hex[24];
        std::snprintf(hex, sizeof hex, "_%016llx", static_cast<unsigned long long>(hash));
        bytes = bytes.substr(0, 80) + hex + ext;
    }
    // An empty result makes DownloadFile give up before it builds a path.
    if (!OS_Core::IsPlainName(bytes.c_str())) return String();
    return String(bytes.c_str());
}

// Returns the cache path, downloading when nothing is stored there. The path comes back even when
// the download failed, so a caller cannot take it as proof of a file.
String MLBox::DownloadFile(String address) {
    const String name = CacheName(address, versionText);
    if (name.IsNull() || name.TerminatedLength() == 0) return String();
    String path = Sprintf("temp://web\\%s", name.c());
    String ext = path.GetTail('.');
    if (ext.CompareI("miximage") == 0 && DoesImageExist(path.RemoveTail('.'))) return path;
    if (DoesFileExist(path)) return path;
    String url = address;
    if (url.CompareI("http", 4) != 0) url = String("http://") + url;
    IOBuffer buffer;
    buffer.Download(url, nullptr);
    // Only bytes that arrived are kept: a failed download is tried again later.
    if (buffer.mSize > 0 && buffer.mData && static_cast<size_t>(buffer.mSize) <= PageCap()) {
        MakeDirectory("temp://web\\");
        buffer.CommitFile(path.c());
    }
    return path;
}

namespace {

Sprite* MakeImageSprite(MLBox& box, String path) {
    path.DeleteI(".png");
    path.DeleteI(".jpg");
    path.DeleteI(".gif");
    MLBox::WebImageStruct* entry = new MLBox::WebImageStruct();
    entry->sprite = new Sprite();
    // Registered before loading, so the sprite belongs to the box whatever happens next. No
    // earlier entry is looked up: asking twice for one image makes two sprites.
    box.webImages.Add(SmartPointer<MLBox::WebImageStruct>(entry));
    Image image;
    if (!path.IsNull() && path.TerminatedLength() > 0) image.Load(path);
    const int w = image.mWidth, h = image.mHeight;
    // Stays -1 when the image is empty or there is no Graphics. The caller still gets a sprite,
    // and its destructor then has no texture to unload.
    int texture = -1;
    if (w > 0 && h > 0)
        if (Graphics* g = CPU::G()) texture = g->LoadTexture(image);
    entry->sprite->ManualLoad(texture, KespRect(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)), w, h,
                              static_cast<float>(w), static_cast<float>(h), 0.0f, 0.0f, false);
    entry->sprite->mWidth = w;
    entry->sprite->mHeight = h;
    return entry->sprite;
}

}  // namespace

Sprite* MLBox::GetWebImage(String address) { return MakeImageSprite(*this, DownloadFile(address)); }

Sprite* MLBox::GetLocalImage(String name) {
    const int at = name.Find("::");
    // Drops everything up to and including "::", so "pkg::ui/a.png" leaves "ui/a.png".
    String rest = at >= 0 ? name.GetSubString(at + 2, name.TerminatedLength()) : name;
    // Only names inside the executable's folder.
    const char* r = rest.c();
    // Refuses empty names, absolute paths, steps upward and colons, which also rules out drive
    // letters. Callers must expect null here, unlike with GetWebImage.
    if (!*r || r[0] == '/' || r[0] == '\\' || rest.Find("..") >= 0 || rest.Find("://") >= 0 || rest.Find(':') >= 0)
        return nullptr;
    return MakeImageSprite(*this, String("package://") + rest);
}

// ---------------------------------------------------------------------------
// Registration and lookups

void MLBox::AddFont(Font* font, String name) {
    if (!font) return;
    font->CopyCharacter(60, 127);
    FontStruct* entry = new FontStruct();
    entry->font = font;
    entry->name = name;
    fonts.Add(SmartPointer<FontStruct>(entry));
    // The first font registered becomes the default and later ones do not replace it.
    if (!defaultFont) defaultFont = font;
}

void MLBox::AddIMG(Sprite* sprite, String name) {
    IMGStruct* entry = new IMGStruct();
    entry->sprite = sprite;
    entry->name = name;
    images.Add(SmartPointer<IMGStruct>(entry));
}

void MLBox::Define(String name, String value) {
    DefineStruct* found = nullptr;
    for (int i = 0; i < defines.mCount && !found; ++i)
        if (defines.mItems[i]->name == name) found = defines.mItems[i].Get();
    // A name has one entry: defining it again overwrites the value in place.
    if (!found) {
        found = new DefineStruct();
        defines.Add(SmartPointer<DefineStruct>(found));
    }
    found->name = name;
    found->value = value;
}

String MLBox::GetDefine(String name) {
    for (int i = 0; i < defines.mCount; ++i)
        if (defines.mItems[i]->name == name) return defines.mItems[i]->value;
    return String();
}

// Looking up an unknown flag creates it, and IsFlagSet goes by existence rather than value, so
// this call alone sets the flag. The pointer belongs to pageFlags.
MLBox::FlagStruct* MLBox::GetFlagStruct(String name) {
    for (int i = 0; i < pageFlags.mCount; ++i)
        if (pageFlags.mItems[i]->name == name) return pageFlags.mItems[i].Get();
    FlagStruct* flag = new FlagStruct();
    flag->name = name;
    pageFlags.Add(SmartPointer<FlagStruct>(flag));
    return flag;
}

bool MLBox::IsFlagSet(String name) {
    for (int i = 0; i < pageFlags.mCount; ++i)
        if (pageFlags.mItems[i]->name == name) return true;
    return false;
}

String MLBox::GetFlagValue(String name) {
    for (int i = 0; i < pageFlags.mCount; ++i)
        if (pageFlags.mItems[i]->name == name) return pageFlags.mItems[i]->value;
    return String();
}

KespRect MLBox::GetRecord(String name) {
    for (int i = 0; i < records.mCount; ++i)
        if (records.mItems[i]->name == name) return records.mItems[i]->area;
    // A rectangle of -9999 in all four fields means not found, so callers must test for it before
    // using the area.
    return KespRect(-9999.0f, -9999.0f, -9999.0f, -9999.0f);
}

KespRect MLBox::GetRecord(int key) {
    // The key is sign-extended before the comparison: 5 looks for hash 5, and -1 for
    // 0xFFFFFFFFFFFFFFFF.
    const uint64_t wanted = static_cast<uint64_t>(static_cast<int64_t>(key));
    for (int i = 0; i < records.mCount; ++i)
        if (records.mItems[i]->hash == wanted) return records.mItems[i]->area;
    return KespRect(-9999.0f, -9999.0f, -9999.0f, -9999.0f);
}

SmartPointer<MLObject> MLBox::GetObjectByID(String id) {
    for (int i = 0; i < objects.mCount; ++i) {
        MLObject* o = objects.mItems[i].Get();
        // Objects without an id are passed over. The result is a counted handle, so the object
        // survives a later ClearContents as long as the caller holds it.
        if (o && o->id && id == static_cast<const char*>(o->id)) return objects.mItems[i];
    }
    return SmartPointer<MLObject>();
}
