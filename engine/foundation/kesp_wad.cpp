// WAD packing and unpacking, versioned WAD downloads, the platform archive
// operations and whole-file text helpers.

#include "engine/foundation/kesp_wad.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_sprintf.h"
#include "engine/foundation/kesp_utils.h"

namespace {

// The base folder of the packing running on this thread.
thread_local String aWadBase;

bool WadIsSeparator(char c) { return c == '/' || c == '\\'; }

// The length test comes first because an empty string has no last character to index; it gives
// false.
bool WadEndsWithSeparator(const String& s) {
    int n = s.TerminatedLength();
    return n > 0 && WadIsSeparator(s.c()[n - 1]);
}

// The text up to and including the last '/' or '\\'; empty when there is none.
String FolderPart(const String& s) {
    const char* text = s.c();
    int n = static_cast<int>(std::strlen(text));
    for (int i = n - 1; i >= 0; --i)
        if (WadIsSeparator(text[i])) {
            String out;
            // i + 1 bytes keep the separator itself, so a file name can be appended to the result
            // directly.
            out.SetBytes(text, i + 1);
            return out;
        }
    return String();
}

// Plain substring search. Callers put ';' at the end of both list and word, which stops "jp" from
// matching the list "jpg;".
bool WadContains(const String& list, const String& word) { return list.FindI(word.c()) >= 0; }

// The stored name made safe to join below the target folder, or false when
// it would land outside it (or names no file).
bool SafeStoredName(const String& stored, String& out) {
    std::string name = stored.c();
    for (char& c : name)
        if (c == '\\') c = '/';
    // MakeWAD stores a file of the base folder as "/a.txt", so one leading '/' is normal and goes.
    // A second one makes the next test refuse the name.
    if (!name.empty() && name[0] == '/') name.erase(0, 1);
    if (name.empty() || name[0] == '/' || name.back() == '/') return false;
    if (name.find("://") != std::string::npos) return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    // Compares whole parts between slashes: "a/../b" is refused, while "a..b" passes. Empty parts
    // pass too, as in "sub//b.png", which MakeWAD itself produces. After the last part start
    // becomes size + 1, which ends the loop.
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    out = name.c_str();
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Packing
// ---------------------------------------------------------------------------

void MakeWAD(String folder, String file, String skipExtensions, String skipNames) {
    IOBuffer out;
    MakeWAD(folder, out, skipExtensions, skipNames, false);
    out.CommitFile(file.c());
}

void MakeWAD(String folder, IOBuffer& out, String skipExtensions, String skipNames, bool nested) {
    // The closing ';' lets the last entry match like the others. Nested calls add one more each,
    // and "png;;" still contains "png;".
    skipExtensions += ";";
    skipNames += ";";
    // Only the outermost call writes the marker and sets the base. Nested calls append records to
    // the same buffer and read the base set here, so nested must be false on the first call.
    if (!nested) {
        out.WriteRaw(kWadMarker, kWadMarkerLength);
        aWadBase = folder.c();
    }
    // With base "data", the nested folder "data/sub/" leaves "/sub/", and the file b.png in it is
    // stored as "/sub//b.png". For the base folder itself nothing is left, giving "/a.txt".
    String relative(folder.c());
    relative.Delete(aWadBase.c());

    Array<String> entries;
    EnumDirectoryFilesAndFolders(folder, entries);
    for (int e = 0; e < entries.mSize; ++e) {
        const String& entry = entries.mData[e];
        int length = entry.TerminatedLength();
        if (length == 0) continue;
        // A trailing separator marks an entry as a folder. It is cut off before the name is looked
        // up in skipNames, then the folder is packed by recursion.
        if (WadEndsWithSeparator(entry)) {
            String name;
            name.SetBytes(entry.c(), length - 1);
            if (WadContains(skipNames, name + ";")) continue;
            String sub(folder.c());
            if (!WadEndsWithSeparator(sub)) sub += "/";
            sub += entry;
            if (sub.c()[sub.TerminatedLength() - 1] != '/') sub += "/";
            MakeWAD(sub, out, skipExtensions, skipNames, true);
            continue;
        }
        if (WadContains(skipNames, entry + ";")) continue;
        String extension = entry.GetTail('.');
        // The length test matters: an empty extension would search for ";", which the list
        // contains by now, and the file would be skipped.
        if (extension.TerminatedLength() > 0 && WadContains(skipExtensions, extension + ";")) continue;

        out.WriteString(relative + "/" + entry);
        IOBuffer data;
        data.SetFileSource(Sprintf("%s/%s", folder, entry).c());
        // A source without data still gets a record, with length 0. Name, length and bytes must be
        // written in this order because ExtractWAD reads them so.
        int n = data.mData && data.mSize > 0 ? data.mSize : 0;
        out.WriteInt(n);
        out.WriteRaw(data.mData, n);
    }
    // Nested calls leave the base alone, since the folders packed after them still need it.
    if (!nested) aWadBase = String();
}

// ---------------------------------------------------------------------------
// Recognising and unpacking
// ---------------------------------------------------------------------------

bool IsWAD(IOBuffer& buffer) {
    return buffer.mData && buffer.mSize > kWadMarkerLength &&
           std::memcmp(buffer.mData, kWadMarker, kWadMarkerLength) == 0;
}

// The leading :: is required: inside the member, a plain IsWAD would find the member itself and
// not the function taking a buffer.
bool IOBuffer::IsWAD() { return ::IsWAD(*this); }

bool IsWAD(String file) {
    IOBuffer buffer;
    buffer.SetFileSource(file.c());
    return IsWAD(buffer);
}

bool ExtractWAD(IOBuffer& buffer, String folder, Array<String>* written) {
    if (!IsWAD(buffer)) return false;
    buffer.Seek(kWadMarkerLength);
    // Kept apart from mError so that a refused name does not stop the loop, yet still makes the
    // result false.
    bool refused = false;
    while (buffer.mData && buffer.mCursor < buffer.mSize && !buffer.mError) {
        String stored = buffer.ReadString();
        int n = buffer.ReadInt();
        if (buffer.mError) break;
        // Compared with the bytes left, not as cursor + n, which could overflow for a huge n. At
        // cursor 60 of 100 bytes, 40 is accepted and 41 is not.
        if (n < 0 || n > buffer.mSize - buffer.mCursor) {
            // Damaged: nothing is allocated or written for a length the data
            // does not hold.
            buffer.mError = true;
            break;
        }
        IOBuffer data;
        data.SetMemorySource(buffer.mData + buffer.mCursor, n);
        // Moves past the data before the name is checked, so that a refused record is stepped over
        // and the next read starts at the following record.
        buffer.mCursor += n;

        String name;
        if (!SafeStoredName(stored, name)) {
            refused = true;
            continue;
        }
        String path = Sprintf("%s\\%s", folder, name);
        Host().MakeDirectory(path.c());
        data.CommitFile(path.c());
        if (written) written->Add(path);
    }
    return !refused && !buffer.mError && buffer.mCursor == buffer.mSize;
}

bool ExtractWAD(String file, String folder, Array<String>* written) {
    IOBuffer buffer;
    buffer.SetFileSource(file.c());
    return ExtractWAD(buffer, folder, written);
}

bool DownloadWad(String url, String version, bool force) {
    String extension = url.GetTail('.');
    String base = URLToFN(url.RemoveTail('.'));
    String versionFile = String("cache://") + base + ".version";
    if (!force && DoesFileExist(versionFile)) {
        IOBuffer marker;
        marker.SetFileSource(versionFile.c());
        // A matching version returns before anything is downloaded.
        if (marker.ReadString().CompareI(version.c()) == 0) return true;
    }
    IOBuffer buffer;
    buffer.Download(url, nullptr);
    String folder = FolderPart(String("cache://") + base + "." + extension);
    bool unpacked = !buffer.mError && ExtractWAD(buffer, folder, nullptr);
    if (unpacked) {
        // Recorded only now, so a failed fetch is tried again next time.
        buffer.Reset(true);
        buffer.WriteString(version);
        buffer.CommitFile(versionFile.c());
    }
    return true;
}

// ---------------------------------------------------------------------------
// Archives
// ---------------------------------------------------------------------------

void MakeArchive(String archive, String folder, float* progress, String skipExtensions, String skipFolders) {
    skipExtensions += ";";
    skipFolders += ";";
    Array<String> folders;
    Utils::CSVToArray(skipFolders, folders, ';');

    // The marker must be written before EnumDirectory runs, or it would not be among the listed
    // files.
    String marker = Sprintf("%s\\%s", folder, kArchiveMarkerName);
    std::string name = Host().AppName();
    IOBuffer markerData;
    markerData.WriteRaw(name.data(), static_cast<int>(name.size()));
    markerData.CommitFile(marker.c());

    Array<String> listed;
    EnumDirectory(folder, listed, true);
    std::vector<std::string> files;
    for (int l = 0; l < listed.mSize; ++l) {
        const String& path = listed.mData[l];
        String extension = path.GetTail('.');
        if (extension.TerminatedLength() > 0 && WadContains(skipExtensions, extension + ";")) {
            ConsoleOut("      Ignore because of extension = %s", extension + ";");
            continue;
        }
        bool skipped = false;
        for (int i = 0; i < folders.mSize && !skipped; ++i) {
            const String& n = folders.mData[i];
            int length = n.TerminatedLength();
            // An empty name (as an empty list gives) would match every path.
            if (length == 0) continue;
            // The entry "tmp" is tried as "tmp.", "tmp\" and "tmp/", so "a/tmp/b.txt" and
            // "a/tmp.txt" are skipped but "a/tmpfile" is not. An entry already ending in the
            // character is not given a second one.
            for (char end : {'.', '\\', '/'}) {
                String probe(n.c());
                if (n.c()[length - 1] != end) probe += end;
                if (WadContains(path, probe)) {
                    skipped = true;
                    break;
                }
            }
        }
        if (!skipped) files.push_back(path.c());
    }
    // With no files left the platform is not called, but the marker is still removed below.
    if (!files.empty()) Host().Archive(folder.c(), files, archive.c(), progress);
    RemoveFile(marker);
}

void ExtractArchive(String archive, String folder, float* progress) {
    if (Host().DoesFileExist(archive.c())) Host().UnArchive(folder.c(), archive.c(), progress);
    // Runs even when the archive does not exist, so a marker left in the folder goes either way.
    RemoveFile(Sprintf("%s\\%s", folder, kArchiveMarkerName));
}

// ---------------------------------------------------------------------------
// Text files
// ---------------------------------------------------------------------------

String FileToString(String file) {
    IOBuffer buffer;
    buffer.SetFileSource(file.c());
    String text = buffer.ToString(0);
    text.c();  // an empty result still owns its one-byte buffer
    return text;
}

void FileToArray(String file, Array<String>& lines) {
    IOBuffer buffer;
    buffer.SetFileSource(file.c());
    while (buffer.mCursor < buffer.mSize && !buffer.mError) {
        int before = buffer.mCursor;
        lines.Add(buffer.ReadLine());
        // Stops when ReadLine did not advance the cursor, as the loop would otherwise add lines
        // forever.
        if (buffer.mCursor <= before) break;
    }
}

void ArrayToFile(String file, Array<String>& lines) {
    IOBuffer buffer;
    for (int i = 0; i < lines.mSize; ++i) buffer.WriteLine(lines.mData[i]);
    // An empty array still commits, with a buffer nothing was written to.
    buffer.CommitFile(file.c());
}
