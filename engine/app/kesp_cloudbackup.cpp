/*
 * Runs backup and restore as jobs that plan themselves: a first step, "<GO>", lists files and keys
 * and adds a further step for each piece of work, and each later step handles one file or key. A
 * backup turns file names into keys through the conversion table; a restore turns keys back into
 * names and writes only those that pass the plain-segment check. Both drop the collecting
 * CloudQueue in their first step. The two Process classes copy for steps that a caller supplies,
 * and note a failure in mFailed while later steps can still run.
 */
#include "engine/app/kesp_cloudbackup.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/app/kesp_app.h"
#include "engine/app/kesp_cloudqueue.h"
#include "engine/app/kesp_console.h"
#include "engine/foundation/file_stamp.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/text_match.h"
#include "engine/platform/os_core_files.h"

namespace {

constexpr const char* kCaption = "MOVING DATA...";
constexpr size_t kLongestRest = 2048;

bool SameKey(const String& key, const String& other) {
    std::string a = key.c(), b = other.c();
    return key.mCaseSensitive ? a == b : Utils::EqualsIgnoringCase(a, b);
}

// rest holds no scheme, every '/'-separated piece of it is a plain name or
// empty, and one at least is not empty.
bool PlainSegments(const std::string& rest) {
    if (rest.find("://") != std::string::npos) return false;
    bool any = false;
    size_t start = 0;
    // Running on while start equals the size lets the piece after a last slash be looked at too.
    // "a//b.txt" splits into "a", "" and "b.txt" and passes; "/" has only empty pieces and fails.
    while (start <= rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos) end = rest.size();
        std::string piece = rest.substr(start, end - start);
        if (!piece.empty()) {
            if (!OS_Core::IsPlainName(piece.c_str())) return false;
            any = true;
        }
        start = end + 1;
    }
    return any;
}

String Tail(const String& s, int from) {
    std::string text = s.c();
    return String(from < static_cast<int>(text.size()) ? text.substr(static_cast<size_t>(from)).c_str() : "");
}

StepProcessor* AddJob(String firstStep, CPU::Callback onStep) {
    StepProcessor* job = new StepProcessor;
    job->mCaption = String(kCaption);
    job->mSteps.Add(firstStep);
    job->mOnStep = std::move(onStep);
    // Without an application the returned pointer is the only hold on the job.
    if (gAppPtr) gAppPtr->AddCPU(job);
    return job;
}

String CurrentStep(CPU* cpu) {
    StepProcessor* job = static_cast<StepProcessor*>(cpu);
    return String(job->mSteps.mData[job->mStep]);
}

void BackupStep(CPU* cpu) {
    StepProcessor* job = static_cast<StepProcessor*>(cpu);
    String s = CurrentStep(cpu);
    std::string text = s.c();
    if (Utils::StartsWithIgnoringCase(text, "<GO>")) {
        String folders = Tail(s, 4);
        Array<String> keys;
        EnumCloud(keys);
        Array<String> files;
        for (String folder = folders.GetToken(';'); folder.mLength > 0; folder = folders.GetNextToken(';'))
            EnumDirectory(folder, files, true);
        std::vector<String> fileKeys;
        for (int i = 0; i < files.mSize; ++i) {
            job->mSteps.Add(files.mData[i]);
            fileKeys.push_back(FilenameToCloudKey(files.mData[i]));
        }
        // A key that no listed file maps to becomes a "-" step. These are added after the file
        // steps, so deletions come last. The store's key goes first into SameKey, so its flag
        // decides whether case counts.
        for (int k = 0; k < keys.mSize; ++k) {
            bool mapped = false;
            for (const String& fileKey : fileKeys)
                if (SameKey(keys.mData[k], fileKey)) {
                    mapped = true;
                    break;
                }
            if (!mapped) job->mSteps.Add(String("-") + keys.mData[k]);
        }
        CloudQueue::Kill();
        return;
    }
    // This stands before the "-" test, so a key with ".nocloud" in it is not deleted either.
    if (Utils::ContainsIgnoringCase(text, ".nocloud")) return;
    if (!text.empty() && text[0] == '-') {
        Host().DeleteCloud(text.c_str() + 1);
        return;
    }
    IOBuffer data;
    data.SetFileSource(s.c());
    // A file that vanished or cannot be read leaves its stored value alone.
    if (data.mError) return;
    data.CloudSave(FilenameToCloudKey(s), true);
}

