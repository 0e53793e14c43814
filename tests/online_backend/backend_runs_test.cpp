/*
 * Exercises the client side of runs, best times and level listings against a local fixture server.
 * A test puts files or fault rules into the fixture, points the client at it with UseBackend, and
 * makes a call whose callback fills a latch the test waits on. The outcome is then checked from
 * two sides: what the callback was given, and what the fixture logged as JSON lines about the
 * requests it received. Files and rules must be in place before the call that meets them. Some
 * tests leave out the service or the token on purpose, to show that the call then answers without
 * a request.
 */
#include <cstdio>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "game/online/json.h"
#include "game/online/level_order.h"
#include "tests/online_backend/online_support.h"

using namespace online_support;
using backend_fixture::BackendFixture;

namespace {

// Mixes lower and upper case, so the id check has to accept both.
const char kRunId[] = "0123abcd-4567-89ef-ABCD-0123456789ab";

// The level starts at -1 because a failed download reports 0; a -1 left over means the callback
// never delivered.
struct RunResult {
    std::string error, player;
    long long level = -1;
    std::string recording, levelFile;
    int calls = 0;
};

// The status starts at -1, since 0 is a real outcome here: it stands for a request that got no
// answer or was never sent.
struct SendResult {
    int status = -1;
    UploadSaid said = UploadSaid::kNothing;
    std::string error;
};

// Hashes with the system's sha256sum through a temporary file, so the expected digest doesn't come
// from the code under test. The tool prints the digest first, so the first 64 characters of its
// output are enough. If the file can't be created or fully written, the result is empty and
// matches no digest.
std::string Sha256(const std::string& bytes) {
    char name[] = "/tmp/ztp-sha-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) return "";
    if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return "";
    close(fd);
    FILE* pipe = popen(("sha256sum " + std::string(name)).c_str(), "r");
    char out[65] = {0};
    size_t n = fread(out, 1, 64, pipe);
    pclose(pipe);
    unlink(name);
    return std::string(out, n);
}

// Uses EXPECT because ASSERT can't be used in a function that returns a value. After a parse
// failure the caller goes on with whatever was read, and the line is printed with the failure.
Json Parsed(const std::string& line) {
    Json value;
    EXPECT_TRUE(ParseJson(line, value)) << line;
    return value;
}

class BackendRunTest : public OnlineTest {
protected:
    // Turns the callback interface into a blocking call. The callback refers to the latch on this
    // stack frame, so the wait has to come before the return.
    RunResult Download(const std::string& id) {
        Latch<RunResult> latch;
        BackendDownloadRun(id, [&latch](std::string error, std::string player, long long level, std::string recording,
                                        std::string levelFile) {
            latch.Set({error, player, level, recording, levelFile, 1});
        });
        RunResult result;
        EXPECT_TRUE(latch.Wait(result));
        // Leaves time for a mistaken second callback to arrive, so that the count taken next would
        // show 2 instead of 1.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        result.calls = static_cast<int>(latch.Count());
        return result;
    }
    SendResult Send(long long level, const std::string& recording) {
        Latch<SendResult> latch;
        BackendSendRun(level, recording, [&latch](int status, UploadSaid said, const std::string& error) {
            latch.Set({status, said, error});
        });
        SendResult result;
        EXPECT_TRUE(latch.Wait(result));
        return result;
    }
    // The paths in the order the fixture logged them, which lets a test check the sequence of
    // requests as well as their number.
    std::vector<std::string> Paths(const BackendFixture& fixture) {
        std::vector<std::string> paths;
        for (const std::string& line : fixture.Requests()) paths.push_back(Parsed(line)["path"].text);
        return paths;
    }
};

}  // namespace

