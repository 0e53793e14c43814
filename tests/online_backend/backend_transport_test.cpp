/*
 * Checks how the client settles on a backend address, account and time limits, and how it judges
 * what a service sends back. The config tests feed text to the parser or write a sandbox
 * backend.cfg, call StartBackendPlazaro and compare gBackend with the console lines. The transport
 * tests start a local BackendFixture, give it files or faults, point the client at it with
 * UseBackend and then fetch. Replies come through callbacks, so small helpers wait on a Latch and
 * hand the reply back as a plain value. The console lines are shared, lock-guarded state, cleared
 * wherever a test counts what a single step said.
 */
#include <chrono>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "game/online/json.h"
#include "tests/online_backend/online_support.h"

using namespace online_support;
using backend_fixture::BackendFixture;

namespace {

// The defaults stand for failure, so a result that no callback filled doesn't read as a success.
struct GetResult {
    bool ok = false;
    std::string answer;
};

// Makes Get blocking: the callback sets the latch and Wait copies the pair into result. A failed
// wait is recorded by EXPECT_TRUE but doesn't end the test, so callers still get a value to
// compare.
GetResult RunGet(const std::string& path, size_t cap = kBackendFileCap) {
    Latch<GetResult> latch;
    Get(
        path,
        [&latch](bool ok, const std::string& answer) {
            latch.Set({ok, answer});
        },
        cap);
    GetResult result;
    EXPECT_TRUE(latch.Wait(result));
    return result;
}

// Same wait as RunGet, over GetJson. Here answer is the text of the parsed value, not the raw
// body; the callers look at ok, which is false when the body isn't JSON.
GetResult RunGetJson(const std::string& path) {
    Latch<GetResult> latch;
    GetJson(path, [&latch](bool ok, const Json& value) { latch.Set({ok, value.text}); });
    GetResult result;
    EXPECT_TRUE(latch.Wait(result));
    return result;
}

// Reads one member of a line from the fixture's request log. A line that doesn't parse gives a
// marker text, so a failed comparison shows its cause instead of an empty string.
std::string Field(const std::string& line, const char* key) {
    Json value;
    if (!ParseJson(line, value)) return "<bad log line>";
    return value[key].text;
}

// Decodes with the system's base64 tool, so the client's encoder is checked against something
// other than itself. The text stands in single quotes in a shell command, so it must hold no
// single quote; the Base64 alphabet has none.
std::string Decode64(const std::string& text) {
    std::string command = "printf '%s' '" + text + "' | base64 -d";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[256];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// Keeps the whole reply, with its status and fault, where RunGet keeps just the verdict and the
// text. The nullptr means that no progress is counted.
BackendReply RunFetch(const std::string& path) {
    Latch<BackendReply> latch;
    Fetch(path, kBackendFileCap, nullptr, [&latch](const BackendReply& reply) { latch.Set(reply); });
    BackendReply reply;
    EXPECT_TRUE(latch.Wait(reply));
    return reply;
}

// A text as it stands inside a JSON string.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Quotes and backslashes are enough for the record used below. A control character such as
        // a newline would pass through as it is and make the surrounding JSON invalid.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// Both suites share OnlineTest's setup; the separate names let a gtest filter run configuration or
// transport alone.
class BackendConfigTest : public OnlineTest {};
class BackendTransportTest : public OnlineTest {};

}  // namespace

TEST_F(BackendConfigTest, LinesOfTheFileTakeEffectOrAreLogged) {
    struct Case {
        const char* text;
        const char* url;
        const char* user;
        const char* said;  // one console line, or "" for none
    };
    // The rows pin the parser's rules: names are case-sensitive, a line without '=' is dropped
    // silently, and a later line wins even when its value is empty, as "user = x" then "user ="
    // shows. The last row has tabs, blanks and carriage returns trimmed from both sides of the
    // value. Its trailing slash survives the parse; the url has lost it once StartBackendPlazaro
    // has run.
    const Case cases[] = {
        {"  # url = x", "", "", ""},
        {"URL = x", "", "", "Backend: backend.cfg: unknown setting \"URL\""},
        {"url", "", "", ""},
        {"user = x\nuser =", "", "", ""},
        {"=x", "", "", "Backend: backend.cfg: unknown setting \"\""},
        {"url = a\nurl = b", "b", "", ""},
        {"url\t=\t http://h/api/v1/ \r\nuser = me \r\n\r\npassword= pw\r", "http://h/api/v1/", "me", ""},
    };
    for (const Case& c : cases) {
        {
            // Cleared for each row, so that the count below is of this row's lines alone. The
            // guard's block ends before the parse, so the lock isn't held while the code under
            // test may log.
            std::lock_guard<std::mutex> guard(LinesLock());
            Lines().clear();
        }
        BackendConfig cfg;
        ParseBackendCfg(c.text, cfg);
        EXPECT_EQ(cfg.url, c.url) << c.text;
        EXPECT_EQ(cfg.user, c.user) << c.text;
        const auto said = Said();
        if (*c.said) {
            // ASSERT rather than EXPECT: with no line logged, said[0] would read past the end of
            // an empty list.
            ASSERT_EQ(said.size(), 1u) << c.text;
            EXPECT_EQ(said[0], c.said);
        } else {
            EXPECT_TRUE(said.empty()) << c.text << ": " << (said.empty() ? "" : said[0]);
        }
    }
}

TEST_F(BackendConfigTest, FileWithCrLfBlanksAndSlashIsReadAndNamed) {
    WriteSandbox("backend.cfg",
                 "# the test service\r\nurl = http://127.0.0.1:9/api/v1//\r\n\r\nuser = me\r\npassword = pw\r\n");
    // Mode 0600 keeps the warning about a readable password out of the console, which is compared
    // as a whole list below.
    chmod(Sandbox("backend.cfg").c_str(), 0600);
    StartBackendPlazaro();
    EXPECT_TRUE(IsBackendPlazaro());
    // Both trailing slashes are gone. Request paths begin with their own slash, so one left here
    // would be doubled in the address.
    EXPECT_EQ(gBackend.url, "http://127.0.0.1:9/api/v1");
    EXPECT_EQ(gBackend.user, "me");
    EXPECT_EQ(gBackend.password, "pw");
    EXPECT_GE(gBackendLock, 0);
    EXPECT_EQ(Said(), std::vector<std::string>{"Plazaro: levels from the backend at http://127.0.0.1:9/api/v1 (from "
                                               "backend.cfg), with a user and password"});
}

TEST_F(BackendConfigTest, AReadablePasswordFileAsksForChmod) {
    const char kAsk[] = "Backend: backend.cfg holds a password that others can read; chmod 600 it";
    WriteSandbox("backend.cfg", "url=http://127.0.0.1:9/api/v1\npassword=pw\n");
    chmod(Sandbox("backend.cfg").c_str(), 0644);
    StartBackendPlazaro();
    EXPECT_TRUE(SaidLine(kAsk));
    // The warning doesn't stop the start: the password is taken from the file all the same.
    EXPECT_EQ(gBackend.password, "pw");
    {
        // Without this, the warning of the first start would still be found after the second and
        // the last check would fail.
        std::lock_guard<std::mutex> guard(LinesLock());
        Lines().clear();
    }
    chmod(Sandbox("backend.cfg").c_str(), 0600);
    StartBackendPlazaro();
    EXPECT_FALSE(SaidLine(kAsk));
}

// An empty variable counts as unset, so the first start takes the file's url. The second start
// finds both and takes the variable, and the console line names it as the source.
TEST_F(BackendConfigTest, EnvironmentWinsOverTheFileWhenNotEmpty) {
    WriteSandbox("backend.cfg", "url=http://127.0.0.1:9/file\n");
    chmod(Sandbox("backend.cfg").c_str(), 0600);
    mEnv.Set("QVX_API_URL", "");
    StartBackendPlazaro();
    EXPECT_EQ(gBackend.url, "http://127.0.0.1:9/file");
    ResetBackendForTests();
    mEnv.Set("QVX_API_URL", "https://example.org/api/v1/");
    StartBackendPlazaro();
    EXPECT_EQ(gBackend.url, "https://example.org/api/v1");
    EXPECT_TRUE(SaidLine("Plazaro: levels from the backend at https://example.org/api/v1 (from QVX_API_URL)"));
}

TEST_F(BackendConfigTest, NothingConfigured) {
    // Only slashes count as empty; the built-in default is empty here.
    mEnv.Set("QVX_API_URL", "///");
    StartBackendPlazaro();
    EXPECT_FALSE(IsBackendPlazaro());
    EXPECT_GE(gBackendLock, 0);
    EXPECT_EQ(Said(), std::vector<std::string>{"Plazaro: no level-sharing service is configured, so community levels "
                                               "and shared runs are off"});
    // Both "0" and the empty value leave the console line on. The value "1", tried below, silences
    // it, while the backend is off either way.
    for (const char* hidden : {"0", ""}) {
        {
            std::lock_guard<std::mutex> guard(LinesLock());
            Lines().clear();
        }
        mEnv.Set("ZTP_HIDDEN", hidden);
        StartBackendPlazaro();
        EXPECT_EQ(Said().size(), 1u) << hidden;
    }
    {
        std::lock_guard<std::mutex> guard(LinesLock());
        Lines().clear();
    }
    mEnv.Set("ZTP_HIDDEN", "1");
    StartBackendPlazaro();
    EXPECT_FALSE(IsBackendPlazaro());
    EXPECT_TRUE(Said().empty());
}

TEST_F(BackendConfigTest, OtherSchemesAreRefused) {
    mEnv.Set("QVX_API_URL", "ftp://127.0.0.1/api/v1");
    StartBackendPlazaro();
    EXPECT_FALSE(IsBackendPlazaro());
    ASSERT_EQ(Said().size(), 1u);
    EXPECT_NE(Said()[0].find("neither http:// nor https://"), std::string::npos);
}

TEST_F(BackendConfigTest, SecretsGoOnlyOverHttpsOrToThisMachine) {
    const std::tuple<const char*, bool> cases[] = {
        {"https://example.org/api/v1", true},  {"http://127.0.0.1:80/api", true},
        {"http://localhost/api", true},        {"http://[::1]:8080/api", true},
        {"http://example.org/api/v1", false},  {"http://127.0.0.1.example.org/a", false},
        {"http://u:p@example.org/api", false}, {"http://localhost.evil/api", false},
    };
    for (const auto& [url, may] : cases) EXPECT_EQ(BackendMaySendSecrets(url), may) << url;
    mEnv.Set("QVX_API_USER", "me");
    mEnv.Set("QVX_API_URL", "http://example.org/api/v1");
    StartBackendPlazaro();
    EXPECT_TRUE(
        SaidLine("Backend: the address is plain http to another machine, so no user, password or sign-in is "
                 "sent"));
}

TEST_F(BackendConfigTest, LoggedAddressesLoseTheirAccount) {
    // The account is cut from the host part alone; an @ in the query, as in the next line, stays.
    EXPECT_EQ(BackendLoggedUrl("https://a:b@h.org/api/v1"), "https://h.org/api/v1");
    EXPECT_EQ(BackendLoggedUrl("https://h.org/api/v1?x=a@b"), "https://h.org/api/v1?x=a@b");
    // 4 + 300 = 304 characters go in and 200 come out. The next line shows each control character
    // replaced by one '?', so an answer that holds a newline still fits on one console line.
    EXPECT_EQ(BackendLogSnippet(std::string("a\nb\x7f") + std::string(300, 'x')).size(), 200u);
    EXPECT_EQ(BackendLogSnippet("a\nb\x01"), "a?b?");
}

TEST_F(BackendConfigTest, URLEncodeMatchesPythonQuote) {
    std::string all;
    // Covers the byte values 1 to 255, beyond ASCII too; byte 0 is left out.
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    std::string hex;
    for (unsigned char c : all) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", c);
        hex += two;
    }
    // The bytes travel as hex because raw quotes, dollars or newlines would be changed by the
    // shell. Python's quote leaves '/' alone by default; the explicit safe list makes it encode
    // the slash as well.
    const std::string command =
        "python3 -c \"import sys,urllib.parse; sys.stdout.write(urllib.parse.quote(bytes.fromhex('" + hex +
        "'), safe='-._~'))\"";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string expected;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) expected.append(buffer, n);
    pclose(pipe);
    EXPECT_EQ(URLEncode(all), expected);
    EXPECT_EQ(URLEncode("a b+"), "a%20b%2B");
    EXPECT_EQ(URLEncode("p:w"), "p%3Aw");
}

