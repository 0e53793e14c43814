// A check's verdict, its report and its exit status.

#include "game/replay/replay_verdict.h"

#include <cstdlib>
#include <cstring>

namespace {

const char* const kWords[] = {"", "PASSED", "FROM-SAVE", "ALTERED", "FAILED"};
const char kOwnFailure[] = "REPLAY   the failure is the check's own: the recording isn't judged";

// The number after prefix in line, when line begins with it.
bool NumberAfter(const std::string& line, const char* prefix, int* value, size_t* end = nullptr) {
    const size_t n = std::strlen(prefix);
    if (line.compare(0, n, prefix) != 0) return false;
    char* stop = nullptr;
    const long v = std::strtol(line.c_str() + n, &stop, 10);
    if (stop == line.c_str() + n) return false;
    *value = static_cast<int>(v);
    if (end) *end = static_cast<size_t>(stop - line.c_str());
    return true;
}

// A line of what the check met on the way.
bool IsNote(const std::string& line) {
    int count = 0;
    size_t at = 0;
    const std::string restore = "REPLAY   restore of save ", more = " more restores with drip bosses";
    return line.compare(0, restore.size(), restore) == 0 ||
           (NumberAfter(line, "REPLAY   and ", &count, &at) && line.compare(at, std::string::npos, more) == 0);
}

}  // namespace

int Verdict::ExitStatus() const {
    switch (kind) {
        case kPassed:
            return 0;
        case kFromSave:
            return 3;
        case kAltered:
            return 4;
        default:
            return 1;
    }
}

std::string Verdict::Report() const {
    const bool passed = kind == kPassed || kind == kFromSave || kind == kAltered;
    const std::string checked = passed ? "verified" : "checked";
    const auto line = [](const std::string& text) { return "REPLAY   " + text + "\n"; };
    std::string out = std::string("REPLAY ") + kWords[kind == kNone ? kFailed : kind] + " " + file + "\n";
    out += line("level: " + title + " by " + author + " (plazaro " + plazaroId + "), seed " + seed);
    if (kind == kAltered) out += line(altered);
    if (carriedSave != 0) {
        out += line(checked + " from save " + std::to_string(carriedSave) +
                    ", which the recording carries; the play before it isn't verified: " + chainBreak);
    } else if (files.size() > 1) {
        std::string names;
        for (size_t i = 0; i < files.size(); ++i) names += (i == 0 ? "" : ", ") + files[i];
        out += line(checked + " from the level's start through " + std::to_string(files.size()) + " files: " + names);
        if (kind == kFailed) out += line("stopped in " + stoppedIn);
    }
    std::string matched =
        std::to_string(updatesMatched) + " updates matched in " + std::to_string(segments) + " segment(s)";
    if (Won() && carriedSave != 0)
        // The World's clock and timer come from the save, which nothing
        // verified: the win is told by the updates checked.
        matched += ", won in update " + std::to_string(winMatched) + " of them";
    else if (Won())
        matched += ", won at update " + std::to_string(winTick) + " (as recorded)";
    out += line(matched);
    out += line("deaths: " + std::to_string(deaths));
    if (Won() && carriedSave == 0) out += line("timer: " + std::to_string(winTimer));
    if (physics >= 0) out += line("physics: " + std::to_string(physics));
    for (const std::string& note : notes) out += line(note);
    if (notesDropped > 0) out += line("and " + std::to_string(notesDropped) + " more restores with drip bosses");
    if (!recordedAgain.empty()) out += line(recordedAgain);
    if (kind == kFailed && ownFailure) out += std::string(kOwnFailure) + "\n";
    if (!message.empty()) out += line(message);
    return out;
}

bool ReadVerdictReport(const std::string& text, Verdict& out) {
    out = Verdict();
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // The report begins at its verdict line.
    size_t first = 0;
    for (; first < lines.size(); ++first) {
        const std::string& line = lines[first];
        bool found = false;
        for (int k = Verdict::kPassed; k <= Verdict::kFailed; ++k) {
            const std::string head = std::string("REPLAY ") + kWords[k] + " ";
            if (line.compare(0, head.size(), head) == 0) {
                out.kind = static_cast<Verdict::Kind>(k);
                out.file = line.substr(head.size());
                found = true;
                break;
            }
        }
        if (found) break;
    }
    if (first == lines.size()) return false;
    // A failure's reason is its last line after its figures that is neither
    // a figure nor a note, with the lines that go on from it.
    size_t message = 0;
    bool figures = false;
    for (size_t i = first + 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.compare(0, 9, "REPLAY   ") != 0 || line.compare(0, 11, "REPLAY     ") == 0) continue;
        size_t at = 0;
        int value = 0;
        if (NumberAfter(line, "REPLAY   ", &value, &at) && line.compare(at, 20, " updates matched in ") == 0) {
            figures = true;
            out.updatesMatched = value;
            NumberAfter(line.substr(at + 20), "", &out.segments);
            const size_t won = line.find(", won at update ");
            const size_t wonIn = line.find(", won in update ");
            if (won != std::string::npos) NumberAfter(line.substr(won), ", won at update ", &out.winTick);
            if (wonIn != std::string::npos) {
                NumberAfter(line.substr(wonIn), ", won in update ", &out.winMatched);
                out.winTick = 0;
            }
        } else if (NumberAfter(line, "REPLAY   deaths: ", &value)) {
            out.deaths = value;
        } else if (NumberAfter(line, "REPLAY   timer: ", &value)) {
            out.winTimer = value;
        } else if (NumberAfter(line, "REPLAY   physics: ", &value)) {
            out.physics = value;
        } else if (line == kOwnFailure) {
            out.ownFailure = out.kind == Verdict::kFailed;
        } else if (figures && !IsNote(line)) {
            message = i;
        }
    }
    if (out.kind == Verdict::kFailed && message > first) {
        out.message = lines[message].substr(9);
        for (size_t i = message + 1; i < lines.size() && lines[i].compare(0, 11, "REPLAY     ") == 0; ++i)
            out.message += "\n" + lines[i];
    }
    return true;
}
