#include "engine/platform/os_core_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/foundation/file_stamp.h"
#include "engine/foundation/host.h"
#include "engine/foundation/text_match.h"
#include "engine/platform/os_core.h"

namespace {

constexpr int kMaxSchemeRounds = 16;

// ---- alias table ---------------------------------------------------------------

struct AliasTable {
    std::mutex lock;
    std::unique_ptr<std::vector<Common::AliasStruct>> list;  // made on the first SetAlias
};

// Never destroyed: code that runs while the process exits (the static
// destructors, handlers registered with atexit) still resolves paths.
AliasTable& Aliases() {
    static AliasTable* table = new AliasTable;
    return *table;
}

// ---- folders -------------------------------------------------------------------

bool IsAbsolute(const char* text) { return text && text[0] == '/'; }

std::string WithoutTrailingSlash(std::string text) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// The variable's value when it is set, not empty and absolute.
const char* AbsoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    return IsAbsolute(value) ? value : nullptr;
}

// The home folder; shared (when given) tells whether it is the last
// fallback, the shared temporary folder, which every user may write.
std::string HomeDirectory(bool* shared = nullptr) {
    if (shared) *shared = false;
    if (const char* home = AbsoluteVariable("HOME")) return WithoutTrailingSlash(home);
    std::vector<char> scratch(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, scratch.data(), scratch.size(), &found) == 0 && found && IsAbsolute(found->pw_dir))
        return WithoutTrailingSlash(found->pw_dir);
    if (shared) *shared = true;
    return "/tmp";
}

// base + rest, or "" when base is (a refused folder).
std::string Under(const std::string& base, const std::string& rest) { return base.empty() ? base : base + rest; }

std::string AppName() { return OS_Core::gAppName; }

// Folders computed on their first use and kept.
struct KeptFolders {
    std::mutex lock;
    bool sandboxDone = false, storageDone = false, cloudDone = false, homeDone = false;
    std::string sandbox, storage, cloud, home;
};

// Never destroyed, as the alias table.
KeptFolders& Kept() {
    static KeptFolders* kept = new KeptFolders;
    return *kept;
}

std::string KeptFolder(bool KeptFolders::*done, std::string KeptFolders::*text, std::string (*make)()) {
    KeptFolders& k = Kept();
    {
        std::lock_guard<std::mutex> guard(k.lock);
        if (k.*done) return k.*text;
    }
    std::string made = make();
    std::lock_guard<std::mutex> guard(k.lock);
    if (!(k.*done)) {
        k.*text = made;
        k.*done = true;
    }
    return k.*text;
}

std::string AppStorageFolder() {
    return KeptFolder(&KeptFolders::storageDone, &KeptFolders::storage,
                      [] { return Under(OS_Core::EnvironmentFolder("APPDATA"), "/" + AppName() + "/"); });
}

std::string SandboxFolder() {
    return KeptFolder(&KeptFolders::sandboxDone, &KeptFolders::sandbox,
                      [] { return Under(OS_Core::EnvironmentFolder("APPDATA"), "/" + AppName() + "/_sandbox/"); });
}

std::string CloudFolder() {
    return KeptFolder(&KeptFolders::cloudDone, &KeptFolders::cloud,
                      [] { return Under(OS_Core::EnvironmentFolder("APPDATA"), "/" + AppName() + "/_cloud/"); });
}

std::string HomeFolder() {
    return KeptFolder(&KeptFolders::homeDone, &KeptFolders::home,
                      [] { return Under(OS_Core::EnvironmentFolder("USERPROFILE"), "/"); });
}

std::string ReadWholeRealFile(const std::string& path, bool& opened) {
    std::string bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    opened = f != nullptr;
    if (!f) return bytes;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && bytes.size() < (1u << 20)) bytes.append(chunk, n);
    std::fclose(f);
    return bytes;
}

struct Refusals {
    std::mutex lock;
    std::vector<std::string> told;
    std::string last;  // "FOLDER: WHY" of the latest
};
Refusals& Refused() {
    static Refusals* refusals = new Refusals;
    return *refusals;
}

// Says once per folder why it is not used.
void RefuseOnce(const std::string& folder, const std::string& why) {
    Refusals& r = Refused();
    std::lock_guard<std::mutex> guard(r.lock);
    r.last = folder + ": " + why;
    for (const std::string& f : r.told)
        if (f == folder) return;
    r.told.push_back(folder);
    OS_Core::Printf("refusing the folder %s: %s\n", folder.c_str(), why.c_str());
}

// Why a folder right in the shared temporary folder must not be used ("" when
// it may): made owner-only when missing; refused when it is a link or no
// folder, another user's, or others can write to it (they could put links
// or files of their own in it).
std::string SharedPlaceRefusal(const std::string& folder) {
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string("cannot be made: ") + std::strerror(errno);
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0) return std::string("cannot be examined: ") + std::strerror(errno);
    if (S_ISLNK(st.st_mode)) return "it is a link";
    if (!S_ISDIR(st.st_mode)) return "it is not a folder";
    if (st.st_uid != geteuid()) return "it belongs to another user";
    if ((st.st_mode & 022) != 0) return "others can write to it";
    return std::string();
}

