// Ctrl+C and kill: the scan stops between two records, so that its output ends on a whole line
// and the status line is cleared, and then dies of the same signal, as the shell expects.
#pragma once

namespace modpeek {

// Catches SIGINT, SIGTERM and SIGHUP (its terminal gone), each unless it was ignored when the
// program started (a command run in the background by a shell, or under nohup).
void catchInterruptions();

// The signal that asked the scan to stop, or 0.
int interruption();

// Dies of the signal that stopped the scan, with its default action; returns only where none
// did.
void endAsInterrupted();

}  // namespace modpeek
