/*
 * Turns a sound name into a finished file. WriteSound picks the route by suffix: a stream name
 * goes to MakeMusic, which fills the byte buffer itself, while a plain WAV name goes to MakeEffect
 * and its samples then pass through EncodeWav. Both routes end in WriteFile, which runs once the
 * whole sound is in memory, so a failed synthesis leaves an existing target alone.
 */
#include "tools/assetgen/sound_synth.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/foundation/text_match.h"
#include "tools/assetgen/sound_synth_internal.h"

namespace sfx {
namespace {

void PutU16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void PutU32(std::vector<uint8_t>& b, uint32_t v) {
    PutU16(b, v & 0xFFFF);
    PutU16(b, v >> 16);
}

void PutTag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// A mono 16-bit PCM RIFF file.
std::vector<uint8_t> EncodeWav(const Samples& samples) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> b;
    b.reserve(44 + dataBytes);
    PutTag(b, "RIFF");
    // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 gives 36.
    PutU32(b, 36 + dataBytes);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    PutU32(b, 16);
    PutU16(b, 1);  // PCM
    PutU16(b, 1);  // mono
    PutU32(b, kRate);
    PutU32(b, kRate * 2);  // bytes a second
    PutU16(b, 2);          // bytes a frame
    PutU16(b, 16);
    PutTag(b, "data");
    PutU32(b, dataBytes);
    for (double v : samples) {
        double scaled = Clamp(v, -1.0, 1.0) * 32767.0;
        // The cast truncates towards zero, so half a step is added away from zero first: 0.5
        // scales to 16383.5 and is stored as 16384.
        scaled = scaled < 0.0 ? scaled - 0.5 : scaled + 0.5;
        const int16_t q = static_cast<int16_t>(scaled);
        PutU16(b, static_cast<uint16_t>(q));
    }
    return b;
}

// Writes through a temporary file beside the target, then renames it over.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    std::error_code ec;
    const std::filesystem::path target(path);
    // An error here is not reported on its own; if the folder is still absent, fopen below fails
    // and supplies the message.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing flushes buffered bytes, so a full disk may show up here rather than in fwrite.
    const bool closed = std::fclose(f) == 0;
    if (!wrote || !closed) {
        std::remove(temp.c_str());
        *error = "cannot write " + path;
        return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool WriteSound(const std::string& name, const std::string& path, std::string* error) {
    std::string ignored;
    // A null error pointer is swapped for a local string, so the code below can write a reason
    // without checking.
    if (!error) error = &ignored;
    std::vector<uint8_t> bytes;
    if (Utils::EndsWith(name, "__STREAM.ogg")) {
        if (!MakeMusic(name.substr(0, name.size() - std::strlen("__STREAM.ogg")), &bytes, error)) return false;
    } else if (Utils::EndsWith(name, ".wav") && !Utils::EndsWith(name, "__STREAM.wav")) {
        Effect effect;
        // Dropping the four characters of ".wav" keeps folders and any loop suffix:
        // "bubble/bubble1.wav" looks up "bubble/bubble1".
        if (!MakeEffect(name.substr(0, name.size() - 4), &effect)) {
            *error = "unknown sound \"" + name + "\"";
            return false;
        }
        bytes = EncodeWav(effect.samples);
    } else {
        *error = "unknown sound \"" + name + "\"";
        return false;
    }
    return WriteFile(path, bytes, error);
}

}  // namespace sfx
