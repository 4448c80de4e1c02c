// The one error of the program. File and screen operations raise it with a number; only the
// driver's error trap catches it, and it answers every number alike with the usage screen.
#pragma once

#include <exception>

namespace modpeek {

class AppError : public std::exception {
public:
    explicit AppError(int number) noexcept : number_(number) {}
    int number() const noexcept { return number_; }
    const char* what() const noexcept override { return "modpeek error"; }

private:
    int number_;
};

}  // namespace modpeek
