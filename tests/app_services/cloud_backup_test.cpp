// Cloud backup and restore jobs with the default conversion table, run by
// the frame loop against the test's own cloud store folder.

#include "engine/app/kesp_cloudbackup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/kesp_cloudqueue.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/platform/cloud_store.h"
#include "tests/app_core/app_test_support.h"

namespace {

// Runs whole backup and restore jobs and checks what ends up in the cloud store and in the
// player's folders. A test lays out files with Local() and stored values with Store(), starts a
// job, and lets Run() turn the app's frame loop until the job reports its end; Keys() and Value()
// then read the store back. The conversion table and CloudQueue are global, so TearDown() resets
// both before the next test. Some tests call the name conversions or the folder moves directly,
// without a job.
class CloudBackup : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        mApp = std::make_unique<TestApp>();
        // At 50 updates a second one falls due every 20 ms, the step by which Run() moves the
        // clock.
        mApp->mUpdateRate = 50.0f;
        mApp->mLoaded = true;
        mApp->RecoverTime();
        SetCloudConversions(String());
        mStore = OS_Core::CloudStoreFolder();
    }
    void TearDown() override {
        CloudQueue::Kill();
        CloudQueue::Disable();
        SetCloudConversions(String());
        mApp.reset();
        AppTest::TearDown();
    }
    // Runs the job to its end (bounded).
    void Run(StepProcessor* job) {
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_NE(job, nullptr);
        bool done = false;
        job->mOnDone = [&done](CPU*) { done = true; };
        // The limit is 2000 passes, or 40 seconds of fake time, so a job that never ends fails the
        // test and does not hang it.
        for (int i = 0; i < 2000 && !done; ++i) {
            mPlatform.mNow += 20;
            mApp->Throttle();
        }
        ASSERT_TRUE(done);
    }
    void Local(const char* path, const std::string& text) { WriteText(Real(path), text); }
    static void Store(const char* key, const std::string& text) {
        ASSERT_TRUE(OS_Core::PutCloud(key, text.data(), static_cast<int>(text.size())));
    }
    static std::vector<std::string> Keys() {
        std::vector<std::string> keys;
        Host().EnumCloud(keys);
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    static std::string Value(const char* key) {
        std::vector<char> bytes;
        // The marker lets a missing value show up as plain text in a comparison.
        if (!Host().GetCloud(key, bytes)) return "<none>";
        return std::string(bytes.begin(), bytes.end());
    }

    std::unique_ptr<TestApp> mApp;
    std::string mStore;
};

TEST_F(CloudBackup, AFileIsStoredUnderItsKeyAndRestoredByteEqual) {
    // The length has to be given, as the text holds a zero byte and would otherwise end after six
    // characters.
    const std::string bytes("line\r\n\0\xff tail", 13);
    Local("sandbox://a/b.txt", bytes);
    StepProcessor* job = BackupToCloud(String("sandbox://"));
    EXPECT_STREQ(job->mCaption.c(), "MOVING DATA...");
    // The job hangs under the app from the start, which is how Throttle() in Run() gets to drive
    // it.
    EXPECT_EQ(job->mParent, mApp.get());
    Run(job);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"/a/b.txt"}));
    // In the store's folder each slash of the key "/a/b.txt" turns into a tilde.
    EXPECT_EQ(ReadText(mStore + "~a~b.txt"), bytes);

    // With the local copy gone, the bytes read below can only come from the store.
    std::filesystem::remove(Real("sandbox://a/b.txt"));
    Run(RestoreFromCloud(false));
    EXPECT_EQ(ReadText(Real("sandbox://a/b.txt")), bytes);
}