// A folder under the home folder: under the shared fallback home, the folder
// right below it must be this user's alone ("" when refused).
std::string Guarded(const std::string& path) {
    bool shared = false;
    const std::string home = HomeDirectory(&shared);
    if (!shared || path.compare(0, home.size() + 1, home + "/") != 0) return path;
    const std::string first = path.substr(0, path.find('/', home.size() + 1));
    const std::string why = SharedPlaceRefusal(first);
    if (why.empty()) return path;
    RefuseOnce(first, why);
    return std::string();
}

std::string DesktopFolder() {
    bool shared = false;
    const std::string home = HomeDirectory(&shared);
    const char* config = AbsoluteVariable("XDG_CONFIG_HOME");
    const std::string configFolder = Guarded(config ? WithoutTrailingSlash(config) : home + "/.config");
    bool opened = false;
    std::string text =
        configFolder.empty() ? std::string() : ReadWholeRealFile(configFolder + "/user-dirs.dirs", opened);
    std::string folder, error;
    if (opened && OS_Core::ParseUserDirsDesktop(text.data(), static_cast<int>(text.size()), home, folder, error))
        return Under(Guarded(WithoutTrailingSlash(folder)), "/");
    // As xdg-user-dir finds it: without a line of the file, the
    // environment's folder, then the home's.
    if (const char* named = AbsoluteVariable("XDG_DESKTOP_DIR"))
        return Under(Guarded(WithoutTrailingSlash(named)), "/");
    return Under(Guarded(home + "/Desktop"), "/");
}

std::string TempFolder() { return OS_Core::EnvironmentFolder("TEMP") + "/" + AppName() + "/"; }

// Staging for saves: under the user's own cache folder, never the shared
// temporary folder.
std::string ScratchFolder() {
    return Under(OS_Core::EnvironmentFolder("LOCALAPPDATA"), "/" + AppName() + "/_scratch/");
}

// The temporary folder of the application inside the shared TMPDIR, or
// empty when a folder of that name exists that others can reach.
std::string CheckedTempFolder() {
    std::string folder = TempFolder();
    if (AppName().empty()) return folder;  // TMPDIR itself: not ours to check
    std::string why;
    if (OS_Core::MakePrivateFolder(folder.c_str(), &why)) return folder;
    RefuseOnce(folder, why);
    return std::string();
}

std::string CacheFolder() {
    if (OS_Core::gLegacySandbox) {
        std::string folder = SandboxFolder() + "cache/";
        OS_Core::MakeDirectory(folder.c_str());
        return folder;
    }
    return Under(OS_Core::EnvironmentFolder("LOCALAPPDATA"), "/" + AppName() + "/");
}

// The folder of a known scheme; false for any other scheme, and false with
// refused set for a known scheme whose folder must not be used.
bool SchemeFolder(const std::string& scheme, std::string& folder, bool& refused) {
    refused = false;
    struct Row {
        const char* scheme;
        int kind;
        const char* sub;
    };
    enum { kDesktop, kSandbox, kCache, kTemp, kBundle, kHome, kCloud, kScratch };
    static const Row kRows[] = {
        {"desktop://", kDesktop, ""},
        {"sandbox://", kSandbox, ""},
        {"cache://", kCache, ""},
        {"temp://", kTemp, ""},
        {"package://", kBundle, ""},
        {"local://", kBundle, ""},
        {"images://", kBundle, "images/"},
        {"data://", kBundle, "data/"},
        {"sounds://", kBundle, "sounds/"},
        {"music://", kBundle, "music/"},
        {"models://", kBundle, "models/"},
        {"shaders://", kBundle, "shaders/"},
        {"social://", kSandbox, "_social/"},
        {"scratch://", kScratch, ""},
        {"home://", kHome, ""},
        {"cloud://", kCloud, ""},
    };
    for (const Row& row : kRows) {
        if (scheme != row.scheme) continue;
        // A folder under the home folder that can't be used (refused, or
        // its path too long) resolves to nothing, never to a relative path.
        const auto unusable = [&]() {
            refused = row.kind != kBundle && folder.empty();
            return refused;
        };
        switch (row.kind) {
            case kDesktop:
                folder = DesktopFolder();
                break;
            case kSandbox:
                folder = SandboxFolder();
                break;
            case kCache:
                folder = CacheFolder();
                break;
            case kTemp:
                folder = CheckedTempFolder();
                refused = folder.empty();
                if (refused) return false;
                break;
            case kScratch:
                folder = ScratchFolder();
                break;
            case kBundle:
                folder = OS_Core::gBundlePath;
                break;
            case kHome:
                folder = HomeFolder();
                break;
            case kCloud:
                folder = CloudFolder();
                break;
        }
        if (unusable()) return false;
        folder += row.sub;
        return true;
    }
    return false;
}

// Where the "://" of a scheme lies in a virtual path; npos when it has none.
// A "://" after a '/' belongs to a folder's name (a home folder may hold
// one), and a real (absolute) path has no scheme.
size_t SchemeMark(const std::string& text) {
    const size_t mark = text.find("://");
    if (mark == std::string::npos || text.find('/') < mark) return std::string::npos;
    return mark;
}

void TurnBackslashes(std::string& text, size_t from) {
    for (size_t i = from; i < text.size(); ++i)
        if (text[i] == '\\') text[i] = '/';
}

