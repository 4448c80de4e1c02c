// The keyboard break: a signal only marks it; the screen ends the program at the start of the
// next printed item, so that a report is never cut in the middle of writing a cell.
#pragma once

namespace modpeek {

// Thrown by the screen when a break is pending; the driver draws the screen as it stands.
struct KeyboardBreak {};

// Safe to call from a signal handler.
void requestKeyboardBreak() noexcept;
bool keyboardBreakRequested() noexcept;
void clearKeyboardBreak() noexcept;

}  // namespace modpeek