TEST_F(CloudBackup, NoCloudPathsAreNeitherUploadedNorRestored) {
    Local("sandbox://keep.NoCloud.txt", "local");
    Local("sandbox://x.nocloud/c.txt", "local");
    Local("sandbox://plain.txt", "plain");
    Store("/keep.NoCloud.txt", "old");
    Run(BackupToCloud(String("sandbox://")));
    // The marker counts in a file name as well as in a folder name, and in any case. Neither
    // marked file is uploaded, so of the two only the key stored beforehand is listed.
    EXPECT_EQ(Keys(), (std::vector<std::string>{"/keep.NoCloud.txt", "/plain.txt"}));
    // The key survives unchanged while its file exists.
    EXPECT_EQ(Value("/keep.NoCloud.txt"), "old");

    Store("/y.NOCLOUD/d.txt", "cloud");
    Run(RestoreFromCloud(false));
    // The stored value was "old", so "local" shows that the restore passed over this key.
    EXPECT_EQ(ReadText(Real("sandbox://keep.NoCloud.txt")), "local");
    EXPECT_FALSE(std::filesystem::exists(Real("sandbox://y.NOCLOUD/d.txt")));
}

TEST_F(CloudBackup, ABackupOfEmptyFoldersDeletesEveryKeyButNoCloudOnes) {
    std::filesystem::create_directories(Real("sandbox://empty/"));
    Store("/a.txt", "1");
    Store("/sub/b.txt", "2");
    Store("/z.nocloud", "3");
    Store("other", "4");
    // The folders are separated by a semicolon. A backup makes the store match them, so keys
    // without a local file go, even "other", which has no leading slash; a nocloud key is left
    // alone.
    Run(BackupToCloud(String("sandbox://;cloud://")));
    EXPECT_EQ(Keys(), (std::vector<std::string>{"/z.nocloud"}));
}

TEST_F(CloudBackup, AFileThatVanishesBeforeItsStepLeavesItsValue) {
    Local("sandbox://a.txt", "new");
    Local("sandbox://b.txt", "b");
    Store("/a.txt", "old");
    StepProcessor* job = BackupToCloud(String("sandbox://"));
    // Goes just far enough for the job to plan its steps, three for two files. The file removed
    // below is then still on the plan but has not been uploaded.
    for (int i = 0; i < 200 && job->mStep < 1; ++i) {
        mPlatform.mNow += 20;
        mApp->Throttle();
    }
    ASSERT_EQ(job->mStep, 1);
    ASSERT_EQ(job->mSteps.mSize, 3);
    std::filesystem::remove(Real("sandbox://a.txt"));
    Run(job);
    // A planned file that cannot be read is neither uploaded nor treated as deleted, so the
    // earlier value stays.
    EXPECT_EQ(Value("/a.txt"), "old");
    EXPECT_EQ(Value("/b.txt"), "b");
}

TEST_F(CloudBackup, KeysAreComparedIgnoringCase) {
    Local("sandbox://save.dat", "mine");
    Store("/SAVE.DAT", "theirs");
    Run(BackupToCloud(String("sandbox://")));
    // The local save.dat protects "/SAVE.DAT" from deletion, but the upload uses its own spelling.
    // Both keys therefore exist, which needs a file system that tells case apart.
    EXPECT_EQ(Keys(), (std::vector<std::string>{"/SAVE.DAT", "/save.dat"}));
}

TEST_F(CloudBackup, TheBackupDropsTheAutomaticQueue) {
    CloudQueue::Enable();
    IOBuffer data;
    data.Copy("queued", 6);
    CloudQueue::Put(String("/queued.txt"), &data);
    ASSERT_NE(CloudQueue::gCloudQueue, nullptr);
    Run(BackupToCloud(String("sandbox://")));
    EXPECT_EQ(CloudQueue::gCloudQueue, nullptr);
    // Had the queued entry survived the backup, this would send it and the key would appear.
    CloudQueue::Dispatch(false);
    EXPECT_EQ(Value("/queued.txt"), "<none>");
}

