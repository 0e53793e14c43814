// MLBox::Format and FormatTag: the page text cut into words, tags and
// comments (String::StepXML, String::ParseXMLTag), every tag building its
// objects or changing the page state.

#include <cstring>

#include "engine/app/kesp_app.h"
#include "engine/app/kesp_console.h"
#include "engine/graphics/kesp_font.h"
#include "engine/markup/kesp_mlbox.h"
#include "engine/math/kesp_math.h"
#include "engine/platform/os_core_threads.h"

namespace {

// Turns page text into a flat list of markup objects and swaps that list into the box. Format cuts
// the text into pieces; words go to AddWord and tags to FormatTag, both filling one local list.
// The current font, current link and skipping flag are running state that a tag changes for
// whatever follows it. Layout must run before record areas are read, so pictures and links tied to
// records are finished after it.
bool IsSeparator(unsigned char c) { return c >= 1 && c <= 32; }

// The attribute split at its first '='; with unquote, a name or value that
// begins with a double quote becomes the text between its first two quotes.
void SplitAttribute(const String& attribute, String& name, String& value, bool unquote) {
    const int at = attribute.Find('=');
    // An attribute without '=' becomes a name with an empty value; the IMG branch relies on that
    // to tell a picture name from an option.
    if (at < 0) {
        name = attribute;
        value = String();
    } else {
        name = attribute.GetSubString(0, at);
        value = attribute.GetSubString(at + 1, attribute.TerminatedLength());
    }
    if (!unquote) return;
    // GetBracedToken runs on a temporary copy, so the string being assigned is not the one being
    // read.
    if (name.c()[0] == '"') name = String(name).GetBracedToken('"', '"', false);
    if (value.c()[0] == '"') value = String(value).GetBracedToken('"', '"', false);
}

// Sizes written as expressions are clamped before they reach layout arithmetic: 2000000 comes back
// as 1000000.
float Eval(const String& text) { return MLSane(Math::Eval(text)); }

void EvalPoint(const String& text, float& x, float& y) {
    // ToPointEval writes straight into the caller's floats, so both are clamped afterwards in
    // place.
    text.ToPointEval(x, y);
    x = MLSane(x);
    y = MLSane(y);
}

bool Is(const String& name, const char* tag) { return name.CompareI(tag) == 0; }

// Without an application object the name falls back to linux, so an os tag still has something to
// compare with.
String OSName() { return gAppPtr ? gAppPtr->GetOSName() : String("linux"); }

bool TouchDevice() { return gAppPtr && gAppPtr->IsTouchDevice(); }

// Text starting with '#' is read as a web colour and other text by FromText; empty text gives the
// fallback untouched.
Color ReadColor(const String& text, const Color& fallback) {
    Color c;
    if (text.TerminatedLength() == 0) return fallback;
    if (text.c()[0] == '#')
        c.FromWeb(text.c());
    else
        c.FromText(text.c());
    return c;
}

}  // namespace

// Follows currentFont, so the result changes with each FONT tag that finds its font; it is 0 with
// no font.
float MLBox::LineHeight() const { return currentFont ? currentFont->mLineHeight : 0.0f; }

void MLBox::AppendObject(MLObject* object, PointerList<SmartPointer<MLObject>>& result) {
    // The handle takes ownership before the skipping test, so an object that is not added is
    // destroyed on return instead of leaking. Callers must not delete the object or count on it
    // afterwards.
    SmartPointer<MLObject> handle(object);
    if (!skipping) result.Add(handle);
}

// Takes a byte count, not a character count. Font, width and link are captured now, so a later
// FONT or LINK tag leaves earlier words as they are.
void MLBox::AddWord(const char* bytes, int n, PointerList<SmartPointer<MLObject>>& result) {
    if (skipping || n <= 0) return;
    MLText* text = new MLText();
    text->text.SetBytes(bytes, n);
    text->font = currentFont;
    text->w = currentFont ? currentFont->Width(StringUTF8(text->text)) : 0.0f;
    text->h = currentFont ? currentFont->mCharHeight : 0.0f;
    text->link = currentLink;
    result.Add(SmartPointer<MLObject>(text));
}