TEST_F(BackendConfigTest, NumbersIgnoreTheLocaleAndClamp) {
    // Leading blanks and a sign are accepted, reading stops at the first character that isn't a
    // digit ("1.5" gives 1), and no digits give 0. Values beyond 64 bits clamp to the nearest
    // limit. The lowest value is written as a subtraction because its magnitude doesn't fit a long
    // long literal.
    const std::tuple<const char*, long long> cases[] = {
        {"17", 17},
        {"  -42x", -42},
        {"+7", 7},
        {"abc", 0},
        {"", 0},
        {"99999999999999999999", 9223372036854775807LL},
        {"-99999999999999999999", -9223372036854775807LL - 1},
        {"1.5", 1},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(BackendToInt64(text), value) << text;
    // 4294967297 is 2^32 + 1, and the result is 1: the 32-bit reading keeps the low 32 bits and
    // doesn't clamp as the 64-bit one does.
    EXPECT_EQ(BackendToInt32("4294967297"), 1);
    EXPECT_EQ(BackendToInt32("1234"), 1234);
}

TEST_F(BackendTransportTest, AccountArrivesAsBasicAndAnswersAreJudged) {
    // The blank, the plus and the colon are characters that a wrong encoding would change. Basic
    // joins user and password with a colon and splits at the first one, so the password may hold
    // another.
    BackendFixture fixture(mRoot + "/fixture", {"--user", "a b+", "--password", "p:w"});
    ASSERT_TRUE(fixture.Ready());
    fixture.Put("levels/5.json", "{\"highscores\":[]}");
    // /err and /spaced both answer 200 with an error member, yet Get fails the first and accepts
    // the second, which has a blank before the colon and a number as its value. /blank and /trail
    // are no whole JSON document: "{} x" begins as one but has text after it.
    fixture.Faults(
        "{\"/api/v1/err\":{\"status\":200,\"body\":\"{\\\"error\\\":\\\"x\\\"}\"},"
        "\"/api/v1/html\":{\"status\":500,\"body\":\"<html><body>Internal error</body></html>\"},"
        "\"/api/v1/blank\":{\"status\":200,\"body\":\"   \"},"
        "\"/api/v1/trail\":{\"status\":200,\"body\":\"{} x\"},"
        "\"/api/v1/spaced\":{\"status\":200,\"body\":\"{\\\"error\\\" :1}\"}}");
    UseBackend(fixture.Base(), "a b+", "p:w");

    GetResult good = RunGet("/levels/5/highscores");
    EXPECT_TRUE(good.ok);
    EXPECT_EQ(good.answer, "{\"highscores\":[]}");
    ASSERT_TRUE(fixture.WaitRequests(1));
    const std::string auth = Field(fixture.Requests()[0], "authorization");
    ASSERT_EQ(auth.compare(0, 6, "Basic "), 0) << auth;
    EXPECT_EQ(Decode64(auth.substr(6)), "a b+:p:w");

    GetResult error = RunGet("/err");
    EXPECT_FALSE(error.ok);
    // A failed Get still hands over the body, so the caller can see what the service complained
    // of.
    EXPECT_EQ(error.answer, "{\"error\":\"x\"}");
    EXPECT_TRUE(SaidLine("Backend: " + fixture.Base() + "/err: {\"error\":\"x\"}"));

    // A status other than 2xx is the service's failure, whatever it sent.
    const GetResult html = RunGet("/html");
    EXPECT_FALSE(html.ok);
    EXPECT_TRUE(
        SaidLine("Backend: " + fixture.Base() + "/html answered 500: <html><body>Internal error</body></html>"));
    EXPECT_FALSE(RunGetJson("/html").ok);
    EXPECT_TRUE(RunGet("/spaced").ok);
    for (const char* path : {"/blank", "/trail"}) {
        EXPECT_FALSE(RunGetJson(path).ok) << path;
        EXPECT_TRUE(SaidLine("Backend: the answer to " + fixture.Base() + path +
                             " is not JSON (is QVX_API_URL the API address, ending in /api/v1?)"))
            << path;
    }
    // Neither the password nor its encoding reaches the console.
    for (const std::string& line : Said()) {
        EXPECT_EQ(line.find("p:w"), std::string::npos) << line;
        EXPECT_EQ(line.find("p%3Aw"), std::string::npos) << line;
    }
}

// Every shape of a lying, broken or stuck service, asked at once: what came,
// the console's line and what the player is told. Only a whole 2xx answer
// is one; a timeout is never told as an answer that isn't there.
TEST_F(BackendTransportTest, HostileShapesAreToldAsTheServicesFailure) {
    using Network_Core::TransferFault;
    BackendFixture fixture(mRoot + "/fixture");
    ASSERT_TRUE(fixture.Ready());
    // The target of the /moved redirect. Its request log must stay empty, which shows that the
    // redirect wasn't followed.
    BackendFixture second(mRoot + "/second");
    ASSERT_TRUE(second.Ready());
    // Looks like a proper record and is sent with 500 and 301, so those cases fail if a good body
    // can outweigh a bad status.
    const std::string record = R"({"player":"x","level":{"id":7}})";
    fixture.Faults(
        "{\"/api/v1/close\":{\"close\":true},\"/api/v1/cut\":{\"cut\":true},"
        "\"/api/v1/big\":{\"oversize\":1048577},\"/api/v1/fits\":{\"oversize\":1048576},"
        "\"/api/v1/hang\":{\"hang\":true},\"/api/v1/stall\":{\"stall_after\":5,\"body\":\"0123456789\"},"
        "\"/api/v1/slow\":{\"trickle\":1,\"body\":\"0123456789\"},"
        "\"/api/v1/steady\":{\"trickle\":4,\"body\":\"01234567\"},"
        "\"/api/v1/e503\":{\"status\":503,\"body\":\"<html>Service Unavailable</html>\"},"
        "\"/api/v1/e500\":{\"status\":500,\"body\":\"" +
        Escaped(record) + "\"},\"/api/v1/e301\":{\"status\":301,\"body\":\"" + Escaped(record) +
        "\"},\"/api/v1/e404\":{\"status\":404,\"body\":\"<html>Not Found</html>\"},"
        "\"/api/v1/e429\":{\"status\":429,\"body\":\"{}\"},"
        "\"/api/v1/moved\":{\"location\":\"" +
        second.Base() + "/levels/1/highscores\"},\"/api/v1/file\":{\"location\":\"file:///etc/passwd\"}}");
    UseBackend(fixture.Base());
    // Two seconds without a byte, or four in all, end a request.
    SetBackendTimeLimits(2, 4, 2);
    struct Case {
        const char* path;
        bool ok;
        int status;
        TransferFault fault;
        std::string said;  // after "Backend: " and the address
        std::string told;  // BackendFailureText
    };
    // The order counts: counts[0] and counts[5] below are /steady and /stall, so new rows belong
    // at the end. An empty said skips the console check; the line for /big has another form and is
    // checked after the loop. /slow keeps sending, so the total limit ends it and not the limit
    // for silence.
    const Case cases[] = {
        {"/steady", true, 200, TransferFault::None, "", ""},
        {"/fits", true, 200, TransferFault::None, "", ""},
        {"/close", false, 0, TransferFault::NoAnswer, ": the service took the request but sent no answer",
         "THE LEVEL-SHARING SERVICE ISN'T ANSWERING."},
        {"/hang", false, 0, TransferFault::NoAnswer, ": the service took the request but sent no answer",
         "THE LEVEL-SHARING SERVICE ISN'T ANSWERING."},
        {"/cut", false, 200, TransferFault::Cut, ": the answer broke off after 10 bytes",
         "THE DOWNLOAD FROM THE LEVEL-SHARING SERVICE WAS CUT OFF."},
        {"/stall", false, 200, TransferFault::Stalled, ": the answer stopped coming after 5 bytes",
         "THE LEVEL-SHARING SERVICE STOPPED ANSWERING IN THE MIDDLE OF THE DOWNLOAD."},
        {"/slow", false, 200, TransferFault::TooSlow, ": the answer took longer than 4 seconds",
         "THE LEVEL-SHARING SERVICE IS TOO SLOW: THE DOWNLOAD DIDN'T END IN TIME."},
        {"/big", false, 200, TransferFault::TooLarge, "",
         "THE LEVEL-SHARING SERVICE SENT MORE THAN A REPLAY CAN HOLD."},
        {"/e503", false, 503, TransferFault::None, " answered 503: <html>Service Unavailable</html>",
         "THE LEVEL-SHARING SERVICE ANSWERED WITH AN ERROR (503)."},
        {"/e500", false, 500, TransferFault::None, " answered 500: " + record,
         "THE LEVEL-SHARING SERVICE ANSWERED WITH AN ERROR (500)."},
        {"/e301", false, 301, TransferFault::None, " answered 301: " + record,
         "THE LEVEL-SHARING SERVICE ANSWERED WITH AN ERROR (301)."},
        {"/e404", false, 404, TransferFault::None, " answered 404: <html>Not Found</html>",
         "THE LEVEL-SHARING SERVICE ANSWERED WITH AN ERROR (404)."},
        {"/e429", false, 429, TransferFault::None, " answered 429: {}",
         "THE LEVEL-SHARING SERVICE ANSWERED WITH AN ERROR (429)."},
        // Redirects are not followed: to another host, nor to a file.
        {"/moved", false, 307, TransferFault::None,
         " answered 307: ", "THE LEVEL-SHARING SERVICE ANSWERED WITH AN ERROR (307)."},
        {"/file", false, 307, TransferFault::None,
         " answered 307: ", "THE LEVEL-SHARING SERVICE ANSWERED WITH AN ERROR (307)."},
    };
    // Each callback holds a plain pointer to its latch. The unique_ptr keeps that address fixed
    // while the vector grows, and the latches live until the waits below are done.
    std::vector<std::unique_ptr<Latch<BackendReply>>> latches;
    std::vector<std::shared_ptr<Network_Core::TransferProgress>> counts;
    const auto start = std::chrono::steady_clock::now();
    for (const Case& c : cases) {
        latches.push_back(std::make_unique<Latch<BackendReply>>());
        counts.push_back(std::make_shared<Network_Core::TransferProgress>());
        Latch<BackendReply>* latch = latches.back().get();
        // /fits fills the cap of 1048576 bytes exactly and passes; /big is one byte longer and
        // fails.
        Fetch(c.path, std::string(c.path) == "/fits" || std::string(c.path) == "/big" ? 1048576 : kBackendFileCap,
              counts.back(), [latch](const BackendReply& reply) { latch->Set(reply); });
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.path);
        BackendReply reply;
        ASSERT_TRUE(latches[i]->Wait(reply));
        // The status alone doesn't settle it: /cut, /stall, /slow and /big all have status 200 and
        // fail by their fault, while /e503 has no fault and fails by its status.
        EXPECT_EQ(reply.ok, c.ok);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.fault, c.fault);
        EXPECT_EQ(BackendFailureText(reply), c.told);
        if (!c.said.empty()) {
            EXPECT_TRUE(SaidLine("Backend: " + fixture.Base() + c.path + c.said));
        }
    }
    // Every request ended within its limits, all at once.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    EXPECT_EQ(counts[0]->received.load(), 8);
    // /stall announced 10 bytes and sent 5, so the two counters differ where the transfer broke
    // off.
    EXPECT_EQ(counts[5]->received.load(), 5);
    EXPECT_EQ(counts[5]->expected.load(), 10);
    EXPECT_TRUE(SaidLine("Backend: the answer to " + fixture.Base() + "/big is larger than 1048576 bytes"));
    EXPECT_TRUE(second.Requests().empty());

    // A service that isn't there at all.
    fixture.Stop();
    const BackendReply gone = RunFetch("/levels/1/highscores");
    // With the fixture stopped, the request can't be handed over at all. That is told apart from
    // NoAnswer, where the service took the request and then sent nothing.
    EXPECT_EQ(gone.fault, TransferFault::Unreachable);
    EXPECT_EQ(BackendFailureText(gone), "THE LEVEL-SHARING SERVICE CAN'T BE REACHED.");
    EXPECT_TRUE(SaidLine("Backend: no answer to " + fixture.Base() +
                         "/levels/1/highscores (is the backend running? the user and password right?)"));
}

