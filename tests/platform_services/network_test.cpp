// HTTP transfers against a server on 127.0.0.1 that the test starts.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <random>

#include "engine/platform/network_core.h"
#include "tests/platform_services/platform_test_support.h"
#include "tests/support/loopback_server.h"
#include "tests/support/mapped_library.h"

using namespace platformtest;

namespace {

// Runs the blocking and threaded transfers of Network_Core against a loopback server and checks
// both what the caller gets back and what the server recorded. A case gives its server a handler
// that builds the reply, usually through Answer, makes the transfer, and then reads the recorded
// requests. Request turns the callback form into a blocking call, and Parts splits an uploaded
// form for comparison. The network is started before a case and not shut down after it, so the
// started state and the loaded libraries carry over within a process. Blocks that a transfer hands
// out are released by the case with std::free.
class PlatformHttp : public ::testing::Test {
protected:
    void SetUp() override { Network_Core::Startup(); }
    // A case has to wait for its threaded transfers before it returns, or the count is still above
    // zero here.
    void TearDown() override { EXPECT_EQ(Network_Core::GetPendingCount(), 0); }
};

HttpReply Answer(int status, const std::string& body) {
    HttpReply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

// The generator's sequence is fixed by the standard, so a seed gives the same bytes on every run.
// Zero bytes can occur among them, so results are compared by length and not as C strings.
std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
    return bytes;
}

struct RequestResult {
    // Stays -1 when no completion arrived, which keeps a timeout apart from the 0 that a failed
    // transfer reports.
    int status = -1;
    std::string reply;
};

// Runs RequestA and waits for its completion.
RequestResult Request(const std::string& method, const std::string& url, const std::vector<std::string>& headers,
                      const std::string& body) {
    // Shared with the callback because Request may give up after 30 seconds while the transfer
    // still runs; a promise on this stack would then be gone when the completion sets it.
    auto done = std::make_shared<std::promise<RequestResult>>();
    std::future<RequestResult> result = done->get_future();
    int started = Network_Core::RequestA(method, url, headers, body, [done](int status, const std::string& reply) {
        done->set_value(RequestResult{status, reply});
    });
    EXPECT_EQ(started, 0);
    if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return RequestResult{};
    return result.get();
}

struct Part {
    std::string headers;
    std::string content;
};

// The parts of a multipart/form-data body.
std::vector<Part> Parts(const HttpRequest& request) {
    std::vector<Part> parts;
    std::string type = request.Header("Content-Type");
    size_t at = type.find("boundary=");
    // A body of another type, or one without a boundary, gives an empty list, so callers check the
    // count before they index.
    if (type.rfind("multipart/form-data", 0) != 0 || at == std::string::npos) return parts;
    // Skips the nine characters of "boundary=" and takes the rest of the header, so the boundary
    // has to be the last parameter and unquoted. "boundary=abc" gives the delimiter "--abc".
    const std::string delimiter = "--" + type.substr(at + 9);
    const std::string& body = request.body;
    size_t pos = body.find(delimiter);
    while (pos != std::string::npos) {
        pos += delimiter.size();
        // Two dashes right after a delimiter mark the end of the form.
        if (body.compare(pos, 2, "--") == 0) break;
        size_t headersEnd = body.find("\r\n\r\n", pos);
        // When the blank line was not found, this search starts at npos and finds nothing either,
        // so both results can be tested together below.
        size_t next = body.find("\r\n" + delimiter, headersEnd);
        if (headersEnd == std::string::npos || next == std::string::npos) break;
        // The offsets skip the line break after the delimiter and the blank line after the
        // headers. In "--abc\r\nH: v\r\n\r\nhi\r\n--abc--" pos is 5, headersEnd 11 and next 17,
        // which gives four characters of headers from 7 and two of content from 15.
        parts.push_back(
            Part{body.substr(pos + 2, headersEnd - pos - 2), body.substr(headersEnd + 4, next - headersEnd - 4)});
        // Steps over the line break so that pos stands on the delimiter itself, as the top of the
        // loop expects.
        pos = next + 2;
    }
    return parts;
}

}  // namespace

TEST_F(PlatformHttp, DownloadsIntoANulTerminatedBlock) {
    const std::string big = RandomBytes(3 << 20, 7);
    // The handler reads big by reference, so big is declared first and outlives the server.
    LoopbackServer server([&](const HttpRequest& r) { return Answer(200, r.target == "/big" ? big : "hello"); });
    for (const std::string& expected : {std::string("hello"), big}) {
        char* data = nullptr;
        int size = -1;
        float progress = -1.0f;
        // Only "hello" has five characters or fewer, so the length picks the target that serves
        // the expected body.
        ASSERT_TRUE(Network_Core::Download(server.Url(expected.size() > 5 ? "/big" : "/small").c_str(), &data, &size,
                                           &progress));
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(size, static_cast<int>(expected.size()));
        EXPECT_EQ(std::memcmp(data, expected.data(), expected.size()), 0);
        // The terminator lies past the reported size, so the block holds at least size + 1 bytes.
        EXPECT_EQ(data[size], 0);
        EXPECT_EQ(progress, 1.0f);
        std::free(data);
    }
    EXPECT_EQ(server.Requests()[0].Header("User-Agent"), "Mozilla/5.0");
}

