// How one thread of a scan examines its entries of the walk.
#pragma once

#include <functional>
#include <memory>

#include "scan/examine/scan_result.h"
#include "scan/walk/walk.h"

namespace modpeek {

// Each entry in turn, or some begun ahead of their turn, so that work it hands to another process
// goes on while it finishes the entries before. `ahead` is offered the thread's next entries in
// order, while it takes them; `examine` then finishes each entry in turn, whether begun or not.
class Examiner {
public:
    virtual ~Examiner() = default;
    virtual bool ahead(const WalkEntry& entry) = 0;
    virtual ScanResult examine(const WalkEntry& entry) = 0;
};
using MakeExaminer = std::function<std::unique_ptr<Examiner>()>;

}  // namespace modpeek