// Copies text into out (kPathSize bytes); false, with out empty, when it
// does not fit.
bool CopyPath(const std::string& text, char* out) {
    if (text.size() >= static_cast<size_t>(Common::kPathSize)) {
        out[0] = 0;
        return false;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// Appends text to out (kPathSize bytes) when the whole result fits.
void AppendPath(const std::string& text, char* out) {
    size_t have = strnlen(out, Common::kPathSize - 1);
    if (have + text.size() >= static_cast<size_t>(Common::kPathSize)) return;
    std::memcpy(out + have, text.c_str(), text.size() + 1);
}

// The resolved path for messages: the real path, or the virtual one when it
// could not be resolved.
const char* Shown(const std::string& real, const char* path) { return real.empty() && path ? path : real.c_str(); }

bool StatIs(const std::string& path, bool folder) {
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) == folder;
}

// ---- deleting trees ----------------------------------------------------------

// Removes everything inside the open folder, never following a link; true
// when all of it went. Takes ownership of dirFd.
bool EmptyFolder(int dirFd) {
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return false;
    }
    bool ok = true;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (!std::strcmp(name, ".") || !std::strcmp(name, "..")) continue;
        struct stat st;
        if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            int sub = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0 || !EmptyFolder(sub)) ok = false;
            if (unlinkat(dirfd(dir), name, AT_REMOVEDIR) != 0) ok = false;
        } else if (unlinkat(dirfd(dir), name, 0) != 0) {
            ok = false;
        }
    }
    closedir(dir);
    return ok;
}

std::string RealPathOf(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// folder is outer itself or holds it.
bool Holds(const std::string& folder, const std::string& inner) {
    if (folder.empty() || inner.empty()) return false;
    if (folder == inner || folder == "/") return true;
    return inner.size() > folder.size() && inner.compare(0, folder.size(), folder) == 0 && inner[folder.size()] == '/';
}

bool IsProtectedFolder(const std::string& real) {
    if (real.empty() || real == "/") return true;
    std::string homes[2] = {RealPathOf(HomeDirectory()), std::string()};
    if (const char* home = std::getenv("HOME"); home && *home) homes[1] = RealPathOf(home);
    for (const std::string& home : homes)
        if (Holds(real, home)) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Common
// ---------------------------------------------------------------------------

namespace Common {

void SetAlias(const char* key, const char* value) {
    if (!key || !*key) return;
    std::string v = value ? value : "";
    AliasTable& table = Aliases();
    std::lock_guard<std::mutex> guard(table.lock);
    if (!table.list) table.list = std::make_unique<std::vector<AliasStruct>>();
    std::vector<AliasStruct>& list = *table.list;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].mKey != key) continue;
        if (v.empty())
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        else
            list[i].mValue = v;
        return;
    }
    list.push_back(AliasStruct{key, v});
}

void FixAlias(std::string& path) {
    AliasTable& table = Aliases();
    std::lock_guard<std::mutex> guard(table.lock);
    if (!table.list) return;
    for (const AliasStruct& alias : *table.list) {
        size_t at = path.find(alias.mKey);
        if (at != std::string::npos) path.replace(at, alias.mKey.size(), alias.mValue);
    }
}

bool FixPath(const char* path, char* out) {
    out[0] = 0;
    const char* source = path ? path : "";
    std::string work = source;
    // Backslashes are turned only in the game's own relative text: what
    // follows a scheme (also after an alias or the storage hook put it
    // there) and a plain relative path. A folder that a scheme stands for,
    // and any absolute path (a real folder from the environment, an alias
    // or the hook), is taken as it is: there a backslash is an ordinary
    // letter of a file name.
    size_t mark = SchemeMark(work);
    if (mark != std::string::npos) TurnBackslashes(work, mark + 3);
    for (int round = 0;; ++round) {
        // A real path is taken as it is: no alias applies to it either.
        if (IsAbsolute(work.c_str())) break;
        FixAlias(work);
        mark = SchemeMark(work);
        if (mark == std::string::npos) {
            if (round == 0 && !IsAbsolute(work.c_str())) TurnBackslashes(work, 0);
            break;
        }
        TurnBackslashes(work, mark + 3);
        std::string scheme = work.substr(0, mark + 3);
        std::string rest = work.substr(mark + 3);
        if (scheme == "content://" || scheme == "intent://") return CopyPath(source, out);
        std::string folder;
        bool refused = false;
        if (SchemeFolder(scheme, folder, refused)) {
            work = folder + rest;
            break;
        }
        if (refused) return false;
        // Any other scheme: the application's storage location, resolved
        // again. A scheme that comes back unchanged has no folder.
        std::string answer;
        if (Host().HasApp() && round < kMaxSchemeRounds) answer = Host().GetStorageLocation(scheme.c_str());
        if (answer == scheme) answer.clear();
        work = answer + rest;
    }
    return CopyPath(work, out);
}

std::string FixPath(const char* path) {
    char out[kPathSize];
    FixPath(path, out);
    return out;
}

}  // namespace Common

// ---------------------------------------------------------------------------
// OS_Core
// ---------------------------------------------------------------------------

