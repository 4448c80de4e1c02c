// The one error of the program. File and screen operations raise it with a number; only the
// driver's error trap catches it, and it answers every number alike with the usage screen.
#pragma once

#include <string>
#include <utility>

namespace modpeek {

// A plain value rather than a std::exception: nothing but the trap ever catches it, and the trap
// must still work when the process has no descriptor left, where the sanitizer build's check
// of a polymorphic object's type cannot run.
class AppError {
public:
    explicit AppError(int number, std::string reason = {}, int systemError = 0)
        : number_(number), reason_(std::move(reason)), systemError_(systemError) {}
    int number() const noexcept { return number_; }
    // Why, in words, where a file could not be examined ("Permission denied"); else empty.
    const std::string& reason() const noexcept { return reason_; }
    // The system's error number where the system refused; else 0.
    int systemError() const noexcept { return systemError_; }

private:
    int number_;
    std::string reason_;
    int systemError_;
};

}  // namespace modpeek