TEST_F(PlatformHttp, LibcurlLoadsAtTheFirstTransfer) {
    // Mapped libraries belong to the whole process, so after an earlier transfer the checks for
    // their absence would prove nothing.
    if (LibraryMapped("libcurl")) GTEST_SKIP() << "an earlier case of this process made a transfer";
    LoopbackServer server([](const HttpRequest&) { return Answer(200, "first"); });
    // Checked with the server already running and the network started, so neither of these may
    // bring the libraries in.
    EXPECT_FALSE(LibraryMapped("libcurl"));
    EXPECT_FALSE(LibraryMapped("libcrypto"));
    char* data = nullptr;
    int size = 0;
    ASSERT_TRUE(Network_Core::Download(server.Url("/first").c_str(), &data, &size, nullptr));
    EXPECT_EQ(std::string(data, static_cast<size_t>(size)), "first");
    std::free(data);
    EXPECT_TRUE(LibraryMapped("libcurl"));
}

// Whether OpenSSL still answers at exit, after every exit handler that was
// registered later (its own cleanup among them) has run.
void CheckTlsAtExit() {
    // RTLD_NOLOAD only finds a library that is already loaded, so a null handle means that the
    // transfer never brought it in.
    void* crypto = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_NOLOAD);
    auto init =
        crypto ? reinterpret_cast<int (*)(uint64_t, const void*)>(dlsym(crypto, "OPENSSL_init_crypto")) : nullptr;
    // OPENSSL_init_crypto returns 1 while the library is usable and 0 once its cleanup has run.
    // The exit code tells the outcomes apart: 0 for still up, 2 for not loaded, 3 for torn down or
    // without the function. _exit ends the process here without running the remaining handlers.
    _exit(!crypto ? 2 : init && init(0, nullptr) == 1 ? 0 : 3);
}