namespace OS_Core {

void LocationAlias(const char* key, const char* value) { Common::SetAlias(key, value); }

std::string EnvironmentFolder(const char* name) {
    std::string which = name ? name : "";
    if (which == "APPDATA") {
        if (const char* data = AbsoluteVariable("XDG_DATA_HOME")) return Guarded(WithoutTrailingSlash(data));
        return Guarded(HomeDirectory() + "/.local/share");
    }
    if (which == "LOCALAPPDATA") {
        if (const char* cache = AbsoluteVariable("XDG_CACHE_HOME")) return Guarded(WithoutTrailingSlash(cache));
        return Guarded(HomeDirectory() + "/.cache");
    }
    if (which == "TEMP") {
        if (const char* temp = AbsoluteVariable("TMPDIR")) return WithoutTrailingSlash(temp);
        return "/tmp";
    }
    // The shared temporary folder is no home of this user's.
    bool shared = false;
    const std::string home = HomeDirectory(&shared);
    if (!shared) return home;
    RefuseOnce(home, "the shared temporary folder is no home folder (HOME is unset and the user has no passwd entry)");
    return std::string();
}

bool ParseUserDirsDesktop(const char* text, int count, const std::string& home, std::string& folder,
                          std::string& error) {
    folder.clear();
    error.clear();
    if (!text || count <= 0) return false;
    if (std::memchr(text, 0, static_cast<size_t>(count))) {
        error = "user-dirs.dirs holds a zero byte";
        return false;
    }
    std::string all(text, static_cast<size_t>(count));
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        std::string line = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? all.size() : end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        line.erase(0, first);
        static const char kKey[] = "XDG_DESKTOP_DIR=";
        if (line.compare(0, sizeof kKey - 1, kKey) != 0) continue;
        // A double-quoted, shell-escaped text: "$HOME/..." or "/...".
        size_t at = sizeof kKey - 1;
        if (at >= line.size() || line[at] != '"') {
            error = "XDG_DESKTOP_DIR is not a quoted text";
            return false;
        }
        std::string value;
        bool closed = false;
        for (++at; at < line.size(); ++at) {
            char c = line[at];
            if (c == '\\' && at + 1 < line.size()) {
                value += line[++at];
            } else if (c == '"') {
                closed = true;
                break;
            } else {
                value += c;
            }
        }
        if (!closed) {
            error = "XDG_DESKTOP_DIR has no closing quote";
            return false;
        }
        if (line.find_first_not_of(" \t", at + 1) != std::string::npos) {
            error = "XDG_DESKTOP_DIR has text after its closing quote";
            return false;
        }
        if (value == "$HOME" || value.compare(0, 6, "$HOME/") == 0) {
            folder = home + value.substr(5);
        } else if (IsAbsolute(value.c_str())) {
            folder = value;
        } else {
            error = "XDG_DESKTOP_DIR is neither $HOME/... nor an absolute path";
            return false;
        }
        return true;
    }
    return false;
}

void GetDesktopFolder(char* out) { CopyPath(DesktopFolder(), out); }
void GetTempFolder(char* out) { CopyPath(CheckedTempFolder(), out); }

bool MakePrivateFolder(const char* path, std::string* why) {
    std::string folder = WithoutTrailingSlash(path ? path : "");
    if (folder.empty() || folder[0] != '/') {
        if (why) *why = "not an absolute path";
        return false;
    }
    // Missing parents are made owner-only too; the folder itself must be new
    // or pass the checks below.
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
        std::string part = folder.substr(0, slash);
        if (!StatIs(part, true)) mkdir(part.c_str(), 0700);
    }
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        if (why) *why = std::string("cannot be made: ") + std::strerror(errno);
        return false;
    }
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0) {
        if (why) *why = std::string("cannot be examined: ") + std::strerror(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        if (why) *why = "it is a link";
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (why) *why = "it is not a folder";
        return false;
    }
    if (st.st_uid != geteuid()) {
        if (why) *why = "it belongs to another user";
        return false;
    }
    if ((st.st_mode & 077) != 0) {
        if (why) *why = "others can reach it";
        return false;
    }
    return true;
}

bool PrepareStagingFolder(std::string* why) {
    std::string real = Common::FixPath("scratch://");
    if (real.empty()) {
        if (why) *why = "scratch:// has no folder";
        return false;
    }
    return MakePrivateFolder(real.c_str(), why);
}

void GetCacheFolder(char* out) {
    if (!gLegacySandbox) {
        CopyPath(CacheFolder(), out);
        return;
    }
    AppendPath(SandboxFolder(), out);
    AppendPath("cache/", out);
    MakeDirectory(out);
}

void GetSandboxFolder(char* out) { AppendPath(SandboxFolder(), out); }
void GetAppStorageFolder(char* out) { AppendPath(AppStorageFolder(), out); }
void GetCloudFolder(char* out) { AppendPath(CloudFolder(), out); }
void GetHomeFolder(char* out) { AppendPath(HomeFolder(), out); }

namespace {

struct UnwritableState {
    std::mutex lock;
    std::string folder;   // with its trailing '/'
    std::string problem;  // why the per-user folder can't be used at all
    std::string unkept;   // which of its files can't be kept
};
UnwritableState& Unwritable() {
    static UnwritableState* state = new UnwritableState;
    return *state;
}

// A failed write in the unwritable folder, or of a folder above it, was
// told already.
bool Told(const std::string& real) {
    UnwritableState& u = Unwritable();
    std::lock_guard<std::mutex> guard(u.lock);
    if (u.folder.empty() || real.empty()) return false;
    const std::string bare = u.folder.substr(0, u.folder.size() - 1);
    return real.compare(0, u.folder.size(), u.folder) == 0 || bare.compare(0, real.size(), real) == 0;
}

}  // namespace

