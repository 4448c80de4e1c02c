// The one error of the program. File and screen operations raise it with a number; only the
// driver's error trap catches it, and it answers every number alike with the usage screen.
#pragma once

#include <exception>
#include <string>

namespace modpeek {

class AppError : public std::exception {
public:
    explicit AppError(int number, std::string reason = {}) : number_(number), reason_(std::move(reason)) {}
    int number() const noexcept { return number_; }
    // Why, in words, where a file could not be examined ("Permission denied"); else empty.
    const std::string& reason() const noexcept { return reason_; }
    const char* what() const noexcept override { return "modpeek error"; }

private:
    int number_;
    std::string reason_;
};

}  // namespace modpeek
