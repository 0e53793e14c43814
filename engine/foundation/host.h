#pragma once
// The services the foundation needs from layers built on top of it: the
// platform (files, clock, cloud store, transfers) and the application object
// (update count, cloud settings, console, translation). Those layers install
// their own HostServices at start-up; until then the plain defaults serve
// (POSIX files under a root folder, a monotonic clock, no application).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Object;
class IOBuffer;

class HostServices {
public:
    virtual ~HostServices() = default;

    // ---- platform ----
    // Milliseconds as a wrapping 32-bit count.
    virtual int Tick();
    // Real path of a virtual path ("scheme://rest"); '\\' separators become '/'.
    virtual std::string FixPath(const char* path);
    // Whole file in new storage (delete[]) or null with *count = 0.
    virtual char* ReadFile(const char* path, int* count);
    // The file's first count bytes in new storage (delete[]); null when missing.
    virtual char* ReadPartialFile(const char* path, int count);
    // Creates missing folders and replaces the file through a temporary file
    // beside it; true when the file was written and put in place.
    virtual bool WriteFile(const char* path, const char* bytes, int count);
    virtual bool DoesFileExist(const char* path);
    virtual bool IsDirectory(const char* path);
    // True when every folder up to the path's last '/' exists afterwards.
    virtual bool MakeDirectory(const char* path);
    virtual int DeleteFile(const char* path);
    virtual bool RenameFile(const char* from, const char* to);
    // Removes the folder and everything below it without following links;
    // 0 when it is gone afterwards, -1 when refused or something stayed.
    virtual int DeleteDirectory(const char* path);
    // Appends entry names; with withFolders a folder is "::name".
    virtual void EnumDirectory(const char* path, std::vector<std::string>& names, bool withFolders);
    virtual int Execute(const char* text);
    virtual bool HasCloud();
    virtual bool GetCloud(const char* key, std::vector<char>& bytes);
    virtual bool PutCloud(const char* key, const void* bytes, int count);
    virtual void DeleteCloud(const char* key);
    virtual void EnumCloud(std::vector<std::string>& keys);
    virtual void Archive(const char* folder, const std::vector<std::string>& files, const char* archive,
                         float* progress) {}
    virtual void UnArchive(const char* folder, const char* archive, float* progress) {}
    // Blocking HTTP GET; false and nothing written while no network exists.
    virtual bool Download(const char* url, char** bytes, int* count, float* progress);
    virtual bool Upload(const char* url, char** body, int* bodyCount, float* progress, char** reply, int* replyCount);
    // Runs fn on a detached worker thread.
    virtual void StartThread(std::function<void()> fn);

    // ---- application ----
    // gAppPtr != null
    virtual bool HasApp() { return false; }
    // The application's update count (its parity picks a kill list).
    virtual int AppUpdateCount() { return 0; }
    virtual bool AppIsQuit() { return true; }
    virtual bool AppAutoCloud() { return false; }
    virtual bool AppStopped() { return false; }
    virtual std::string AppName() { return "Unnamed App"; }
    virtual std::string GetStorageLocation(const char* path) { return path ? path : ""; }
    // Adds a background object to the application's update list, which
    // updates it once per application update and destroys it once killed;
    // false (and the caller keeps it) without an application.
    virtual bool AddToUpdateList(Object* object) { return false; }
    // Takes an object off the update list without destroying it; false when
    // it was not listed or no list can be reached. Objects call it from their
    // destructors whatever the application's state.
    virtual bool RemoveFromUpdateList(Object* object) { return false; }
    // The player's user name as the application keeps it ("" without one).
    virtual std::string AppUserName() { return ""; }
    // The application's mouse-button bits: 0x1 left, 0x2 right, 0x4 middle.
    virtual int AppMouseButtons() { return 0; }
    // The application's updates per second (100 without an application).
    virtual float AppUpdateRate() { return 100.0f; }
    // A float of the application's settings; fallback without an application.
    virtual float AppSettingFloat(const char* name, float fallback) { return fallback; }
    // Stores a float in the application's settings; nothing without an application.
    virtual void SetAppSettingFloat(const char* name, float value) {}
    // Queues a copy of bytes for the cloud copy; false when disabled or no application.
    virtual bool CloudQueuePut(const char* key, const char* bytes, int count) { return false; }
    // One finished console line (already formatted).
    virtual void ConsoleLine(const char* text);
    // Translation hook for texts shown to the player.
    virtual const char* Translate(const char* text) { return text; }

    // ---- the application's graphics ----
    // Page size in pixels; false (and 0, 0) without an application.
    virtual bool GraphicsPageSize(int& width, int& height) {
        width = 0;
        height = 0;
        return false;
    }
    // How much of the page's width and height lies outside the visible play
    // area (0 while drawing into a render target, and without an application).
    virtual void GraphicsLetterboxOffset(float& x, float& y) {
        x = 0.0f;
        y = 0.0f;
    }
    // The platform's depth value for perspective projection (0: no depth buffer).
    virtual float GraphicsZDepth() { return 0.0f; }
    // One untextured quad (x, y)..(x + w, y + h) in the current colour and
    // translation; nothing without an application.
    virtual void GraphicsFillRect(float x, float y, float w, float h) {}
    // One untextured quad of the given width over the segment (ax, ay)-(bx, by);
    // nothing without an application.
    virtual void GraphicsDrawLine(float ax, float ay, float bx, float by, float width) {}