bool CheckWritableFolder(const std::string& folder) {
    if (folder.empty()) return false;
    const std::string real = folder.back() == '/' ? folder : folder + "/";
    const std::vector<std::string> players = PlayersFolders();
    for (size_t slash = real.find('/', 1); slash != std::string::npos; slash = real.find('/', slash + 1)) {
        const std::string part = real.substr(0, slash);
        if (StatIs(part, true)) continue;
        // Folders in the player's folders are made through the door.
        if (InFolders(players, part))
            MakePlayersFolders((part + "/").c_str());
        else
            mkdir(part.c_str(), 0700);
    }
    // The write check: a file written and removed at once, through the door.
    const int error = CheckFolderWrites(real);
    if (error == 0) {
        UnwritableState& u = Unwritable();
        std::lock_guard<std::mutex> guard(u.lock);
        if (u.folder == real) u.folder.clear();
        return true;
    }
    {
        UnwritableState& u = Unwritable();
        std::lock_guard<std::mutex> guard(u.lock);
        u.folder = real;
    }
    std::fprintf(stderr, "Progress can't be saved: the per-user folder %s can't be written (%s)\n", real.c_str(),
                 std::strerror(error));
    std::fflush(stderr);
    return false;
}

namespace {
struct KeptKinds {
    std::mutex lock;
    std::vector<KeptFileKind> kinds;
};
KeptKinds& Kinds() {
    static KeptKinds* kinds = new KeptKinds;
    return *kinds;
}

std::string GroupedDecimal(size_t n) {
    // Thousands apart with commas, as the player reads them.
    std::string digits = std::to_string(n);
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}
}  // namespace

void SetKeptFileKinds(std::vector<KeptFileKind> kinds) {
    KeptKinds& k = Kinds();
    std::lock_guard<std::mutex> guard(k.lock);
    k.kinds = std::move(kinds);
}

std::string UnkeptFileKinds(size_t folderBytes) {
    // The longest path the system takes, less the folder and the writer's
    // temporary suffix: what is left for a path below the folder.
    const size_t most = static_cast<size_t>(Common::kPathSize) - 1;
    const size_t room = folderBytes + kWriteSuffixBytes < most ? most - folderBytes - kWriteSuffixBytes : 0;
    std::vector<std::string> unkept;
    {
        KeptKinds& k = Kinds();
        std::lock_guard<std::mutex> guard(k.lock);
        for (const KeptFileKind& kind : k.kinds) {
            if (kind.fixedBytes + kind.nameMost <= room) continue;
            if (kind.fixedBytes + kind.nameLeast > room)
                unkept.push_back(kind.what);
            else
                unkept.push_back(kind.what + " whose names are longer than " + GroupedDecimal(room - kind.fixedBytes) +
                                 " bytes");
        }
    }
    std::string text;
    for (size_t i = 0; i < unkept.size(); ++i) {
        if (i > 0) text += i + 1 == unkept.size() ? " and " : ", ";
        text += unkept[i];
    }
    return text;
}

std::string SandboxFolderProblem() {
    const std::string folder = SandboxFolder();
    if (folder.empty()) {
        Refusals& r = Refused();
        std::lock_guard<std::mutex> guard(r.lock);
        return "a folder it lies in is refused (" + r.last + ")";
    }
    if (folder.size() >= static_cast<size_t>(Common::kPathSize))
        return "its path is " + std::to_string(folder.size()) + " bytes long, more than the " +
               std::to_string(Common::kPathSize - 1) + " the system takes";
    return std::string();
}

std::string SandboxFilesProblem() {
    if (!SandboxFolderProblem().empty()) return std::string();
    const std::string folder = SandboxFolder();
    const std::string unkept = UnkeptFileKinds(folder.size());
    if (unkept.empty()) return std::string();
    return "the per-user folder's path is " + GroupedDecimal(folder.size()) + " bytes long, so " + unkept +
           " would have paths longer than the " + GroupedDecimal(static_cast<size_t>(Common::kPathSize) - 1) +
           " bytes the system takes";
}

void TellUnkeptFiles() {
    const std::string problem = SandboxFilesProblem();
    if (problem.empty()) return;
    {
        UnwritableState& u = Unwritable();
        std::lock_guard<std::mutex> guard(u.lock);
        const std::string kinds = UnkeptFileKinds(SandboxFolder().size());
        if (u.unkept == kinds) return;
        u.unkept = kinds;
    }
    std::fprintf(stderr, "Some files can't be saved: %s\n", problem.c_str());
    std::fflush(stderr);
}

std::string UnkeptFiles() {
    UnwritableState& u = Unwritable();
    std::lock_guard<std::mutex> guard(u.lock);
    return u.unkept;
}

void TellUnusableSandbox() {
    const std::string problem = SandboxFolderProblem();
    if (problem.empty()) return;
    {
        UnwritableState& u = Unwritable();
        std::lock_guard<std::mutex> guard(u.lock);
        if (u.problem == problem) return;
        u.problem = problem;
    }
    std::fprintf(stderr, "Progress can't be saved: the per-user folder can't be used: %s\n", problem.c_str());
    std::fflush(stderr);
}

std::string UnusableSandbox() {
    UnwritableState& u = Unwritable();
    std::lock_guard<std::mutex> guard(u.lock);
    return u.problem;
}

std::string UnwritableFolder() {
    UnwritableState& u = Unwritable();
    std::lock_guard<std::mutex> guard(u.lock);
    return u.folder;
}