// No service is set up here. A malformed id still gets the message about the link, so the id is
// checked before the connection; only a well-formed one gets as far as the missing service.
TEST_F(BackendRunTest, BadIdsAndNoServiceAnswerAtOnce) {
    const std::string hex36(36, 'a');
    // One character short, one too many, a letter that is no hex digit, and braces around 34
    // digits, which has the right length of 36 but the wrong characters.
    EXPECT_EQ(Download(hex36.substr(0, 35)).error, "THIS ISN'T A LINK TO A REPLAY.");
    EXPECT_EQ(Download(hex36 + "a").error, "THIS ISN'T A LINK TO A REPLAY.");
    EXPECT_EQ(Download("g" + hex36.substr(1)).error, "THIS ISN'T A LINK TO A REPLAY.");
    EXPECT_EQ(Download("{" + hex36.substr(2) + "}").error, "THIS ISN'T A LINK TO A REPLAY.");
    // Thirty-six dashes pass: the check looks at length and allowed characters, not at where the
    // dashes stand.
    EXPECT_TRUE(BackendIsRunId(std::string(36, '-')));
    EXPECT_TRUE(BackendIsRunId(kRunId));
    RunResult none = Download(kRunId);
    EXPECT_EQ(none.error, "THE GAME HAS NO CONNECTION TO THE COMMUNITY LEVELS.");
    EXPECT_EQ(none.level, 0);
    EXPECT_EQ(none.calls, 1);
}

TEST_F(BackendRunTest, DownloadFetchesRecordAndBothFiles) {
    BackendFixture fixture(mRoot + "/fixture");
    ASSERT_TRUE(fixture.Ready());
    // The lengths are given because both texts hold zero bytes, at which a plain C string would
    // end. They show that the files arrive byte for byte.
    const std::string recording("REC\0\x01\xff rest", 11);
    const std::string level("LVL\0\0end", 8);
    // The level id is written as a string here and must still come out as the number 17; the next
    // test also uses a plain number.
    fixture.Put(std::string("runs/") + kRunId + ".json", "{\"player\":\"Ann\",\"level\":{\"id\":\"17\"}}");
    fixture.Put(std::string("runs/") + kRunId + ".qvxrec", recording);
    fixture.Put(std::string("runs/") + kRunId + ".level", level);
    UseBackend(fixture.Base());
    RunResult result = Download(kRunId);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.player, "Ann");
    EXPECT_EQ(result.level, 17);
    EXPECT_EQ(result.recording, recording);
    EXPECT_EQ(result.levelFile, level);
    EXPECT_EQ(result.calls, 1);
    const std::string run = std::string("/api/v1/runs/") + kRunId;
    // The record is asked for first, then the recording, then the level, each once.
    EXPECT_EQ(Paths(fixture), (std::vector<std::string>{run, run + "/recording", run + "/level"}));
}

