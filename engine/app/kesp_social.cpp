/*
 * Keeps leaderboards and achievements in memory, mirrors them to record files, and passes
 * submissions to Social_Core while it reports a connection. Go loads the files on its first call
 * after construction, Stop or SignOut; later queries are answered from the two lists alone. A
 * submission changes the list and then writes the whole board, or the whole achievement list, from
 * memory, so Go has to come before the first submission if stored results are to be kept. The
 * Write and Read functions are pairs that share one field order and must change together.
 */
#include "engine/app/kesp_social.h"

#include <algorithm>

#include "engine/foundation/file_stamp.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/text_match.h"
#include "engine/platform/os_core_misc.h"

// A static object, so its destructor runs at program exit and shuts down a service that is still
// started.
Social gSocial;

namespace {

constexpr const char* kFolder = "social://";
constexpr const char* kAchievementFile = "_achievements.dat";
constexpr const char* kScoresPrefix = "_scores.";
constexpr const char* kScoresSuffix = ".dat";

// Whole names, ASCII letter case ignored; a null text counts as empty.
bool SameName(const String& a, const String& b) { return Utils::EqualsIgnoringCase(a.c(), b.c()); }

// True when the buffer still holds unread bytes and no read has failed.
bool MoreData(const IOBuffer& in) { return !in.mError && in.mCursor >= 0 && in.mCursor < in.mSize; }

// True when a whole 4-byte value follows (a read at the very end gives 0
// without an error, which would pass a cut record for a whole one).
bool HasValue(const IOBuffer& in) { return MoreData(in) && in.mSize - in.mCursor >= 4; }

}  // namespace

// Stop and SignOut clear mStarted, so Shutdown is not called a second time here after either of
// them.
Social::~Social() {
    if (mStarted) {
        Social_Core::Shutdown();
        mPlayerName = "";
    }
    mLeaderboards.Clear();
    mAchievements.Clear();
}

// Startup runs and the name is taken again on every call, but the files are read only while
// mStarted is false. Calling Go again during a run therefore leaves the lists as they are.
void Social::Go() {
    Social_Core::Startup();
    if (!mStarted) {
        mStarted = true;
        LoadLocalData();
    }
    const char* name = Social_Core::GetPlayerName();
    mPlayerName = name ? name : "";
}

void Social::Stop() {
    Social_Core::Shutdown();
    mStarted = false;
    mPlayerName = "";
}

void Social::SignOut() {
    Social_Core::SignOut();
    mStarted = false;
    mPlayerName = "";
}

void Social::LoadLocalData() {
    // Only the boards are emptied. Achievements need no clearing because ReadAchievements merges
    // by name and keeps the higher progress, so a repeated load neither doubles nor lowers them.
    mLeaderboards.Clear();
    MakePlayersFolders(String(kFolder).c());
    Array<String> files;
    EnumDirectoryFiles(kFolder, files);
    // 8 + 4 = 12 characters. A name must be longer than this to hold a board part; the test also
    // rejects "_scores.dat" (11), which matches both prefix and suffix only by sharing its dot.
    const size_t affixLength =
        std::char_traits<char>::length(kScoresPrefix) + std::char_traits<char>::length(kScoresSuffix);
    for (int i = 0; i < files.mSize; ++i) {
        const String& file = files[i];
        const String path = String(kFolder) + file;
        if (SameName(file, kAchievementFile)) {
            IOBuffer in;
            in.SetFileSource((String(kFolder) + kAchievementFile).c());
            ReadAchievements(in, mAchievements);
            continue;
        }
        // Only board files: a stray or half-written file is no board.
        const std::string_view name = file.c();
        if (name.size() <= affixLength || !Utils::StartsWithIgnoringCase(name, kScoresPrefix) ||
            !Utils::EndsWithIgnoringCase(name, kScoresSuffix))
            continue;
        IOBuffer in;
        in.SetFileSource(path.c());
        SmartPointer<Leaderboard> board(new Leaderboard);
        // The board's name comes from the record, not from the file name, which LeaderboardFile
        // has lowercased and altered.
        if (!ReadLeaderboard(in, *board)) continue;
        // Two files claiming one board: the first read stands.
        if (FindLeaderboard(board->mName)) continue;
        mLeaderboards.Add(board);
    }
}

// The next load brings the boards back from their files. A submission made before that starts an
// empty board and saves it with the new score alone.
void Social::ResetLocalData() { mLeaderboards.Clear(); }

bool Social::IsConnected() { return Social_Core::IsConnected(); }

bool Social::IsConnecting() { return Social_Core::IsConnecting(); }

