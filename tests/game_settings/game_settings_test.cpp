// The game's registered settings: names, order and defaults, the key repair,
// the pad defaults, and the tokens that never sit in the settings file.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/platform/secret_core.h"
#include "game/app/app_settings.h"
#include "tests/support/app_sandbox.h"
#include "tests/support/game_setting_names.h"

namespace {

// The application's fields that the settings bind, as MyApp starts them.
struct Fields {
    String avatarVersion;
    bool restartWindow = true;
    String tagFilter;
    bool noFlashes = false;
    String backendToken;
    bool touchControls = false;
    // Slots go by position: the tests below store Left in slot 2, Jump in 6, Shoot in 7 and Map in
    // 11. Registration takes the defaults from these values, so they must equal
    // kDefaultKeyBindings for the empty-file test to hold.
    int32_t keys[kKeyBindingCount] = {75, 78, 80, 79, 82, 81, 44, 27, 6, 25, 41, 43};
    bool pickControls = true;
    bool useController = true;
    // Starts as zeros, unlike the keys: registration itself fills in the pad defaults.
    int32_t pads[kPadBindingCount] = {};

    // The settings write through this binding into the members, so the object must stay in place
    // for as long as the registered settings are in use.
    GameSettingsFields Bind() {
        return GameSettingsFields{avatarVersion, restartWindow, tagFilter,    noFlashes,     backendToken,
                                  touchControls, keys,          pickControls, useController, pads};
    }
};

// A keyring in memory.
class FakeSecrets : public SecretBackend {
public:
    bool Available() override { return true; }
    // A missing entry returns false and leaves value as it was.
    bool Lookup(const std::string& application, const std::string& key, std::string& value) override {
        auto it = kept.find(application + "/" + key);
        if (it == kept.end()) return false;
        value = it->second;
        return true;
    }
    bool Store(const std::string& application, const std::string& key, const std::string& value) override {
        kept[application + "/" + key] = value;
        // Counts each call, even one that stores the same value again, so a test can notice
        // needless writes.
        ++stores;
        return true;
    }
    bool Clear(const std::string& application, const std::string& key) override {
        kept.erase(application + "/" + key);
        // Counts the call whether or not there was an entry to remove.
        ++clears;
        return true;
    }
    // Keyed by application and setting name joined with a slash, as in
    // "GameSandboxTest/QVXSession".
    std::map<std::string, std::string> kept;
    int stores = 0;
    int clears = 0;
};

class GameSettings : public app_sandbox::AppSandbox {
protected:
    // Starts an application over the file and registers the game's settings.
    void Register(const std::string& file) {
        // Empty text writes nothing, so a file saved earlier in the same test stays. The tests of
        // a next run depend on that.
        if (!file.empty()) Write("sandbox://settings.txt", file);
        App& app = StartApp();
        // The reset must come before the registration, which takes some defaults from the fields:
        // values left from an earlier call would become defaults. Assigning keeps the same object,
        // so its address doesn't change.
        fields = Fields();
        RegisterGameSettings(app.mSettings, fields.Bind());
    }
    // Saves at once and returns the file as written, for tests that don't wait for the save that
    // happens while pumping.
    std::string Saved() {
        EXPECT_TRUE(mApp->mSettings.Save(String()));
        return Read("sandbox://settings.txt");
    }