TEST_F(BackendRunTest, EachFailedStepEndsTheChain) {
    struct Case {
        const char* record;     // the run record's body, or null for none
        bool recording, level;  // files present
        const char* error;
        size_t requests;
        long long levelId;
    };
    // The request count shows where the chain stopped: 1 at the record, 2 at the recording, 3 at
    // the level. The failing rows expect level id 0 even where the record names level 3, so the id
    // is handed over only with a complete run. The first row succeeds with 0 because its record
    // names no level.
    const Case cases[] = {
        {"{\"player\":\"Bo\"}", true, true, "", 3, 0},
        {"not json at all", true, true, "THIS REPLAY ISN'T THERE (ANY MORE).", 1, 0},
        {"{\"error\":\"gone\"}", true, true, "THIS REPLAY ISN'T THERE (ANY MORE).", 1, 0},
        {nullptr, true, true, "THIS REPLAY ISN'T THERE (ANY MORE).", 1, 0},
        {"{\"player\":\"Bo\",\"level\":{\"id\":3}}", false, true, "THE REPLAY'S RECORDING COULDN'T BE LOADED.", 2, 0},
        {"{\"player\":\"Bo\",\"level\":{\"id\":3}}", true, false, "THE REPLAY'S LEVEL COULDN'T BE LOADED.", 3, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        BackendFixture fixture(mRoot + "/fixture" + std::to_string(n++));
        ASSERT_TRUE(fixture.Ready());
        if (c.record) fixture.Put(std::string("runs/") + kRunId + ".json", c.record);
        if (c.recording) fixture.Put(std::string("runs/") + kRunId + ".qvxrec", "R");
        if (c.level) fixture.Put(std::string("runs/") + kRunId + ".level", "L");
        // Each round has its own fixture with its own address, so the client's state from the
        // round before is dropped before the new address is set.
        ResetBackendForTests();
        UseBackend(fixture.Base());
        RunResult result = Download(kRunId);
        EXPECT_EQ(result.error, c.error) << c.record;
        EXPECT_EQ(result.level, c.levelId) << c.record;
        EXPECT_EQ(fixture.Requests().size(), c.requests) << c.record;
        // In the last row the recording was already fetched when the level failed, yet none of it
        // may reach the caller.
        if (*c.error) {
            EXPECT_EQ(result.recording, "");
        }
    }
}

// A service that lies or sticks at one step of a download, one run id per
// shape, all asked at once: the player is told the service's failure, a run
// is "not there" only when the service says so (404), and no refused answer
// is ever taken for the run, its recording or its level.
TEST_F(BackendRunTest, HostileStepsAreToldAsTheServicesFailure) {
    BackendFixture fixture(mRoot + "/fixture");
    ASSERT_TRUE(fixture.Ready());
    struct Case {
        const char* step;  // "", "/recording" or "/level": where the rule applies
        const char* rule;
        const char* error;
        size_t requests;
    };
    // The quotes stay escaped in this raw string because the text is pasted into a JSON string
    // inside a fault rule.
    const char* record = R"({\"player\":\"Bo\",\"level\":{\"id\":3}})";
    const Case cases[] = {
        {"", R"({"status":500,"body":"REC"})", "THE LEVEL-SHARING SERVICE ANSWERED WITH AN ERROR (500).", 1},
        {"", R"({"status":301,"body":"REC"})", "THE LEVEL-SHARING SERVICE ANSWERED WITH AN ERROR (301).", 1},
        {"", R"({"status":503,"body":"<html>busy</html>"})", "THE LEVEL-SHARING SERVICE ANSWERED WITH AN ERROR (503).",
         1},
        {"", R"({"status":404,"body":"<html>Not Found</html>"})", "THIS REPLAY ISN'T THERE (ANY MORE).", 1},
        {"", R"({"status":410,"body":""})", "THIS REPLAY ISN'T THERE (ANY MORE).", 1},
        {"", R"({"hang":true})", "THE LEVEL-SHARING SERVICE ISN'T ANSWERING.", 1},
        {"", R"({"close":true})", "THE LEVEL-SHARING SERVICE ISN'T ANSWERING.", 1},
        {"/recording", R"({"status":503,"body":"<html>busy</html>"})",
         "THE LEVEL-SHARING SERVICE ANSWERED WITH AN ERROR (503).", 2},
        {"/recording", R"({"cut":true})", "THE DOWNLOAD FROM THE LEVEL-SHARING SERVICE WAS CUT OFF.", 2},
        {"/recording", R"({"status":404,"body":"<html>Not Found</html>"})",
         "THE REPLAY'S RECORDING COULDN'T BE LOADED.", 2},
        {"/level", R"({"status":404,"body":"<html>Not Found</html>"})", "THE REPLAY'S LEVEL COULDN'T BE LOADED.", 3},
        {"/level", R"({"status":500,"body":"LEVEL"})", "THE LEVEL-SHARING SERVICE ANSWERED WITH AN ERROR (500).", 3},
        {"/level", R"({"stall_after":2})", "THE LEVEL-SHARING SERVICE STOPPED ANSWERING IN THE MIDDLE OF THE DOWNLOAD.",
         3},
    };
    std::string faults = "{";
    std::vector<std::string> ids;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The case number fills the last twelve digits, so case 3 ends in 000000000003. With 24
        // characters before it the id has the required 36, and the buffer of 40 also holds the end
        // mark. Distinct ids give each rule a path of its own, so one fixture can serve all cases
        // at once.
        char id[40];
        std::snprintf(id, sizeof id, "0123abcd-4567-89ef-abcd-%012zu", i);
        ids.push_back(id);
        const std::string body = std::string(record);
        fixture.Put(std::string("runs/") + id + ".json", R"({"player":"Bo","level":{"id":3}})");
        fixture.Put(std::string("runs/") + id + ".qvxrec", "RECORDING");
        fixture.Put(std::string("runs/") + id + ".level", "LEVEL FILE");
        // The plausible bodies: what the step would serve.
        std::string rule = cases[i].rule;
        // Swaps the placeholder for a well-formed record, quotes included. The 500 and 301 answers
        // then carry a body that would read as a run, so the client can pass only by going by the
        // status.
        const size_t at = rule.find("\"REC\"");
        if (at != std::string::npos) rule.replace(at, 5, "\"" + body + "\"");
        faults += std::string(i ? "," : "") + "\"/api/v1/runs/" + id + cases[i].step + "\":" + rule;
    }
    fixture.Faults(faults + "}");
    UseBackend(fixture.Base());
    // Low limits, so that the rules that hang or stall end in a timeout soon. They are set before
    // the first download starts.
    SetBackendTimeLimits(2, 4, 2);
    // The callbacks keep plain pointers to the latches. Holding each latch through a unique_ptr
    // keeps its address fixed while the vector grows.
    std::vector<std::unique_ptr<Latch<RunResult>>> latches;
    std::vector<std::shared_ptr<BackendRunProgress>> progress;
    for (const std::string& id : ids) {
        latches.push_back(std::make_unique<Latch<RunResult>>());
        progress.push_back(std::make_shared<BackendRunProgress>());
        Latch<RunResult>* latch = latches.back().get();
        BackendDownloadRun(
            id,
            [latch](std::string error, std::string player, long long level, std::string recording,
                    std::string levelFile) {
                latch->Set({error, player, level, recording, levelFile, 1});
            },
            progress.back());
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].rule);
        RunResult result;
        ASSERT_TRUE(latches[i]->Wait(result));
        EXPECT_EQ(result.error, cases[i].error);
        EXPECT_EQ(result.recording, "");
        EXPECT_EQ(result.levelFile, "");
        // The step stays at the request the chain ended on: 1 for the record, 2 for the recording,
        // 3 for the level.
        EXPECT_EQ(progress[i]->step.load(), static_cast<int>(cases[i].requests));
        // All downloads share one log and their requests mix in it, so they are counted by the run
        // id in the path.
        size_t asked = 0;
        for (const std::string& path : Paths(fixture)) asked += path.find(ids[i]) != std::string::npos ? 1 : 0;
        EXPECT_EQ(asked, cases[i].requests);
    }
}