void Social::ShowScores() {
    if (Social_Core::IsConnected()) Social_Core::ShowScores();
}

void Social::ShowAchievements() {
    if (Social_Core::IsConnected()) Social_Core::ShowAchievements();
}

String Social::GetName() {
    // Whichever name is found first is kept: a user name taken while offline stays after a
    // connection comes up, until Go, Stop or SignOut sets the field anew.
    if (mPlayerName.TerminatedLength() == 0) {
        if (Social_Core::IsConnected()) {
            const char* name = Social_Core::GetPlayerName();
            mPlayerName = name ? name : "";
        } else {
            mPlayerName = Host().AppUserName().c_str();
        }
    }
    return mPlayerName;
}

bool Social::SubmitScore(const String& leaderboard, const String& player, int score) {
    // True here means that nothing failed, not that a score was recorded.
    if (score <= 0) return true;
    if (Social_Core::IsConnected()) Social_Core::SubmitScore(leaderboard.c(), score);
    // The result speaks for the local file only; the service's outcome is not reported.
    return SubmitLocalScore(leaderboard, player, score);
}

bool Social::SubmitLocalScore(const String& leaderboard, const String& player, int score) {
    Leaderboard* board = FindLeaderboard(leaderboard);
    if (!board) {
        SmartPointer<Leaderboard> made(new Leaderboard);
        made->mName = leaderboard;
        board = made.Get();
        mLeaderboards.Add(made);
    }
    SmartPointer<HighScore> entry(new HighScore);
    entry->mName = player;
    entry->mScore = score;
    PointerList<SmartPointer<HighScore>>& scores = board->mScores;
    // Relies on the list being highest first. With 90, 70, 70 held, a new 70 stops at index 1 and
    // goes above its equals. On a full board a score below all others lands at index 25 and is
    // removed again just after.
    int at = 0;
    while (at < scores.mCount && scores[at]->mScore > score) ++at;
    scores.Insert(entry, at);
    while (scores.mCount > kMaxScores) scores.Remove(scores.mCount - 1);
    return SaveLeaderboard(*board);
}

bool Social::SubmitAchievement(const String& name, float progress) {
    progress = std::clamp(progress, 0.0f, 1.0f);
    const bool saved = SubmitLocalAchievement(name, progress);
    if (Social_Core::IsConnected()) Social_Core::SubmitAchievement(name.c(), progress);
    return saved;
}

bool Social::SubmitLocalAchievement(const String& name, float progress) {
    Achievement* achievement = FindAchievement(name);
    if (!achievement) {
        SmartPointer<Achievement> made(new Achievement);
        made->mName = name;
        achievement = made.Get();
        mAchievements.Add(made);
    }
    // With 0.6 held, submitting 0.4 leaves 0.6; the file is written all the same.
    achievement->mProgress = std::max(achievement->mProgress, progress);
    return SaveAchievements();
}

bool Social::DoesLeaderboardExist(const String& name) { return FindLeaderboard(name) != nullptr; }

void Social::GetAllScores(const String& leaderboard, Array<String>& players, Array<int>& scores) {
    // Emptied before the lookup, so an unknown board gives two empty arrays. Otherwise the same
    // index in both belongs to one score.
    players.Reset();
    scores.Reset();
    Leaderboard* board = FindLeaderboard(leaderboard);
    if (!board) return;
    for (int i = 0; i < board->mScores.mCount; ++i) {
        players.Add(board->mScores[i]->mName);
        scores.Add(board->mScores[i]->mScore);
    }
}

float Social::GetAchievement(const String& name) {
    Achievement* achievement = FindAchievement(name);
    return achievement ? achievement->mProgress : 0.0f;
}

void Social::GetAllAchievements(Array<String>& names, Array<float>& progress) {
    names.Reset();
    progress.Reset();
    for (int i = 0; i < mAchievements.mCount; ++i) {
        names.Add(mAchievements[i]->mName);
        progress.Add(mAchievements[i]->mProgress);
    }
}

// A missing or empty board accepts any score, whatever the number of places. An equal score
// counts, as SubmitLocalScore would rank it above the old one. With 90, 70, 50 held, a score of 10
// fails for 3 places but passes for 5, since two are still free.
bool Social::IsHighScore(const String& leaderboard, int score, int places) {
    Leaderboard* board = FindLeaderboard(leaderboard);
    if (!board || board->mScores.mCount == 0) return true;
    if (places <= 0) return false;
    const int looked = std::min(places, board->mScores.mCount);
    for (int i = 0; i < looked; ++i)
        if (score >= board->mScores[i]->mScore) return true;
    // A free place remains when the list ended first.
    return looked < places;
}