// Parsing fills a local list and the box's object list is replaced under boxLock once parsing has
// ended, so drawing does not meet a half-built list.
void MLBox::Format(String text) {
    // An os block left open by the previous page would otherwise silence this one.
    skipping = false;
    links.Clear();
    recordLinks.Clear();
    records.Clear();
    pageFlags.Clear();
    pendingButtons.Clear();
    // Copied first: the caller's text is not changed.
    String page;
    page.SetBytes(text.c(), text.TerminatedLength());
    // Defines are replaced in the raw text before parsing, so a value may itself contain tags.
    // They run in list order: with A defined as B and then B as C, an A in the page ends as C. An
    // empty name is passed over, as there is nothing to search for.
    for (int i = 0; i < defines.mCount; ++i) {
        DefineStruct* d = defines.mItems[i].Get();
        if (d->name.TerminatedLength() > 0) page.Replace(d->name.c(), d->value.c(), 0);
    }
    // SETUP changes just the fields it names, so paddings from the last page must be zeroed here.
    setup.padTop = setup.padBottom = setup.padLeft = setup.padRight = 0.0f;
    setup.caption = String();
    currentFont = defaultFont;

    PointerList<SmartPointer<MLObject>> result;
    if (!defaultFont) {
        gConsole.Out("MLBox ERROR: No default font set for MLBox...");
        dying = true;
    } else {
        // StepXML keeps its place in the string itself, so the scan has to start from position 0.
        page.mMarkupPos = 0;
        String piece;
        // dying is read again for each piece, so destroying the box ends a long parse early.
        while (!dying && page.StepXML(piece)) {
            const char* p = piece.c();
            const int n = piece.TerminatedLength();
            if (n == 0) continue;
            if (p[0] == '<') {
                // A tag piece arrives with both brackets; dropping the first and last byte of a
                // 4-byte BR tag leaves the 2-byte name.
                FormatTag(piece.GetSubString(1, n - 2), result);
                continue;
            }
            // A text run: words between separators. A word that a separator
            // follows is cut into pieces that fit the line.
            const float available = w - setup.padLeft - setup.padRight;
            // The available width is worked out anew for each text run, so a SETUP tag affects the
            // runs after it: a box 300 wide with side paddings of 10 leaves 280.
            int i = 0;
            while (i < n) {
                while (i < n && IsSeparator(static_cast<unsigned char>(p[i]))) ++i;
                if (i >= n) break;
                int start = i;
                while (i < n && !IsSeparator(static_cast<unsigned char>(p[i]))) ++i;
                // In "one two" directly before a tag, "one" is followed by a separator but "two"
                // is not, so "two" is added whole whatever its width.
                const bool followed = i < n;
                int length = i - start;
                String whole;
                // Copied only when it will be measured; the font test also keeps the Width call
                // below from going through a null pointer.
                if (followed && currentFont) whole.SetBytes(p + start, length);
                if (followed && currentFont && currentFont->Width(StringUTF8(whole)) > available) {
                    // While the word is wider than the line: the longest
                    // beginning that fits (at least one byte) becomes a piece.
                    // Beginnings are measured up to the first that is too
                    // wide; the whole rest only when every shorter one fits.
                    while (length > 1) {
                        // A byte count that hides the String of the same name. With 10 bytes of
                        // width 10 and 45 available, 4 bytes fit and the fifth is too wide, so
                        // pieces of 4 and 4 are added and the last 2 are left for the call after
                        // the loop.
                        int piece = 0;
                        bool cut = false;
                        String head;
                        for (int k = 1; k < length; ++k) {
                            head.SetBytes(p + start, k);
                            if (currentFont->Width(StringUTF8(head)) > available) {
                                cut = true;
                                break;
                            }
                            piece = k;
                        }
                        // The loop above stops one byte short of the full rest, which is measured
                        // here. With 5 bytes of width 10 and 45 available, all beginnings up to 4
                        // fit but the whole does not, so 4 bytes are cut off and 1 remains.
                        if (!cut) {
                            head.SetBytes(p + start, length);
                            if (!(currentFont->Width(StringUTF8(head)) > available)) break;
                            piece = length - 1;
                        }
                        // When even the first byte is too wide, taking it anyway keeps start and
                        // length moving; a piece of 0 would loop forever.
                        if (piece < 1) piece = 1;
                        AddWord(p + start, piece, result);
                        start += piece;
                        length -= piece;
                    }
                }
                // Adds an uncut word, or the rest left over from cutting.
                AddWord(p + start, length, result);
            }
        }
    }
    // Set before the objects join the box, because MLFillLine and custom pictures reach the box
    // through owner when drawn.
    for (int i = 0; i < result.mCount; ++i) result.mItems[i]->owner = this;

    OS_Core::ThreadLock(boxLock);
    // dying is tested before each step because another thread may set it in between. The order
    // matters: old contents go, new objects come in, and Layout then works on the new list.
    if (!dying) ClearContents();
    if (!dying) objects.AddList(result);
    if (!dying) Layout();
    // Record areas are known only after Layout, so these pictures take their rectangles now. The
    // cast relies on the list holding MLImage objects, as the CUSTOMFROMRECORD branch adds.
    for (int i = 0; i < pendingImages.mCount; ++i) {
        MLObject* image = pendingImages.mItems[i].Get();
        const KespRect area = GetRecord(static_cast<MLImage*>(image)->name);
        image->x = area.x;
        image->y = area.y;
        image->w = area.w;
        image->h = area.h;
    }
    // Emptied so that the next page does not move this page's pictures.
    pendingImages.Clear();
    // Links tied to a record have no words of their own; the record's laid-out area becomes the
    // button's rectangle, and the link joins the others in links.
    for (int i = 0; i < recordLinks.mCount; ++i) {
        MLLink* link = recordLinks.mItems[i].Get();
        PendingButton* pending = new PendingButton();
        pending->link = recordLinks.mItems[i];
        pending->area = GetRecord(link->record);
        pendingButtons.Add(SmartPointer<PendingButton>(pending));
        links.Add(recordLinks.mItems[i]);
    }
    recordLinks.Clear();
    // On the calling (main) thread the buttons are made at once; a load
    // thread leaves them to the box's next update.
    if (!loading) MakeLinkButtons();
    OS_Core::ThreadUnlock(boxLock);
    // Set after the list, record areas and waiting buttons are complete. changed comes last, so
    // whoever sees it can expect a ready page.
    ready = true;
    result.Clear();
    changed = true;
}

