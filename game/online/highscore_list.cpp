#include "game/online/highscore_list.h"

#include <cerrno>

#include "engine/app/kesp_settings.h"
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

void HighScoreList::Load(String file) {
    mFileName = file;
    // Nothing is written here: a missing file stays missing until the list
    // has a score to keep (a first start writes no empty lists).
    Settings settings;
    settings.Load(file);
    for (int i = 0; i < mCount; ++i) {
        const String name = NameKey(i);
        const String score = ScoreKey(i);
        if (settings.Exists(name)) mPlaces[i].mName = settings.GetString(name, String(""));
        if (settings.Exists(score)) mPlaces[i].mScore = settings.GetInt(score, 0);
        if (mPlaces[i].mScore == 0) break;
    }
}

void HighScoreList::Save() {
    // A list without a score has nothing to keep: no file is made for it.
    bool scored = false;
    for (int i = 0; i < mCount && !scored; ++i) scored = mPlaces[i].mScore != 0;
    if (!scored && !DoesFileExist(mFileName)) return;
    // The file's other entries are kept; a file that exists but can't be
    // read now is left alone rather than replaced by this list alone.
    IOBuffer buffer;
    errno = 0;
    buffer.SetFileSource(static_cast<const String&>(mFileName).c());
    const int readError = errno != 0 ? errno : EIO;
    if (buffer.mError && DoesFileExist(mFileName)) {
        // The new places are not kept: told as a failed write of the file.
        Settings unwritten;
        unwritten.mFileName = mFileName;
        if (gSettingsWritten && unwritten.Writes()) gSettingsWritten(unwritten, readError);
        return;
    }
    Settings settings;
    settings.Load(buffer);
    for (int i = 0; i < mCount; ++i) {
        if (mPlaces[i].mScore == 0) continue;
        settings.SetString(NameKey(i), mPlaces[i].mName);
        settings.SetInt(ScoreKey(i), mPlaces[i].mScore);
    }
    settings.Save(mFileName);
}
