/*
 * Keeps the current exit, cleanup and two flags in globals, while each ProgramEnd stores the
 * values it displaced, so nested ones form a stack and must be destroyed in reverse order of
 * construction.
 */
#include "dosfs/program_end.h"

#include <cstdlib>
#include <utility>

namespace dosfs {

namespace {

ProcessExit* g_exit = nullptr;
Cleanup* g_cleanup = nullptr;
bool g_under_way = false;
bool g_held = false;

void RunCleanupOnce() {
  if (g_under_way) return;
  // Set before the cleanup runs, so that a CleanUp which itself calls End returns above and goes
  // straight to Exit.
  g_under_way = true;
  if (Cleanup* cleanup = std::exchange(g_cleanup, nullptr)) cleanup->CleanUp();
}

}  // namespace

ProgramEnd::ProgramEnd(ProcessExit& exit)
    : outer_exit_(std::exchange(g_exit, &exit)),
      outer_cleanup_(std::exchange(g_cleanup, nullptr)),
      outer_under_way_(std::exchange(g_under_way, false)),
      outer_held_(std::exchange(g_held, false)) {}

ProgramEnd::~ProgramEnd() {
  g_exit = outer_exit_;
  g_cleanup = outer_cleanup_;
  g_under_way = outer_under_way_;
  g_held = outer_held_;
}

// Replaces an earlier cleanup without running it; one set after an end has begun is not run by
// that end.
void ProgramEnd::SetCleanup(Cleanup* cleanup) { g_cleanup = cleanup; }

void ProgramEnd::End(int status) {
  RunCleanupOnce();
  if (g_exit != nullptr) g_exit->Exit(status);
  // No end was made by the entry point, so the platform chose no way out:
  // a fault of the program.
  std::abort();
}

void ProgramEnd::CleanUpForInterrupt() { RunCleanupOnce(); }

bool ProgramEnd::under_way() { return g_under_way; }

void ProgramEnd::HoldInterrupts(bool hold) { g_held = hold; }

bool ProgramEnd::may_interrupt() { return !g_under_way && !g_held; }

}  // namespace dosfs