void ResetFolderCache() {
    {
        UnwritableState& u = Unwritable();
        std::lock_guard<std::mutex> guard(u.lock);
        u.folder.clear();
        u.problem.clear();
        u.unkept.clear();
    }
    KeptFolders& k = Kept();
    std::lock_guard<std::mutex> guard(k.lock);
    k.sandboxDone = k.storageDone = k.cloudDone = k.homeDone = false;
    k.sandbox.clear();
    k.storage.clear();
    k.cloud.clear();
    k.home.clear();
}

namespace {
std::atomic<bool> gPlayersFoldersGuarded{false};
}  // namespace

void GuardPlayersFolders(bool on) { gPlayersFoldersGuarded.store(on); }

std::vector<std::string> PlayersFolders() {
    std::vector<std::string> folders;
    if (!gPlayersFoldersGuarded.load()) return folders;
    const auto add = [&folders](std::string folder) {
        if (folder.empty()) return;
        if (folder.back() != '/') folder += '/';
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    };
    add(SandboxFolder());
    add(CloudFolder());
    // Where the schemes lead now: a staged save's folders, portable ones.
    add(Common::FixPath("sandbox://"));
    add(Common::FixPath("cloud://"));
    return folders;
}

namespace {

// MayChangeAt with the platform's player's folders; the cache (inside the
// per-user folder in the legacy-sandbox mode) holds no file of the player's.
bool MayChangeHere(const std::string& real, const char* what) {
    if (gLegacySandbox && !SandboxFolder().empty()) {
        const std::string cache = SandboxFolder() + "cache";
        if (real.compare(0, cache.size(), cache) == 0 && (real.size() == cache.size() || real[cache.size()] == '/'))
            return true;
    }
    return MayChangeAt(PlayersFolders(), real, what);
}

}  // namespace

int MakeDirectory(const char* path) {
    std::string real = Common::FixPath(path);
    if (real.empty()) {
        FileFailureLine("failed to make dir %s", path ? path : "");
        return -1;
    }
    {
        // Only a missing folder is made: one in the player's folders needs
        // the door.
        const size_t last = real.rfind('/');
        const std::string deepest = last == std::string::npos ? real : real.substr(0, last);
        if (!deepest.empty() && !StatIs(deepest, true) && !MayChangeHere(deepest, "a new folder")) return -1;
    }
    if (real.find('/') == std::string::npos) return mkdir(real.c_str(), 0755);
    for (size_t slash = real.find('/'); slash != std::string::npos; slash = real.find('/', slash + 1)) {
        std::string part = real.substr(0, slash);
        if (part.empty() || StatIs(part, true)) continue;
        if (mkdir(part.c_str(), 0755) != 0 && !StatIs(part, true) && !Told(part))
            FileFailureLine("failed to make dir %s", part.c_str());
    }
    return 0;
}

bool DoesFileExist(const char* path) { return StatIs(Common::FixPath(path), false); }

bool IsDirectory(const char* path) { return StatIs(Common::FixPath(path), true); }

char* ReadFile(const char* path, int* size) {
    if (size) *size = 0;
    std::string real = Common::FixPath(path);
    if (real.empty()) return nullptr;
    // An open, an fstat and the reads: files are read often (a level and its
    // save at every resume), and each call counts.
    const int fd = open(real.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || st.st_size > 0x7FFFFFFF) {
        close(fd);
        return nullptr;
    }
    // Anything but a regular file is as long as its end says (a pipe: 0).
    off_t end = st.st_size;
    if (!S_ISREG(st.st_mode)) {
        end = lseek(fd, 0, SEEK_END);
        if (end < 0 || lseek(fd, 0, SEEK_SET) != 0) end = 0;
    }
    if (end > 0x7FFFFFFF) {
        close(fd);
        return nullptr;
    }
    const size_t length = static_cast<size_t>(end);
    char* data = new char[length];
    size_t got = 0;
    bool failed = false;
    while (got < length) {
        const ssize_t n = read(fd, data + got, length - got);
        if (n > 0) {
            got += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            failed = n < 0;
            break;
        }
    }
    close(fd);
    // A short or failed read (a file that shrank, a read error) is no read.
    if (failed || got != length) {
        delete[] data;
        return nullptr;
    }
    if (size) *size = static_cast<int>(got);
    return data;
}

char* ReadPartialFile(const char* path, int n) {
    std::string real = Common::FixPath(path);
    FILE* f = real.empty() ? nullptr : std::fopen(real.c_str(), "rb");
    if (!f) {
        FileFailureLine("unable to read file %s", Shown(real, path));
        return nullptr;
    }
    if (n < 0) n = 0;
    char* data = new char[n]();
    size_t got = std::fread(data, 1, static_cast<size_t>(n), f);
    (void)got;
    std::fclose(f);
    return data;
}