TEST_F(BackendRunTest, UploadIsAMultipartPostWithTheTokenAndExactBytes) {
    BackendFixture fixture(mRoot + "/fixture", {"--token", "tok-1"});
    ASSERT_TRUE(fixture.Ready());
    UseBackend(fixture.Base(), "acct", "pw");
    mToken = "tok-1";
    std::string big(1 << 20, '\0');
    // Every byte value turns up, zero and those above 127 included: byte 8 is 8 * 131 >> 3 = 131,
    // and the pattern repeats after 2048 bytes. A transfer that treats the data as text would
    // change the digest.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 131) >> 3);
    // An empty recording, a short one made mostly of zero bytes, and one of 1 MiB.
    const std::vector<std::string> recordings = {std::string(), std::string("\0\0Q\0", 4), big};
    std::set<std::string> boundaries;
    for (size_t i = 0; i < recordings.size(); ++i) {
        SendResult result = Send(12, recordings[i]);
        EXPECT_EQ(result.status, 200);
        EXPECT_EQ(result.said, UploadSaid::kStored);
        EXPECT_EQ(result.error, "");
        // Entry i is read next, so the log must first have grown to i + 1 lines.
        ASSERT_TRUE(fixture.WaitRequests(i + 1));
        Json entry = Parsed(fixture.Requests()[i]);
        EXPECT_EQ(entry["method"].text, "POST");
        EXPECT_EQ(entry["path"].text, "/api/v1/levels/12/runs");
        EXPECT_EQ(entry["authorization"].text, "Bearer tok-1");
        EXPECT_EQ(entry["accept"].text, "application/json");
        const std::string boundary = entry["boundary"].text;
        // The boundary ends in a plain decimal number without leading zeros.
        EXPECT_TRUE(std::regex_match(boundary, std::regex("----QVXRun(0|[1-9][0-9]*)"))) << boundary;
        EXPECT_EQ(entry["content_type"].text, "multipart/form-data; boundary=" + boundary);
        boundaries.insert(boundary);
        // Our three header lines keep their order among curl's own.
        std::vector<std::string> order;
        for (const Json& name : entry["header_order"].items)
            if (name.text == "Content-Type" || name.text == "Accept" || name.text == "Authorization")
                order.push_back(name.text);
        EXPECT_EQ(order, (std::vector<std::string>{"Content-Type", "Accept", "Authorization"}));
        const Json& parts = entry["parts"];
        ASSERT_EQ(parts.items.size(), 1u);
        EXPECT_EQ(parts[size_t(0)]["name"].text, "recording");
        EXPECT_EQ(parts[size_t(0)]["filename"].text, "run.qvxrec");
        EXPECT_EQ(parts[size_t(0)]["type"].text, "application/octet-stream");
        // The log holds digests of the binary data, so these are compared: first the recording as
        // the server took it out of the form, then the whole body as rebuilt here with the same
        // boundary.
        EXPECT_EQ(parts[size_t(0)]["sha256"].text, Sha256(recordings[i]));
        EXPECT_EQ(entry["body_sha256"].text, Sha256(BackendRunBody(boundary, recordings[i])));
    }
    // A set drops duplicates, so equal sizes mean that each upload had a boundary of its own.
    EXPECT_EQ(boundaries.size(), recordings.size());
    // With an empty recording two line breaks end the part's headers, and the third belongs to the
    // closing boundary.
    EXPECT_EQ(BackendRunBody("B", ""),
              "--B\r\nContent-Disposition: form-data; name=\"recording\"; "
              "filename=\"run.qvxrec\"\r\nContent-Type: application/octet-stream\r\n\r\n\r\n"
              "--B--\r\n");
}

