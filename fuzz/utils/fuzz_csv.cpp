// Feeds arbitrary text to the comma-separated-value readers, the number-list
// readers, the option picker and the identifier reader (settings values and
// records come from files the player can edit). Checks what any input must
// keep: fields are pieces of the text, the list forms agree with each other,
// number lists stay within their cap and a random pick is a listed number.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_utilclasses.h"
#include "engine/foundation/kesp_utils.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

struct QuietHost : HostServices {
    void ConsoleLine(const char*) override {}
};

void CheckSplit(const std::string& text, char separator) {
    String source(text.c_str());
    int length = source.TerminatedLength();

    Array<String> fields;
    Utils::CSVToArray(source, fields, separator);
    long long bytes = 0;
    for (int i = 0; i < fields.mSize; ++i) {
        const String& f = fields.mData[i];
        Check(f.mLength == 0 || std::strstr(source.c(), f.c()) != nullptr);
        bytes += f.mLength;
    }
    Check(bytes + (fields.mSize > 0 ? fields.mSize - 1 : 0) <= length);

    Array<int> ints;
    Utils::CSVToArray(source, ints, separator);
    Array<char> chars;
    Utils::CSVToArray(source, chars, separator);
    Array<bool> flags;
    Utils::CSVToArray(source, flags, separator);
    Check(chars.mSize == ints.mSize && flags.mSize == ints.mSize);
    for (int i = 0; i < ints.mSize; ++i) {
        Check(chars.mData[i] == static_cast<char>(ints.mData[i] & 0xFF));
        Check(flags.mData[i] == (ints.mData[i] != 0));
    }

    PointerList<SmartPointer<String> > list;
    Utils::CSVToSmartList(source, list, separator);
    Check(list.mCount == (ints.mSize > 0 ? ints.mSize : 1));

    // Joining never invents bytes, and the number text reads back the same.
    Check(Utils::ArrayToCSV(fields, separator).TerminatedLength() <= length);
    Array<int> back;
    Utils::CSVToArray(Utils::ArrayToCSV(ints, separator), back, separator);
    bool partOfNumbers = separator == 0 || separator == '-' || (separator >= '0' && separator <= '9');
    Check(back.mSize == ints.mSize || partOfNumbers);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    QuietHost host;
    ScopedHost scope(&host);
    std::string text(reinterpret_cast<const char*>(data), size);

    CheckSplit(text, ',');
    CheckSplit(text, ';');
    if (size > 0) CheckSplit(text.substr(1), static_cast<char>(data[0]));

    Array<int> numbers;
    Utils::NumberStringToIntArray(String(text.c_str()), numbers);
    Check(numbers.mSize <= Utils::kMaxNumberListValues);
    Array<short> shorts;
    Utils::NumberStringToShortArray(String(text.c_str()), shorts);
    Check(shorts.mSize == numbers.mSize);
    for (int i = 0; i < numbers.mSize; ++i) Check(shorts.mData[i] == static_cast<short>(numbers.mData[i] & 0xFFFF));

    int pick = Utils::NumberStringToRandomInt(String(text.c_str()));
    bool listed = numbers.mSize == 0 && pick == 0;
    for (int i = 0; i < numbers.mSize && !listed; ++i) listed = numbers.mData[i] == pick;
    Check(listed);

    // A first option without brackets picks itself at position 0.
    String options(text.c_str());
    String first = options.GetToken('|');
    int picked = Utils::PickStringToInt(first, options, -1);
    if (first.mLength > 0 && first.Find('[', 0) < 0) Check(picked == 0);

    GlobalID id;
    id.FromString(String(text.c_str()));
    String hex = id.ToHex();
    Check(hex.mLength == 32 && id.ToString().mLength == 36);
    return 0;
}