// The patience sets every limit, and the environment's overrides it only
// within 1 to 60 seconds.
TEST_F(BackendTransportTest, PatienceSetsTheLimits) {
    EXPECT_EQ(BackendPatience(), 10);
    struct Case {
        const char* value;
        long patience;
    };
    for (const Case& c : {Case{"2", 2}, Case{"0", 10}, Case{"61", 10}, Case{"x", 10}, Case{"60", 60}}) {
        ScopedEnv env;
        env.Set("QVX_API_PATIENCE", c.value);
        env.Set("QVX_API_URL", "http://127.0.0.1:9/api/v1");
        // Back to the default in each round. Otherwise the 2 of the first round would still be in
        // force when "0" is ignored, and the expected 10 wouldn't show.
        SetBackendPatience(kBackendPatience);
        StartBackendPlazaro();
        EXPECT_EQ(BackendPatience(), c.patience) << c.value;
    }
}

TEST_F(BackendTransportTest, SelfSignedCertificateIsRefusedBeforeAnythingIsSent) {
    if (system("openssl version >/dev/null 2>&1") != 0) GTEST_SKIP() << "openssl is not installed";
    const std::string cert = mRoot + "/cert.pem", key = mRoot + "/key.pem";
    // With -nodes the key is written without a passphrase, so the fixture can load it unattended.
    // Nothing has signed the certificate but its own key, so no chain leads to a known authority.
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + key +
                             " -out " + cert + " >/dev/null 2>&1";
    ASSERT_EQ(system(make.c_str()), 0);
    BackendFixture fixture(mRoot + "/fixture", {"--tls", cert, key});
    ASSERT_TRUE(fixture.Ready());
    UseBackend(fixture.Base("https"), "me", "secret");
    GetResult result = RunGet("/levels/1/highscores");
    EXPECT_FALSE(result.ok);
    // A failed result alone would prove little, as a refused account fails too. The empty log
    // shows that the connection ended before any request, and with it the account, was sent.
    EXPECT_TRUE(fixture.Requests().empty());
}
