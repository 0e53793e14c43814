#pragma once
// Files, folders and paths above the platform: single file operations by
// virtual path, folder listings, tree copies and deletes that keep the cloud
// copy in step for auto-cloud paths, and text operations on paths and URLs.
//
// Virtual paths separate folders with '/' or '\\'. A null String counts as
// the empty text. Listings append to the caller's list in the platform's
// order; nothing is sorted or cleared first. A listing's folders are marked
// by a trailing '/'.

#include <functional>
#include <utility>
#include <vector>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"

// ---- single operations ---------------------------------------------------------
// An existing file that is not a folder.
bool DoesFileExist(const String& path);
// name exists and name + "." + ext exists too (the second is asked only when
// the first exists).
bool DoesFileExist(const String& name, const String& ext);
bool IsDirectory(const String& path);
// Creates every missing folder of path up to its last '/'; 1 when they all
// exist afterwards, else 0.
int MakeDirectory(const String& path);
// Removes the file, and its cloud copy on an auto-cloud path.
void RemoveFile(const String& path);
void RemoveFileFromCloud(const String& path);
// Copies through an IOBuffer (so the copy is queued for the cloud on an
// auto-cloud destination); false, with the target untouched, when from does
// not exist or cannot be read, and false when the target cannot be written.
bool CopyFile(const String& from, const String& to);
// On an auto-cloud path a copy followed by a remove (so the cloud copy
// follows), the source removed only once the copy is written; false, with
// both files as they were, when the copy fails. Elsewhere the platform's
// rename.
bool RenameFile(const String& from, const String& to);
// The platform's URL handler (never a shell).
int Execute(const String& text);
int OpenURL(const String& url);
// The real path behind a virtual path (at most 2047 characters).
String GetTruePath(const String& path);

// ---- listings ------------------------------------------------------------------
// The platform's listing unchanged (folders as "::name" when withFolders).
void EnumDirectory_Legacy(const String& folder, Array<String>& out, bool withFolders);
// Files by name, folders as "name/".
void EnumDirectoryFilesAndFolders(const String& folder, Array<String>& out);
// Every file as folder + name ("%s%s": folder must end with a separator),
// with recurse also the files below the sub-folders.
void EnumDirectory(const String& folder, Array<String>& out, bool recurse);
// File names only.
void EnumDirectoryFiles(const String& folder, Array<String>& out);
// Appends the names to out, growing it once (an Array grows one element at
// a time, copying itself whole each time: thousands of names added one by
// one would take a second).
void AppendNames(Array<String>& out, const std::vector<std::string>& names);
// Sub-folder names only.
void EnumDirectoryFolders(const String& folder, Array<String>& out);
// Every file below folder, joined with backslashes ("%s\\%s").
void EnumFiles(const String& folder, Array<String>& out);

// ---- trees ---------------------------------------------------------------------
// Removes the files of folder whose path contains "._cache".
void DeleteCacheFiles(const String& folder);
// Deletes "temp://" + sub.
void ClearTemp(const String& sub);
// Removes the folder and everything below it (file by file from the cloud
// copy first on an auto-cloud path); the platform's result (0 when removed).
int DeleteDirectory(const String& folder);
// Removes every file below folder one by one, and its sub-folders.
void DeleteDirectoryContents(const String& folder);
// Copies every file below from (which must end with a separator) to the same
// relative path below to. progress goes 0, then i / n after file i, then 1;
// onProgress, when given, sees every value written to progress. Answers
// whether every file was read and written; a file that fails leaves its
// target as it was.
bool CopyDirectory(const String& from, const String& to, float* progress,
                   const std::function<void(float)>& onProgress = {});

// ---- path text -----------------------------------------------------------------
// Separators are searched from the last character down to the second, never
// the first.
String GetFilenameFromPath(const String& path);
String GetPathFromPath(const String& path);
String InsertFilePrefix(const String& path, const String& prefix);
String GetLastFolderFromPath(const String& path);
String GetUpPathFromPath(const String& path);
// A file name made from a URL.
String URLToFN(const String& url);
// "cache://" + URLToFN(url), then "." + ext when ext is not empty.
String URLtoWebCache(const String& url, const String& ext);

// ---- cloud keys ----------------------------------------------------------------
// Replaces the table of file-name prefix to key prefix conversions: pairs
// "from->to" separated by ';' (an empty text sets the default
// "sandbox://" -> "/").
void SetCloudConversions(const String& conversions);
// The cloud key of a file: its storage location with '\\' as '/', converted
// by the table, then trimmed with doubled separators collapsed.
String FilenameToCloudKey(const String& path);
// A copy of the table, (file-name prefix, key prefix) in order; the default
// table is set first when none was.
std::vector<std::pair<String, String>> GetCloudConversions();
