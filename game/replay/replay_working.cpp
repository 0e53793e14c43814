// The working files of a replay (the headless check's level copies and
// saves, the viewer's level and saves): noted before they are written in a
// note of the process, removed when the replay ends, and swept by a later
// start when the process that wrote them never ended cleanly.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "game/replay/replay.h"

namespace {

constexpr const char kNotePrefix[] = "replay_working_";
constexpr const char kNoteSuffix[] = ".txt";

struct WorkingFile {
    std::string path;  // virtual
    bool save = false;
    uint64_t size = 0;  // a level: the bytes it was written with
    uint64_t hash = 0;
};

std::vector<WorkingFile> gFiles;
std::vector<std::string> gFolders;
// What the note already lists (it only grows).
std::set<std::string> gNoted;
int gNoteFd = -1;
std::string gNoteReal;

uint64_t Fnv64(const char* bytes, size_t size) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i) {
        h ^= static_cast<unsigned char>(bytes[i]);
        h *= 1099511628211ull;
    }
    return h;
}

std::string NoteName(long pid) { return kNotePrefix + std::to_string(pid) + kNoteSuffix; }

// The process id of a note's file name; 0 when it is none.
long NotePid(const char* name) {
    const size_t prefix = sizeof kNotePrefix - 1;
    const size_t suffix = sizeof kNoteSuffix - 1;
    const size_t n = std::strlen(name);
    if (n <= prefix + suffix || std::strncmp(name, kNotePrefix, prefix) != 0 ||
        std::strcmp(name + n - suffix, kNoteSuffix) != 0)
        return 0;
    long pid = 0;
    for (size_t i = prefix; i < n - suffix; ++i) {
        if (name[i] < '0' || name[i] > '9' || pid > 99999999) return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

bool ProcessRuns(long pid) {
    if (pid == static_cast<long>(getpid())) return true;
    if (pid <= 0 || pid > 0x3FFFFFFF) return false;
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// A path a note may name: in the per-user folder, never above it.
bool SandboxPath(const std::string& path) {
    if (path.compare(0, 10, "sandbox://") != 0 || path.size() == 10) return false;
    if (path.find("..") != std::string::npos || path.find(':', 10) != std::string::npos) return false;
    for (unsigned char c : path)
        if (c < 32) return false;
    return true;
}

// A save under a replay's own name ("replay_N.sav", "replayview_N.sav").
bool ReplaySaveName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string name = path.substr(slash + 1);
    return name.compare(0, 6, "replay") == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".sav") == 0;
}

// Whether the real file holds exactly size bytes whose hash is hash.
bool Holds(const std::string& real, uint64_t size, uint64_t hash) {
    struct stat info {};
    if (stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || static_cast<uint64_t>(info.st_size) != size)
        return false;
    const int fd = open(real.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    uint64_t h = 1469598103934665603ull;
    uint64_t total = 0;
    char block[65536];
    ssize_t got;
    while ((got = read(fd, block, sizeof block)) > 0) {
        for (ssize_t i = 0; i < got; ++i) {
            h ^= static_cast<unsigned char>(block[i]);
            h *= 1099511628211ull;
        }
        total += static_cast<uint64_t>(got);
    }
    close(fd);
    return got == 0 && total == size && h == hash;
}

// Appends a line to this process's note, made when first needed.
void Note(const std::string& line) {
    if (gNoteFd < 0) {
        gNoteReal = Host().FixPath(("sandbox://" + NoteName(static_cast<long>(getpid()))).c_str());
        if (gNoteReal.empty()) return;
        Host().MakeDirectory("sandbox://");
        gNoteFd = open(gNoteReal.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (gNoteFd < 0) return;
    }
    const std::string text = line + "\n";
    // One write: a line is whole or, cut by a kill, has no newline and is
    // not read.
    const ssize_t wrote = write(gNoteFd, text.data(), text.size());
    (void)wrote;
}

void NoteOnce(const std::string& key, const std::string& line) {
    if (!gNoted.insert(key).second) return;
    Note(line);
}

struct NotedFile {
    char kind = 0;  // 's' save, 'l' level, 'f' folder
    std::string path;
    uint64_t size = 0;
    uint64_t hash = 0;
};

// The whole lines of a note; lines that are not understood are left out.
std::vector<NotedFile> ReadNote(const std::string& real) {
    std::vector<NotedFile> out;
    std::FILE* f = std::fopen(real.c_str(), "rb");
    if (!f) return out;
    std::string text;
    char block[16384];
    size_t got;
    // A note lists every working file once: a few hundred kilobytes at most.
    while ((got = std::fread(block, 1, sizeof block, f)) > 0 && text.size() < (size_t{16} << 20))
        text.append(block, got);
    std::fclose(f);
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start)) {
        const std::string line = text.substr(start, end - start);
        NotedFile n;
        if (line.compare(0, 5, "save\t") == 0) {
            n.kind = 's';
            n.path = line.substr(5);
            if (!ReplaySaveName(n.path)) continue;
        } else if (line.compare(0, 7, "folder\t") == 0) {
            n.kind = 'f';
            n.path = line.substr(7);
        } else if (line.compare(0, 6, "level\t") == 0) {
            unsigned long long size = 0;
            unsigned long long hash = 0;
            int used = 0;
            if (std::sscanf(line.c_str() + 6, "%llu\t%llx\t%n", &size, &hash, &used) != 2 || used <= 0) continue;
            n.kind = 'l';
            n.size = size;
            n.hash = hash;
            n.path = line.substr(6 + static_cast<size_t>(used));
        } else {
            continue;
        }
        if (SandboxPath(n.path)) out.push_back(n);
    }
    return out;
}

}  // namespace