    // The real folders of the player's files, each with its trailing '/':
    // a write, rename or removal in one goes only through the door of the
    // player's files (file_stamp.h), and this host's file operations refuse
    // any other. The default services (tools and tests, never the game)
    // have none.
    virtual std::vector<std::string> PlayersFolders() { return {}; }

    // Folder that the default FixPath maps every scheme under ("<root>/<scheme>/rest").
    std::string mRoot = ".";
};

// The services in force. Never null.
HostServices& Host();
// Installs services (null restores the defaults). The caller keeps ownership.
void SetHost(HostServices* services);

// Installs services for the lifetime of the guard (tests).
class ScopedHost {
public:
    explicit ScopedHost(HostServices* services);
    ~ScopedHost();
    ScopedHost(const ScopedHost&) = delete;
    ScopedHost& operator=(const ScopedHost&) = delete;

private:
    HostServices* mPrevious;
};

// The lines of failed file operations: the default services and the
// platform's files say each file or folder they could not read, make or write
// in one line, on standard output. A program that says such a failure in its
// own line takes them instead: from then on they are not printed, and the
// first one after the latest call is kept for that line (a program calls it
// again right before each operation whose failure it tells, so an earlier
// failure is never given as that one's). Any thread.
void TakeFileFailureLines();
// The first line taken since the latest TakeFileFailureLines; "" while none
// came (or none is taken).
std::string FirstFileFailureLine();
// Formats one such line (without its line break) and prints or keeps it.
void FileFailureLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Why this thread's latest file write failed: the errno value the writer saw
// (0 when its latest write succeeded), for a caller that says why.
int LastWriteError();
void SetLastWriteError(int error);

// Where a write to the real path puts its file: the path itself, or, when
// the path is a symbolic link (the player's settings linked to their
// dotfiles), the file the link leads to, through every link on the way (a
// relative one read from its own folder; at most 40). A link that leads to
// no file yet leads to where the file is made. The temporary file goes
// beside that file, so the link stays and its target takes the bytes.
std::string WriteTargetOf(const std::string& real);
// The mode a file written at the real path keeps: the mode of the file a
// link leads to, which the player set; -1 for a path that is no link (or
// whose file is not there yet), where the writer's own mode holds.
int LinkedFileMode(const std::string& real);

// A write's temporary file ("<target>.~<pid>.<serial>") is held by its
// writer with an open file description lock from right after its making to
// after its rename, so that the sweep of temporaries that ended writers left
// (OS_Core::RemoveOrphanedWrites) tells a write in progress by the lock,
// whatever process or PID namespace it comes from. HoldWriteTemporary takes
// that lock on the new temporary file path open at fd, waiting while a sweep
// looks at the file: kHeld; kGone when a sweep removed it before the lock
// was taken (the writer makes another); kUnheld when the file system
// refuses locks (the sweep then judges by the process id in the name).
enum class TemporaryHold { kHeld, kGone, kUnheld };
TemporaryHold HoldWriteTemporary(int fd, const std::string& path);
// The file a write temporary of this process's own stands for: real
// without its "<.~pid.serial>" ending, or "" when real is none. A host's
// write to such a name (the door's temporary file) makes it in place: its
// own temporary beside it would be a second ending, too long for a long
// name.
std::string OwnWriteTemporaryTarget(const std::string& real);
// Writes all count bytes to fd, again after an interruption or a short
// write: 0, or the errno that stopped it (EIO for a write of nothing).
int WriteAllBytes(int fd, const void* bytes, size_t count);

// Whether this thread may write, rename or remove at the real path: it lies
// in none of the folders (each ending in '/'), or the thread is inside the
// door of the player's files. A refusal sets LastWriteError (and errno) to
// EPERM and is said once a path on the console, "!Files: ..." (what: the
// operation).
bool MayChangeAt(const std::vector<std::string>& folders, const std::string& real, const char* what);
// Whether this thread may remove the folder at the real path (with all it
// holds): it is no player's folder, lies in none and holds none, or the
// thread is inside the door.
bool MayRemoveFolderAt(const std::vector<std::string>& folders, const std::string& real);
// The same with the host's own player's folders.
bool MayChange(const std::string& real, const char* what);
// Whether the real path lies in one of the folders.
bool InFolders(const std::vector<std::string>& folders, const std::string& real);
// How many changes were refused since the start (tests).
int RefusedChanges();

// Where this run's serial numbers of writers' temporary files start (a
// number of its own, drawn once).
unsigned WriteSerialStart();

// The translation hook.
const char* _TT(const char* text);
