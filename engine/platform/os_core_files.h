#pragma once
// The virtual file system: virtual paths ("scheme://rest") resolved to real
// folders through the alias table and the scheme table, and the file and
// folder operations that take virtual paths.
//
// Per-user folders follow the XDG layout:
//   app data  ${XDG_DATA_HOME:-$HOME/.local/share}
//   cache     ${XDG_CACHE_HOME:-$HOME/.cache}
//   temp      ${TMPDIR:-/tmp}
//   home      $HOME, else the passwd entry, else /tmp
//   desktop   XDG_DESKTOP_DIR of user-dirs.dirs, else of the environment,
//             else $HOME/Desktop (as xdg-user-dir finds it)
// A variable that is unset, empty or relative counts as unset, so every
// folder is absolute.
//
// Resolved paths fit in kPathSize bytes with their NUL (the system's own
// limit, PATH_MAX); a longer one is refused (empty result) rather than cut,
// so that no operation ever reaches a different file than the one named.

#include <dirent.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"

namespace Common {

constexpr int kPathSize = 4096;

struct AliasStruct {
    std::string mKey;
    std::string mValue;
};

// Resolves path into out (kPathSize bytes): aliases, then the scheme's
// folder. Every '\\' of the game's relative text (after a scheme, or a plain
// relative path) becomes '/'; the folders and absolute paths stay as they
// are. False, with out empty, when the result would not fit.
bool FixPath(const char* path, char* out);
// The same as a std::string (empty when refused).
std::string FixPath(const char* path);
// An empty key does nothing; an existing key takes the value, or is removed
// when the value is empty; a new key is appended (also with an empty value).
void SetAlias(const char* key, const char* value);
// Applies the aliases in table order, each at its key's first occurrence.
void FixAlias(std::string& path);

}  // namespace Common

