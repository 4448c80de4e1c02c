// One JSON object written straight onto one line, as a collection record needs it: keys that
// are plain ASCII names, and values that are null, booleans, numbers, texts or lists of them.
// The bytes are those of nlohmann::json's compact dump of the same object, with every byte of a
// text that is not valid UTF-8 written as U+FFFD, as its replace handler does, and every C1
// control (U+0080 to U+009F) escaped, as a terminal would obey it raw; a scan writes one such
// line for every file, where building a JSON object first costs more than reading the file.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "scan/output/record_writer.h"

namespace modpeek {

class JsonLine final : public RecordWriter {
public:
    JsonLine() { line_.reserve(256); line_ += '{'; }

    JsonLine& add(std::string_view key, const Value& value) override;
    JsonLine& addText(std::string_view key, std::string_view text) override;
    JsonLine& addObjects(std::string_view key, std::span<const ValueFields> objects) override;
    // The object closed and the line ended.
    std::string finish() &&;

private:
    void startValue(std::string_view key);
    void appendValue(const Value& value);

    std::string line_;
};

// A JSON string of the text: quoted, escaped, and valid UTF-8.
void appendJsonString(std::string& out, std::string_view text);

// JSON text of nlohmann::json's dump with the controls that it leaves as they are (DEL and the
// C1 controls) escaped, as the line writer has them.
std::string withControlsEscaped(std::string_view json);

}  // namespace modpeek