void RestoreStep(CPU* cpu, bool wipe) {
    StepProcessor* job = static_cast<StepProcessor*>(cpu);
    String s = CurrentStep(cpu);
    std::string text = s.c();
    // The length is tested because later steps are bare keys: a longer key that merely begins with
    // "<GO>" is still treated as a key.
    if (text.size() == 4 && Utils::StartsWithIgnoringCase(text, "<GO>")) {
        // A copy still collecting here could otherwise be sent later and replace a stored value
        // this job is about to read.
        CloudQueue::Kill();
        Array<String> keys;
        EnumCloud(keys);
        for (int k = 0; k < keys.mSize; ++k) job->mSteps.Add(keys.mData[k]);
        const bool autoCloud = gAppPtr && gAppPtr->mAutoCloud;
        if (gAppPtr) gAppPtr->mAutoCloud = false;
        if (wipe) {
            // File by file, each as it stands when it goes.
            ClearPlayersFolder("sandbox://");
            ClearPlayersFolder("cloud://");
            MakePlayersFolders("sandbox://");
        }
        if (gAppPtr) gAppPtr->mAutoCloud = autoCloud;
        return;
    }
    if (Utils::ContainsIgnoringCase(text, ".nocloud")) return;
    String name;
    if (!CloudKeyToRestoreName(s, name)) {
        gConsole.Out("!Cloud restore: skipped the key [%s], it names no file of the player's folders", s);
        return;
    }
    IOBuffer data;
    // A value that vanished since the listing leaves the local file alone.
    if (!data.CloudLoad(s)) return;
    // While the queue is disabled Put returns at once, so the restored file is not queued back to
    // the store it came from.
    CloudQueue::Disable();
    MakePlayersFolders(name.c());
    WriteGameFile(name.c(), data.mData, data.mData && data.mSize > 0 ? data.mSize : 0);
    CloudQueue::Enable();
}

}  // namespace

bool CloudKeyToRestoreName(const String& key, String& name) {
    std::string text = key.c();
    for (char& c : text)
        if (c == '\\') c = '/';
    const bool exact = key.mCaseSensitive;
    std::vector<std::pair<String, String>> table = GetCloudConversions();
    for (const auto& pair : table) {
        std::string to = pair.second.c();
        const bool caseSensitive = exact && pair.second.mCaseSensitive;
        if (caseSensitive ? Utils::StartsWith(text, to) : Utils::StartsWithIgnoringCase(text, to))
            text = std::string(pair.first.c()) + text.substr(to.size(), kLongestRest);
    }
    name = String(text.c_str());
    for (const auto& pair : table) {
        std::string from = pair.first.c();
        // An empty prefix would match every text, so it cannot vouch for a name. By now name is
        // set, even if the answer turns out false.
        if (from.empty() || !Utils::StartsWithIgnoringCase(text, from)) continue;
        if (PlainSegments(text.substr(from.size()))) return true;
    }
    return false;
}

bool IsNameBelow(const char* folder, const char* path) {
    std::string f = folder ? folder : "", p = path ? path : "";
    if (!Utils::StartsWith(p, f)) return false;
    std::string rest = p.substr(f.size());
    for (char& c : rest)
        if (c == '\\') c = '/';
    return PlainSegments(rest);
}

StepProcessor* BackupToCloud(String folders) {
    GetCloudConversions();
    return AddJob(String("<GO>") + folders, BackupStep);
}

// wipe is captured by value because the steps run after this function has returned.
StepProcessor* RestoreFromCloud(bool wipe) {
    GetCloudConversions();
    return AddJob(String("<GO>"), [wipe](CPU* cpu) { RestoreStep(cpu, wipe); });
}

MoveFolderToCloud::~MoveFolderToCloud() = default;

void MoveFolderToCloud::Process(String step) {
    std::string text = step.c();
    const size_t cut = std::min(text.size(), static_cast<size_t>(mFolder.mLength > 0 ? mFolder.mLength : 0));
    String key(text.substr(cut, kLongestRest).c_str());
    IOBuffer data;
    data.SetFileSource(step.c());
    if (!data.CloudSave(key, false)) mFailed = true;
}

MoveCloudToFolder::~MoveCloudToFolder() = default;

void MoveCloudToFolder::Process(String step) {
    String path = mFolder + step;
    // The name is checked before the load, so a refused key causes neither a read nor a write.
    if (!IsNameBelow(mFolder.c(), path.c())) {
        gConsole.Out("!Cloud restore: skipped the key [%s], it names no file of the folder", step);
        mFailed = true;
        return;
    }
    IOBuffer data;
    if (!data.CloudLoad(step)) {
        mFailed = true;
        return;
    }
    // A folder of the player's is written through its door.
    if (MayChange(Host().FixPath(path.c()), "a restore")) {
        MakeDirectory(path);
        data.CommitFile(path.c());
    } else {
        MakePlayersFolders(path.c());
        WriteGameFile(path.c(), data.mData, data.mData && data.mSize > 0 ? data.mSize : 0);
    }
}