TEST_F(CloudBackup, ARestoreWithoutWipeKeepsLocalFilesWithoutAKey) {
    Local("sandbox://only-here.txt", "local");
    Local("sandbox://both.txt", "local");
    Store("/both.txt", "cloud");
    Store("/new/deep.txt", "deep");
    Run(RestoreFromCloud(false));
    EXPECT_EQ(ReadText(Real("sandbox://only-here.txt")), "local");
    EXPECT_EQ(ReadText(Real("sandbox://both.txt")), "cloud");
    EXPECT_EQ(ReadText(Real("sandbox://new/deep.txt")), "deep");
}

TEST_F(CloudBackup, ARestoreWithWipeEmptiesThePlayersFoldersFirst) {
    Local("sandbox://only-here.txt", "local");
    Local("cloud://c.txt", "local");
    Store("/kept.txt", "cloud");
    Run(RestoreFromCloud(true));
    EXPECT_FALSE(std::filesystem::exists(Real("sandbox://only-here.txt")));
    EXPECT_FALSE(std::filesystem::exists(Real("cloud://c.txt")));
    EXPECT_EQ(ReadText(Real("sandbox://kept.txt")), "cloud");
}

TEST_F(CloudBackup, ARestoreNeitherMirrorsNorQueuesWhatItWrites) {
    // With both switches on, a committed file would normally be queued for upload. The restore
    // must keep its own writes out of the queue and leave both switches on afterwards.
    mApp->mAutoCloud = true;
    CloudQueue::Enable();
    Local("sandbox://gone.txt", "local");
    Store("/back.txt", "cloud");
    Run(RestoreFromCloud(true));
    EXPECT_EQ(ReadText(Real("sandbox://back.txt")), "cloud");
    EXPECT_EQ(CloudQueue::gCloudQueue, nullptr);
    EXPECT_TRUE(CloudQueue::gEnabled.load());
    EXPECT_TRUE(mApp->mAutoCloud);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"/back.txt"}));
}

TEST_F(CloudBackup, ARestoreWritesOnlyInsideTheTablesFolders) {
    // Separators become tildes in the store, so these keys are harmless as file names there. The
    // danger lies in the restore, where ".." would climb out of the sandbox.
    Store("/../escape.txt", "x");
    Store("/a/../../up.txt", "x");
    Store("plain-key", "x");
    Store("/fine.txt", "ok");
    Run(RestoreFromCloud(false));
    EXPECT_EQ(ReadText(Real("sandbox://fine.txt")), "ok");
    const std::string sandbox = Real("sandbox://");
    // If the path ends in a slash, the first parent_path() only strips it and the second goes up
    // one folder.
    const std::string parent = std::filesystem::path(sandbox).parent_path().parent_path().string();
    EXPECT_FALSE(std::filesystem::exists(parent + "/escape.txt"));
    EXPECT_FALSE(std::filesystem::exists(parent + "/up.txt"));
    // A key outside the table must not be taken as a path relative to the working directory.
    EXPECT_FALSE(std::filesystem::exists("plain-key"));
}

TEST_F(CloudBackup, RestoreNamesFollowTheTable) {
    struct Case {
        const char* conversions;
        const char* key;
        const char* name;  // null: refused
    };
    const Case cases[] = {
        {"", "/a/b.txt", "sandbox://a/b.txt"},
        {"", "\\a\\b.txt", "sandbox://a/b.txt"},
        {"", "/A.TXT", "sandbox://A.TXT"},
        {"", "/../x", nullptr},
        {"", "/a/..", nullptr},
        {"", "/", nullptr},
        {"", "/c:/x", nullptr},
        {"", "/a/cloud://b", nullptr},
        {"", "relative/x", nullptr},
        {"", "cloud://x", nullptr},
        {"sandbox://->/s/;cloud://->/c/", "/c/levels/l.lvl", "cloud://levels/l.lvl"},
        {"sandbox://->/s/;cloud://->/c/", "/s/x", "sandbox://x"},
        {"sandbox://->/s/;cloud://->/c/", "/other/x", nullptr},
        {"sandbox://", "sandbox://x/y", "sandbox://x/y"},
    };
    // Backslashes turn into slashes and the case of the key is kept. Refused are keys with a ".."
    // part, a drive letter or a second scheme inside, a bare "/", and prefixes the table does not
    // list. An entry without an arrow maps a prefix to itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.conversions) + " " + c.key);
        SetCloudConversions(String(c.conversions));
        String name;
        const bool ok = CloudKeyToRestoreName(String(c.key), name);
        EXPECT_EQ(ok, c.name != nullptr);
        if (c.name) {
            EXPECT_STREQ(name.c(), c.name);
        }
    }
}

