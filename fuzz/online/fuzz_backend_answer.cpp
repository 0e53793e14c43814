// The backend client's own answer handlers over hostile bytes: the status
// and the error prefix, the JSON rule of GetJson, the run record, the upload answer and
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
    // The first two bytes are the status (0 to 65535), the rest the answer.
    const int status = size >= 2 ? data[0] | data[1] << 8 : 200;
    const std::string answer(reinterpret_cast<const char*>(data) + (size >= 2 ? 2 : 0), size >= 2 ? size - 2 : size);
    const bool ok = BackendAnswerOk(status, answer);
    Check(ok == (status >= 200 && status <= 299 && !answer.empty() && answer.compare(0, 9, "{\"error\":") != 0));
    BackendReply reply;
    reply.status = status;
    reply.fault = Network_Core::TransferFault::None;
    // Every refusal of the service is told as its failure, with its status.
    const std::string told = BackendFailureText(reply);
    Check(told.empty() == (status == 0 || (status >= 200 && status <= 299)));
    Json value;
    const bool parsed = BackendParseAnswer(answer, value);
    const BackendRunRecord record = BackendReadRunRecord(value);
    Check(record.level == BackendToInt64(value["level"]["id"].text));
    std::string error;
    const UploadSaid said = BackendReadUploadAnswer(status, answer, error);
    // Only a 2xx answer says what became of a run.
    Check(said == UploadSaid::kNothing || (status >= 200 && status <= 299));
    if (parsed && status >= 200 && status <= 299 && value.type == JsonObject) {
        // A whole answer reads the same through both paths.
        Check((said == UploadSaid::kStored) == (value["stored"].text == "true"));
        Check((said == UploadSaid::kRefused) == (value["stored"].text == "false"));
    }
    const std::vector<BackendHighscore> list = BackendReadHighscores(value);
    Check(list.size() == value["highscores"].items.size());
    Check(BackendLogSnippet(answer).size() <= 200);
    return 0;
}
