#include "game/online/highscore_list.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "engine/app/kesp_settings.h"
#include "engine/app/settings_hold.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_sprintf.h"

namespace {

String NameKey(int i) { return Sprintf("NAME%d", i); }
String ScoreKey(int i) { return Sprintf("SCORE%d", i); }

}  // namespace

HighScoreList::~HighScoreList() { delete[] mPlaces; }

void HighScoreList::SetScoreCount(int n) {
    delete[] mPlaces;
    mPlaces = nullptr;
    mCount = n > 0 ? n : 0;
    if (mCount > 0) mPlaces = new Place[mCount];
}

int HighScoreList::RankOf(int score) const {
    for (int p = 0; p < mCount; ++p) {
        const int stored = mPlaces[p].mScore;
        if (stored == 0) return p;
        if (mLowerIsBetter ? stored > score : stored < score) return p;
    }
    return -1;
}

bool HighScoreList::IsHighScore(int score) const { return RankOf(score) >= 0; }

int HighScoreList::AddScore(String name, int score) {
    const int p = RankOf(score);
    if (p < 0) return -1;
    for (int i = mCount - 2; i >= p; --i) mPlaces[i + 1] = mPlaces[i];
    mPlaces[p].mName = name;
    mPlaces[p].mScore = score;
    return p;
}

String HighScoreList::GetName(int i) const {
    if (i < 0 || i >= mCount) return String("");
    return mPlaces[i].mName;
}

int HighScoreList::GetScore(int i) const {
    if (i < 0 || i >= mCount) return 0;
    return mPlaces[i].mScore;
}

namespace {

// A score list file is a few KiB.
constexpr size_t kListFileLimit = size_t{16} << 20;

void LoadText(Settings& settings, const std::string& text) {
    IOBuffer buffer;
    if (!text.empty())
        buffer.SetMemoryPointerSource(const_cast<char*>(text.data()), static_cast<int>(text.size()), false);
    settings.Load(buffer);
}

// The places of a list file, in its order up to the first empty one.
std::vector<HighScoreList::Place> PlacesOf(Settings& settings, int count) {
    std::vector<HighScoreList::Place> places;
    for (int i = 0; i < count; ++i) {
        HighScoreList::Place place;
        if (settings.Exists(NameKey(i))) place.mName = settings.GetString(NameKey(i), String(""));
        if (settings.Exists(ScoreKey(i))) place.mScore = settings.GetInt(ScoreKey(i), 0);
        if (place.mScore == 0) break;
        places.push_back(place);
    }
    return places;
}

bool SamePlace(const HighScoreList::Place& a, const HighScoreList::Place& b) {
    return a.mScore == b.mScore && std::strcmp(a.mName.c(), b.mName.c()) == 0;
}

}  // namespace

void HighScoreList::Load(String file) {
    mFileName = file;
    mFile.SetPath(file.c());
    mJoined.clear();
    // Nothing is written here: a missing file stays missing until the list
    // has a score to keep (a first start writes no empty lists).
    std::string text;
    Settings settings;
    if (mFile.Read(text, nullptr, kListFileLimit) == WholeRead::kRead) {
        // Something else than a list in the file's format is set aside whole,
        // never read as an empty list that a save would write over.
        if (!Settings::IsSettingsText(text.data(), static_cast<int>(text.size()))) {
            std::string why;
            const std::string aside = SetAsideUnreadable(file.c(), mFile.Noted(), &why);
            const std::string name = GetFilenameFromPath(file).c();
            if (!aside.empty()) {
                mFile.Look();
                TellFileNote("The file " + name + " couldn't be read (it is no list of times): it is kept as " + aside +
                             ".");
            } else {
                FileStamp left = mFile.Noted();
                left.kind = FileStamp::Kind::kOther;
                mFile.Note(left);
                TellFileNote("The file " + name + " can't be read (it is no list of times) nor set aside (" + why +
                             "): it stays as it is.");
            }
            text.clear();
        }
        LoadText(settings, text);
    }
    const std::vector<Place> places = PlacesOf(settings, mCount);
    for (size_t i = 0; i < places.size(); ++i) mPlaces[i] = places[i];
    // The name of the first empty place is taken too, as the file holds it.
    if (places.size() < static_cast<size_t>(mCount) && settings.Exists(NameKey(static_cast<int>(places.size()))))
        mPlaces[places.size()].mName = settings.GetString(NameKey(static_cast<int>(places.size())), String(""));
    // The times earlier runs kept beside it join the list: written into the
    // file with the next save, then removed. Beside a placeholder the list
    // goes on in that copy.
    const bool placeholder = mFile.Noted().IsPlaceholder();
    for (const std::string& copy : KeptCopiesOf(file.c())) {
        std::string kept;
        FileStamp stamp;
        if (ReadFileWhole(copy.c_str(), kept, stamp, nullptr, kListFileLimit) != WholeRead::kRead ||
            !Settings::IsSettingsText(kept.data(), static_cast<int>(kept.size())))
            continue;
        MergeText(kept);
        if (placeholder && mFile.Kept().path.empty())
            mFile.KeepIn(copy, stamp);
        else
            mJoined.emplace_back(copy, stamp);
    }
}

