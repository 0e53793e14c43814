// The local cloud store: key to file name, values, deletion, listing and the
// remembered emptiness, in the test's own desktop folder.

#include "engine/platform/cloud_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/kesp_app.h"
#include "engine/app/kesp_cloudqueue.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "tests/app_core/app_test_support.h"

namespace {

// Checks the cloud store from two sides: through the OS_Core calls and by looking straight into
// the folder behind them. PutCloud turns a key into a file name and EnumCloud turns names back
// into keys; Files() shows the raw names, while Keys() and Get() show what the calls answer.
// Whether the store is empty is remembered after the first question, so SetUp() and TearDown()
// both reset it. The last tests put an app on top, two of them following a committed file towards
// the folder through CloudQueue.
class CloudStore : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        OS_Core::ResetCloudEmpty();
        mFolder = OS_Core::CloudStoreFolder();
    }
    void TearDown() override {
        OS_Core::ResetCloudEmpty();
        AppTest::TearDown();
    }
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        std::error_code ignored;
        // With the error code, a missing folder gives an empty list and no exception. The folder
        // is absent until the first value is put.
        for (const auto& entry : std::filesystem::directory_iterator(mFolder, ignored))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::vector<std::string> Keys() {
        Array<char*> found;
        OS_Core::EnumCloud(found);
        std::vector<std::string> keys;
        for (int i = 0; i < found.mSize; ++i) {
            keys.emplace_back(found.mData[i]);
            // EnumCloud hands over each key as an array of its own, which the caller has to free.
            delete[] found.mData[i];
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    static std::string Get(const char* key) {
        char* data = nullptr;
        // Starting at -1 proves that a failed GetCloud sets the length to 0 itself.
        int length = -1;
        if (!OS_Core::GetCloud(key, &data, &length)) {
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(length, 0);
            return "<none>";
        }
        std::string value(data, static_cast<size_t>(length));
        delete[] data;
        return value;
    }

    std::string mFolder;
};

TEST_F(CloudStore, TheStoreIsTheFakeCloudFolderOnTheDesktop) { EXPECT_EQ(mFolder, mRoot + "/HOME/Desktop/FakeCloud/"); }

TEST_F(CloudStore, KeysBecomeFileNamesWithOneTildePerRunOfASeparator) {
    struct Case {
        const char* key;
        const char* file;
    };
    const Case cases[] = {
        {"saves/slot1.dat", "saves~slot1.dat"},
        {"a//b", "a~b"},
        {"a/\\b", "a~~b"},
        {"/x/y.sav", "~x~y.sav"},
        {"a\\\\\\b", "a~b"},
        {"a/\\/b", "a~~~b"},
        {"plain", "plain"},
        {"~tilde", "~tilde"},
    };
    // Only a run of the same separator shrinks to one tilde; a change between slash and backslash
    // starts a new run. Slash, backslash, slash thus gives three tildes, and three backslashes
    // give one.
    for (const Case& c : cases) {
        std::string name;
        ASSERT_TRUE(OS_Core::CloudKeyToFileName(c.key, name)) << c.key;
        EXPECT_EQ(name, c.file) << c.key;
    }
    ASSERT_TRUE(OS_Core::PutCloud("saves/slot1.dat", "abc", 3));
    ASSERT_TRUE(OS_Core::PutCloud("a/\\b", "x", 1));
    EXPECT_EQ(Files(), (std::vector<std::string>{"a~~b", "saves~slot1.dat"}));
    EXPECT_EQ(ReadText(mFolder + "saves~slot1.dat"), "abc");
    EXPECT_EQ(Get("saves/slot1.dat"), "abc");
    // The same file, whichever separator the key uses.
    EXPECT_EQ(Get("saves\\slot1.dat"), "abc");
}

TEST_F(CloudStore, TheFolderAndItsFilesArePrivate) {
    ASSERT_TRUE(OS_Core::PutCloud("/k", "v", 1));
    // The last character, the closing slash, is cut off to name the folder itself. Mode 0700 and
    // 0600 leave access to the owner alone.
    EXPECT_EQ(Mode(mFolder.substr(0, mFolder.size() - 1)), 0700);
    EXPECT_EQ(Mode(mFolder + "~k"), 0600);
}

TEST_F(CloudStore, KeysThatNameNoFileAreRefused) {
    // 300 characters go past the 255 bytes that common file systems allow for a name.
    const std::string tooLong(300, 'k');
    for (const char* key : {"", ".", "..", tooLong.c_str()}) {
        EXPECT_FALSE(OS_Core::PutCloud(key, "v", 1)) << key;
        EXPECT_EQ(Get(key), "<none>") << key;
    }
    // This path resolves only if Desktop exists, so a refused key must not create even the parent
    // folder.
    EXPECT_FALSE(std::filesystem::exists(mRoot + "/HOME/Desktop/.."));
    EXPECT_TRUE(Files().empty());
    // ".." is a file name of its own once anything else is in it.
    ASSERT_TRUE(OS_Core::PutCloud("/..", "v", 1));
    EXPECT_EQ(Files(), (std::vector<std::string>{"~.."}));
}

TEST_F(CloudStore, AnEmptyOrMissingValueReadsAsFalse) {
    ASSERT_TRUE(OS_Core::PutCloud("/empty", "", 0));
    EXPECT_TRUE(std::filesystem::exists(mFolder + "~empty"));
    // The file is there but has no bytes, so a reader cannot tell an empty value from a missing
    // one.
    EXPECT_EQ(Get("/empty"), "<none>");
    EXPECT_EQ(Get("/missing"), "<none>");
}

TEST_F(CloudStore, DeletingRemovesOneValueOrTheWholeFolder) {
    ASSERT_TRUE(OS_Core::PutCloud("/a", "1", 1));
    ASSERT_TRUE(OS_Core::PutCloud("/b", "2", 1));
    OS_Core::DeleteCloud("/a");
    OS_Core::DeleteCloud("/not-there");
    EXPECT_EQ(Files(), (std::vector<std::string>{"~b"}));
    // This pattern drops the folder with all its values, and the next PutCloud creates it again.
    OS_Core::DeleteCloud("*.*");
    EXPECT_FALSE(std::filesystem::exists(mFolder));
    // The empty key names the folder too.
    ASSERT_TRUE(OS_Core::PutCloud("/c", "3", 1));
    OS_Core::DeleteCloud("");
    EXPECT_FALSE(std::filesystem::exists(mFolder));
    EXPECT_TRUE(std::filesystem::exists(mRoot + "/HOME/Desktop"));
}

TEST_F(CloudStore, TheListingAnswersTheKeys) {
    EXPECT_TRUE(Keys().empty());
    ASSERT_TRUE(OS_Core::PutCloud("/saves/x.sav", "1", 1));
    ASSERT_TRUE(OS_Core::PutCloud("top", "2", 1));
    ASSERT_TRUE(OS_Core::PutCloud("cloud://lv/a", "3", 1));
    ASSERT_TRUE(OS_Core::PutCloud("m/\\n", "4", 1));
    std::filesystem::create_directories(mFolder + "sub");
    // Not the store's: a write in progress and a name no key gives.
    WriteText(mFolder + "top.~123.4", "t");
    WriteText(mFolder + "x\\y", "f");
    const std::vector<std::string> keys = Keys();
    // Names are turned back by rule: a tilde after a colon becomes two slashes, and two tildes in
    // a row become a slash and a backslash. So "m~~n" is listed as the key that was put. The
    // subfolder and the two files written by hand are left out.
    EXPECT_EQ(keys, (std::vector<std::string>{"/saves/x.sav", "cloud://lv/a", "m/\\n", "top"}));
    // Each listed key names its file again.
    for (const std::string& key : keys) EXPECT_NE(Get(key.c_str()), "<none>") << key;
    // The caller's array is filled from index 0 on.
    Array<char*> found;
    for (int i = 0; i < 6; ++i) found.Add(nullptr);
    OS_Core::EnumCloud(found);
    // EnumCloud reuses the six slots that are there: four take keys, the other two stay null, and
    // the size does not shrink. Freeing the null ones below does nothing.
    EXPECT_EQ(found.mSize, 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(found.mData[i] != nullptr, i < 4) << i;
    for (int i = 0; i < found.mSize; ++i) delete[] found.mData[i];
}

TEST_F(CloudStore, EmptinessIsDecidedAtTheFirstQuestion) {
    EXPECT_TRUE(OS_Core::IsCloudEmpty());
    ASSERT_TRUE(OS_Core::PutCloud("/a", "1", 1));
    // The first answer is kept although the store now holds a value; only ResetCloudEmpty() makes
    // it look again. After the deletion below, it is out of date the other way round.
    EXPECT_TRUE(OS_Core::IsCloudEmpty());
    OS_Core::ResetCloudEmpty();
    EXPECT_FALSE(OS_Core::IsCloudEmpty());
    OS_Core::DeleteCloud("*.*");
    EXPECT_FALSE(OS_Core::IsCloudEmpty());
}

TEST_F(CloudStore, StatusQueriesAndKeyEncoding) {
    EXPECT_TRUE(OS_Core::HasCloud());
    EXPECT_TRUE(OS_Core::GetCloudStatus());
    // Both calls return the key as it came: the space is not escaped, and "_20" is not turned into
    // one.
    EXPECT_EQ(std::string(OS_Core::CloudKeyEncode("/a b/c_d", '_').c()), "/a b/c_d");
    EXPECT_EQ(std::string(OS_Core::CloudKeyUnencode("/a_20b", '_').c()), "/a_20b");
}

TEST_F(CloudStore, TheApplicationAsksTheStore) {
    TestApp app;
    EXPECT_TRUE(app.HasCloud());
    EXPECT_FALSE(app.DoesCloudDataExist());
    // The question above has fixed the answer at empty, so without this reset the new value would
    // go unnoticed.
    OS_Core::ResetCloudEmpty();
    ASSERT_TRUE(Host().PutCloud("/a", "1", 1));
    EXPECT_TRUE(app.DoesCloudDataExist());
    std::vector<std::string> keys;
    Host().EnumCloud(keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"/a"}));
}

