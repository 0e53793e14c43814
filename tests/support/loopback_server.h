/*
 * Answers HTTP requests on a loopback port picked by the system, so transfer code can be exercised
 * without an outside network. The constructor binds, listens and starts one thread, which sleeps
 * in poll until a connection arrives or a byte comes through the wake pipe. A connection is read
 * up to the blank line, then up to its Content-Length; the request goes to the handler on that
 * same thread, is recorded under the lock, and only then answered. The destructor wakes and joins
 * the thread before it closes the descriptors.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for transfer tests and benchmarks:
// one connection at a time, each answered by a handler and closed. Every
// request is recorded with its raw bytes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platformtest {

struct HttpRequest {
    std::string method;
    std::string target;
    std::string headers;  // the header lines as received
    std::string body;

    // The value of a header (name compared ignoring case); false when absent.
    bool Find(const std::string& name, std::string* value = nullptr) const {
        size_t start = 0;
        while (start < headers.size()) {
            size_t end = headers.find("\r\n", start);
            if (end == std::string::npos) end = headers.size();
            std::string line = headers.substr(start, end - start);
            size_t colon = line.find(':');
            // The colon's index must equal the name's length: in "Content-Length: 5" it is 14, as
            // long as the name. That rules out longer and shorter names, keeps std::equal inside
            // the line, and skips a line without a colon.
            if (colon == name.size() && std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                })) {
                size_t v = line.find_first_not_of(' ', colon + 1);
                if (value) *value = v == std::string::npos ? std::string() : line.substr(v);
                return true;
            }
            // The last header line has no line break of its own, so end is then the full size,
            // start steps past it and the loop ends.
            start = end + 2;
        }
        return false;
    }
    // An absent header and an empty one both give an empty string; use Find where the difference
    // matters.
    std::string Header(const std::string& name) const {
        std::string value;
        Find(name, &value);
        return value;
    }
};

struct HttpReply {
    int status = 200;
    std::string body;
    // A large body shared between replies (used instead of body when set).
    std::shared_ptr<const std::string> shared;
    // Runs after half of the body went out; the rest follows.
    std::function<void()> midway;
};

class LoopbackServer {
public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;

    explicit LoopbackServer(Handler handler) : mHandler(std::move(handler)) {
        mListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(mListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 asks the system for a free port; getsockname below reads back which one it gave.
        address.sin_port = 0;
        bind(mListen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(mListen, 16);
        socklen_t length = sizeof address;
        getsockname(mListen, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = ntohs(address.sin_port);
        if (pipe(mWake) != 0) mWake[0] = mWake[1] = -1;
        // Started last, because Serve uses the listening socket, the pipe and the handler right
        // away.
        mThread = std::thread([this] { Serve(); });
    }
    ~LoopbackServer() {
        char stop = 1;
        // Serve polls without a timeout, so this byte is what ends it; a request already in
        // progress is finished first.
        if (write(mWake[1], &stop, 1) < 0) {
        }
        mThread.join();
        close(mListen);
        close(mWake[0]);
        close(mWake[1]);
    }

    int Port() const { return mPort; }
    std::string Url(const std::string& target) const { return "http://127.0.0.1:" + std::to_string(mPort) + target; }
    // Returns a copy, since the server thread may append meanwhile. A client that has received its
    // reply finds its request in here.
    std::vector<HttpRequest> Requests() {
        std::lock_guard<std::mutex> guard(mLock);
        return mRequests;
    }

    // A port on 127.0.0.1 where nothing listens.
    static int RefusingPort() {
        int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
        close(s);
        return ntohs(address.sin_port);
    }

private:
    void Serve() {
        for (;;) {
            pollfd fds[2] = {{mListen, POLLIN, 0}, {mWake[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) continue;
            // Checked before the listening socket, so a stop wins over a connection that is still
            // waiting.
            if (fds[1].revents) return;
            int client = accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            Handle(client);
            close(client);
        }
    }

    static bool SendAll(int fd, const char* data, size_t size) {
        while (size > 0) {
            // MSG_NOSIGNAL turns a client that hung up into an error return instead of a SIGPIPE
            // that would end the process. send may take only part of the data, hence the loop.
            ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
            if (n <= 0) return false;
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    void Handle(int client) {
        std::string in;
        char chunk[65536];
        size_t headerEnd;
        while ((headerEnd = in.find("\r\n\r\n")) == std::string::npos) {
            ssize_t n = recv(client, chunk, sizeof chunk, 0);
            // A client that closes before its headers are complete is neither handed to the
            // handler nor recorded.
            if (n <= 0) return;
            in.append(chunk, static_cast<size_t>(n));
        }
        HttpRequest request;
        size_t lineEnd = in.find("\r\n");
        std::string first = in.substr(0, lineEnd);
        size_t space = first.find(' ');
        request.method = first.substr(0, space);
        // The target lies between the first and the last space: in "GET /a HTTP/1.1" these are at
        // 3 and 6, which leaves 6 - 3 - 1 = 2 characters, "/a".
        request.target = first.substr(space + 1, first.rfind(' ') - space - 1);
        request.headers = in.substr(lineEnd + 2, headerEnd - lineEnd - 2);
        std::string body = in.substr(headerEnd + 4);
        // A client that sent this header may hold its body back until the interim answer comes, so
        // it must go out before the body is read.
        if (request.Header("Expect") == "100-continue") SendAll(client, "HTTP/1.1 100 Continue\r\n\r\n", 25);
        size_t want =
            request.Find("Content-Length") ? static_cast<size_t>(std::stoull(request.Header("Content-Length"))) : 0;
        while (body.size() < want) {
            ssize_t n = recv(client, chunk, sizeof chunk, 0);
            // A body cut short still reaches the handler and the record, with the bytes that
            // arrived.
            if (n <= 0) break;
            body.append(chunk, static_cast<size_t>(n));
        }
        request.body = body;
        HttpReply reply = mHandler(request);
        {
            // The handler has already run outside the lock, so it may call Requests itself; it
            // sees the earlier requests but not its own.
            std::lock_guard<std::mutex> guard(mLock);
            mRequests.push_back(request);
        }
        const std::string& content = reply.shared ? *reply.shared : reply.body;
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) +
                           " Status\r\nContent-Length: " + std::to_string(content.size()) +
                           "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
        if (!SendAll(client, head.data(), head.size())) return;
        // With midway set, 5 bytes go out as 2 and then 3. The head has already announced the full
        // length, so the client is still waiting for the rest while midway runs.
        size_t half = reply.midway ? content.size() / 2 : content.size();
        if (!SendAll(client, content.data(), half)) return;
        if (reply.midway) {
            reply.midway();
            SendAll(client, content.data() + half, content.size() - half);
        }
    }

    Handler mHandler;
    int mListen = -1;
    int mPort = 0;
    int mWake[2] = {-1, -1};
    std::mutex mLock;
    std::vector<HttpRequest> mRequests;
    std::thread mThread;
};

}  // namespace platformtest
