#pragma once
// WAD archives: a folder tree packed into one file, unpacked again, fetched
// from a URL once per version; the platform's archive operations; text files
// as whole strings or arrays of lines.
//
// WAD layout (little-endian, the IOBuffer layout): the 21 marker bytes
// "::WadFile_Starts_Here" (no terminator, no length), then one record per
// file to the end of the data: the stored name as an IOBuffer string (int32
// length + 1, the bytes, a NUL), an int32 data length and the data. No count,
// directory or checksum.
//
// Stored names: the file's folder with the packed base folder's text removed,
// '/', the file's name: "/a.txt" for a file of the base folder, "/sub//b.png"
// below it (or "sub//b.png" when the base was given with a trailing
// separator).

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_string.h"

// The marker at the start of every WAD.
inline constexpr char kWadMarker[] = "::WadFile_Starts_Here";
inline constexpr int kWadMarkerLength = 21;
// The marker file MakeArchive places in the folder it archives.
inline constexpr char kArchiveMarkerName[] = "__Archive_Archive_Archive_Archive__";

// Packs folder and writes the WAD to file. skipExtensions and skipNames are
// ';'-separated lists, searched ignoring ASCII case anywhere in the list
// ("png;jpg" skips png and jpg files; a name skips files and folders).
void MakeWAD(String folder, String file, String skipExtensions, String skipNames);
// Appends the marker (unless nested) and the records of folder's files to
// out at its cursor. One packing at a time per thread.
void MakeWAD(String folder, IOBuffer& out, String skipExtensions, String skipNames, bool nested);

// More than 21 bytes beginning with the marker (a WAD of an empty folder,
// the marker alone, is no WAD).
bool IsWAD(IOBuffer& buffer);
bool IsWAD(String file);

// Unpacks into folder as "%s\\%s" of folder and the stored name. Stored names
// are checked first: separators become '/', one leading '/' is dropped, and
// a name that is empty, ends in a separator, still begins with '/', has a
// drive prefix ("C:"), contains "://" or has a ".." part is refused (not
// written; the other records still are). Each written path is appended to
// written when given (not emptied first). A damaged record (a length cut
// off, negative or past the end of the data) ends the unpacking and sets the
// buffer's error flag; that record is not written. True when every record up
// to the end of the data was written.
bool ExtractWAD(IOBuffer& buffer, String folder, Array<String>* written = nullptr);
// The same for the WAD in file.
bool ExtractWAD(String file, String folder, Array<String>* written = nullptr);

// Fetches url into "cache://" unless force is false and the version file
// ("cache://" + URLToFN of the url without its extension + ".version")
// already holds version (ASCII case ignored). The version is recorded only
// after the WAD was downloaded and fully unpacked. Always true.
bool DownloadWad(String url, String version, bool force);

// Hands folder's files, less the skipped ones, to the platform's archive
// operation, with the archive marker (the application's name) among them.
void MakeArchive(String archive, String folder, float* progress, String skipExtensions, String skipFolders);
// Restores an existing archive into folder, then removes the marker there.
void ExtractArchive(String archive, String folder, float* progress);

// The file's bytes up to its first NUL; "" (a one-byte buffer) when the file
// is empty or missing.
String FileToString(String file);
// Appends the file's lines.
void FileToArray(String file, Array<String>& lines);
// Writes each line followed by CR LF.
void ArrayToFile(String file, Array<String>& lines);