void HighScoreList::RemoveJoined() {
    mJoined.emplace_back(mFile.Kept().path, mFile.Kept().stamp);
    mFile.ForgetKept();
    const std::string gone = RemoveJoinedCopies(mJoined);
    mJoined.clear();
    if (!gone.empty())
        TellFileNote("The times kept beside " + std::string(GetFilenameFromPath(mFileName).c()) + " (" + gone +
                     ") joined it again.");
}

void HighScoreList::MergeText(const std::string& text) {
    Settings settings;
    LoadText(settings, text);
    std::vector<Place> merged;
    for (int i = 0; i < mCount && mPlaces[i].mScore != 0; ++i) merged.push_back(mPlaces[i]);
    // Each place as often as the list that holds it most often does.
    for (const Place& theirs : PlacesOf(settings, mCount)) {
        const auto same = [&theirs](const Place& p) { return SamePlace(p, theirs); };
        const long have = std::count_if(merged.begin(), merged.end(), same);
        long want = 0;
        for (const Place& p : PlacesOf(settings, mCount)) want += SamePlace(p, theirs) ? 1 : 0;
        if (have < want) merged.push_back(theirs);
    }
    std::stable_sort(merged.begin(), merged.end(), [this](const Place& a, const Place& b) {
        return mLowerIsBetter ? a.mScore < b.mScore : a.mScore > b.mScore;
    });
    for (int i = 0; i < mCount; ++i) mPlaces[i] = i < static_cast<int>(merged.size()) ? merged[i] : Place();
}

void HighScoreList::Save() {
    // A list without a score has nothing to keep: no file is made for it.
    bool scored = false;
    for (int i = 0; i < mCount && !scored; ++i) scored = mPlaces[i].mScore != 0;
    if (!scored && !DoesFileExist(mFileName)) return;
    const char* file = static_cast<const String&>(mFileName).c();
    if (mFile.Path() != file) {
        mFile.SetPath(file);
        mFile.Look();
    }
    // The file's other entries are kept; a file that exists but can't be
    // read now is left alone rather than replaced by this list alone.
    std::string text, why;
    FileStamp now;
    errno = 0;
    const WholeRead read = ReadFileWhole(file, text, now, &why, kListFileLimit);
    const int readError = errno != 0 ? errno : EIO;
    if (read != WholeRead::kRead && read != WholeRead::kMissing) {
        // The new places are not kept: told as a failed write of the file.
        Settings unwritten;
        unwritten.mFileName = mFileName;
        if (gSettingsWritten && unwritten.Writes()) gSettingsWritten(unwritten, readError);
        return;
    }
    // Another computer's times that came meanwhile join this list's.
    const std::string name = GetFilenameFromPath(mFileName).c();
    const bool aList = read == WholeRead::kRead && Settings::IsSettingsText(text.data(), static_cast<int>(text.size()));
    if (!aList) text.clear();
    if (!StillAsStamped(file, mFile.Noted()) && !now.IsPlaceholder() && aList) {
        MergeText(text);
        mFile.Note(now);
        TellFileNote("The file " + name + " changed while the game ran: its times and this run's are kept together.");
    }
    const auto listText = [this](const std::string& fileText, std::string& out) {
        Settings settings;
        LoadText(settings, fileText);
        for (int i = 0; i < mCount; ++i) {
            if (mPlaces[i].mScore == 0) continue;
            settings.SetString(NameKey(i), mPlaces[i].mName);
            settings.SetInt(ScoreKey(i), mPlaces[i].mScore);
        }
        IOBuffer buffer;
        if (!settings.Save(buffer)) return false;
        out.assign(buffer.mData ? buffer.mData : "", buffer.mData && buffer.mSize > 0 ? buffer.mSize : 0);
        return true;
    };
    std::string bytes;
    // Written only while an application runs, as every settings file.
    if (!listText(text, bytes) || SettingsWritesHeld()) return;
    if (bytes == text && aList && !now.IsPlaceholder()) {
        mFile.Note(now);
        RemoveJoined();
        return;
    }
    RuleWrite rule;
    rule.merge = [this, &listText](const std::string& theirs, std::string& ours) {
        // Only a list merges; anything else goes beside.
        if (!Settings::IsSettingsText(theirs.data(), static_cast<int>(theirs.size()))) return false;
        MergeText(theirs);
        return listText(theirs, ours);
    };
    const std::string keptBefore = mFile.Kept().path;
    const RuleOutcome outcome = mFile.Write(bytes, rule);
    if (outcome.kind == RuleOutcome::Kind::kKeptBoth && outcome.keptAs != keptBefore)
        TellFileNote("The file " + name + " can't be written over (" + outcome.why +
                     "): this run's times are kept as " + GetFilenameFromPath(String(outcome.keptAs.c_str())).c() +
                     ".");
    if (outcome.kind == RuleOutcome::Kind::kMerged)
        TellFileNote("The file " + name + " changed while the game ran: its times and this run's are kept together.");
    if (outcome.kind == RuleOutcome::Kind::kRecreated)
        TellFileNote("The file " + name + " was removed while the game ran: it is written again.");
    if (outcome.kind == RuleOutcome::Kind::kWritten || outcome.kind == RuleOutcome::Kind::kMerged ||
        outcome.kind == RuleOutcome::Kind::kRecreated)
        RemoveJoined();
    if (gSettingsWritten) {
        Settings written;
        written.mFileName = mFileName;
        gSettingsWritten(
            written, outcome.kind != RuleOutcome::Kind::kFailed ? 0 : (LastWriteError() != 0 ? LastWriteError() : EIO));
    }
}