TEST_F(BackendRunTest, UploadAnswersAndStatuses) {
    BackendFixture fixture(mRoot + "/fixture");
    ASSERT_TRUE(fixture.Ready());
    UseBackend(fixture.Base());
    mToken = "tok";
    // Only a 2xx answer that reads as an object saying stored true or false
    // says what became of the run.
    struct Case {
        const char* rule;
        int status;
        UploadSaid said;
        const char* error;
        const char* line;  // "" for no line
    };
    // Some rows show how loosely the answer is read: the string "true" counts as true and text
    // after the object is ignored, but the number 1 says nothing. The redirect is reported as 301
    // and not followed. A line is logged for the rows with a status outside 2xx and for the 201
    // with an empty body; a 200 whose body makes no sense stays quiet.
    const Case cases[] = {
        {"{\"status\":200,\"body\":\"{\\\"stored\\\":true}\"}", 200, UploadSaid::kStored, "", ""},
        {"{\"status\":202,\"body\":\"{\\\"stored\\\":false,\\\"error\\\":\\\"T\\\"}\"}", 202, UploadSaid::kRefused, "T",
         ""},
        {"{\"status\":400,\"body\":\"{\\\"error\\\":\\\"T\\\"}\"}", 400, UploadSaid::kNothing, "T",
         "Backend: POST /levels/12/runs: 400 T"},
        {"{\"status\":400,\"body\":\"{\\\"stored\\\":false}\"}", 400, UploadSaid::kNothing, "",
         "Backend: POST /levels/12/runs: 400 "},
        {"{\"status\":200,\"body\":\"{\\\"stored\\\":\\\"true\\\"}\"}", 200, UploadSaid::kStored, "", ""},
        {"{\"status\":200,\"body\":\"{\\\"stored\\\":true} and more\"}", 200, UploadSaid::kStored, "", ""},
        {"{\"status\":200,\"body\":\"{\\\"stored\\\":1}\"}", 200, UploadSaid::kNothing, "", ""},
        {"{\"status\":200,\"body\":\"{}\"}", 200, UploadSaid::kNothing, "", ""},
        {"{\"status\":200,\"body\":\"<html>Sign in to the network</html>\"}", 200, UploadSaid::kNothing, "", ""},
        {"{\"status\":301,\"location\":\"http://127.0.0.1:9/\"}", 301, UploadSaid::kNothing, "",
         "Backend: POST /levels/12/runs: 301 "},
        {"{\"status\":201,\"body\":\"\"}", 201, UploadSaid::kNothing, "", "Backend: POST /levels/12/runs: 201 "},
        {"{\"close\":true}", 0, UploadSaid::kNothing, "", "Backend: POST /levels/12/runs: 0 "},
    };
    for (const Case& c : cases) {
        {
            // Lines may be added from another thread, hence the lock. Clearing also drops the
            // start-up line and those of earlier rows, so that the comparison below sees this
            // upload alone.
            std::lock_guard<std::mutex> guard(LinesLock());
            Lines().clear();
        }
        fixture.Faults(std::string("{\"/api/v1/levels/12/runs\":") + c.rule + "}");
        SendResult result = Send(12, "rec");
        EXPECT_EQ(result.status, c.status) << c.rule;
        EXPECT_EQ(result.said, c.said) << c.rule;
        EXPECT_EQ(result.error, c.error) << c.rule;
        const auto said = Said();
        // The expected line must be the only one, and where none is expected even an unrelated
        // line fails the row.
        if (*c.line) {
            EXPECT_EQ(said, std::vector<std::string>{c.line}) << c.rule;
        } else {
            EXPECT_TRUE(said.empty()) << c.rule;
        }
    }
}