// The legacy-sandbox mode (gLegacySandbox, set by the query
// "LEGACYSANDBOX") puts "cache://" inside the sandbox.
namespace OS_Core {

// Adds, changes or removes an alias (Common::SetAlias).
void LocationAlias(const char* key, const char* value);

// Write the folder text into out (kPathSize bytes). GetCacheFolder in
// legacy-sandbox mode appends the sandbox folder to what out holds, then
// "cache/", and creates that folder.
void GetDesktopFolder(char* out);
void GetTempFolder(char* out);
void GetCacheFolder(char* out);
// Append the folder text to the text already in out (kPathSize bytes).
// Nothing is appended when the result would not fit.
void GetSandboxFolder(char* out);
void GetAppStorageFolder(char* out);
void GetCloudFolder(char* out);
void GetHomeFolder(char* out);
// The sandbox, application-storage, cloud and home folders are kept from
// their first use; this forgets them (a new identity or environment, tests).
void ResetFolderCache();

// Makes the real folder path (absolute; a trailing '/' is ignored) with mode
// 0700 when it is missing, missing parents included, and answers whether it
// is a folder only this user can reach: a real folder, not a link, owned by
// this user, with no access for group or others. why receives the reason of
// a refusal. The shared temporary folder of the application ("temp://",
// under TMPDIR) passes this check on every use, or "temp://" paths resolve
// to nothing.
bool MakePrivateFolder(const char* path, std::string* why = nullptr);
// The same for the folder "scratch://" resolves to (the staged save's
// staging folder, under the user's cache folder).
bool PrepareStagingFolder(std::string* why = nullptr);

// Whether a file can be written in the real folder (made first when
// missing), tried with a file of 4 KiB written and removed at once (a full
// file system still makes an empty file). A folder that can't be
// written is told once on standard error with the reason, and the failed
// writes in it (and in the folders above it) say nothing more.
bool CheckWritableFolder(const std::string& folder);
// The folder CheckWritableFolder refused last ("" when none).
std::string UnwritableFolder();
// Why "sandbox://" can't be used ("" when it can): it has no real folder (a
// folder it lies in is refused, the shared fallback home, or its path is
// longer than the system takes).
std::string SandboxFolderProblem();
// A kind of file a program keeps below the per-user folder, for the check of
// path lengths: what the player calls it ("recordings"), the bytes of its
// path below the folder but for the name the player knows it by (a
// sub-folder, an extension), and the fewest and the most bytes that name
// takes (both 0 for a file of one fixed name).
struct KeptFileKind {
    std::string what;
    size_t fixedBytes = 0;
    size_t nameLeast = 0;
    size_t nameMost = 0;
};
// The kinds the checks below know; none until set.
void SetKeptFileKinds(std::vector<KeptFileKind> kinds);
// The longest suffix the writer adds to a path for its temporary file:
// ".~", a process id of up to 7 digits, ".", a serial of up to 10.
constexpr size_t kWriteSuffixBytes = 20;
// The kinds that can't be kept in a folder whose path (its trailing '/'
// included) is folderBytes long, as their paths and the writer's temporary
// suffix would pass what the system takes, said for the player: "A, B
// whose names are longer than N bytes and C"; "" when all fit.
std::string UnkeptFileKinds(size_t folderBytes);
// Which files can't be kept in the per-user folder, and why ("" when all
// fit, or when the folder itself can't be used: SandboxFolderProblem).
std::string SandboxFilesProblem();
// Says that on standard error, once ("Some files can't be saved: ...");
// UnkeptFiles gives the files afterwards, as UnkeptFileKinds names them (""
// when none were told).
void TellUnkeptFiles();
std::string UnkeptFiles();
// Says on standard error, once, that progress can't be saved because the
// per-user folder can't be used, and why; UnusableSandbox gives that reason
// afterwards ("" when none was told).
void TellUnusableSandbox();
std::string UnusableSandbox();

// The real folders of the player's files (each ending in '/'): the per-user
// and cloud folders, and where "sandbox://" and "cloud://" lead now (a
// staged save's folders, portable mode's). A write, rename or removal in
// one goes only through the door of the player's files (file_stamp.h): the
// operations below refuse any other (MayChangeAt, host.h). The cache
// inside the per-user folder of the legacy-sandbox mode is no player's.
std::vector<std::string> PlayersFolders();
// Whether they are guarded: from the application's start (App::Go) to its
// end; the platform's functions alone (tools, tests of the platform) have
// no player's folders.
void GuardPlayersFolders(bool on);

// Creates every missing folder before a '/' of the resolved path; a path
// without '/' is created as one folder and the mkdir result returned.
// Otherwise 0.
int MakeDirectory(const char* path);
// The path exists and is not a folder.
bool DoesFileExist(const char* path);
// The path exists and is a folder.
bool IsDirectory(const char* path);
// The whole file in a new byte array of exactly its size (no NUL), or null
// with *size 0. The caller delete[]s it.
char* ReadFile(const char* path, int* size);
// A new array of n bytes with the file's first n bytes (zeros past the end
// of a shorter file); null when the file cannot be opened. delete[].
char* ReadPartialFile(const char* path, int n);
// Creates the folders of the path and replaces the file with the bytes,
// through a temporary file beside it that is renamed over the target. True
// when the file was written.
bool WriteFile(const char* path, const void* data, int length);
// Whether a file name is a temporary file of WriteFile:
// "<target>.~<pid>.<serial>", both numbers decimal. *pid receives the
// writer's process id.
bool IsWriteTemporaryName(const char* name, long* pid);
// Removes the temporary files of WriteFile that a writer no longer running
// left behind (killed during a write), in the real folder and its subfolders
// down to depth levels (links are not followed). A file its writer holds
// (HoldWriteTemporary) stays, whatever process or PID namespace writes it;
// one whose lock can't be asked stays while a process of the id in its name
// runs. Answers how many were removed.
int RemoveOrphanedWrites(const char* folder, int depth = 8);
// Removes the file; 0 on success.
int DeleteFile(const char* path);
bool RenameFile(const char* from, const char* to);
// Removes a folder with everything in it. Symbolic links are removed
// themselves, never followed. Refuses paths shorter than 2 characters or
// beginning with ".", drive roots, "HOME", "/", the home folder and any
// folder holding it. 0 when the folder is gone afterwards, else -1.
int DeleteDirectory(const char* path);
// Appends a new copy (delete[]) of every entry name of the folder in the
// system's order: files and links by name, and with withFolders the folders
// not beginning with "." as "::name".
void EnumDirectory(const char* path, Array<char*>& names, bool withFolders);

// A name that later becomes one path component (a level name, a run id, a
// page argument): not empty, no ".." anywhere, no "://", no '/' or '\\'
// (so no absolute path) and no drive letter. On refusal error, when given,
// receives the reason.
bool IsPlainName(const char* name, String* error = nullptr);

// The folder a Windows-style variable stands for: "APPDATA", "LOCALAPPDATA",
// "TEMP" or "USERPROFILE"; an absolute path without a trailing '/'.
std::string EnvironmentFolder(const char* name);

// Reads XDG_DESKTOP_DIR from the text of a user-dirs.dirs file: "$HOME/..."
// or an absolute path in double quotes. True with folder set when the line
// exists and is well formed; false with error set when it is malformed;
// false with error empty when there is no such line.
bool ParseUserDirsDesktop(const char* text, int count, const std::string& home, std::string& folder,
                          std::string& error);

}  // namespace OS_Core

// True when folder + "/" + the entry's name is a folder itself (a symbolic
// link never counts).
bool EntryIsDir(const char* folder, const dirent* entry);
// The open file's length; the position is left at the start.
uint32_t _filelength(FILE* file);
// True when the real path is an existing folder.
bool _doespathexist(const char* path);
// A copy in a new char array (delete[]); null for null.
char* QuickString(const char* text);
bool DoesProcessExist(const char* name);
