/*
 * Holds fixed tables of sheet members and sound names and turns them into the lists that callers
 * read. Each sheet is built once, on first use, by its own builder function, and is then handed
 * out by reference or pointer from static storage. The order in which a builder appends members is
 * the record order, so moving a line there changes the data layout. Sound file and member names
 * are derived from the sound's table name by its suffix and spelling. Validate recounts the
 * records and checks names for clashes, so a change to a table usually needs a matching change to
 * its expected totals.
 */
#include "tools/assetgen/manifest.h"

#include <set>

#include "engine/foundation/text_match.h"

namespace manifest {
namespace {

// Element counts of the play sheet's 50 animations, in record order.
constexpr int kPlayAnimationCounts[50] = {4, 4, 4, 4, 4, 8, 8,  8,  8,  3,  2, 2, 2,   2,  2,  2, 4,
                                          2, 2, 5, 5, 5, 5, 10, 10, 10, 10, 7, 8, 248, 3,  11, 2, 2,
                                          2, 2, 8, 8, 8, 8, 6,  6,  6,  6,  6, 3, 2,   15, 4,  4};

// Pairs a member's number within its kind, counted from 1, with its alias. Sprites, animations and
// fonts each have their own table, so the same number can occur in all three.
struct Role {
    int number;
    const char* role;
};

// Numbers left out here, such as 1 and 6, give sprites without a role. They still take up a
// record, so a gap doesn't shift the sprites after it.
constexpr Role kPlaySpriteRoles[] = {
    {2, "mAcidPool"},        {3, "mAcidBurner"},      {4, "mAcidSplash"},      {5, "mAcidDrop"},
    {7, "mBossPod"},         {8, "mEnergyBolt"},      {9, "mBossBody"},        {10, "mCrateSplinter"},
    {14, "mComputerBase"},   {16, "mComputerScreen"}, {18, "mComputerLight"},  {19, "mComputronBody"},
    {20, "mComputronEye"},   {23, "mTeleLightOff"},   {24, "mTeleLightOn"},    {25, "mIconJump"},
    {26, "mIconSteer"},      {27, "mIconRocket"},     {28, "mIconRocketUp"},   {29, "mIconShoot"},
    {30, "mCrate"},          {33, "mBoxFrame"},       {34, "mDripBossPod"},    {35, "mRobotDust"},
    {38, "mExploderSpark"},  {39, "mPopSmall"},       {40, "mPopLarge"},       {42, "mRobotSkid"},
    {43, "mBoltGlow"},       {44, "mButtonNo"},       {45, "mButtonOk"},       {46, "mButtonYes"},
    {47, "mGreenguyBody"},   {48, "mGreenguyEye"},    {49, "mGreenguyFoot"},   {50, "mGreenguyHat"},
    {51, "mGreenguyShadow"}, {52, "mGunTargetBase"},  {53, "mGunTargetLight"}, {54, "mPickupGlow"},
    {55, "mHeartEmpty"},     {56, "mHeartFull"},      {57, "mMapButtonBack"},  {59, "mPuff"},
    {60, "mQuorletBody"},    {61, "mQuorletShine"},   {63, "mRobotSpark"},     {64, "mLaserBeam"},
    {65, "mLaserEnd"},       {67, "mBubble"},         {75, "mMenuMap"},        {76, "mMapButton"},
    {97, "mRocketFlame"},    {98, "mParticle"},       {100, "mTransitionA"},   {101, "mTransitionB"},
    {103, "mMenuResume"},    {104, "mRadioBody"},     {119, "mMenuRestart"},   {120, "mMenuQuit"},
    {121, "mRobotWheel"},    {123, "mRobotBody"},     {124, "mRobotHead"},     {125, "mRobotArm"},
    {127, "mRobotBodyB"},    {128, "mRobotHeadB"},    {129, "mRobotArmB"},     {130, "mRobotVisor"},
    {133, "mRobotBodyC"},    {134, "mRobotHeadC"},    {135, "mRobotArmC"},     {136, "mRobotVisorC"},
    {137, "mRobotShadow"},   {140, "mGadgetHandle"},  {143, "mMenuSettings"},  {145, "mPopupFrame"},
    {146, "mRocketSmoke"},   {147, "mExploderFlash"}, {150, "mTelepadBase"},   {151, "mTelematicBody"},
    {153, "mTelematicRing"}, {155, "mTelematicSlot"}, {156, "mTelematicCore"}, {161, "mWinBanner"},
    {162, "mRadioWaves"},    {168, "mFillSprite"},
};

constexpr Role kPlayAnimationRoles[] = {
    {1, "mBlueGuy1"},   {2, "mBlueGuy2"},     {3, "mBlueGuy3"},    {4, "mBlueGuy4"},      {5, "mBlueGuy5"},
    {6, "mBoss1"},      {7, "mBoss2"},        {8, "mBoss3"},       {9, "mBoss4"},         {11, "mBubbleAnim"},
    {12, "mBuzzoidA"},  {13, "mBuzzoidB"},    {17, "mCoin"},       {18, "mCrack"},        {19, "mCrateButton"},
    {20, "mDrip1"},     {21, "mDrip2"},       {22, "mDrip3"},      {23, "mDrip4"},        {24, "mDripBoss1"},
    {25, "mDripBoss2"}, {26, "mDripBoss3"},   {27, "mDripBoss4"},  {28, "mDripBossArms"}, {29, "mLaserHit"},
    {31, "mQuorlet"},   {33, "mLever"},       {35, "mPhage"},      {37, "mRedBoss1"},     {38, "mRedBoss2"},
    {39, "mRedBoss3"},  {40, "mRedBoss4"},    {41, "mRedGuy1"},    {42, "mRedGuy2"},      {43, "mRedGuy3"},
    {44, "mRedGuy4"},   {45, "mRobotPieces"}, {46, "mRobotBlink"}, {47, "mWake"},         {49, "mTelepadA"},
    {50, "mTelepadB"},
};

constexpr Role kPlayFontRoles[] = {
    {3, "mScoreFont"},          {5, "mCaptionFont"},        {6, "mMessageFont"},  {7, "mScoreOutlineFont"},
    {8, "mCaptionOutlineFont"}, {9, "mMessageOutlineFont"}, {10, "mConsoleFont"},
};

// N is deduced from the array, so one function serves tables of different lengths. An unlisted
// number gives "", which Validate treats as no role: sprite 6 gets "", sprite 7 gets "mBossPod".
template <size_t N>
std::string RoleOf(const Role (&roles)[N], int number) {
    for (const Role& r : roles)
        if (r.number == number) return r.role;
    return "";
}

// Leaves setSize at 0 and inBase at false; builders that need other values set them on the
// returned member before appending it.
Member Make(Kind kind, std::string name, int count, std::string role, int number) {
    Member m;
    m.kind = kind;
    m.name = std::move(name);
    m.count = count;
    m.role = std::move(role);
    m.number = number;
    return m;
}

// Appends 168 sprites, then 50 animations, then 10 fonts, with numbering restarting at 1 for each
// kind. The fill member is given as "mSprite168" and not by its role "mFillSprite", because
// Validate compares it with member names.
Sheet PlaySheet() {
    Sheet s{"Play", "Bundle_Play", "gBundle_Play", "SpriteBundle", {}, "mSprite168", true};
    for (int n = 1; n <= 168; ++n)
        s.members.push_back(Make(Kind::kSprite, "mSprite" + std::to_string(n), 1, RoleOf(kPlaySpriteRoles, n), n));
    // Animation n takes its count from index n - 1, since the numbers start at 1 and the array at
    // 0. Animation 28, for example, reads index 27 and gets 7 frames.
    for (int n = 1; n <= 50; ++n)
        s.members.push_back(Make(Kind::kAnimation, "mAnim" + std::to_string(n), kPlayAnimationCounts[n - 1],
                                 RoleOf(kPlayAnimationRoles, n), n));
    for (int n = 1; n <= 10; ++n)
        s.members.push_back(Make(Kind::kFont, "mFont" + std::to_string(n), 1, RoleOf(kPlayFontRoles, n), n));
    return s;
}

// The tile sets sit between animations 3 and 5 and take number 4, so both kinds share one run of
// numbers here.
Sheet TilesSheet() {
    Sheet s{"Tiles", "Bundle_Tiles", "gBundle_Tiles", "SpriteBundle", {}, "mSprite8", true};
    const char* roles[8] = {"mBeltBase", "mBeltStripB", "mBeltStripA", "mBeltShine",
                            "mChevron",  "mSpringBase", "mSpringTop",  "mFillSprite"};
    for (int n = 1; n <= 8; ++n)
        s.members.push_back(Make(Kind::kSprite, "mSprite" + std::to_string(n), 1, roles[n - 1], n));
    s.members.push_back(Make(Kind::kAnimation, "mPickupTiles", 11, "", 1));
    s.members.push_back(Make(Kind::kAnimation, "mBackgroundTile", 1, "", 2));
    s.members.push_back(Make(Kind::kAnimation, "mTileSprites", 74, "", 3));
    Member sets = Make(Kind::kTileSets, "mTileSets", 10, "", 4);
    // Must be set before the member is copied into the list. The 10 sets of 47 add 470 sprite
    // records, and a size left at 0 would fail Validate.
    sets.setSize = 47;
    s.members.push_back(sets);
    s.members.push_back(Make(Kind::kAnimation, "mMapTiles", 11, "mTubePieces", 5));
    return s;
}

Sheet LoaderSheet() {
    Sheet s{"Loader", "Bundle_Loader", "gBundle_Loader", "SpriteBundle", {}, "mSprite4", false};
    const char* roles[4] = {"mBarFill", "mBarFrame", "mTitle", "mFillSprite"};
    for (int n = 1; n <= 4; ++n)
        s.members.push_back(Make(Kind::kSprite, "mSprite" + std::to_string(n), 1, roles[n - 1], n));
    s.members.push_back(Make(Kind::kFont, "mFont1", 1, "mLoaderFont", 1));
    return s;
}

// The third field is empty because this sheet's constructor sets no global.
Sheet ControlsSheet() {
    Sheet s{"Controls", "Bundle_Controls", "", "SpriteBundle", {}, "mSprite3", false};
    const char* roles[3] = {"mArrowKeys", "mLetterKeys", "mFillSprite"};
    for (int n = 1; n <= 3; ++n)
        s.members.push_back(Make(Kind::kSprite, "mSprite" + std::to_string(n), 1, roles[n - 1], n));
    return s;
}

// Members here carry descriptive names instead of numbered ones, so their roles stay empty and the
// fill member is named directly. The counter n restarts for each kind, which keeps the numbers
// running from 1 within sprites, animations and fonts.
Sheet FunDialogSheet() {
    Sheet s{"FunDialog", "Bundle_FunDialog", "", "DialogWidgetBundle", {}, "mFillSprite", false};
    const char* sprites[11] = {"mDialogFrame",    "mNextArrow",   "mFrameSprite",  "mGroupFrame",
                               "mGroupSeparator", "mKeyBox",      "mHeaderSprite", "mSliderTrack",
                               "mTextBoxFrame",   "mButtonArrow", "mFillSprite"};
    int n = 0;
    for (const char* name : sprites) {
        Member m = Make(Kind::kSprite, name, 1, "", ++n);
        // All sprites but these two are declared by the base class. The names are wrapped in
        // std::string because comparing the raw pointers would compare addresses, not text.
        m.inBase = std::string(name) != "mFrameSprite" && std::string(name) != "mHeaderSprite";
        s.members.push_back(m);
    }
    n = 0;
    for (const char* name : {"mBackButtonSprites", "mCheckboxSprites", "mCloseButtonSprites", "mSliderKnobSprites"}) {
        Member m = Make(Kind::kAnimation, name, 2, "", ++n);
        m.inBase = true;
        s.members.push_back(m);
    }
    n = 0;
    for (const char* name : {"mTitleFont", "mWidgetFont", "mValueFont"}) {
        Member m = Make(Kind::kFont, name, 1, "", ++n);
        m.inBase = true;
        s.members.push_back(m);
    }
    return s;
}

const char* const kSoundNames[63] = {
    "click",
    "alert",
    "alienhit",
    "bell",
    "boom",
    "bossshoot",
    "computerdoor",
    "computron",
    "crate_thud_hard",
    "crate_thud_soft",
    "critterscreech",
    "crumble",
    "crystal",
    "die",
    "drip",
    "driphelm",
    "evaporate",
    "explodecrate",
    "gooped",
    "gotcoin",
    "happycomputer",
    "hit_helmet",
    "jump",
    "killboss",
    "laser",
    "laserhit",
    "laserouch",
    "menu",
    "modem",
    "opendoor",
    "PhageNibble",
    "PhageStop",
    "plate_clack",
    "Plink",
    "plop",
    "powerup",
    "radio",
    "redpop",
    "redpop_emerge",
    "robotouch",
    "rocket",
    "select",
    "switch",
    "telematicon",
    "teleport",
    "telesizzle",
    "velcro",
    "wake",
    "win",
    "zoing",
    "music_eraser__STREAM",
    "music_gameplay1__STREAM",
    "music_gameplay2__STREAM",
    "music_gameplay3__STREAM",
    "music_title__STREAM",
    "youcanlevelup__STREAM",
    "hiss__LOOP",
    "reportabuse__LOOP",
    "throb__LOOP",
    "bubble/bubble1",
    "bubble/bubble2",
    "crate_scratch/scratch",
    "crate_scratch/scratch2",
};

}  // namespace

// The static local is built on the first call and never changed afterwards, so references and the
// pointers from FindSheet stay valid until the program shuts down.
const std::vector<Sheet>& Sheets() {
    static const std::vector<Sheet> sheets = {PlaySheet(), TilesSheet(), LoaderSheet(), ControlsSheet(),
                                              FunDialogSheet()};
    return sheets;
}

// The match is exact and case-sensitive on the short name, such as "Play", not on the class name.
// An unknown name gives nullptr, which the caller has to test.
const Sheet* FindSheet(const std::string& name) {
    for (const Sheet& s : Sheets())
        if (s.name == name) return &s;
    return nullptr;
}

// Each entry sets either sprite or animation and leaves the other at 0. Frame and point count from
// 0: animation 28 has one point on each of its frames 0 to 6, while sprite 9 has points 0 to 10 on
// a single picture. Renumbering those members or changing the frame count means updating this list
// too.
const std::vector<PresetPoint>& PlayPresetPoints() {
    static const std::vector<PresetPoint> points = {
        {123, 0, 0, 0, -28.7f, -6.8f}, {123, 0, 0, 1, -9.8f, -6.8f},  {127, 0, 0, 0, -30.1f, -5.7f},
        {127, 0, 0, 1, -9.1f, -5.7f},  {133, 0, 0, 0, -39.9f, -5.7f}, {133, 0, 0, 1, -17.9f, -5.7f},
        {0, 28, 0, 0, -2.3f, -61.8f},  {0, 28, 1, 0, -45.9f, -42.6f}, {0, 28, 2, 0, 43.0f, -43.2f},
        {0, 28, 3, 0, 50.2f, 4.6f},    {0, 28, 4, 0, -57.2f, 4.6f},   {0, 28, 5, 0, -38.3f, 39.7f},
        {0, 28, 6, 0, 32.8f, 42.7f},   {9, 0, 0, 0, -20.2f, -45.8f},  {9, 0, 0, 1, 45.9f, 17.4f},
        {9, 0, 0, 2, -46.7f, 14.2f},   {9, 0, 0, 3, 1.2f, -38.3f},    {9, 0, 0, 4, -23.9f, -24.0f},
        {9, 0, 0, 5, -49.4f, -9.1f},   {9, 0, 0, 6, -25.7f, 6.0f},    {9, 0, 0, 7, 25.6f, -22.1f},
        {9, 0, 0, 8, 49.6f, -4.8f},    {9, 0, 0, 9, 24.5f, 8.2f},     {9, 0, 0, 10, -0.3f, -8.1f},
    };
    return points;
}

// Counts records, not members: Tiles gives 8 sprites + 11 + 1 + 74 + 10 * 47 + 11 = 575. Fonts add
// nothing here and are counted by FontRecords.
int SpriteRecords(const Sheet& sheet) {
    int n = 0;
    for (const Member& m : sheet.members) {
        if (m.kind == Kind::kSprite) n += 1;
        if (m.kind == Kind::kAnimation) n += m.count;
        if (m.kind == Kind::kTileSets) n += m.count * m.setSize;
    }
    return n;
}

int FontRecords(const Sheet& sheet) {
    int n = 0;
    for (const Member& m : sheet.members)
        if (m.kind == Kind::kFont) ++n;
    return n;
}

// Compares the whole name including its suffix, so the gameplay streams and
// "youcanlevelup__STREAM" give false.
bool RenderedFromSong(const std::string& name) {
    return name == "music_title__STREAM" || name == "music_eraser__STREAM";
}

const std::vector<std::string>& SoundNames() {
    static const std::vector<std::string> names(std::begin(kSoundNames), std::end(kSoundNames));
    return names;
}

// Only the end of the name decides the kind; a name with neither suffix, such as "bubble/bubble1",
// is a plain sound.
SoundKind KindOfSound(const std::string& name) {
    if (Utils::EndsWith(name, "__STREAM")) return SoundKind::kStream;
    if (Utils::EndsWith(name, "__LOOP")) return SoundKind::kLoop;
    return SoundKind::kSound;
}

// The suffix stays in the file name, so "hiss__LOOP" becomes "hiss__LOOP.wav". A '/' also stays
// and acts as a folder.
std::string SoundFileName(const std::string& name) {
    return name + (KindOfSound(name) == SoundKind::kStream ? ".ogg" : ".wav");
}

std::string SoundMemberName(const std::string& name) {
    std::string member = "m" + name;
    // Only a to z is raised, so "PhageNibble" simply becomes "mPhageNibble". The size test covers
    // an empty name, which yields just "m".
    if (member.size() > 1 && member[1] >= 'a' && member[1] <= 'z') member[1] = static_cast<char>(member[1] - 'a' + 'A');
    for (char& c : member)
        if (c == '/') c = '_';
    return member;
}

// Stops at the first fault and writes only that one to *error, so error must point to a string. On
// success the string is left as it was.
bool Validate(std::string* error) {
    struct Expect {
        const char* sheet;
        int sprites;
        int fonts;
    };
    // These totals are kept by hand, apart from the tables, so that a slip in a count shows up.
    // Play is 168 sprites plus 510 animation frames, and FunDialog is 11 sprites plus 4 animations
    // of 2.
    const Expect expected[] = {
        {"Play", 678, 10}, {"Tiles", 575, 0}, {"Loader", 4, 1}, {"Controls", 3, 0}, {"FunDialog", 19, 3}};
    for (const Expect& e : expected) {
        const Sheet* s = FindSheet(e.sheet);
        if (!s) {
            *error = std::string("sheet ") + e.sheet + " is missing from the manifest";
            return false;
        }
        if (SpriteRecords(*s) != e.sprites || FontRecords(*s) != e.fonts) {
            *error = "sheet " + s->name + ": " + std::to_string(SpriteRecords(*s)) + " sprite and " +
                     std::to_string(FontRecords(*s)) + " font records, expected " + std::to_string(e.sprites) +
                     " and " + std::to_string(e.fonts) + " (last member " +
                     (s->members.empty() ? std::string("none") : s->members.back().name) + ")";
            return false;
        }
        std::set<std::string> names;
        bool fill = false;
        for (const Member& m : s->members) {
            // Names and roles go into one set because an alias shares the class's scope with the
            // member names. An empty role is skipped, otherwise the second member without one
            // would count as a duplicate.
            if (!names.insert(m.name).second || (!m.role.empty() && !names.insert(m.role).second)) {
                *error = "sheet " + s->name + ": member " + m.name + " named twice";
                return false;
            }
            // The totals alone could still match if one member had no elements and another had too
            // many, so each count is checked by itself.
            if (m.count < 1 || (m.kind == Kind::kTileSets && m.setSize < 1)) {
                *error = "sheet " + s->name + ": member " + m.name + " has no elements";
                return false;
            }
            // Matches the member's name, not its role, and requires a sprite; an animation or font
            // of that name doesn't count.
            fill = fill || (m.name == s->fillMember && m.kind == Kind::kSprite);
        }
        if (!fill) {
            *error = "sheet " + s->name + ": fill-rect sprite " + s->fillMember + " is not a sprite of the sheet";
            return false;
        }
    }
    if (SoundNames().size() != 63) {
        *error = "sound table: " + std::to_string(SoundNames().size()) + " names, expected 63";
        return false;
    }
    // Checks the derived names, since different sounds can end up the same: "a/b" and "a_b" would
    // both give "mA_b".
    std::set<std::string> members;
    for (const std::string& n : SoundNames())
        if (!members.insert(SoundMemberName(n)).second) {
            *error = "sound table: member " + SoundMemberName(n) + " named twice";
            return false;
        }
    return true;
}

}  // namespace manifest