TEST_F(BackendRunTest, NoTokenOrNoServiceSendsNothing) {
    BackendFixture fixture(mRoot + "/fixture");
    ASSERT_TRUE(fixture.Ready());
    bool called = false;
    // There is no latch here: the flag is read straight after the call, so the callback has to run
    // before BackendSendRun returns. The flag becomes true only if all three values are the empty
    // outcome.
    BackendSendRun(12, "rec", [&](int status, UploadSaid said, const std::string& error) {
        called = status == 0 && said == UploadSaid::kNothing && error.empty();
    });
    EXPECT_TRUE(called);
    UseBackend(fixture.Base());
    // A token that is empty or holds a space, a tab or the DEL character counts as no token, so
    // nothing is sent although the service is there.
    for (const char* token : {"", "a b", "tab\t", "del\x7f"}) {
        mToken = token;
        called = false;
        BackendSendRun(12, "rec", [&](int status, UploadSaid said, const std::string& error) {
            called = status == 0 && said == UploadSaid::kNothing && error.empty();
        });
        EXPECT_TRUE(called) << token;
    }
    // Covers the call made without a service as well as the four with unusable tokens.
    EXPECT_TRUE(fixture.Requests().empty());
    EXPECT_TRUE(Said().size() == 1u);  // only the start-up line
}

