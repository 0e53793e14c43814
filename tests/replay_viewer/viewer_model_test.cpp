// The viewer's track position, time text and planned path against an
// independent Python model (viewer_model.py), which prints a table of cases
// with its own answers; each is computed here with the game's code.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/replay_viewer.h"
#include "game/replay/replay.h"
#include "tests/support/blank_replay.h"

namespace {

// The model's table: its whole standard output, and its exit status.
std::string RunModel(int* status) {
    std::string command = "'";
    command += ZTP_PYTHON;
    command += "' '";
    command += ZTP_SOURCE_DIR;
    command += "/tests/replay_viewer/viewer_model.py'";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        *status = -1;
        return out;
    }
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    *status = pclose(pipe);
    return out;
}

// A record of the model's encoding: "S", "T", "D", "X", "R<n>", "w" (the win
// event) and "s<n>b" or "s<n>i" (save n made between ticks or inside one).
ReplayRecord Decode(const std::string& token) {
    ReplayRecord r;
    r.kind = token[0];
    if (token[0] == 'R') {
        r.number = std::atoi(token.c_str() + 1);
    } else if (token[0] == 'w') {
        r.kind = 'E';
        r.name = "win";
    } else if (token[0] == 's') {
        r.kind = 'E';
        r.name = "save";
        r.number = std::atoi(token.c_str() + 1);
        r.place = token.back() == 'b' ? "between" : "inside";
    }
    return r;
}

// The planner's answer in the model's form.
std::string PathAnswer(const std::vector<ReplayRecord>& records) {
    BlankReplay();
    ReplayNow()->Records() = records;
    if (!PlanViewerSteps()) return "refused";
    std::string answer = "steps";
    for (const ViewerStep& step : ReplayNow()->path) {
        answer += " " + std::to_string(step.start) + ":";
        answer += step.end == ~uint64_t{0} ? std::string("-1") : std::to_string(step.end);
    }
    return answer + " length " + std::to_string(CountViewerLength());
}

// Standard output goes nowhere while it lives (a refused plan prints a line).
class Quiet {
public:
    Quiet() {
        std::fflush(stdout);
        mSaved = dup(1);
        mNull = open("/dev/null", O_WRONLY);
        dup2(mNull, 1);
    }
    ~Quiet() {
        std::fflush(stdout);
        dup2(mSaved, 1);
        close(mSaved);
        close(mNull);
    }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    int mSaved;
    int mNull;
};

TEST(ViewerModel, GameAgreesWithThePythonModel) {
    ReplayTable replayTable;
    int status = 0;
    const std::string table = RunModel(&status);
    ASSERT_EQ(status, 0) << table;
    std::map<std::string, int> seen;
    std::map<std::string, int> wrong;
    std::istringstream lines(table);
    std::string line;
    ReplayReset();
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        ++seen[kind];
        if (kind == "position") {
            std::string x, barX, width;
            int length = 0, expected = 0;
            in >> x >> barX >> width >> length >> expected;
            ASSERT_FALSE(in.fail()) << line;
            const int got = ViewerPositionAt(std::strtof(x.c_str(), nullptr), std::strtof(barX.c_str(), nullptr),
                                             std::strtof(width.c_str(), nullptr), length);
            if (got != expected) ++wrong[kind];
            EXPECT_EQ(got, expected) << line;
        } else if (kind == "time") {
            int position = 0, length = 0, seeking = 0;
            in >> position >> length >> seeking;
            ASSERT_FALSE(in.fail()) << line;
            std::string expected;
            std::getline(in, expected);
            ASSERT_FALSE(expected.empty()) << line;
            expected.erase(0, 1);
            const std::string got = ViewerTimeText(position, length, seeking != 0);
            if (got != expected) ++wrong[kind];
            EXPECT_EQ(got, expected) << line;
        } else if (kind == "plan") {
            std::vector<ReplayRecord> records;
            std::string token;
            while (in >> token && token != "=") records.push_back(Decode(token));
            std::string expected;
            std::getline(in, expected);
            ASSERT_FALSE(expected.empty()) << line;
            expected.erase(0, 1);
            std::string got;
            {
                Quiet quiet;
                got = PathAnswer(records);
            }
            if (got != expected) ++wrong[kind];
            EXPECT_EQ(got, expected) << line;
        } else {
            ADD_FAILURE() << "a line the test does not know: " << line;
        }
    }
    ReplayReset();
    // The table is not empty: every kind has its cases.
    for (const char* kind : {"position", "time", "plan"}) {
        EXPECT_GE(seen[kind], 1000) << kind;
        EXPECT_EQ(wrong[kind], 0) << kind;
    }
}

}  // namespace
