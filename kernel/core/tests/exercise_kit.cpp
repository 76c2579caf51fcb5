// The journal, and what happens around every exercise.
#include "kernel/core/tests/exercise_kit.h"

#include <span>

#include "kernel/abort.h"
#include "kernel/core/format.h"
#include "kernel/core/heap.h"
#include "kernel/core/lock.h"
#include "kernel/core/scheduler.h"
#include "kernel/core/semaphore.h"
#include "kernel/interrupts.h"

// Exercises append lines to a fixed buffer that the host finds by its symbol, so the attribute
// keeps it in the image although nothing here reads it. `Run` prepares the kernel once, empties
// the journal, offers the exercise to each group until one accepts it, and returns the heap it
// kept.
[[gnu::used]] constinit char exercise_journal[exercises::kJournalSize] = {};

namespace exercises {
namespace {

constinit size_t journal_length = 0;

/// The kernel's tables and its pool of waiter records grow for good, so they get their size first.
void Prepare() {
  constexpr unsigned kTerminatorPriority = 40;
  MRL_thread_preallocate_thread_lists(32);
  MRL_semaphore_preallocate(128, 1);
  MRL_terminator_thread_init(nullptr, kStackSize, kTerminatorPriority);
}

}  // namespace

void Note(const char* format, ...) {
  const kernel::InterruptsMasked mask;
  // Evaluated anew at each use, because `journal_length` moves between the text and its newline.
  const auto rest = [] { return std::span(exercise_journal).subspan(journal_length); };
  va_list arguments;
  va_start(arguments, format);
  journal_length += kernel::FormatV(rest(), format, arguments);
  va_end(arguments);
  // The formatter returns the untruncated length, so this also catches a cut line, before
  // `subspan` could be asked for an offset past the end.
  if (journal_length + 1 >= kJournalSize) MRL_abort("the journal is full");
  journal_length += kernel::Format(rest(), "\n");
}

uint64_t Run(uint8_t command, uint64_t repeats) {
  const auto exercise = static_cast<Exercise>(command);
  static constinit mrl_once prepared;
  // One needs the terminator absent, the other an empty pool of waiter records; `Prepare` would
  // spoil both.
  const bool needs_fresh_kernel =
      exercise == Exercise::kEntryReturnsUnattended || exercise == Exercise::kWaitWithoutMemory;
  if (!needs_fresh_kernel) _mrl_once(&prepared, Prepare);
  _mrl_scheduler_init_quantum(0, base::Micros(0));
  _mrl_thread_set_priority(nullptr, kRunnerPriority);
  exercise_journal[journal_length = 0] = '\0';

  const size_t free_before = MRL_heap_free();
  const bool known = RunThreadExercise(exercise) || RunObjectExercise(exercise) ||
                     RunWorkLoopExercise(exercise) ||
                     RunWorkload(exercise, static_cast<uint32_t>(repeats));
  if (!known) MRL_abort("no exercise %u", command);
  return free_before - MRL_heap_free();
}

}  // namespace exercises
