// The backend client's own answer handlers over hostile bytes: the error
// prefix, the JSON rule of GetJson, the run record, the upload answer and
// the best times. Whatever the bytes, the handlers answer and the numbers
// they read are the clamped conversions of the texts.

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/online/backend.h"
#include "game/online/json.h"

namespace {
void Check(bool ok) {
    if (!ok) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string answer(reinterpret_cast<const char*>(data), size);
    const bool ok = BackendAnswerOk(answer);
    Check(ok == (!answer.empty() && answer.compare(0, 9, "{\"error\":") != 0));
    Json value;
    const bool parsed = BackendParseAnswer(answer, value);
    const BackendRunRecord record = BackendReadRunRecord(value);
    Check(record.level == BackendToInt64(value["level"]["id"].text));
    bool stored = false;
    std::string error;
    BackendReadUploadAnswer(answer, stored, error);
    if (parsed) {
        // A whole answer reads the same through both paths.
        Check(stored == (value["stored"].text == "true"));
    }
    const std::vector<BackendHighscore> list = BackendReadHighscores(value);
    Check(list.size() == value["highscores"].items.size());
    Check(BackendLogSnippet(answer).size() <= 200);
    return 0;
}
