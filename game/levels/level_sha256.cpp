#include "game/levels/level_sha256.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "engine/foundation/host.h"
#include "engine/foundation/sha256.h"

namespace {

constexpr long long kMostHashedBytes = 64ll << 20;
// Files known at most: a folder of many thousands of levels is hashed once
// a run, not again by every list once it holds more files than are kept.
constexpr size_t kMostKnownShas = 1u << 16;

// What a stat says of a file's content: the same file at the same size and
// modification time.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    time_t seconds = 0;
    long nanoseconds = 0;

    static FileStamp Of(const struct stat& st) {
        return {st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    }
    bool operator==(const FileStamp&) const = default;
};

bool Unchanged(const struct stat& before, const struct stat& now) {
    return FileStamp::Of(before) == FileStamp::Of(now);
}

struct KnownSha {
    FileStamp stamp;
    std::string sha;
};

std::map<std::string, KnownSha>& KnownShas() {
    static std::map<std::string, KnownSha> known;
    return known;
}

}  // namespace

std::string LevelSha256(const std::string& bytes) { return Utils::HexOf(Utils::Sha256Bytes(bytes)); }

bool IsSha256Text(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

namespace {

void Remember(const std::string& real, const struct stat& st, const std::string& sha) {
    std::map<std::string, KnownSha>& known = KnownShas();
    if (known.size() >= kMostKnownShas) known.clear();
    known[real] = KnownSha{FileStamp::Of(st), sha};
}

std::string HashFile(const String& path, bool remember) {
    const std::string real = Host().FixPath(path.c());
    if (remember && !real.empty()) {
        // A file known as it stands is not opened.
        struct stat st;
        const auto found = KnownShas().find(real);
        if (found != KnownShas().end() && stat(real.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            found->second.stamp == FileStamp::Of(st))
            return found->second.sha;
    }
    if (real.empty()) {
        // A file the host keeps with no real path (a check's, in its memory).
        int count = 0;
        char* bytes = Host().DoesFileExist(path.c()) ? Host().ReadFile(path.c(), &count) : nullptr;
        if (!bytes) return std::string();
        const std::string sha = count >= 0 && count <= kMostHashedBytes
                                    ? LevelSha256(std::string(bytes, static_cast<size_t>(count)))
                                    : std::string();
        delete[] bytes;
        return sha;
    }
    const int fd = open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::string();
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMostHashedBytes) {
        close(fd);
        return std::string();
    }
    Utils::Sha256 hash;
    char block[65536];
    long long total = 0;
    bool whole = true;
    for (;;) {
        const ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) whole = false;
        if (n <= 0) break;
        total += n;
        if (total > kMostHashedBytes) {
            whole = false;
            break;
        }
        hash.Add(block, static_cast<size_t>(n));
    }
    // Read as it stood when looked at: a file that changed meanwhile is
    // hashed again the next time.
    struct stat after;
    const bool still = fstat(fd, &after) == 0 && Unchanged(st, after);
    close(fd);
    if (!whole || total != st.st_size) return std::string();
    const Utils::Sha256Digest digest = hash.Finish();
    const std::string sha = Utils::HexOf(std::string(reinterpret_cast<const char*>(digest.data()), digest.size()));
    if (remember && still) Remember(real, st, sha);
    return sha;
}

}  // namespace

void KnowLevelFileSha256(const std::string& real, const struct stat& st, const std::string& sha) {
    struct stat now;
    if (real.empty() || !S_ISREG(st.st_mode) || stat(real.c_str(), &now) != 0) return;
    if (Unchanged(st, now)) Remember(real, st, sha);
}

std::string LevelFileSha256(const String& path) { return HashFile(path, false); }

std::string KnownLevelFileSha256(const String& path) { return HashFile(path, true); }