void ReplayNoteWorkingFile(const std::string& path, const std::string& bytes) {
    WorkingFile file;
    file.path = path;
    file.size = bytes.size();
    file.hash = Fnv64(bytes.data(), bytes.size());
    for (WorkingFile& known : gFiles) {
        if (known.path == path) {
            known = file;
            file.path.clear();
        }
    }
    if (!file.path.empty()) gFiles.push_back(file);
    char head[64];
    std::snprintf(head, sizeof head, "level\t%llu\t%016llx\t", static_cast<unsigned long long>(file.size),
                  static_cast<unsigned long long>(file.hash));
    NoteOnce(head + path, head + path);
}

void ReplayNoteWorkingSave(const std::string& path) {
    for (const WorkingFile& known : gFiles)
        if (known.path == path) return;
    WorkingFile file;
    file.path = path;
    file.save = true;
    gFiles.push_back(file);
    NoteOnce("save\t" + path, "save\t" + path);
}

void ReplayNoteWorkingFolder(const std::string& path) {
    gFolders.push_back(path);
    NoteOnce("folder\t" + path, "folder\t" + path);
}

int ReplayWorkingSaves() {
    int n = 0;
    for (const WorkingFile& file : gFiles) n += file.save ? 1 : 0;
    return n;
}

bool ReplayWorkingFileNoted(const std::string& path) {
    for (const WorkingFile& file : gFiles)
        if (file.path == path) return true;
    return false;
}

void ReplayDropWorkingFile(const std::string& path) {
    for (size_t i = 0; i < gFiles.size(); ++i) {
        if (gFiles[i].path != path) continue;
        Host().DeleteFile(path.c_str());
        gFiles.erase(gFiles.begin() + static_cast<long>(i));
        return;
    }
}

namespace {

// Opens a working file for writing, its folders made when missing.
int OpenWorkingFile(const std::string& path, const std::string& real) {
    if (real.empty()) {
        errno = ENOENT;
        return -1;
    }
    for (bool made = false;;) {
        const int fd = open(real.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        if (errno == EINTR) continue;
        if (errno != ENOENT || made) return -1;
        made = true;
        Host().MakeDirectory(path.c_str());
    }
}

}  // namespace

bool ReplayWriteWorkingFile(const std::string& path, const char* bytes, size_t count) {
    const std::string real = Host().FixPath(path.c_str());
    const int fd = OpenWorkingFile(path, real);
    int error = fd < 0 ? errno : 0;
    for (size_t done = 0; error == 0 && done < count;) {
        const ssize_t wrote = write(fd, bytes + done, count - done);
        if (wrote > 0)
            done += static_cast<size_t>(wrote);
        else if (wrote < 0 && errno != EINTR)
            error = errno;
        else if (wrote == 0)
            error = EIO;
    }
    if (fd >= 0 && close(fd) != 0 && error == 0) error = errno;
    if (error == 0) return true;
    std::fprintf(stderr, "The replay couldn't write %s: %s\n", real.empty() ? path.c_str() : real.c_str(),
                 std::strerror(error));
    return false;
}

void ReplayRemoveWorkingFiles() {
    // A level that holds other bytes now was written by someone else (the
    // player's game, while a paced check ran): it stays.
    for (const WorkingFile& file : gFiles) {
        const std::string real = Host().FixPath(file.path.c_str());
        if (real.empty()) continue;
        if (file.save || Holds(real, file.size, file.hash)) unlink(real.c_str());
    }
    gFiles.clear();
    // Made folders go only when nothing else came into them.
    for (auto it = gFolders.rbegin(); it != gFolders.rend(); ++it) {
        const std::string real = Host().FixPath(it->c_str());
        if (!real.empty()) rmdir(real.c_str());
    }
    gFolders.clear();
    gNoted.clear();
    if (gNoteFd >= 0) {
        close(gNoteFd);
        gNoteFd = -1;
        unlink(gNoteReal.c_str());
    }
}

void ReplayForgetWorkingFiles() {
    gFiles.clear();
    gFolders.clear();
    gNoted.clear();
    if (gNoteFd >= 0) close(gNoteFd);
    gNoteFd = -1;
}

int ReplaySweepWorkingFiles() {
    const std::string folder = Host().FixPath("sandbox://");
    if (folder.empty()) return 0;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return 0;
    std::vector<std::pair<long, std::string>> notes;
    while (dirent* entry = readdir(dir)) {
        const long pid = NotePid(entry->d_name);
        if (pid > 0) notes.emplace_back(pid, entry->d_name);
    }
    closedir(dir);
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    // What a running replay still uses stays.
    std::set<std::string> inUse;
    std::vector<std::pair<std::string, std::vector<NotedFile>>> ended;
    for (const auto& [pid, name] : notes) {
        std::vector<NotedFile> files = ReadNote(base + name);
        if (ProcessRuns(pid)) {
            for (const NotedFile& f : files) inUse.insert(f.path);
        } else {
            ended.emplace_back(base + name, std::move(files));
        }
    }
    int removed = 0;
    for (const auto& [note, files] : ended) {
        for (const NotedFile& f : files) {
            if (f.kind == 'f' || inUse.count(f.path)) continue;
            const std::string real = Host().FixPath(f.path.c_str());
            if (real.empty()) continue;
            if ((f.kind == 's' || Holds(real, f.size, f.hash)) && unlink(real.c_str()) == 0) ++removed;
        }
        for (auto it = files.rbegin(); it != files.rend(); ++it) {
            if (it->kind != 'f' || inUse.count(it->path)) continue;
            const std::string real = Host().FixPath(it->path.c_str());
            if (!real.empty()) rmdir(real.c_str());
        }
        unlink(note.c_str());
    }
    return removed;
}
