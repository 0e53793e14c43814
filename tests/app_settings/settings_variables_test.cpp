// Settings: program variables bound to names.

#include <gtest/gtest.h>

#include <string>

#include "engine/app/kesp_settings.h"
#include "tests/app_settings/settings_test_support.h"

using settingstest::Entries;
using settingstest::Fill;
using settingstest::SettingsHost;

namespace {

// Checks that program variables bound to setting names pick up loaded text, and that later changes
// to them reach a file in a temporary sandbox. Text goes in through an in-memory buffer,
// registration copies the stored value or a default into the variable, and hand-pumped updates let
// the settings object notice a change and save. Results are read back as exact file bytes, with
// the host's write counter showing when no save took place. The bound variables are locals of each
// test body and die before the fixture does, so updates must be pumped only inside the body.
class SettingsVariables : public ::testing::Test {
protected:
    SettingsVariables() { settings.mFileName = "sandbox://vars.txt"; }

    // Bytes loaded here do not touch vars.txt, so whatever File returns later was put there by a
    // save. Called before registration it supplies the stored text a variable starts from; called
    // afterwards it refreshes variables already bound.
    void LoadText(const std::string& bytes) {
        IOBuffer in;
        Fill(in, bytes);
        settings.Load(in);
    }
    // A file that was never written reads as an empty string, which is why the tests for "no save"
    // look at host.writes instead.
    std::string File() { return host.Get("vars.txt"); }