TEST_F(BackendRunTest, BestTimesAreReadFromTheAnswer) {
    BackendFixture fixture(mRoot + "/fixture");
    ASSERT_TRUE(fixture.Ready());
    // Ticks come once as a string and once as a number, and both must be read. The second entry
    // has no run, which has to give an empty string.
    fixture.Put("levels/4.json",
                "{\"highscores\":[{\"player\":\"Ann\",\"ticks\":\"1234\",\"deaths\":2,\"run\":\"r1\"},"
                "{\"player\":\"Bo\",\"ticks\":99}]}");
    // An answer without a highscores field is a success with an empty list, not a failure.
    fixture.Put("levels/5.json", "{\"other\":1}");
    UseBackend(fixture.Base());
    struct Got {
        bool ok;
        std::vector<BackendHighscore> list;
    };
    auto ask = [](long long level) {
        Latch<Got> latch;
        BackendGetHighscores(level, [&latch](bool ok, const std::vector<BackendHighscore>& list) {
            latch.Set({ok, list});
        });
        // Zeroed first, so that ok is false if the wait fails.
        Got got{};
        EXPECT_TRUE(latch.Wait(got));
        return got;
    };
    // Level 0 is refused without a request, which the empty log confirms.
    Got zero = ask(0);
    EXPECT_FALSE(zero.ok);
    EXPECT_TRUE(zero.list.empty());
    EXPECT_TRUE(fixture.Requests().empty());
    Got four = ask(4);
    EXPECT_TRUE(four.ok);
    ASSERT_EQ(four.list.size(), 2u);
    EXPECT_EQ(four.list[0].player, "Ann");
    EXPECT_EQ(four.list[0].ticks, 1234);
    EXPECT_EQ(four.list[0].deaths, 2);
    EXPECT_EQ(four.list[0].run, "r1");
    EXPECT_EQ(four.list[1].run, "");
    Got five = ask(5);
    EXPECT_TRUE(five.ok);
    EXPECT_TRUE(five.list.empty());

    // The cache keeps a level's list once a download succeeded.
    AskHighscores(4);
    // Polls for about 5 seconds at most, 500 times 10 ms, because the cache call gives no callback
    // to wait on.
    for (int i = 0; i < 500 && !HighscoresKnown(4); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(HighscoresKnown(4));
    EXPECT_EQ(HighscoreCount(4), 2);
    // Recognisable values show that a failed lookup leaves its outputs alone. With two entries the
    // valid indexes are 0 and 1, so -1 and 2 are the nearest ones outside.
    String player("untouched");
    int ticks = -5;
    std::string run = "untouched";
    EXPECT_FALSE(HighscoreEntry(4, -1, &player, &ticks, &run));
    EXPECT_FALSE(HighscoreEntry(4, 2, &player, &ticks, &run));
    EXPECT_EQ(std::string(player.c()), "untouched");
    EXPECT_EQ(ticks, -5);
    EXPECT_TRUE(HighscoreEntry(4, 1, &player, &ticks, &run));
    EXPECT_EQ(std::string(player.c()), "Bo");
    EXPECT_EQ(ticks, 99);
}

TEST_F(BackendRunTest, ListingsAndTagNames) {
    // Each bit stands for one name, counted from the lowest: 5 has bits 0 and 2 set and gives kids
    // and hard. Bit 13 is the last with a name, so 0x3FFF gives all fourteen, while bits 14 and 63
    // add nothing.
    const std::tuple<unsigned long long, const char*> tags[] = {
        {5, "kids,hard"}, {1ull << 13, "glitchy"},
        {1ull << 14, ""}, {1ull << 63, ""},
        {0, ""},          {0x3FFF, "kids,easy,hard,insane,tricky,silly,arcade,prank,unfair,evil,rpg,tiny,huge,glitchy"},
    };
    for (const auto& [mask, names] : tags) EXPECT_EQ(BackendTagNames(mask), names) << mask;

    // Remembered before there is a service: the listing stays empty for now, but the value is kept
    // and shows up once the backend has started.
    BackendRememberLevel(7, {{"NAME", "First"}});
    EXPECT_EQ(std::string(BackendListing(7, "NAME").c()), "");  // no service
    mEnv.Set("QVX_API_URL", "http://127.0.0.1:9/api/v1");
    StartBackendPlazaro();
    EXPECT_EQ(std::string(BackendListing(7, "NAME").c()), "First");
    // A field given twice keeps its last value, so B replaces A, and the earlier First is gone
    // too. The comparison goes through a C string and so ends at the zero byte.
    BackendRememberLevel(7, {{"NAME", "A"}, {"AUTHOR", "Ann"}, {"NAME", std::string("B\0C", 3)}});
    EXPECT_EQ(std::string(BackendListing(7, "NAME").c()), "B");
    // Field names are case-sensitive, and an unknown field or an unknown level gives an empty
    // text, not an error.
    EXPECT_EQ(std::string(BackendListing(7, "name").c()), "");
    EXPECT_EQ(std::string(BackendListing(7, "STATUS").c()), "");
    EXPECT_EQ(std::string(BackendListing(8, "NAME").c()), "");
    EXPECT_EQ(std::string(BackendListing(7, "AUTHOR").c()), "Ann");
}
