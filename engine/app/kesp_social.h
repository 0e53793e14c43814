#pragma once
// Social: named leaderboards and achievements with the player's name. Every
// board and achievement is kept locally, in memory and in IOBuffer record
// files under "social://", and submissions are passed on to Social_Core
// while it reports a connection (never on this platform).
//
// Files:
//   "social://_scores.<board>.dat": string name, int32 count (0..25), then
//     count times string player, int32 score, highest first; <board> is the
//     board's name in lower case with "/", "\\", control bytes and the second
//     dot of every ".." replaced by "_".
//   "social://_achievements.dat": int32 count, then count times string
//     name, float32 progress.

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_string.h"

class HighScore {
public:
    String mName;  // the player
    int mScore = 0;
};

class Leaderboard {
public:
    String mName;
    // Highest first; never more than kMaxScores after a submission.
    PointerList<SmartPointer<HighScore>> mScores;
};

class Achievement {
public:
    String mName;
    float mProgress = 0.0f;  // 0 to 1
};

class Social {
public:
    static constexpr int kMaxScores = 25;

    Social() = default;
    Social(const Social&) = delete;
    Social& operator=(const Social&) = delete;
    // Shuts the service down when still started, then frees both lists.
    virtual ~Social();

    // Starts the service; reads the local files once while not started; takes
    // the service's player name.
    void Go();
    void Stop();
    void SignOut();
    // Rebuilds the leaderboards from their files and appends the achievements
    // of the achievement file to those held.
    void LoadLocalData();
    // Forgets the leaderboards held in memory (files and achievements stay).
    void ResetLocalData();

    bool IsConnected();
    bool IsConnecting();
    void ShowScores();
    void ShowAchievements();
    // The player name; when empty, refilled from the service while connected,
    // otherwise from the application's user name.
    String GetName();

    // Scores of 0 or less are ignored. False only when the board's file
    // could not be written (LastWriteError says why).
    bool SubmitScore(const String& leaderboard, const String& player, int score);
    // Ranks the score (above equal ones), keeps the best 25, writes the
    // board's file; whether it was written.
    bool SubmitLocalScore(const String& leaderboard, const String& player, int score);
    // Clamps the progress to 0..1 before recording it. False only when the
    // achievement file could not be written.
    bool SubmitAchievement(const String& name, float progress);
    // Progress never goes down; writes the achievement file; whether it was
    // written.
    bool SubmitLocalAchievement(const String& name, float progress);

    bool DoesLeaderboardExist(const String& name);
    void GetAllScores(const String& leaderboard, Array<String>& players, Array<int>& scores);
    // 0 when there is no such achievement.
    float GetAchievement(const String& name);
    void GetAllAchievements(Array<String>& names, Array<float>& progress);
    // Whether the score would be among the first places of the board.
    bool IsHighScore(const String& leaderboard, int score, int places);

    // ---- the files ----
    // The file of a board name.
    static String LeaderboardFile(const String& name);
    static void WriteLeaderboard(IOBuffer& out, Leaderboard& board);
    // Reads a board record: at most kMaxScores scores, and none beyond the
    // end of the data. False (board untouched) when the record has no name
    // or its header is damaged; a score cut off by the end is dropped.
    static bool ReadLeaderboard(IOBuffer& in, Leaderboard& board);
    static void WriteAchievements(IOBuffer& out, PointerList<SmartPointer<Achievement>>& list);
    // Adds the achievements of the record, stopping at the end of the data (an
    // entry cut off by the end is dropped). Progress is bounded to 0..1 (NaN
    // as 0); a name already in the list raises that entry's progress instead
    // of adding a second one. Answers the number of entries read.
    static int ReadAchievements(IOBuffer& in, PointerList<SmartPointer<Achievement>>& list);

    // ---- fields, in this order ----
    bool mStarted = false;
    String mPlayerName;
    PointerList<SmartPointer<Leaderboard>> mLeaderboards;
    PointerList<SmartPointer<Achievement>> mAchievements;

private:
    Leaderboard* FindLeaderboard(const String& name);
    Achievement* FindAchievement(const String& name);
    bool SaveLeaderboard(Leaderboard& board);
    bool SaveAchievements();
};

extern Social gSocial;
