/*
 * Holds one process-wide flag; repeated requests merge into one, and reading it does not clear it.
 */
#include "screen/keyboard_break.h"

#include <csignal>

namespace modpeek {
namespace {
volatile std::sig_atomic_t breakPending = 0;
}

void requestKeyboardBreak() noexcept { breakPending = 1; }
bool keyboardBreakRequested() noexcept { return breakPending != 0; }
void clearKeyboardBreak() noexcept { breakPending = 0; }

}  // namespace modpeek