bool WriteFile(const char* path, const void* data, int length) {
    const std::string named = Common::FixPath(path);
    // A link (the player's settings linked to their dotfiles) stays: the
    // file it leads to is written, and keeps its mode.
    const int linkedMode = named.empty() ? -1 : LinkedFileMode(named);
    std::string real = named.empty() ? named : WriteTargetOf(named);
    if (real.empty()) {
        SetLastWriteError(ENOENT);
        FileFailureLine("unable to open file %s", path ? path : "");
        return false;
    }
    if (!MayChangeHere(named, "a write") || !MayChangeHere(real, "a write")) return false;
    // Only the folders above the file: a bare name has none to make.
    if (real.find('/') != std::string::npos) MakeDirectory(real.c_str());
    // The bytes go into a temporary file beside the target that is renamed
    // over it, so an interrupted write never leaves a damaged file behind.
    // From a start of this run's own: a process of the same id before it
    // (the same PID in a container at every start) may have left its
    // temporary files under the first numbers.
    static std::atomic<unsigned> serial{WriteSerialStart()};
    // The door's own temporary file is made in place, new; what is told
    // names the file it stands for.
    const std::string target = OwnWriteTemporaryTarget(real);
    const std::string shown = target.empty() ? real : target;
    const bool told = Told(real);
    std::string temp;
    FILE* f = nullptr;
    // The temporary file is made new (a process of the same id in another
    // PID namespace may write the same target: "x" refuses one that is
    // there) and held until the rename. A first open that fails is told
    // only when the second fails too: the file is written when the second
    // succeeds.
    for (int attempt = 0; !f && attempt < 100; ++attempt) {
        temp =
            !target.empty() ? real : real + ".~" + std::to_string(getpid()) + "." + std::to_string(serial.fetch_add(1));
        f = std::fopen(temp.c_str(), "w+x");
        if (!f && errno == EEXIST && target.empty()) continue;
        if (!f && errno == EEXIST) {
            // Never another's file at the door's own name.
            SetLastWriteError(EEXIST);
            if (!told) FileFailureLine("unable to open file %s", shown.c_str());
            return false;
        }
        const int createError = f ? 0 : errno;
        if (f) std::fclose(f);
        f = std::fopen(temp.c_str(), "w+b");
        if (!f) {
            const int openError = errno;
            SetLastWriteError(openError);
            if (!told && createError != 0)
                FileFailureLine("unable to create file %s with error %d", shown.c_str(), createError);
            if (!told) FileFailureLine("unable to open file %s", shown.c_str());
            // The empty temporary file the first open made goes.
            if (createError == 0) std::remove(temp.c_str());
            return false;
        }
        if (HoldWriteTemporary(fileno(f), temp) == TemporaryHold::kGone) {
            std::fclose(f);
            f = nullptr;
        }
    }
    if (!f) {
        SetLastWriteError(EEXIST);
        if (!told) FileFailureLine("unable to open file %s", shown.c_str());
        return false;
    }
    // The lock goes with the last descriptor of the file: this one keeps it
    // past the close, until the rename.
    const int hold = dup(fileno(f));
    // The first error met is the one kept.
    int error = 0;
    const auto step = [&error](bool done) {
        if (!done && error == 0) error = errno != 0 ? errno : EIO;
    };
    size_t count = data && length > 0 ? static_cast<size_t>(length) : 0;
    errno = 0;
    step(count == 0 || std::fwrite(data, 1, count, f) == count);
    step(std::fflush(f) == 0);
    if (linkedMode >= 0) step(fchmod(fileno(f), static_cast<mode_t>(linkedMode)) == 0);
    step(fsync(fileno(f)) == 0);
    step(std::fclose(f) == 0);
    if (error == 0 && temp != real) step(std::rename(temp.c_str(), real.c_str()) == 0);
    SetLastWriteError(error);
    if (error != 0) {
        if (!told) FileFailureLine("unable to create file %s with error %d", shown.c_str(), error);
        std::remove(temp.c_str());
    }
    if (hold >= 0) close(hold);
    return error == 0;
}

bool IsWriteTemporaryName(const char* name, long* pid) {
    if (!name) return false;
    const char* mark = std::strstr(name, ".~");
    // The last ".~": a target's own name may hold one.
    for (const char* next = mark; next; next = std::strstr(next + 2, ".~")) mark = next;
    if (!mark || mark == name) return false;
    const char* digits = mark + 2;
    const char* dot = std::strchr(digits, '.');
    if (!dot || dot == digits || dot[1] == '\0') return false;
    long value = 0;
    for (const char* p = digits; p < dot; ++p) {
        if (*p < '0' || *p > '9' || value > 99999999) return false;
        value = value * 10 + (*p - '0');
    }
    for (const char* p = dot + 1; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    if (value <= 0) return false;
    if (pid) *pid = value;
    return true;
}

namespace {

// Whether the process may still be writing: it exists (a process of another
// user counts too), or it is this one. Only for a temporary file whose lock
// can't be asked.
bool ProcessRuns(long pid) {
    if (pid == static_cast<long>(getpid())) return true;
    if (pid > 0x3FFFFFFF) return false;
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes the temporary file (seen as st) when its writer holds it no
// longer. A writer holds its file locked from its making to its rename
// (HoldWriteTemporary), so its lock, not its process id, tells a write in
// progress: a writer in another PID namespace has an id that means nothing
// here. The file is removed while this sweep holds a lock on it, which a
// writer that made it an instant before waits for, and then makes another.
// A file whose lock can't be asked (the file system refuses locks, or it
// can't be opened) is judged by the process id in its name.
bool RemoveIfOrphaned(int folder, const char* name, const struct stat& st, long pid) {
    const auto remove = [&] {
        return RemoveLeftTemporary(folder, name, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino));
    };
    const auto byProcessId = [&] { return !ProcessRuns(pid) && remove(); };
    const int fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno != ENOENT && byProcessId();
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || !SameFile(opened, st)) {
        close(fd);
        return false;
    }
    struct flock range {};
    range.l_type = F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0;
    range.l_pid = 0;
    if (fcntl(fd, F_OFD_SETLK, &range) == 0) {
        const bool removed = remove();
        close(fd);
        return removed;
    }
    const int error = errno;
    close(fd);
    if (error == EAGAIN || error == EACCES) return false;  // its writer holds it
    return byProcessId();
}

int RemoveOrphansIn(int folder, int depth) {
    DIR* dir = fdopendir(folder);
    if (!dir) {
        close(folder);
        return 0;
    }
    int removed = 0;
    std::vector<std::string> subfolders;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        struct stat st;
        if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        long pid = 0;
        if (S_ISDIR(st.st_mode)) {
            subfolders.push_back(name);
        } else if (S_ISREG(st.st_mode) && IsWriteTemporaryName(name, &pid) && RemoveIfOrphaned(folder, name, st, pid)) {
            ++removed;
        }
    }
    if (depth > 0) {
        for (const std::string& sub : subfolders) {
            int fd = openat(folder, sub.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) removed += RemoveOrphansIn(fd, depth - 1);
        }
    }
    closedir(dir);
    return removed;
}

}  // namespace

