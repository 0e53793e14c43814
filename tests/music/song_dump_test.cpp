// tools/song_dump over song files on disk.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/music/beepbox_song.h"
#include "tests/support/music_support.h"
#include "tests/support/temp_files.h"
#include "tools/song_text/song_text.h"

namespace {

// Runs the song_dump program as a child process and checks what it prints and its exit status.
// Each test gets its own folder; Write puts a song file there and returns its path, which RunDump
// places on the command line. FixtureSong builds its song text in this process, so the tool's
// output can be set against DescribeSong for the same text.
struct DumpRun {
    std::string out;
    int status = -1;
};

// The arguments go to the shell unquoted: a space separates two files, so a folder path containing
// a space would split as well.
DumpRun RunDump(const std::string& arguments) {
    DumpRun run;
    std::string command = std::string(ZTP_SONG_DUMP) + " " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    // The pipe is drained before this call, so the child can't block on a full pipe while pclose
    // waits for it.
    int status = pclose(pipe);
    // -1 marks a command that didn't exit normally, the same value a failed popen leaves, and no
    // test expects it.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class SongDumpTool : public ::testing::Test {
protected:
    void SetUp() override {
        mDir = std::filesystem::path(ProcessTempFolder()) /
               (std::string("song_dump_test_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(mDir);
    }
    void TearDown() override { std::filesystem::remove_all(mDir); }
    std::string Write(const char* name, const std::string& text) {
        std::filesystem::path path = mDir / name;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the child opens it.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    std::filesystem::path mDir;
};

// A small song made by the writer: two pitch channels and a noise channel.
std::string FixtureSong() {
    BeepBoxSong song;
    EXPECT_TRUE(song.Load(String("#6n21i0j1g01a3r1o320")));
    for (int c = 0; c < 3; ++c) {
        song.channels[c]->bars.mData[0] = 1;
        // Bars hold pattern numbers counted from 1; 0 leaves the noise channel silent in the
        // second bar.
        song.channels[c]->bars.mData[1] = c == 2 ? 0 : 2;
    }
    song.channels[0]->instruments[0]->wave = 4;
    BeepBoxSong::Pattern& melody = *song.channels[0]->patterns[0];
    melody.notes.Add(BeepBoxSong::MakeNote(36, 0, 4, 3, false));
    // The final true makes the note fade: its end pin gets volume 0, printed as 0/4/0.
    melody.notes.Add(BeepBoxSong::MakeNote(40, 4, 8, 3, true));
    SmartPointer<BeepBoxSong::Note> chord = BeepBoxSong::MakeNote(43, 8, 16, 2, false);
    chord->pitches.Add(47);
    melody.notes.Add(chord);
    song.channels[2]->patterns[0]->notes.Add(BeepBoxSong::MakeNote(4, 0, 2, 3, true));
    std::string text;
    EXPECT_TRUE(WriteSongText(song, 6, text));
    return text;
}

TEST_F(SongDumpTool, PrintsTheModelOfASong) {
    std::string text = FixtureSong();
    // The reader refuses a newline after the last tag, so the tool has to drop this one before
    // loading.
    DumpRun run = RunDump(Write("song.txt", text + "\n"));
    EXPECT_EQ(run.status, 0);
    BeepBoxSong song;
    ASSERT_TRUE(song.Load(String(text.c_str())));
    EXPECT_EQ(run.out, DescribeSong(song) + "SONG READ\n");
    // Literal lines, because the comparison above would still pass if DescribeSong and the tool
    // changed together. Pins print as interval/time/volume, with time counted from the note's
    // start.
    const char* lines[] = {
        "song scale=0 key=11 tempo=7 reverb=0 beatsPerBar=4 barCount=2 patternsPerChannel=2 partsPerBeat=4 "
        "instrumentsPerChannel=1 loopStart=0 loopLength=4 pitchChannelCount=2 noiseChannelCount=1 channels=3\n",
        "channel 0 kind=pitch octave=3 bars=1,2\n",
        "instrument 0.0 type=0 wave=4 filter=1 transition=1 effect=0 chorus=0 volume=0 algorithm=0 feedbackType=0 "
        "feedbackAmplitude=0 feedbackEnvelope=0 operators=0/15/0,0/15/1,0/0/1,0/0/1\n",
        "pattern 0.0 instrument=0 notes=3\n",
        "note 0.0.0 start=0 end=4 pitches=36 pins=0/0/3,0/4/3\n",
        "note 0.0.1 start=4 end=8 pitches=40 pins=0/0/3,0/4/0\n",
        "note 0.0.2 start=8 end=16 pitches=43,47 pins=0/0/2,0/8/2\n",
        "channel 2 kind=noise octave=0 bars=1,0\n",
        "note 2.0.0 start=0 end=2 pitches=4 pins=0/0/3,0/2/0\n",
    };
    for (const char* line : lines) EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
}

TEST_F(SongDumpTool, RefusedSongsAndMisuse) {
    DumpRun refused = RunDump(Write("bad.txt", "#7k5"));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "SONG REFUSED\n");
    // Dropping the newline still leaves a space, which the reader refuses.
    DumpRun blank = RunDump(Write("blank.txt", "#5k5 \n"));
    EXPECT_EQ(blank.status, 1);
    EXPECT_EQ(blank.out, "SONG REFUSED\n");
    DumpRun missing = RunDump((mDir / "missing.txt").string());
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    DumpRun none = RunDump("");
    EXPECT_EQ(none.status, 2);
    // Both files hold a loadable song, so status 2 comes from the number of arguments.
    DumpRun two = RunDump(Write("a.txt", "#5") + " " + Write("b.txt", "#5"));
    EXPECT_EQ(two.status, 2);
}

}  // namespace
