// The markup language: tags against the objects they make, pages against
// the words they give, and the page state's registrations and lookups.

#include <gtest/gtest.h>

#include <string>

#include "tests/markup/markup_support.h"

namespace {

using markup_support::CountedSprite;
using markup_support::DescribeAll;
using markup_support::MarkupBox;

// Adds two shortcuts to the shared fixture, which supplies box, font and the message check Said.
// Both turn the resulting objects into one line of text, so a table row can hold the expected
// result.
class MarkupLanguage : public MarkupBox {
protected:
    // The objects one tag (the text between its brackets) makes.
    std::string Tag(const char* text) {
        // FormatTag puts its objects in the list it is given, so a tag can be tested without
        // becoming part of a page.
        PointerList<SmartPointer<MLObject>> result;
        box->FormatTag(String(text), result);
        return DescribeAll(result);
    }
    // The objects a page leaves after formatting.
    std::string Page(const char* text) {
        // Preload replaces the previous page, so each call describes only its own text.
        box->Preload(String(text));
        return DescribeAll(box->objects);
    }
};

// Covers letter case, arithmetic in numbers, percentages, and tags that make nothing. The numbers
// can be traced: SPACE 2*3 gives 6, IMG pic scale=2 turns 10 x 8 into 20 x 16, and off=3,2+2 gives
// 3,4. A picture that is not registered, or a tag that is unknown, leaves the list empty.
TEST_F(MarkupLanguage, TagsMakeTheirObjects) {
    int deaths = 0;
    CountedSprite pic(&deaths, 10, 8);
    CountedSprite off(&deaths, 12, 12), on(&deaths, 14, 13), on2(&deaths, 16, 16);
    box->AddIMG(&pic, "pic");
    box->AddIMG(&off, "off");
    box->AddIMG(&on, "on");
    // The same name is registered twice with different sizes, so the 16x16 in the CHECKBOX row
    // shows which one was used.
    box->AddIMG(&on2, "on");
    box->Preload("");
    struct Row {
        const char* tag;
        const char* objects;
    } rows[] = {
        {"BR", "3"},
        {"br", "3"},
        {"Br/", "3"},
        {" BR  x=1 ", "3"},
        {"CR", "7"},
        {"LF", "8"},
        {"PUSHCURSOR", "10"},
        {"POPCURSOR", "11"},
        {"/CONFINE", "13"},
        {"CENTER", "5 f20 a0"},
        {"right", "5 f20 a1"},
        {"SPACE 2*3", "17 s6"},
        {"SP", "17 s0"},
        {"TAB 50%", "22 f220 p50,0"},
        {"TAB 40", "22 f20 p40,0"},
        {"MOVECURSOR end", "9 f820 p0,0"},
        {"MOVECURSOR BOTTOM", "9 f420 p0,100"},
        {"MOVECURSOR +10,50%", "9 f4a0 p10,50"},
        {"MOVECURSOR -5,-7,9", "9 f1a0 p-5,-7"},
        {"CONFINE 50%", "12 f620 p50,100"},
        {"CONFINE 10 60%", "12 f420 p10,60"},
        {"FILLLINE 2", "16 t2"},
        {"COLOR #ff0000", "4 f20 c1,0,0,1"},
        {"COLOR", "4 f20 c1,1,1,1"},
        {"click", "2 'click'"},
        {"double-click", "2 'double-click'"},
        {"RECORD top", "18 top"},
        {"/RECORD", "18 /"},
        {"IMG pic", "6 10x8 spr"},
        {"IMG pic scale=2", "6 20x16 spr sc2"},
        {"IMG pic off=3,2+2", "6 10x8 spr o3,4"},
        {"IMG shop:coin", ""},
        {"IMG nothing", ""},
        {"IMG ::../outside", ""},
        {"IMG ::/etc/passwd", ""},
        {"NULL", "6 0.0001x0.0001 hidden"},
        {"CUSTOM 30,10*2 \"_box\"", "6 30x20 n=_box id=_box"},
        {"CUSTOM 5,5", "6 5x5"},
        {"CUSTOMFROMRECORD area expand=4", "6 0x0 n=area m4"},
        {"CHECKBOX off on ID=agree offset=x3y4", "20 16x16 id=agree"},
        {"CHECKBOX off missing", ""},
        {"TEXTBOX ID=first_name WIDTH=100", "19 w110 n=FIRST NAME id=first_name"},
        {"TEXTBOX ALLOW=abc MULTILINE=yes PASSWORD=1", "19 w-1 n= allow=abc multi password"},
        {"XYZ 1", ""},
        {"FONT NOSUCH", ""},
        {"SETUP borders=8", ""},
    };
    for (const Row& row : rows) EXPECT_EQ(Tag(row.tag), row.objects) << row.tag;
    // An unknown tag makes no object, but it is reported together with its arguments.
    EXPECT_TRUE(Said("??? Tag: XYZ -> 1"));
    // The check box took the last registration of "on", its offset the
    // first two plain numbers.
    PointerList<SmartPointer<MLObject>> result;
    box->FormatTag("CHECKBOX off on offset=x3y4", result);
    // Must hold before the first item is read and cast below.
    ASSERT_EQ(result.mCount, 1);
    MLCheckBox* check = static_cast<MLCheckBox*>(result.mItems[0].Get());
    // Compares the address, which tells on2 from on without relying on size.
    EXPECT_EQ(check->checkBox.mDownSprite, &on2);
    EXPECT_EQ(check->offset.x, 3.0f);
    EXPECT_EQ(check->offset.y, 4.0f);
    // The box only borrows pictures given to AddIMG. These sprites are locals, so neither the box
    // nor the objects may delete them.
    EXPECT_EQ(deaths, 0);
}

TEST_F(MarkupLanguage, PagesGiveTheirWords) {
    // In page text the name must match in letter case, so #name becomes Bob and #NAME stays as it
    // is. GetDefine, by contrast, ignores case.
    box->Define("#name", "Bob");
    // Each row has its own width because splitting depends on it. Comments vanish, and one that is
    // never closed swallows the rest of the page. The os rows expect a Linux build: the text for
    // windows is dropped, while LINUX in capitals still matches. A link's command is attached to
    // the words inside the link and to none after it.
    struct Row {
        float width;
        const char* page;
        const char* objects;
    } rows[] = {
        {440, "one  \n\t two\n", "2 'one' | 2 'two'"},
        {440, "a<-- x y -->b c", "2 'ab' | 2 'c'"},
        {440, "a<-->b c", "2 'ab' | 2 'c'"},
        {440, "a <-- never closed b c", "2 'a'"},
        {440, "a<br/>b<BR>c", "2 'a' | 2 'b' | 2 'c'"},
        {440, "<os windows>hidden longlonglonglongword </os>shown", "2 'shown'"},
        {440, "<os LINUX>shown</os> too", "2 'shown' | 2 'too'"},
        {440, "<LINK CMD=\"go home\" ID=l1>x</LINK> y", "2 'x' L=go home | 2 'y'"},
        {440, "<WEBLINK http://example.org/>w</WEBLINK>", "2 'w' L=http://example.org"},
        {440, "#name #NAME", "2 'Bob' | 2 '#NAME'"},
        {440,
         "a\x7f"
         "b",
         "2 'a\x7f"
         "b'"},
        {440, "<CLICK>", "2 'CLICK'"},
        // Long words: pieces of 5 bytes (30 pixels) in a 30-pixel line; a
        // word directly before a tag, or at the end, stays whole.
        {30, "abcdefghijkl x", "2 'abcde' | 2 'fghij' | 2 'kl' | 2 'x'"},
        {30, "abcdefghijkl<BR>", "2 'abcdefghijkl'"},
        {30, "x abcdefghijkl", "2 'x' | 2 'abcdefghijkl'"},
        {1, "abc d", "2 'a' | 2 'b' | 2 'c' | 2 'd'"},
        {440, "<unclosed", ""},
        {440, "", ""},
    };
    for (const Row& row : rows) {
        // The width has to be set before Page formats the text, since long words are cut to fit
        // it.
        box->Resize(0.0f, 0.0f, row.width, 300.0f);
        EXPECT_EQ(Page(row.page), row.objects) << row.page;
    }
    // The tag that was never closed makes no object but is still reported, without its final
    // letter.
    EXPECT_TRUE(Said("??? Tag: unclose -> "));
    // A 4,096-byte word in a 1-pixel box: 4,096 one-byte pieces.
    box->Resize(0.0f, 0.0f, 1.0f, 300.0f);
    // The second word is needed: a long word at the very end of a page would stay whole. It is
    // also the one extra object in 4,097.
    box->Preload(String((std::string(4096, 'w') + " b").c_str()));
    EXPECT_EQ(box->objects.mCount, 4097);
}

TEST_F(MarkupLanguage, PageStateAndLookups) {
    // Setup in both orders; a quoted caption keeps its quotes.
    box->Preload("<SETUP borders=8 padleft=2 caption=\"A B\">");
    // Attributes apply from left to right: borders sets all four sides to 8, then padleft changes
    // the left one to 2. In the reverse order below, borders overwrites padleft and all four are
    // 8.
    EXPECT_EQ(box->setup.padTop, 8.0f);
    EXPECT_EQ(box->setup.padBottom, 8.0f);
    EXPECT_EQ(box->setup.padLeft, 2.0f);
    EXPECT_EQ(box->setup.padRight, 8.0f);
    EXPECT_STREQ(box->setup.caption.c(), "\"A B\"");
    box->Preload("<SETUP padleft=2 borders=8>");
    EXPECT_EQ(box->setup.padLeft, 8.0f);
    EXPECT_EQ(box->setup.padTop, 8.0f);
    box->Preload("<SETUP padtop=1/0 padleft=5000000>");
    // A division by zero counts as 0, and 5,000,000 is cut to the limit of 1,000,000.
    EXPECT_EQ(box->setup.padTop, 0.0f);
    EXPECT_EQ(box->setup.padLeft, 1000000.0f);

    // Defines: one entry, renamed by a second Define in other letter case.
    box->Define("#a", "x");
    box->Define("#A", "y");
    // The second Define finds the entry whatever its letter case and replaces both the name and
    // the value.
    ASSERT_EQ(box->defines.mCount, 1);
    EXPECT_STREQ(box->defines.mItems[0]->name.c(), "#A");
    EXPECT_STREQ(box->GetDefine("#a").c(), "y");

    // Flags, records and IDs.
    box->Preload(
        "<FLAG done seen=yes><RECORD area>in the area<TEXTBOX ID=name><CUSTOM 5,5 \"_box\"></RECORD>"
        "<VERSION 7>");
    // A flag named without a value is set too. Names are looked up without regard to letter case.
    EXPECT_TRUE(box->IsFlagSet("done"));
    EXPECT_STREQ(box->GetFlagValue("SEEN").c(), "yes");
    EXPECT_FALSE(box->IsFlagSet("new"));
    // Looking up a flag's struct creates it when it is missing, while IsFlagSet does not. The
    // check that "new" is unset must therefore come before this line.
    MLBox::FlagStruct* made = box->GetFlagStruct("new");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(box->IsFlagSet("new"));
    EXPECT_STREQ(box->GetFlagValue("new").c(), "");
    EXPECT_STREQ(box->versionText.c(), "7");
    const KespRect missing = box->GetRecord("nowhere");
    // A record that does not exist comes back as a rectangle of -9999 values, not as an error, so
    // callers have to test for that.
    EXPECT_EQ(missing.x, -9999.0f);
    EXPECT_EQ(missing.h, -9999.0f);
    const KespRect area = box->GetRecord("AREA");
    EXPECT_GT(area.w, 0.0f);
    // Records can also be looked up by the hash of their name, passed as an int.
    const int key = static_cast<int>(static_cast<int64_t>(String("area").GetHash()));
    // The check runs only if the hash survives narrowing to int. Otherwise the key would no longer
    // stand for the name.
    if (static_cast<int64_t>(key) == static_cast<int64_t>(String("area").GetHash())) {
        EXPECT_EQ(box->GetRecord(key).w, area.w);
    }
    EXPECT_EQ(box->GetRecord(12345).x, -9999.0f);
    SmartPointer<MLObject> text = box->GetObjectByID("NAME");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->kind, kMLTextBox);
    // The quoted name of a CUSTOM tag serves as its ID as well.
    SmartPointer<MLObject> custom = box->GetObjectByID("_box");
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->kind, kMLImage);
    EXPECT_FALSE(box->GetObjectByID("nothing"));

    // Fonts: the first is the default, and 127 shows '<'.
    Font second;
    box->AddFont(&second, "LARGE");
    // Adding a second font leaves the default with the one the fixture added first.
    EXPECT_EQ(box->defaultFont, &font);
    SmartPointer<Font::Character> lt = font.GetCharacter('<');
    SmartPointer<Font::Character> del = font.GetCharacter(127);
    ASSERT_TRUE(lt);
    ASSERT_TRUE(del);
    // Equal advances let 127 take the place of '<' without changing the layout.
    EXPECT_EQ(del->mAdvance, lt->mAdvance);

    // A registered picture cut from a sheet owns its sprite; one added
    // with AddIMG does not.
    int deaths = 0;
    {
        SmartPointer<MLBox::IMGStruct> owned(new MLBox::IMGStruct());
        owned->sprite = new CountedSprite(&deaths);
        owned->ownsSprite = true;
        SmartPointer<MLBox::IMGStruct> lent(new MLBox::IMGStruct());
        CountedSprite kept(&deaths);
        lent->sprite = &kept;
        // Releasing the last pointer destroys the struct, which deletes its sprite only when
        // ownsSprite is set.
        owned.Release();
        lent.Release();
        // Checked inside the block, because kept dies at the closing brace and would raise the
        // count to 2.
        EXPECT_EQ(deaths, 1);
    }
}

TEST_F(MarkupLanguage, WithoutAFontNothingFormats) {
    // A separate box is used because the fixture's own box already has a font.
    MLBox bare;
    bare.Resize(0.0f, 0.0f, 200.0f, 100.0f);
    bare.Preload("some words");
    EXPECT_TRUE(Said("MLBox ERROR: No default font set for MLBox..."));
    // The failed page still ends as ready, so code waiting for the box does not wait forever. The
    // dying flag marks the failure.
    EXPECT_TRUE(bare.ready);
    EXPECT_TRUE(bare.dying);
    EXPECT_EQ(bare.objects.mCount, 0);
    // A font added afterwards does not bring the box back: the next page makes no objects either.
    // Fonts must be added before the first Preload.
    bare.AddFont(&font, "NORMAL");
    bare.Preload("more words");
    EXPECT_EQ(bare.objects.mCount, 0);
}

}  // namespace
