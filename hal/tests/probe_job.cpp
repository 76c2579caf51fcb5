// A run program around the probe, for endings_test.sh. PROBE_JOB names what goes wrong.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "hal/tests/probe_board.h"
#include "rig/runs/run.h"

void rig::Job(Run& run) {
  const char* const chosen = std::getenv("PROBE_JOB");
  // A string_view must not be built from the null that an unset variable gives.
  const std::string_view job = chosen ? chosen : "";

  probe::ProbeBoard probe(run.board());
  // Also leaves 0 in the first byte of storage, which UseAfterFree takes as its index.
  run.Check("first job", "", !probe.Do(probe::Job::kRegisters).empty());
  std::puts("booted");

  if (job == "wrong") run.Check("second job", "", false);
  if (job == "abort") probe.Do(probe::Job::kAbort);
  if (job == "use-after-free") probe.Do(probe::Job::kUseAfterFree);
  if (job == "endless") {
    // Not Do: this job never writes kDone.
    probe.Start(probe::Job::kReadForever);
    run.board().RunFor(1h);
  }
}
