// The markup layout: pages against the places of their objects, the link
// buttons, record areas and the content size. The pixel font advances 6 and
// its lines are 8 high.

#include <gtest/gtest.h>

#include <string>

#include "tests/markup/markup_support.h"

namespace {

using markup_support::CountedSprite;
using markup_support::Geometry;
using markup_support::MarkupBox;

class MarkupLayout : public MarkupBox {};

TEST_F(MarkupLayout, PagesAgainstPlaces) {
    CountedSprite tall(nullptr, 10, 40);
    box->AddIMG(&tall, "tall");
    struct Row {
        float width;
        const char* page;
        const char* places;
    } rows[] = {
        // One space advance between words; the wrapped word starts the line.
        {440, "ab cd", "ab@0,0,12,8 cd@18,0,12,8"},
        {40, "ab cd ef", "ab@0,0,12,8 cd@18,0,12,8 ef@0,8,12,8"},
        // A 16-pixel-high line beside a 40-pixel picture stands on its bottom.
        {440, "<FONT NORMAL>ab <IMG tall> cd", "ab@0,32,12,8 #6@12,0,10,40 cd@22,32,12,8"},
        // A picture that wraps off the first line leaves it 8 high.
        {30, "ab cd<IMG tall>", "ab@0,0,12,8 cd@18,0,12,8 #6@0,8,10,40"},
        // A centred line of 100 pixels in a 300-pixel column from x = 10.
        {320, "<SETUP hborders=10><CENTER><CUSTOM 100,8 \"_box\">", "#6@110,0,100,8"},
        {320, "<SETUP hborders=10><RIGHT>ab", "ab@298,0,12,8"},
        // A tab at 50 % of a 200-pixel column.
        {200, "ab<TAB 50%>cd", "ab@88,0,12,8 cd@106,0,12,8"},
        // A column from 10 % to 60 % of 500 pixels, then its end.
        {500, "ab<BR><CONFINE 10% 60%>cd ef<BR>gh</CONFINE>ij",
         "ab@0,0,12,8 cd@50,8,12,8 ef@68,8,12,8 gh@50,16,12,8 ij@0,24,12,8"},
        {100, "<CONFINE 10 60>abc def ghi</CONFINE>", "abc@10,0,18,8 def@34,0,18,8 ghi@10,8,18,8"},
        {440, "ab<SPACE 10>cd", "ab@0,0,22,8 #17@22,8,-1,0 cd@22,0,12,8"},
        {440, "ab<MOVECURSOR 100,50>cd", "ab@0,0,12,8 cd@100,50,12,8"},
        {440, "ab<LF>cd", "ab@0,0,12,8 cd@12,8,12,8"},
        {440, "a<FILLLINE 2>b", "a@0,0,6,8 #16@6,0,-1,0 b@6,0,6,8"},
        {440, "a<BR><FILLLINE 2><BR>b", "a@0,0,6,8 #16@0,8,-1,0 b@0,16,6,8"},
        {10, "abcdefgh", "abcdefgh@0,0,48,8"},
    };
    for (const Row& row : rows) {
        box->Resize(0.0f, 0.0f, row.width, 300.0f);
        box->Preload(row.page);
        EXPECT_EQ(Geometry(*box), row.places) << row.page;
    }
}

TEST_F(MarkupLayout, ButtonsRecordsAndContent) {
    box->Resize(0.0f, 0.0f, 440.0f, 100.0f);
    box->Preload(
        "<SETUP padbottom=30>before <LINK CMD=go>one two three</LINK> after <NULL><LINK CMD=n><NULL></LINK>"
        "<RECORD spaces><SPACE 5></RECORD><RECORD words>x y</RECORD><LINKFROMRECORD words CMD=rec>");
    // Three words, three buttons at (x - 3, y - 3, w + 6, h + 6); the
    // hidden picture's button on its 0.0001 square; the record's button on
    // its area exactly.
    ASSERT_EQ(box->linkButtons.mCount, 5);
    std::string places;
    for (int i = 0; i < box->linkButtons.mCount; ++i) {
        CPU* b = box->linkButtons.mItems[i];
        places += markup_support::Num(b->x) + "," + markup_support::Num(b->y) + "," + markup_support::Num(b->w) + "," +
                  markup_support::Num(b->h) + " ";
    }
    EXPECT_EQ(places, "39,-3,24,14 63,-3,24,14 87,-3,36,14 153,4.9999,6.0001,6.0001 161,0,18,8 ");
    EXPECT_EQ(box->GetRecord("spaces").x, -1.0f);
    EXPECT_EQ(box->GetRecord("spaces").w, -1.0f);
    const KespRect words = box->GetRecord("words");
    EXPECT_NEAR(words.x, 161.0f, 0.001f);
    EXPECT_EQ(words.w, 18.0f);
    // A page shorter than the box: no bottom padding.
    EXPECT_EQ(box->mSwipeAreaSize[0], 440.0f);
    EXPECT_EQ(box->mSwipeAreaSize[1], 8.0f);
    // A taller one gets it.
    box->Preload("<SETUP padbottom=30>a<MOVECURSOR 0,200>b");
    EXPECT_EQ(box->mSwipeAreaSize[1], 208.0f + 30.0f);
    EXPECT_EQ(box->linkButtons.mCount, 0);
}

}  // namespace
