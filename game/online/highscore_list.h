#pragma once
// HighScoreList: a local table of names and scores with a fixed number of
// places, kept in rank order and stored in a settings-format file of
// "NAME<i>" and "SCORE<i>" entries. A score of 0 marks an empty place.
//
// The file is written under the rule of the player's files (file_stamp.h):
// one that changed since the list read or wrote it (another computer's
// times) is read again and both lists are kept, each place as often as
// either list holds it, in rank order.

#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/file_stamp.h"
#include "engine/foundation/kesp_string.h"

class HighScoreList {
public:
    struct Place {
        String mName;
        int mScore = 0;
    };

    HighScoreList() = default;
    virtual ~HighScoreList();
    HighScoreList(const HighScoreList&) = delete;
    HighScoreList& operator=(const HighScoreList&) = delete;

    // n empty places in place of the old ones.
    void SetScoreCount(int n);
    // Remembers the file and takes the places in the file's order up to the
    // first empty one; writes nothing.
    void Load(String file);
    // Writes every non-empty place into the list's file; other entries stay.
    // A list without a score makes no file.
    void Save();
    // Takes the places of a list file's text into this list (MergeCount).
    void MergeText(const std::string& text);
    // Whether AddScore would give the score a place.
    bool IsHighScore(int score) const;
    // The index of the place taken, or -1; the last place falls off.
    int AddScore(String name, int score);
    // Empty text / 0 outside 0..count-1.
    String GetName(int i) const;
    int GetScore(int i) const;

    // ---- fields, in this order ----
    int mCount = 0;
    String mFileName;
    Place* mPlaces = nullptr;
    bool mLowerIsBetter = false;

private:
    // The place a score would take by the rank rule, or -1.
    int RankOf(int score) const;
    // The file as the list last read or wrote it.
    PlayersFile mFile;
    // Copies earlier runs kept beside the file, joined into this list at
    // its load: removed, as they were read, once the file holds them.
    std::vector<std::pair<std::string, FileStamp>> mJoined;
    // Removes them (and this run's own copy), told.
    void RemoveJoined();
};
