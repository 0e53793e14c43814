#pragma once
// Cloud backup and restore: a StepProcessor copies every file of a list of
// folders into the cloud store (and deletes the keys no file maps to any
// more), or writes every stored value back as a file, one file per step.
// Keys and file names convert into each other through the prefix table of
// SetCloudConversions (kesp_files.h).
//
// A restore writes only names that begin with a file-name prefix of the
// table and whose further segments are plain names (no "..", no scheme, no
// drive); others are skipped with a console line.

#include "engine/app/kesp_delayed.h"
#include "engine/foundation/kesp_string.h"

// Adds the backup job for folders ("sandbox://;cloud://") to the
// application; answers it (only made, not added, without an application).
StepProcessor* BackupToCloud(String folders);
// Adds the restore job; with wipe the player's folders are emptied first.
StepProcessor* RestoreFromCloud(bool wipe);

// The file a key is restored to: '\\' as '/', then the key prefixes of the
// table turned back into file-name prefixes. False when the result is not a
// name the restore may write.
bool CloudKeyToRestoreName(const String& key, String& name);
// True when path is folder followed by plain-name segments.
bool IsNameBelow(const char* folder, const char* path);

// Copies the files named by its steps into the store, each under its path
// with the folder cut from the front; the saves are queued.
class MoveFolderToCloud : public StepProcessor {
public:
    ~MoveFolderToCloud() override;
    void Process(String step) override;

    String mFolder;
    bool mFailed = false;
};

// Writes the values of the keys named by its steps to the folder followed by
// the key.
class MoveCloudToFolder : public StepProcessor {
public:
    ~MoveCloudToFolder() override;
    void Process(String step) override;

    String mFolder;
    bool mFailed = false;
};