// OpenSSL's exit-time cleanup frees every thread's TLS state, a transfer
// thread's that is still ending included: the process ends with it up.
TEST_F(PlatformHttp, TheTlsLibraryIsNotTornDownAtExit) {
    // This style runs the test binary anew for the child, so the child does not inherit threads or
    // libraries from earlier cases.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit handlers run in reverse order of registration, so the check is registered before the
    // transfer loads anything and runs after handlers added by it. The check replaces the exit
    // code 1 with its own; code 4 means that the download itself failed.
    EXPECT_EXIT(
        {
            std::atexit(CheckTlsAtExit);
            {
                LoopbackServer server([](const HttpRequest&) { return Answer(200, "x"); });
                char* data = nullptr;
                int size = 0;
                if (!Network_Core::Download(server.Url("/x").c_str(), &data, &size, nullptr)) _exit(4);
                std::free(data);
            }
            std::exit(1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(PlatformHttp, AnEmptyBodyIsSuccessWithoutData) {
    LoopbackServer server([](const HttpRequest&) { return Answer(200, ""); });
    // A value that is not null shows that Download itself clears the pointer.
    char* data = reinterpret_cast<char*>(1);
    int size = -1;
    EXPECT_TRUE(Network_Core::Download(server.Url("/empty").c_str(), &data, &size, nullptr));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0);
}

TEST_F(PlatformHttp, FailedDownloadsReportNothing) {
    StdoutCapture capture;
    // One address refuses the connection and two use schemes other than HTTP; file and dict must
    // fail although libcurl can know such protocols.
    for (std::string url : {"http://127.0.0.1:" + std::to_string(LoopbackServer::RefusingPort()) + "/x",
                            std::string("file:///etc/hostname"), std::string("dict://127.0.0.1/x")}) {
        char* data = reinterpret_cast<char*>(1);
        int size = -1;
        EXPECT_FALSE(Network_Core::Download(url.c_str(), &data, &size, nullptr)) << url;
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(size, 0);
    }
    EXPECT_EQ(capture.Stop(), "CURL FAILED TO DOWNLOAD\nCURL FAILED TO DOWNLOAD\nCURL FAILED TO DOWNLOAD\n");
}

TEST_F(PlatformHttp, CancelAbortsARunningDownload) {
    const std::string body = RandomBytes(1 << 20, 3);
    LoopbackServer server([&](const HttpRequest& r) {
        HttpReply reply = Answer(200, body);
        // The test thread is blocked inside Download, so the cancel has to come from the server's
        // side. Only "/slow" has the hook, which lets "/again" run to its end.
        if (r.target == "/slow") reply.midway = [] { Network_Core::Cancel(); };
        return reply;
    });
    char* data = nullptr;
    int size = -1;
    StdoutCapture capture;
    EXPECT_FALSE(Network_Core::Download(server.Url("/slow").c_str(), &data, &size, nullptr));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(capture.Stop(), "CURL FAILED TO DOWNLOAD\n");
    // The next transfer clears the flag.
    ASSERT_TRUE(Network_Core::Download(server.Url("/again").c_str(), &data, &size, nullptr));
    EXPECT_EQ(size, static_cast<int>(body.size()));
    std::free(data);
}

TEST_F(PlatformHttp, ThreadedDownloadCallsItsCompletion) {
    LoopbackServer server([](const HttpRequest&) { return Answer(200, "threaded"); });
    struct Result {
        char* data = nullptr;
        int size = 0;
        std::promise<void> done;
    } result;
    ASSERT_EQ(Network_Core::DownloadA(
                  server.Url("/a").c_str(), &result.data, &result.size, nullptr,
                  [](void* p) { static_cast<Result*>(p)->done.set_value(); }, &result),
              0);
    // The completion fulfils the promise, so data and size are read only after this wait.
    ASSERT_EQ(result.done.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    ASSERT_EQ(result.size, 8);
    EXPECT_STREQ(result.data, "threaded");
    std::free(result.data);
}

TEST_F(PlatformHttp, NothingMovesBeforeStartup) {
    Network_Core::Shutdown();
    char* data = reinterpret_cast<char*>(1);
    int size = 5;
    EXPECT_FALSE(Network_Core::Download("http://127.0.0.1:1/", &data, &size, nullptr));
    // Before start-up the outputs keep their values, unlike after a failed transfer, which sets
    // them to null and 0.
    EXPECT_EQ(data, reinterpret_cast<char*>(1));
    EXPECT_EQ(size, 5);
    std::promise<void> done;
    // The completion is called even though nothing is transferred, so a caller waiting on it does
    // not hang.
    Network_Core::DownloadA(
        "http://127.0.0.1:1/", nullptr, nullptr, nullptr,
        [](void* p) { static_cast<std::promise<void>*>(p)->set_value(); }, &done);
    EXPECT_EQ(done.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    char* reply = nullptr;
    int replySize = 0;
    // data still holds the address 1, so Upload has to refuse before it reads the bytes.
    EXPECT_FALSE(Network_Core::Upload("http://127.0.0.1:1/", &data, &size, nullptr, &reply, &replySize));
    Network_Core::Startup();
    EXPECT_TRUE(Network_Core::gIsStarted);
}

TEST_F(PlatformHttp, RequestsPostTheirBodyUnlessTheMethodIsExactlyGET) {
    LoopbackServer server([](const HttpRequest&) { return Answer(200, "done"); });
    struct Case {
        const char* method;
        const char* body;
        bool sent;
    };
    // The method is compared with its case: "get" sends its payload while "GET" drops it. An empty
    // body still counts as sent, because a Content-Length header goes with it.
    const Case cases[] = {{"GET", "payload", false},
                          {"get", "payload", true},
                          {"POST", "", true},
                          {"PUT", "{\"a\":1}", true},
                          {"DELETE", "", true}};
    for (const Case& c : cases) {
        RequestResult result = Request(c.method, server.Url("/r"), {}, c.body);
        EXPECT_EQ(result.status, 200) << c.method;
        EXPECT_EQ(result.reply, "done");
        HttpRequest seen = server.Requests().back();
        EXPECT_EQ(seen.method, c.method);
        EXPECT_EQ(seen.Find("Content-Length"), c.sent) << c.method;
        EXPECT_EQ(seen.body, c.sent ? c.body : "") << c.method;
        EXPECT_EQ(seen.Header("User-Agent"), "Mozilla/5.0");
    }
}

TEST_F(PlatformHttp, RequestsSendTheirHeaderLinesInOrder) {
    LoopbackServer server([](const HttpRequest&) { return Answer(201, "{}"); });
    RequestResult result =
        Request("POST", server.Url("/api/v1/runs"),
                {"Authorization: Bearer t0ken", "Content-Type: application/json", "X-Extra: 1"}, "{\"run\":1}");
    EXPECT_EQ(result.status, 201);
    HttpRequest seen = server.Requests().back();
    EXPECT_EQ(seen.Header("Authorization"), "Bearer t0ken");
    EXPECT_EQ(seen.Header("Content-Type"), "application/json");
    // Compares positions in the header text; a missing Authorization line would give npos and fail
    // as well.
    EXPECT_LT(seen.headers.find("Authorization"), seen.headers.find("X-Extra"));
    EXPECT_EQ(seen.body, "{\"run\":1}");
}

TEST_F(PlatformHttp, HttpErrorsArriveWithTheirBodyAndFailuresAsZero) {
    LoopbackServer server([](const HttpRequest&) { return Answer(404, "no such run"); });
    RequestResult missing = Request("GET", server.Url("/runs/x"), {}, "");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.reply, "no such run");
    // A blocking download takes an error page as data.
    char* data = nullptr;
    int size = 0;
    EXPECT_TRUE(Network_Core::Download(server.Url("/x").c_str(), &data, &size, nullptr));
    EXPECT_STREQ(data, "no such run");
    std::free(data);

    int refused = LoopbackServer::RefusingPort();
    RequestResult failed = Request("POST", "http://127.0.0.1:" + std::to_string(refused) + "/", {}, "x");
    // Status 0 means that no HTTP answer came, so it cannot be confused with an error page such as
    // the 404 above.
    EXPECT_EQ(failed.status, 0);
    EXPECT_EQ(failed.reply, "");
    EXPECT_EQ(Request("GET", "file:///etc/hostname", {}, "").status, 0);
}

TEST_F(PlatformHttp, UploadsAFilePartAndTheQueryPairs) {
    LoopbackServer server([](const HttpRequest&) { return Answer(200, "stored"); });
    std::string bytes = RandomBytes(5000, 11);
    // A leading zero byte would make the content look empty to anything that measured it as a C
    // string.
    bytes[0] = 0;
    char* data = bytes.data();
    int size = static_cast<int>(bytes.size());
    char* reply = nullptr;
    int replySize = -1;
    float progress = -1.0f;
    std::string url = server.Url("/levels/7/runs?level=3&mode=x&flag");
    ASSERT_TRUE(Network_Core::Upload(url.c_str(), &data, &size, &progress, &reply, &replySize));
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(replySize, 6);
    EXPECT_STREQ(reply, "stored");
    EXPECT_EQ(progress, 1.0f);
    std::free(reply);

    HttpRequest seen = server.Requests().back();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.target, "/levels/7/runs?level=3&mode=x&flag");
    std::vector<Part> parts = Parts(seen);
    // The file comes first, then one part for each pair with a value: level and mode. "flag" has
    // no "=" and gets no part, though it stays in the request's target.
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_NE(parts[0].headers.find("Content-Disposition: form-data; name=\"upload_file\"; filename=\"file.dat\""),
              std::string::npos);
    EXPECT_NE(parts[0].headers.find("Content-Type: application/octet-stream"), std::string::npos);
    EXPECT_EQ(parts[0].content, bytes);
    EXPECT_NE(parts[1].headers.find("Content-Disposition: form-data; name=\"level\""), std::string::npos);
    EXPECT_NE(parts[1].headers.find("Content-Type: application/x-www-form-urlencoded"), std::string::npos);
    EXPECT_EQ(parts[1].content, "3");
    EXPECT_NE(parts[2].headers.find("name=\"mode\""), std::string::npos);
    EXPECT_EQ(parts[2].content, "x");

    // Replaces the default field and file names "upload_file" and "file.dat". The next address has
    // no query, so the file is the only part.
    Network_Core::SetUploadForms("replay", "run.qvxrec");
    ASSERT_TRUE(Network_Core::Upload(server.Url("/u").c_str(), &data, &size, nullptr, &reply, &replySize));
    std::free(reply);
    parts = Parts(server.Requests().back());
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_NE(parts[0].headers.find("name=\"replay\"; filename=\"run.qvxrec\""), std::string::npos);
}

TEST_F(PlatformHttp, ThreadedUploadSendsACopyOfTheData) {
    LoopbackServer server([](const HttpRequest&) { return Answer(200, "ok"); });
    struct Result {
        char* reply = nullptr;
        int replySize = 0;
        std::promise<void> done;
    } result;
    char* data = static_cast<char*>(std::malloc(4));
    std::memcpy(data, "abcd", 4);
    int size = 4;
    // UploadA reports success as true, whereas DownloadA above returns 0 for it.
    ASSERT_TRUE(Network_Core::UploadA(
        server.Url("/u").c_str(), &data, &size, nullptr, &result.reply, &result.replySize,
        [](void* p) { static_cast<Result*>(p)->done.set_value(); }, &result));
    // Overwritten and freed right after the call returns, so "abcd" can reach the server only from
    // a copy.
    std::memset(data, 'z', 4);
    std::free(data);
    ASSERT_EQ(result.done.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_STREQ(result.reply, "ok");
    std::free(result.reply);
    std::vector<Part> parts = Parts(server.Requests().back());
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].content, "abcd");
}