    // Declaration order matters: members are destroyed in reverse, so settings goes first, while
    // the host is still installed and alive.
    SettingsHost host;
    ScopedHost scoped{&host};
    Settings settings;
};

TEST_F(SettingsVariables, ADefaultIsNotWrittenUntilTheVariableChanges) {
    int volume = 0, other = 0, third = 0;
    settings.RegisterVariable("Audio.Volume", volume, 70);
    settings.RegisterVariable("Other", other, 1);
    settings.RegisterVariable("Third", third, 2);
    EXPECT_EQ(volume, 70);
    EXPECT_EQ(settings.mList.mCount, 0);
    EXPECT_TRUE(host.Listed(&settings));
    // Five updates over three bindings look at indices 1, 2, 0, 1, 2, so each default is compared
    // at least once without causing a write.
    host.Pump(5);
    EXPECT_EQ(host.writes, 0);

    volume = 40;
    // Seen within as many updates as there are bindings.
    host.Pump(3);
    EXPECT_EQ(File(), "Audio.Volume=40\r\n");
    EXPECT_EQ(host.writes, 1);
    // Bound variables keep the object on the update list.
    EXPECT_TRUE(host.Listed(&settings));
}

TEST_F(SettingsVariables, PollingLooksAtOneBindingPerUpdateStartingAtTheSecond) {
    int a = 0, b = 0, c = 0;
    settings.RegisterVariable("a", a, 0);
    settings.RegisterVariable("b", b, 0);
    settings.RegisterVariable("c", c, 0);
    a = 1;  // index 0 is looked at in the third update (1, 2, 0)
    host.Pump(2);
    EXPECT_EQ(host.writes, 0);
    host.Pump();
    EXPECT_EQ(host.writes, 1);
    EXPECT_EQ(File(), "a=1\r\n");
    // A save writes every changed binding, not only the one that was seen.
    b = 2;
    c = 3;
    // The third update ended at index 0, so this one looks at b and its save takes c along.
    host.Pump();  // index 1
    EXPECT_EQ(host.writes, 2);
    EXPECT_EQ(File(), "a=1\r\nb=2\r\nc=3\r\n");
}

TEST_F(SettingsVariables, AStoredTextIsKeptUntilTheVariableIsWrittenBack) {
    LoadText("Game.Sound=yes\r\n");
    bool sound = false;
    settings.RegisterVariable("Game.Sound", sound, false);
    EXPECT_TRUE(sound);
    // An unrelated entry forces a save while the bound variable is unchanged, so the original
    // "yes" must survive rather than become "true".
    settings.SetInt("x", 1);
    host.Pump();
    EXPECT_EQ(File(), "Game.Sound=yes\r\nx=1\r\n");
    sound = false;
    host.Pump();
    EXPECT_EQ(File(), "Game.Sound=false\r\nx=1\r\n");
}

TEST_F(SettingsVariables, AStringChangeIsSeenWhateverHappensToItsStorage) {
    String name;
    settings.RegisterVariable("Game.Username", name, "guest");
    EXPECT_EQ(Text(name), "guest");
    name = "alice";
    host.Pump();
    EXPECT_EQ(File(), "Game.Username=alice\r\n");
    // A change inside the same storage is seen too.
    name[0] = 'A';
    host.Pump();
    EXPECT_EQ(File(), "Game.Username=Alice\r\n");
    // A new text of the same length, likely in storage just freed.
    name = String("Bobby");
    host.Pump();
    EXPECT_EQ(File(), "Game.Username=Bobby\r\n");
}

TEST_F(SettingsVariables, MarkingWritesTheValueEvenWithoutAChange) {
    LoadText("n=007\r\n");
    int n = 0;
    settings.RegisterVariable("N", n, 0);
    host.Pump(3);
    EXPECT_EQ(host.writes, 0);
    // The lower-case name finds the binding registered as "N". The stored 007 was read as 7, so
    // polling alone saw no difference; the mark forces the rewrite to "n=7" and is used up by that
    // one save.
    settings.MarkRegisteredVariableChanged("n");
    host.Pump();
    EXPECT_EQ(File(), "n=7\r\n");
    host.Pump(3);
    EXPECT_EQ(host.writes, 1);
}

TEST_F(SettingsVariables, ReloadGivesTheEmptyValueNotTheRegistrationDefault) {
    int count = 0;
    bool flag = false;
    String text;
    KespPoint point;
    settings.RegisterVariable("count", count, 5);
    settings.RegisterVariable("flag", flag, true);
    settings.RegisterVariable("text", text, "abc");
    settings.RegisterVariable("point", point, KespPoint(1, 2));
    EXPECT_EQ(count, 5);
    EXPECT_TRUE(flag);
    LoadText("unrelated=1\r\n");
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(flag);
    EXPECT_EQ(Text(text), "");
    EXPECT_EQ(point.x, 0.0f);
    EXPECT_EQ(point.y, 0.0f);
    // Values set by loading are not taken for changes.
    host.Pump(8);
    EXPECT_EQ(host.writes, 0);
}

TEST_F(SettingsVariables, ReloadReplacesTheElementsOfAnArray) {
    LoadText("list=1,2\r\n");
    Array<int> list;
    settings.RegisterVariable("list", list, "");
    ASSERT_EQ(list.mSize, 2);
    // Loading the same list again must leave two elements; appending to the old ones would give
    // 1,2,1,2.
    LoadText("list=1,2\r\n");
    ASSERT_EQ(list.mSize, 2);
    EXPECT_EQ(list[0], 1);
    EXPECT_EQ(list[1], 2);
    LoadText("list=5\r\n");
    ASSERT_EQ(list.mSize, 1);
    EXPECT_EQ(list[0], 5);
    host.Pump(2);
    EXPECT_EQ(host.writes, 0);
}

TEST_F(SettingsVariables, ArrayDefaultsAreParsedAndChangesSaved) {
    Array<int> ints;
    Array<String> words;
    settings.RegisterVariable("ints", ints, "3,4,5");
    settings.RegisterVariable("words", words, "a,b");
    EXPECT_EQ(ints.mSize, 3);
    EXPECT_EQ(words.mSize, 2);
    ints[1] = 40;  // in place, same storage
    // Two updates cover both bindings. The words default is unchanged, so it stays out of the file
    // until an element differs.
    host.Pump(2);
    EXPECT_EQ(File(), "ints=3,40,5\r\n");
    words[1] = "c";
    host.Pump(2);
    EXPECT_EQ(File(), "ints=3,40,5\r\nwords=a,c\r\n");
}

TEST_F(SettingsVariables, EveryKindIsWrittenWithItsSetter) {
    int i = 0;
    float f = 0;
    KespPoint p;
    IPoint ip;
    char c = 0;
    bool b = false;
    String s;
    Array<int> ia;
    Array<bool> ba;
    Array<String> sa;
    Array<char> ca;
    settings.RegisterVariable("i", i, 0);
    settings.RegisterVariable("f", f, 0.0f);
    settings.RegisterVariable("p", p, KespPoint());
    settings.RegisterVariable("ip", ip, IPoint());
    settings.RegisterVariable("c", c, 0);
    settings.RegisterVariable("b", b, false);
    settings.RegisterVariable("s", s, "");
    settings.RegisterVariable("ia", ia, "");
    settings.RegisterVariable("ba", ba, "");
    settings.RegisterVariable("sa", sa, "");
    settings.RegisterVariable("ca", ca, "");
    i = -3;
    f = 0.5f;
    p = KespPoint(1, 2.25f);
    ip = IPoint(-7, 8);
    // Written as a number: with a signed 8-bit char, 200 becomes 200 - 256 = -56.
    c = static_cast<char>(200);
    b = true;
    s = "hello";
    ia.Add(9);
    ba.Add(true);
    ba.Add(false);
    sa.Add("x");
    ca.Add('a');
    // One update is enough for all eleven: it looks at index 1, finds f changed, and the save
    // writes the rest.
    host.Pump();
    // A single bool is written as true or false but array elements as 1 or 0, and a whole point
    // coordinate such as 1 has no decimals while 2.25 gets six.
    EXPECT_EQ(Entries(settings), "i=-3|f=0.500000|p=1,2.250000|ip=-7,8|c=-56|b=true|s=hello|ia=9|ba=1,0|sa=x|ca=97");

    // And each reads back into a fresh set of variables.
    Settings again;
    IOBuffer in;
    in.SetFileSource("sandbox://vars.txt");
    again.Load(in);
    int i2 = 0;
    IPoint ip2;
    Array<bool> ba2;
    again.RegisterVariable("i", i2, 0);
    again.RegisterVariable("ip", ip2, IPoint());
    again.RegisterVariable("ba", ba2, "");
    EXPECT_EQ(i2, -3);
    EXPECT_EQ(ip2.x, -7);
    ASSERT_EQ(ba2.mSize, 2);
    EXPECT_TRUE(ba2[0]);
    EXPECT_FALSE(ba2[1]);
}

TEST_F(SettingsVariables, ANameBoundTwice) {
    LoadText("shared=4\r\n");
    int first = 0, second = 0;
    settings.RegisterVariable("shared", first, 0);
    settings.RegisterVariable("SHARED", second, 0);
    EXPECT_EQ(first, 4);
    EXPECT_EQ(second, 4);
    // Both changed before one save: the later binding's value is written.
    first = 1;
    second = 2;
    // The save writes first's 1 and then second's 2 into the same entry, because names match
    // without regard to case; the entry keeps its loaded spelling.
    host.Pump();
    EXPECT_EQ(File(), "shared=2\r\n");
    // Unregistering the name removes the earlier binding only.
    settings.UnregisterVariable("shared");
    ASSERT_EQ(settings.mRegisteredVariables.mCount, 1);
    // No longer bound, so this 10 must not reach the file.
    first = 10;
    host.Pump(2);
    EXPECT_EQ(File(), "shared=2\r\n");
    second = 20;
    host.Pump(2);
    EXPECT_EQ(File(), "shared=20\r\n");
}

TEST_F(SettingsVariables, UnregisteringByAddress) {
    int a = 0, b = 0;
    settings.RegisterVariable("a", a, 0);
    settings.RegisterVariable("b", b, 0);
    settings.UnregisterVariable(&a);
    settings.UnregisterVariable(&a);  // no longer bound: nothing
    settings.UnregisterVariable("none");
    settings.MarkRegisteredVariableChanged("none");
    ASSERT_EQ(settings.mRegisteredVariables.mCount, 1);
    EXPECT_EQ(Text(settings.mRegisteredVariables[0]->mName), "b");
    a = 5;
    host.Pump(3);
    EXPECT_EQ(host.writes, 0);
    // With the last binding gone the object leaves the list at its next update.
    settings.UnregisterVariable(&b);
    host.Pump();
    EXPECT_FALSE(host.Listed(&settings));
}

}  // namespace