// Handles one tag with its brackets already removed. Some tags append an object; others change
// state such as the font, link or padding and leave nothing in the list.
void MLBox::FormatTag(String tag, PointerList<SmartPointer<MLObject>>& result) {
    String name;
    Array<String> attributes;
    tag.ParseXMLTag(name, &attributes);
    // Must come before the skipping test, or a skipped block could not end. Blocks are not
    // counted, so the first closing tag ends the skipping.
    if (Is(name, "/os")) {
        skipping = false;
        return;
    }
    // Tags inside a skipped block have no effect at all, so their fonts, links and downloads are
    // ignored too.
    if (skipping) return;
    const int count = attributes.mSize;
    // Missing attributes become empty strings, so the branches below can read the first three
    // without checking count.
    String a1 = count > 0 ? attributes[0] : String();
    String a2 = count > 1 ? attributes[1] : String();
    String a3 = count > 2 ? attributes[2] : String();
    String an, av;

    if (Is(name, "BR") || Is(name, "CR") || Is(name, "LF") || Is(name, "PUSHCURSOR") || Is(name, "POPCURSOR") ||
        Is(name, "/CONFINE")) {
        MLObject* o = new MLObject();
        // The last arm stands for /CONFINE by elimination; a name added to the condition above
        // needs an arm of its own here.
        o->kind = Is(name, "BR")           ? kMLBreak
                  : Is(name, "CR")         ? kMLCR
                  : Is(name, "LF")         ? kMLLF
                  : Is(name, "PUSHCURSOR") ? kMLPushCursor
                  : Is(name, "POPCURSOR")  ? kMLPopCursor
                                           : kMLEndConfine;
        AppendObject(o, result);
    } else if (Is(name, "LEFT") || Is(name, "CENTER") || Is(name, "RIGHT")) {
        MLAlign* o = new MLAlign();
        o->align = Is(name, "LEFT") ? -1 : Is(name, "CENTER") ? 0 : 1;
        AppendObject(o, result);
    } else if (Is(name, "SPACE") || Is(name, "SP")) {
        MLSpace* o = new MLSpace();
        o->size = Eval(a1);
        AppendObject(o, result);
    } else if (Is(name, "TAB")) {
        MLMoveCursor* o = new MLMoveCursor(kMLTab);
        // The percent sign is noted as a flag before it is removed from the number: TAB 50% gives
        // kMLPercentX and a point of 50.
        if (a1.Find('%') >= 0) o->flags |= kMLPercentX;
        String v = a1;
        v.Remove("%");
        o->point = KespPoint(Eval(v), 0.0f);
        AppendObject(o, result);
    } else if (Is(name, "MOVECURSOR")) {
        MLMoveCursor* o = new MLMoveCursor(kMLMoveCursor);
        if (a1.CompareI("end") == 0) {
            o->flags |= kMLToEnd;
        } else if (a1.CompareI("bottom") == 0) {
            // Equivalent to writing 0,100% as the target.
            o->point = KespPoint(0.0f, 100.0f);
            o->flags |= kMLPercentY;
        } else {
            const int comma = a1.Find(',');
            String px = comma >= 0 ? a1.GetSubString(0, comma) : a1;
            String py = comma >= 0 ? a1.GetSubString(comma + 1, a1.TerminatedLength()) : String();
            // Parts after the second comma are dropped: 10,20,30 gives x 10 and y 20.
            const int second = py.Find(',');
            if (second >= 0) py = py.GetSubString(0, second);
            if (px.Find('%') >= 0) o->flags |= kMLPercentX;
            if (py.Find('%') >= 0) o->flags |= kMLPercentY;
            // A leading sign makes a coordinate relative, so the flags are set before the text is
            // trimmed. For +10,-5% both are relative, y is a percentage and the point is 10,-5;
            // the minus stays because it is part of the value.
            if (px.c()[0] == '-' || px.c()[0] == '+') o->flags |= kMLRelativeX;
            if (py.c()[0] == '-' || py.c()[0] == '+') o->flags |= kMLRelativeY;
            if (px.c()[0] == '+') px = px.GetSubString(1, px.TerminatedLength());
            px.Remove("%");
            py.Remove("%");
            o->point = KespPoint(Eval(px), Eval(py));
        }
        AppendObject(o, result);
    } else if (Is(name, "CONFINE")) {
        MLMoveCursor* o = new MLMoveCursor(kMLConfine);
        String cw = a1, ch = a2;
        // A missing height means the full height: CONFINE 50% gives the point 50,100 with both
        // percent flags set.
        if (ch.TerminatedLength() == 0) ch = "100%";
        if (cw.Find('%') >= 0) o->flags |= kMLPercentX;
        if (ch.Find('%') >= 0) o->flags |= kMLPercentY;
        cw.Remove("%");
        ch.Remove("%");
        o->point = KespPoint(Eval(cw), Eval(ch));
        AppendObject(o, result);
    } else if (Is(name, "FILLLINE")) {
        MLFillLine* o = new MLFillLine();
        o->thickness = Eval(a1);
        AppendObject(o, result);
    } else if (Is(name, "FONT")) {
        // Makes no object, since words capture currentFont as they are added. The first matching
        // name wins, and an unknown name keeps the font in use.
        for (int i = 0; i < fonts.mCount; ++i)
            if (fonts.mItems[i]->name.CompareI(a1.c()) == 0) {
                currentFont = fonts.mItems[i]->font;
                break;
            }
    } else if (Is(name, "COLOR")) {
        MLColor* o = new MLColor();
        // COLOR without an argument goes back to the box's textColor.
        o->color = ReadColor(a1, textColor);
        AppendObject(o, result);
    } else if (Is(name, "BKGCOLOR")) {
        // Applies to the whole box rather than from this point on; DrawBackground uses the last
        // value set.
        background = ReadColor(a1, textColor);
    } else if (Is(name, "click") || Is(name, "double-click")) {
        MLText* o = new MLText();
        // Both words have five letters, so the case is copied letter by letter: Click is shown as
        // Touch and CLICK as TOUCH. A double-click keeps its text on touch devices too.
        if (Is(name, "click") && TouchDevice()) {
            const char* touch = "touch";
            String shown;
            for (int i = 0; i < 5; ++i) {
                const char c = name.c()[i];
                shown += static_cast<char>(c > 'Z' ? touch[i] : touch[i] - 'a' + 'A');
            }
            o->text = shown;
        } else {
            o->text = name;
        }
        o->font = currentFont;
        o->w = currentFont ? currentFont->Width(StringUTF8(o->text)) : 0.0f;
        o->h = currentFont ? currentFont->mCharHeight : 0.0f;
        o->link = currentLink;
        AppendObject(o, result);
    } else if (Is(name, "LINK")) {
        MLLink* link = new MLLink();
        for (int i = 0; i < count; ++i) {
            SplitAttribute(attributes[i], an, av, true);
            if (an.CompareI("CMD") == 0) link->command = av;
            if (an.CompareI("ID") == 0) {
                // A repeated ID would leak the earlier copy; deleting null the first time does
                // nothing.
                delete[] link->id;
                link->id = av.c_copy();
            }
        }
        // One link is shared by links, currentLink and the objects made until the link is closed.
        // Opening another link replaces the current one; they do not nest.
        SmartPointer<MLLink> handle(link);
        links.Add(handle);
        currentLink = handle;
    } else if (Is(name, "WEBLINK")) {
        MLLink* link = new MLLink();
        // The first attribute is taken without splitting, so an '=' inside an address stays part
        // of the command.
        link->command = a1;
        link->web = true;
        SmartPointer<MLLink> handle(link);
        links.Add(handle);
        currentLink = handle;
    } else if (Is(name, "/LINK") || Is(name, "/WEBLINK")) {
        // Drops one handle; the link lives on through links and the objects that carry it.
        currentLink.Release();
    } else if (Is(name, "LINKFROMRECORD")) {
        MLLink* link = new MLLink();
        link->record = a1;
        // The second attribute is taken as the command first and then overridden if it reads CMD=.
        // With "menu open" the command stays "open"; with "menu CMD=open" the loop replaces
        // "CMD=open" by "open". The loop starts at 1 because attribute 0 is the record's name.
        link->command = a2;
        for (int i = 1; i < count; ++i) {
            SplitAttribute(attributes[i], an, av, true);
            if (an.CompareI("CMD") == 0) link->command = av;
            if (an.CompareI("ID") == 0) {
                delete[] link->id;
                link->id = av.c_copy();
            }
        }
        recordLinks.Add(SmartPointer<MLLink>(link));
    } else if (Is(name, "RECORD") || Is(name, "/RECORD")) {
        MLRecord* o = new MLRecord();
        if (Is(name, "RECORD"))
            o->name = a1;
        else
            o->isEnd = true;
        AppendObject(o, result);
    } else if (Is(name, "IMG")) {
        MLImage* o = new MLImage();
        o->link = currentLink;
        bool found = false;
        for (int i = 0; i < count; ++i) {
            SplitAttribute(attributes[i], an, av, true);
            if (av.TerminatedLength() == 0) {
                // Registered pictures are looked up by the first attribute, so their name has to
                // lead the tag. Once a picture is found, later attributes without a value are
                // passed over.
                for (int k = 0; k < images.mCount && !found; ++k)
                    if (images.mItems[k]->name == a1 && images.mItems[k]->sprite) {
                        o->sprite = images.mItems[k]->sprite;
                        o->w = static_cast<float>(o->sprite->mWidth) * o->scale;
                        o->h = static_cast<float>(o->sprite->mHeight) * o->scale;
                        found = true;
                    }
                if (found) continue;
                String word = an;
                if (word.CompareI("www.", 4) == 0) word = String("http://") + word;
                if (word.CompareI("http://", 7) == 0 || word.CompareI("http:\\\\", 7) == 0) {
                    o->sprite = GetWebImage(word);
                    if (o->sprite) {
                        o->w = static_cast<float>(o->sprite->mWidth) * o->scale;
                        o->h = static_cast<float>(o->sprite->mHeight) * o->scale;
                        found = true;
                    }
                } else if (word.CompareS("::", 2) != 0) {
                    // Splits a name such as icons:star into bundle icons and picture star; without
                    // a colon the whole word is the bundle name. Names that begin with two colons
                    // go to GetLocalImage instead.
                    const int colon = word.Find(':');
                    String sheet = colon >= 0 ? word.GetSubString(0, colon) : word;
                    String picture = colon >= 0 ? word.GetSubString(colon + 1, word.TerminatedLength()) : String();
                    for (int k = 0; k < webBundles.mCount; ++k) {
                        WebBundleStruct* bundle = webBundles.mItems[k].Get();
                        if (!(bundle->name == sheet)) continue;
                        // A bundle whose archive could not be fetched is still listed but may have
                        // no pages, so the count is checked before mPages[0] is used below.
                        IOBuffer* entry = bundle->mPages.mSize > 0 ? bundle->PointAtDyna(picture.c()) : nullptr;
                        if (entry) {
                            Sprite* sprite = new Sprite();
                            sprite->ManualLoad(bundle->mPages[0], *entry);
                            // The new sprite is registered under the tag's first attribute and
                            // owned by that entry. A later IMG with the same name finds it in
                            // images instead of building another; the MLImage only borrows it.
                            IMGStruct* reg = new IMGStruct();
                            reg->sprite = sprite;
                            reg->name = a1;
                            reg->ownsSprite = true;
                            images.Add(SmartPointer<IMGStruct>(reg));
                            o->sprite = sprite;
                            o->w = static_cast<float>(sprite->mWidth) * o->scale;
                            o->h = static_cast<float>(sprite->mHeight) * o->scale;
                            found = true;
                        }
                        break;
                    }
                } else {
                    o->sprite = GetLocalImage(word);
                    if (o->sprite) {
                        o->w = 0.0f;
                        o->h = 0.0f;
                        found = true;
                    }
                }
            } else if (an.CompareI("offset") == 0 || an.CompareI("off") == 0) {
                EvalPoint(av, o->offset.x, o->offset.y);
            } else if (an.CompareI("scale") == 0) {
                o->scale = MLSane(MLAtoF(av.c()));
                // Scale works on either side of the picture name: given first, it is used when the
                // picture is found; given after, the size is redone here. A sprite 64 wide at 0.5
                // becomes 32 both ways.
                if (o->sprite) {
                    o->w = static_cast<float>(o->sprite->mWidth) * o->scale;
                    o->h = static_cast<float>(o->sprite->mHeight) * o->scale;
                }
            }
        }
        // AppendObject takes ownership on success; otherwise no handle exists yet, so the object
        // must be deleted by hand.
        if (found)
            AppendObject(o, result);
        else
            delete o;
    } else if (Is(name, "NULL")) {
        MLImage* o = new MLImage();
        o->link = currentLink;
        // Draw returns at once for a hidden picture, yet the object still has a small non-zero
        // size and carries the current link.
        o->hidden = true;
        o->w = o->h = 0.0001f;
        AppendObject(o, result);
    } else if (Is(name, "CUSTOM")) {
        MLImage* o = new MLImage();
        o->link = currentLink;
        EvalPoint(a1, o->w, o->h);
        // With no sprite set, MLImage::Draw passes this name to DrawCustom. It also serves as the
        // ID.
        o->name = a2;
        o->name.Remove("\"");
        if (o->name.TerminatedLength() > 0) o->SetID(o->name);
        AppendObject(o, result);
    } else if (Is(name, "CUSTOMFROMRECORD")) {
        MLImage* o = new MLImage();
        o->link = currentLink;
        o->name = a1;
        o->w = o->h = 0.0f;
        for (int i = 0; i < count; ++i) {
            SplitAttribute(attributes[i], an, av, false);
            if (an.CompareI("expand") == 0) o->margin = MLSane(MLAtoF(av.c()));
        }
        // The page and pendingImages share one object, so the rectangle that Format fills in after
        // Layout reaches the page as well.
        SmartPointer<MLObject> handle(o);
        result.Add(handle);
        pendingImages.Add(handle);
    } else if (Is(name, "bundle")) {
        String address = a2;
        if (address.c()[0] == '"') address = String(a2).GetBracedToken('"', '"', false);
        DownloadFile(address);
        String archive = a3;
        // Without a third attribute the archive's address is the picture's address with its ending
        // replaced by .dyna.
        if (archive.TerminatedLength() == 0) archive = address.RemoveTail('.') + ".dyna";
        String path = DownloadFile(archive);
        WebBundleStruct* bundle = new WebBundleStruct();
        SpriteBundle::OverrideTextureSize();
        if (path.TerminatedLength() > 0) bundle->LoadDyna(path, true);
        bundle->name = a1;
        // Listed even when the archive did not load. IMG looks bundles up while parsing, so the
        // bundle tag has to come before the pictures that use it.
        webBundles.Add(SmartPointer<WebBundleStruct>(bundle));
    } else if (Is(name, "CHECKBOX")) {
        IMGStruct* up = nullptr;
        IMGStruct* down = nullptr;
        // There is no break, so with duplicate names the last entry wins. Unless both pictures are
        // already registered with sprites, the tag produces nothing.
        for (int k = 0; k < images.mCount; ++k) {
            if (images.mItems[k]->name == a1) up = images.mItems[k].Get();
            if (images.mItems[k]->name == a2) down = images.mItems[k].Get();
        }
        if (up && down && up->sprite && down->sprite) {
            MLCheckBox* o = new MLCheckBox();
            o->checkBox.mUpSprite = up->sprite;
            o->checkBox.mDownSprite = down->sprite;
            o->checkBox.mFeatures |= CPU::kDrawn;
            o->checkBox.FeaturesChanged();
            o->checkBox.w = static_cast<float>(up->sprite->mWidth);
            o->checkBox.h = static_cast<float>(up->sprite->mHeight);
            o->w = static_cast<float>(down->sprite->mWidth);
            o->h = static_cast<float>(down->sprite->mHeight);
            for (int i = 2; i < count; ++i) {
                SplitAttribute(attributes[i], an, av, true);
                if (an.CompareI("ID") == 0) o->SetID(av);
                if (an.CompareI("offset") == 0) av.ToPoint(o->offset.x, o->offset.y);
            }
            // ToPoint stores unclamped values, so the offset is clamped once after all attributes
            // are read.
            o->offset.x = MLSane(o->offset.x);
            o->offset.y = MLSane(o->offset.y);
            AppendObject(o, result);
        }
    } else if (Is(name, "TEXTBOX")) {
        MLTextBox* o = new MLTextBox();
        // Minus one stands for a missing WIDTH.
        o->w = -1.0f;
        for (int i = 0; i < count; ++i) {
            SplitAttribute(attributes[i], an, av, true);
            if (an.CompareI("ID") == 0) {
                o->SetID(av);
                // The visible name is made from the ID: user_name is shown as USER NAME, while the
                // ID keeps its spelling.
                String shown = av.ToUpper();
                shown.Replace('_', ' ', 0);
                o->textBox.mName = shown;
            } else if (an.CompareI("DEFAULT") == 0) {
                o->textBox.SetText(av);
            } else if (an.CompareI("WIDTH") == 0) {
                // WIDTH=200 gives 210. The second clamp covers the sum, which could otherwise
                // reach 1000010.
                o->w = MLSane(Eval(av) + 10.0f);
            } else if (an.CompareI("ALLOW") == 0) {
                o->allow = av;
            } else if (an.CompareI("MULTILINE") == 0) {
                // Only a true value changes anything here, whereas PASSWORD and DIALOG are
                // assigned either way.
                if (av.ToBool()) {
                    o->textBox.mMultiLine = true;
                    o->textBox.mNewlines = true;
                    o->textBox.mSingleLine = false;
                }
            } else if (an.CompareI("PASSWORD") == 0) {
                o->textBox.mPassword = av.ToBool();
            } else if (an.CompareI("DIALOG") == 0) {
                o->textBox.mDialog = av.ToBool();
            }
        }
        o->font = currentFont;
        o->h = currentFont ? currentFont->mCharHeight : 0.0f;
        AppendObject(o, result);
    } else if (Is(name, "SETUP")) {
        // Attributes apply in order, so a later one overrides: borders=10 then padleft=20 leaves
        // 20 on the left and 10 elsewhere, while the reverse order leaves 10 on all sides.
        for (int i = 0; i < count; ++i) {
            SplitAttribute(attributes[i], an, av, false);
            if (an.CompareI("padtop") == 0) setup.padTop = Eval(av);
            if (an.CompareI("padbottom") == 0) setup.padBottom = Eval(av);
            if (an.CompareI("padleft") == 0) setup.padLeft = Eval(av);
            if (an.CompareI("padright") == 0) setup.padRight = Eval(av);
            if (an.CompareI("borders") == 0) setup.padTop = setup.padBottom = setup.padLeft = setup.padRight = Eval(av);
            if (an.CompareI("vborders") == 0) setup.padTop = setup.padBottom = Eval(av);
            if (an.CompareI("hborders") == 0) setup.padLeft = setup.padRight = Eval(av);
            if (an.CompareI("caption") == 0) setup.caption = av;
        }
    } else if (Is(name, "VERSION")) {
        // Stored during parsing, so tags after this one already see the new text.
        versionText = a1;
    } else if (Is(name, "FLAG")) {
        for (int i = 0; i < count; ++i) {
            SplitAttribute(attributes[i], an, av, false);
            // The result is used unchecked, so GetFlagStruct must return an entry even for a name
            // it has not met. A flag without '=' gets an empty value.
            GetFlagStruct(an)->value = av;
        }
    } else if (Is(name, "EXE")) {
        // Runs in the middle of parsing, before Layout, and on whichever thread called Format; an
        // override must not assume the main thread.
        Exe(attributes);
    } else if (Is(name, "os")) {
        // A matching system needs no state, since its contents are simply parsed as usual.
        if (a1.CompareI(OSName().c()) != 0) skipping = true;
    } else {
        // An unknown tag is logged and dropped, and parsing goes on.
        gConsole.Out("??? Tag: %s -> %s", name.c(), a1.c());
    }
}
