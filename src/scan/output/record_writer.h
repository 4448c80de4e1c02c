// Where a record's keys and values go, in the record's order: straight onto a JSON line, or
// into fields that a table's row or a report for people lays out.
#pragma once

#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/layout.h"

namespace modpeek {

// The keys and values of an object inside a record, in their order.
using ValueFields = std::vector<std::pair<std::string_view, Value>>;

// The keys are names that outlive the writer: the layouts' and the record's own.
class RecordWriter {
public:
    virtual ~RecordWriter() = default;

    virtual RecordWriter& add(std::string_view key, const Value& value) = 0;
    virtual RecordWriter& addText(std::string_view key, std::string_view text) = 0;
    // A list of objects, such as one for each song of a module.
    virtual RecordWriter& addObjects(std::string_view key, std::span<const ValueFields> objects) = 0;
};

}  // namespace modpeek