TEST_F(CloudBackup, ConversionTextsEndAtAnEmptyEntry) {
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, std::string>> table;
    };
    const Case cases[] = {
        {"", {{"sandbox://", "/"}}},
        {"sandbox://->/s/;;cloud://->/c/", {{"sandbox://", "/s/"}}},
        {"sandbox://->/s/;cloud://->/c/", {{"sandbox://", "/s/"}, {"cloud://", "/c/"}}},
        {"cloud://", {{"cloud://", "cloud://"}}},
        {";sandbox://->/", {}},
        {"a->b->c", {{"a", "b->c"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetCloudConversions(String(c.text));
        std::vector<std::pair<std::string, std::string>> table;
        for (const auto& pair : GetCloudConversions()) table.emplace_back(pair.first.c(), pair.second.c());
        EXPECT_EQ(table, c.table);
    }
    SetCloudConversions(String("sandbox://->/s/;;cloud://->/c/"));
    // A name whose prefix is not in the table passes through unchanged. Prefixes match in any
    // case, and backslashes in the rest become slashes.
    EXPECT_STREQ(FilenameToCloudKey(String("cloud://x")).c(), "cloud://x");
    EXPECT_STREQ(FilenameToCloudKey(String("SANDBOX://x\\y")).c(), "/s/x/y");
}

TEST_F(CloudBackup, ASchemeKeyListsBackAsItWasStored) {
    SetCloudConversions(String("cloud://"));
    Local("cloud://levels/l.lvl", "level");
    Run(BackupToCloud(String("cloud://")));
    // Since the entry maps to itself, the key keeps its scheme, and the listing has to bring back
    // both slashes after the colon.
    EXPECT_EQ(Keys(), (std::vector<std::string>{"cloud://levels/l.lvl"}));
    EXPECT_EQ(Value("cloud://levels/l.lvl"), "level");
}

TEST_F(CloudBackup, FolderMovesRecordFailures) {
    CloudQueue::Enable();
    Store("v.txt", "value");
    Store("sub/w.txt", "deep");
    MoveCloudToFolder in;
    in.mFolder = String("sandbox://m/");
    in.Process(String("v.txt"));
    in.Process(String("sub/w.txt"));
    EXPECT_FALSE(in.mFailed);
    EXPECT_EQ(ReadText(Real("sandbox://m/v.txt")), "value");
    EXPECT_EQ(ReadText(Real("sandbox://m/sub/w.txt")), "deep");
    in.Process(String("missing.txt"));
    EXPECT_TRUE(in.mFailed);
    MoveCloudToFolder unsafe;
    unsafe.mFolder = String("sandbox://m/");
    Store("../x.txt", "x");
    unsafe.Process(String("../x.txt"));
    EXPECT_TRUE(unsafe.mFailed);
    EXPECT_FALSE(std::filesystem::exists(Real("sandbox://x.txt")));

    MoveFolderToCloud out;
    out.mFolder = String("sandbox://m/");
    out.Process(String("sandbox://m/v.txt"));
    EXPECT_FALSE(out.mFailed);
    ASSERT_NE(CloudQueue::gCloudQueue, nullptr);
    // The upload goes through the queue under the name left after mFolder is taken off. A count of
    // one also shows that the earlier moves into the folder queued nothing.
    ASSERT_EQ(CloudQueue::gCloudQueue->mEntries.mCount, 1);
    EXPECT_STREQ(CloudQueue::gCloudQueue->mEntries.mItems[0]->mKey.c(), "v.txt");
}

}  // namespace