TEST_F(CloudStore, CommittedFilesReachTheFolderWhenAutoCloudIsOn) {
    TestApp app;
    app.mAutoCloud = true;
    CloudQueue::Enable();
    IOBuffer data;
    data.Copy("saved bytes", 11);
    ASSERT_TRUE(data.CommitFile("sandbox://saves/x.sav"));
    ASSERT_NE(CloudQueue::gCloudQueue, nullptr);
    // The app's update list drives the queue, and the pointer turns null once the queue is done.
    // The limit keeps a stuck queue from hanging the test.
    for (int i = 0; i < 600 && CloudQueue::gCloudQueue; ++i) app.mUpdateList.Update();
    CloudQueue::Dispatch(false);
    CloudQueue::Disable();
    EXPECT_EQ(ReadText(mFolder + "~saves~x.sav"), "saved bytes");
    EXPECT_EQ(ReadText(Real("sandbox://saves/x.sav")), "saved bytes");
}

TEST_F(CloudStore, NothingReachesTheFolderWithAutoCloudOff) {
    TestApp app;
    CloudQueue::Enable();
    IOBuffer data;
    data.Copy("local", 5);
    ASSERT_TRUE(data.CommitFile("sandbox://saves/x.sav"));
    // Enabling the queue is not enough: with mAutoCloud left off, a commit stays local and no
    // queue is created.
    EXPECT_EQ(CloudQueue::gCloudQueue, nullptr);
    CloudQueue::Disable();
    EXPECT_FALSE(std::filesystem::exists(mFolder));
}

}  // namespace
