// The leaderboard and achievement file readers over hostile bytes. The first
// byte picks the reader; the rest is the file. Whatever is read must write
// back into a record that reads the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/app/kesp_social.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void Board(const uint8_t* data, size_t size) {
    IOBuffer in;
    in.SetMemorySource(data, static_cast<int>(size));
    Leaderboard board;
    if (!Social::ReadLeaderboard(in, board)) return;
    Check(board.mScores.mCount <= Social::kMaxScores);
    IOBuffer out;
    Social::WriteLeaderboard(out, board);
    out.SeekBeginning();
    Leaderboard again;
    Check(Social::ReadLeaderboard(out, again));
    Check(again.mScores.mCount == board.mScores.mCount);
    for (int i = 0; i < board.mScores.mCount; ++i) Check(again.mScores[i]->mScore == board.mScores[i]->mScore);
}

void Achievements(const uint8_t* data, size_t size) {
    IOBuffer in;
    in.SetMemorySource(data, static_cast<int>(size));
    PointerList<SmartPointer<Achievement>> list;
    const int read = Social::ReadAchievements(in, list);
    Check(read >= 0 && list.mCount <= read);
    // Every entry takes at least eight bytes (a damaged name length and a float).
    Check(static_cast<size_t>(read) * 8 <= size);
    for (int i = 0; i < list.mCount; ++i) Check(list[i]->mProgress >= 0.0f && list[i]->mProgress <= 1.0f);
    IOBuffer out;
    Social::WriteAchievements(out, list);
    out.SeekBeginning();
    PointerList<SmartPointer<Achievement>> again;
    Social::ReadAchievements(out, again);
    Check(again.mCount == list.mCount);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    if (data[0] & 1)
        Achievements(data + 1, size - 1);
    else
        Board(data + 1, size - 1);
    return 0;
}