// Lowercasing gives names that differ only in ASCII case one file, in step with SameName. "A/B..C"
// becomes "_scores.a_b._c.dat".
String Social::LeaderboardFile(const String& name) {
    String safe = name.c();
    safe.Lowercase();
    char* text = safe.c();
    for (int i = 0; text[i]; ++i) {
        const char c = text[i];
        // Where char is signed, bytes of 0x80 and above are negative; the c >= 0 test keeps them
        // from being taken for control characters, so UTF-8 names stay intact.
        if (c == '/' || c == '\\' || (c >= 0 && c < 32) || c == 127)
            text[i] = '_';
        else if (c == '.' && i > 0 && text[i - 1] == '.')
            text[i] = '_';
    }
    return String(kFolder) + kScoresPrefix + safe + kScoresSuffix;
}

void Social::WriteLeaderboard(IOBuffer& out, Leaderboard& board) {
    out.WriteString(board.mName);
    out.WriteInt(board.mScores.mCount);
    for (int i = 0; i < board.mScores.mCount; ++i) {
        out.WriteString(board.mScores[i]->mName);
        out.WriteInt(board.mScores[i]->mScore);
    }
}

bool Social::ReadLeaderboard(IOBuffer& in, Leaderboard& board) {
    String name = in.ReadString();
    const int count = in.ReadInt();
    // Checked before the board is touched, so a failed read leaves the caller's board as it was.
    if (in.mError || name.TerminatedLength() == 0) return false;
    board.mName = name;
    board.mScores.Clear();
    // A count of 1000 reads at most 25 scores, and a negative one gives a board without scores.
    const int wanted = std::clamp(count, 0, kMaxScores);
    for (int i = 0; i < wanted && MoreData(in); ++i) {
        SmartPointer<HighScore> entry(new HighScore);
        entry->mName = in.ReadString();
        if (!HasValue(in)) break;
        entry->mScore = in.ReadInt();
        board.mScores.Add(entry);
    }
    return true;
}

void Social::WriteAchievements(IOBuffer& out, PointerList<SmartPointer<Achievement>>& list) {
    out.WriteInt(list.mCount);
    for (int i = 0; i < list.mCount; ++i) {
        out.WriteString(list[i]->mName);
        out.WriteFloat(list[i]->mProgress);
    }
}

int Social::ReadAchievements(IOBuffer& in, PointerList<SmartPointer<Achievement>>& list) {
    const int count = in.ReadInt();
    int read = 0;
    // The count is not clamped as for boards; a count that is too large simply ends with the data.
    for (int i = 0; i < count && MoreData(in); ++i) {
        String name = in.ReadString();
        if (!HasValue(in)) break;
        float progress = in.ReadFloat();
        // A damaged value (NaN or out of range) would stick forever.
        progress = progress >= 0.0f ? std::min(progress, 1.0f) : 0.0f;
        // Counts merged entries too, so the result can exceed the number added to the list.
        ++read;
        // One entry per name: a second read of the file raises, never doubles.
        Achievement* held = nullptr;
        for (int j = 0; j < list.mCount && !held; ++j)
            if (SameName(list[j]->mName, name)) held = list[j].Get();
        if (held) {
            held->mProgress = std::max(held->mProgress, progress);
            continue;
        }
        SmartPointer<Achievement> entry(new Achievement);
        entry->mName = name;
        entry->mProgress = progress;
        list.Add(entry);
    }
    return read;
}

// The pointer is borrowed from the list: don't keep it across LoadLocalData or ResetLocalData,
// which clear the boards.
Leaderboard* Social::FindLeaderboard(const String& name) {
    for (int i = 0; i < mLeaderboards.mCount; ++i)
        if (SameName(mLeaderboards[i]->mName, name)) return mLeaderboards[i].Get();
    return nullptr;
}

Achievement* Social::FindAchievement(const String& name) {
    for (int i = 0; i < mAchievements.mCount; ++i)
        if (SameName(mAchievements[i]->mName, name)) return mAchievements[i].Get();
    return nullptr;
}

bool Social::SaveLeaderboard(Leaderboard& board) {
    IOBuffer out;
    WriteLeaderboard(out, board);
    return WriteGameFile(LeaderboardFile(board.mName).c(), out.mData, out.mData && out.mSize > 0 ? out.mSize : 0);
}

// All achievements share one file, so each submission writes the full list, not just the entry
// that changed.
bool Social::SaveAchievements() {
    IOBuffer out;
    WriteAchievements(out, mAchievements);
    return WriteGameFile(String(String(kFolder) + kAchievementFile).c(), out.mData,
                         out.mData && out.mSize > 0 ? out.mSize : 0);
}