int RemoveOrphanedWrites(const char* folder, int depth) {
    if (!folder || !folder[0]) return 0;
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    return RemoveOrphansIn(fd, depth);
}

int DeleteFile(const char* path) {
    std::string real = Common::FixPath(path);
    if (real.empty() || !MayChangeHere(real, "a removal")) return -1;
    return unlink(real.c_str());
}

bool RenameFile(const char* from, const char* to) {
    std::string a = Common::FixPath(from);
    std::string b = Common::FixPath(to);
    if (a.empty() || b.empty() || !MayChangeHere(a, "a rename") || !MayChangeHere(b, "a rename")) return false;
    return std::rename(a.c_str(), b.c_str()) == 0;
}

int DeleteDirectory(const char* path) {
    std::string real = Common::FixPath(path);
    if (real.size() < 2 || real[0] == '.' || (real.size() <= 3 && real[1] == ':') ||
        Utils::EqualsIgnoringCase(real.c_str(), "HOME") || Utils::EqualsIgnoringCase(real.c_str(), "HOME/"))
        return -1;
    std::string target = WithoutTrailingSlash(real);
    if (!MayRemoveFolderAt(PlayersFolders(), target)) return -1;
    struct stat st;
    if (lstat(target.c_str(), &st) != 0) return errno == ENOENT ? 0 : -1;
    // A link goes itself; what it points at stays.
    if (S_ISLNK(st.st_mode)) return unlink(target.c_str()) == 0 ? 0 : -1;
    if (!S_ISDIR(st.st_mode)) return -1;
    if (IsProtectedFolder(RealPathOf(target))) return -1;
    int fd = open(target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    EmptyFolder(fd);
    rmdir(target.c_str());
    return lstat(target.c_str(), &st) != 0 && errno == ENOENT ? 0 : -1;
}

void EnumDirectory(const char* path, Array<char*>& names, bool withFolders) {
    std::string real = Common::FixPath(path);
    if (real.size() < 2 || real[0] == '.' || (real.size() <= 3 && real[1] == ':')) return;
    if (real.back() != '/' && real.back() != '\\') real += '/';
    DIR* dir = opendir(real.c_str());
    if (!dir) return;
    std::vector<char*> found;
    while (dirent* entry = readdir(dir)) {
        if (!EntryIsDir(real.c_str(), entry))
            found.push_back(QuickString(entry->d_name));
        else if (withFolders && entry->d_name[0] != '.')
            found.push_back(QuickString((std::string("::") + entry->d_name).c_str()));
    }
    closedir(dir);
    // Grown once: an Array grows one element at a time.
    const int base = names.mSize;
    names.GuaranteeSize(base + static_cast<int>(found.size()), false);
    for (size_t i = 0; i < found.size(); ++i) {
        if (base + static_cast<int>(i) < names.mSize)
            names[base + static_cast<int>(i)] = found[i];
        else
            names.Add(found[i]);
    }
}

bool IsPlainName(const char* name, String* error) {
    auto refuse = [error](const char* why) {
        if (error) *error = why;
        return false;
    };
    if (!name || !*name) return refuse("the name is empty");
    if (std::strstr(name, "..")) return refuse("the name holds \"..\"");
    if (std::strstr(name, "://")) return refuse("the name holds a scheme");
    if (std::strpbrk(name, "/\\")) return refuse("the name holds a folder separator");
    if (((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) && name[1] == ':')
        return refuse("the name begins with a drive letter");
    return true;
}

}  // namespace OS_Core

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

bool EntryIsDir(const char* folder, const dirent* entry) {
    if (!folder || !entry) return false;
    // The listing's own type where the file system gives one (a link is no
    // folder, as lstat says); a look at the entry only where it doesn't.
    if (entry->d_type != DT_UNKNOWN) return entry->d_type == DT_DIR;
    std::string path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    path += entry->d_name;
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

uint32_t _filelength(FILE* file) {
    if (!file) return 0;
    std::fseek(file, 0, SEEK_END);
    long end = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    return end < 0 ? 0 : static_cast<uint32_t>(end);
}

bool _doespathexist(const char* path) { return path && StatIs(path, true); }

char* QuickString(const char* text) {
    if (!text) return nullptr;
    size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

bool DoesProcessExist(const char* name) { return false; }