    Fields fields;
};

TEST_F(GameSettings, TheTwentyNineRegistrationsInTableOrder) {
    Register("");
    const std::vector<std::string>& expected = GameSettingNames();
    // The 29 are 8 single settings, 12 keys and 9 pad bindings.
    ASSERT_EQ(expected.size(), 29u);
    std::vector<std::string> names;
    const Settings& settings = mApp->mSettings;
    // The framework's own registrations come first.
    for (int i = 0; i < settings.mRegisteredVariables.mCount; ++i)
        names.push_back(settings.mRegisteredVariables.mItems[i]->mName.c());
    // Without this check, stepping back 29 places from the end could go before the beginning of
    // the vector.
    ASSERT_GE(names.size(), expected.size());
    std::vector<std::string> game(names.end() - static_cast<long>(expected.size()), names.end());
    EXPECT_EQ(game, expected);
}

TEST_F(GameSettings, AnEmptyFileGivesEveryDefault) {
    Register("");
    // The field starts empty, so this "0" comes from the registration and not from the field.
    EXPECT_STREQ(fields.avatarVersion.c(), "0");
    EXPECT_TRUE(fields.restartWindow);
    EXPECT_STREQ(fields.tagFilter.c(), "");
    EXPECT_FALSE(fields.noFlashes);
    EXPECT_STREQ(fields.backendToken.c(), "");
    EXPECT_FALSE(fields.touchControls);
    for (int i = 0; i < kKeyBindingCount; ++i) EXPECT_EQ(fields.keys[i], kDefaultKeyBindings[i]) << i;
    EXPECT_TRUE(fields.pickControls);
    EXPECT_TRUE(fields.useController);
    // Written out rather than taken from kDefaultPadBindings, so a change to that table fails
    // here.
    const int32_t pads[kPadBindingCount] = {0, 2, 1, 3, 10, 9, 4, 21, 6};
    for (int i = 0; i < kPadBindingCount; ++i) EXPECT_EQ(fields.pads[i], pads[i]) << i;
    // Defaults are not written until something changes.
    Pump(40);
    EXPECT_EQ(Read("sandbox://settings.txt").find("Controls."), std::string::npos);
}

TEST_F(GameSettings, StoredValuesReplaceTheDefaults) {
    Register(
        "AvatarVersion=7\r\nRestartWindow=false\r\nTagFilter2=puzzle\r\nNoFlashes=true\r\nTouchControls=true\r\n"
        "Controls.Left=4\r\nControls.Pick=false\r\nControls.UseController=false\r\nControls.Pad.Look=5\r\n"
        "Controls.Pad.Map2=8\r\n");
    EXPECT_STREQ(fields.avatarVersion.c(), "7");
    EXPECT_FALSE(fields.restartWindow);
    // The entry in the file is named TagFilter2, not TagFilter.
    EXPECT_STREQ(fields.tagFilter.c(), "puzzle");
    EXPECT_TRUE(fields.noFlashes);
    EXPECT_TRUE(fields.touchControls);
    EXPECT_EQ(fields.keys[2], 4);
    EXPECT_FALSE(fields.pickControls);
    EXPECT_FALSE(fields.useController);
    // Entries are matched by name and not by their order in the file: Look goes to slot 7 although
    // it stands before Map2, which goes to slot 6.
    EXPECT_EQ(fields.pads[7], 5);
    EXPECT_EQ(fields.pads[6], 8);
    EXPECT_EQ(fields.pads[0], 0);
}

TEST_F(GameSettings, TheDefaultsOfTheLaterRowsAreTheFieldsValues) {
    Write("sandbox://settings.txt", "");
    // Register would reset the fields just before registering, and this test needs its own values
    // in them at that moment.
    StartApp();
    fields = Fields();
    fields.touchControls = true;
    fields.keys[6] = 40;
    fields.pickControls = false;
    fields.useController = false;
    RegisterGameSettings(mApp->mSettings, fields.Bind());
    EXPECT_TRUE(fields.touchControls);
    EXPECT_EQ(fields.keys[6], 40);
    EXPECT_FALSE(fields.pickControls);
    EXPECT_FALSE(fields.useController);
}

TEST_F(GameSettings, BadKeysAreRepairedAndWrittenBack) {
    struct Case {
        const char* stored;
        int32_t jump;
    };
    // Valid keys run from 0 to 511, so 511 stays and 512 is the first refused. A refused key gets
    // the default of its own slot, 44 for Jump.
    const Case cases[] = {{"600", 44}, {"-1", 44}, {"512", 44}, {"511", 511}, {"0", 0}, {"-2147483648", 44}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // One tested key, one good key and one bad key in the same file show that the repair works
        // key by key and doesn't reset the whole set.
        Register(std::string("Controls.Jump=") + c.stored + "\r\nControls.Shoot=29\r\nControls.Map=999\r\n");
        EXPECT_EQ(fields.keys[6], c.jump);
        EXPECT_EQ(fields.keys[7], 29);   // kept
        EXPECT_EQ(fields.keys[11], 43);  // repaired too
        EXPECT_EQ(fields.keys[2], 80);
        // The file must hold the repaired number too, or the bad one would be read again at the
        // next start.
        std::string saved = Saved();
        EXPECT_NE(saved.find("Controls.Jump=" + std::to_string(c.jump) + "\r\n"), std::string::npos) << saved;
        EXPECT_NE(saved.find("Controls.Map=43\r\n"), std::string::npos) << saved;
    }
}

TEST_F(GameSettings, RepairAndPadDefaultsAlone) {
    // Slots 0, 2 and 11 are out of range and get their own defaults 75, 80 and 43; both ends of
    // the range, 0 and 511, are left alone.
    int32_t keys[kKeyBindingCount] = {-5, 511, 512, 0, 1, 2, 3, 4, 5, 6, 7, 100000};
    RepairKeyBindings(keys);
    const int32_t want[kKeyBindingCount] = {75, 511, 80, 0, 1, 2, 3, 4, 5, 6, 7, 43};
    for (int i = 0; i < kKeyBindingCount; ++i) EXPECT_EQ(keys[i], want[i]) << i;
    // The pad function overwrites whatever it finds, whereas the key repair replaces just the
    // values out of range.
    int32_t pads[kPadBindingCount] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
    DefaultPadBindings(pads);
    for (int i = 0; i < kPadBindingCount; ++i) EXPECT_EQ(pads[i], kDefaultPadBindings[i]);
}

TEST_F(GameSettings, WithoutASecretServiceTheTokenStaysInMemory) {
    Register("QVXSession=older-token\r\nGame.Token=framework-token\r\n");
    // Taken over once.
    EXPECT_STREQ(fields.backendToken.c(), "older-token");
    EXPECT_STREQ(mApp->mSessionToken.c(), "framework-token");
    // Two tokens are affected, the game's and the framework's, yet the notice is given once.
    EXPECT_EQ(CountSaid("Settings: no Secret Service answers; tokens are kept in memory for this run only"), 1);
    // Blanked at the next save, without an explicit one.
    Pump(2);
    // The entries stay in the file with nothing after the equals sign, so the test looks for the
    // blank entry as well as for the absence of the token.
    std::string file = Read("sandbox://settings.txt");
    EXPECT_NE(file.find("QVXSession=\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("Game.Token=\r\n"), std::string::npos) << file;
    EXPECT_EQ(file.find("older-token"), std::string::npos);
    EXPECT_EQ(file.find("framework-token"), std::string::npos);

    // A new token never reaches the file.
    fields.backendToken = "fresh-token";
    // Both new tokens begin with "fresh-", so one search of the file covers the two.
    mApp->mSessionToken = "fresh-session";
    file = Saved();
    EXPECT_EQ(file.find("fresh-"), std::string::npos) << file;
    EXPECT_NE(file.find("QVXSession=\r\n"), std::string::npos) << file;
    EXPECT_STREQ(fields.backendToken.c(), "fresh-token");

    // The next run starts without it, and no line ever shows a token.
    fields.backendToken = "";
    // The file of the previous run is still there with its entry blank, so nothing brings the
    // token back.
    Register("");
    EXPECT_STREQ(fields.backendToken.c(), "");
    // Also catches framework-token printed in quotes, which the next loop doesn't search for.
    for (const std::string& line : mLines) EXPECT_EQ(line.find("token\""), std::string::npos);
    for (const std::string& line : mLines) {
        EXPECT_EQ(line.find("older-token"), std::string::npos) << line;
        EXPECT_EQ(line.find("fresh-"), std::string::npos) << line;
    }
}

TEST_F(GameSettings, WithASecretServiceTheTokenIsKeptThere) {
    FakeSecrets secrets;
    // Must be set before Register, which already moves the token out of the file and looks it up
    // at the next start.
    Secret_Core::SetBackend(&secrets);
    Register("QVXSession=older-token\r\n");
    EXPECT_STREQ(fields.backendToken.c(), "older-token");
    EXPECT_FALSE(Said("Settings: no Secret Service answers; tokens are kept in memory for this run only"));
    std::string file = Saved();
    EXPECT_NE(file.find("QVXSession=\r\n"), std::string::npos) << file;
    EXPECT_EQ(file.find("older-token"), std::string::npos);
    EXPECT_EQ(secrets.kept["GameSandboxTest/QVXSession"], "older-token");

    // The next run finds it in the keyring.
    Register("");
    EXPECT_STREQ(fields.backendToken.c(), "older-token");
    // Counted after the second start, so the stores of the first run don't matter; the saves and
    // updates during the pumping must add none.
    const int stores = secrets.stores;
    Pump(40);
    EXPECT_EQ(secrets.stores, stores);  // unchanged: nothing stored again

    // A change is stored; an empty token is removed.
    fields.backendToken = "new-token";
    file = Saved();
    EXPECT_EQ(secrets.kept["GameSandboxTest/QVXSession"], "new-token");
    EXPECT_EQ(file.find("new-token"), std::string::npos);
    fields.backendToken = "";
    Saved();
    EXPECT_EQ(secrets.kept.count("GameSandboxTest/QVXSession"), 0u);
    // Exactly one removal: the earlier saves held a token, and the blank entry in the file alone
    // doesn't cause a removal.
    EXPECT_EQ(secrets.clears, 1);

    // A change not stored yet survives a reload of the file.
    fields.backendToken = "pending";
    IOBuffer reload;
    const std::string bytes = "QVXSession=\r\n";
    reload.SetMemorySource(bytes.data(), static_cast<int>(bytes.size()));
    // The loaded entry is blank and the keyring was just cleared, so "pending" exists in the field
    // alone. If the load copied the blank into the field, the token would be lost before the save.
    mApp->mSettings.Load(reload);
    Saved();
    EXPECT_EQ(secrets.kept["GameSandboxTest/QVXSession"], "pending");
    // The backend is a local object, so it must be detached before the test body ends, or the
    // pointer would outlive it.
    Secret_Core::SetBackend(nullptr);
}

TEST_F(GameSettings, AReloadedFileHandsItsTokenOverToo) {
    Register("");
    fields.backendToken = "in-memory";
    Saved();
    // A reload without a token keeps the one in memory.
    IOBuffer blank;
    const std::string without = "QVXSession=\r\nOther=1\r\n";
    blank.SetMemorySource(without.data(), static_cast<int>(without.size()));
    mApp->mSettings.Load(blank);
    EXPECT_STREQ(fields.backendToken.c(), "in-memory");
    // One that brings a token gives it to the field and blanks the entry.
    IOBuffer with;
    const std::string bytes = "QVXSession=from-cloud\r\n";
    with.SetMemorySource(bytes.data(), static_cast<int>(bytes.size()));
    mApp->mSettings.Load(with);
    EXPECT_STREQ(fields.backendToken.c(), "from-cloud");
    // Blanking the entry changes the settings after the load, so they must be marked as changed;
    // otherwise the blank entry would reach the file only after some other change.
    EXPECT_TRUE(mApp->mSettings.mChanged);
    std::string file = Saved();
    EXPECT_EQ(file.find("from-cloud"), std::string::npos) << file;
    EXPECT_NE(file.find("QVXSession=\r\n"), std::string::npos) << file;
}

TEST_F(GameSettings, TheSystemSecretServiceIsNotReachedWithoutABus) {
    // The fixture removed the bus address: nothing is started to find one.
    EXPECT_FALSE(Secret_Core::Backend().Available());
    // Preset so that a failed lookup that still writes to its output would be noticed.
    std::string value = "unchanged";
    EXPECT_FALSE(Secret_Core::Backend().Lookup("a", "b", value));
    EXPECT_EQ(value, "unchanged");
    // The false result is how a caller learns that the token wasn't kept.
    EXPECT_FALSE(Secret_Core::Backend().Store("a", "b", "c"));
}

}  // namespace
