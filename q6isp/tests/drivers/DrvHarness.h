// The camera_drivers image's harness: an object "DrvHarness" whose SpecialFn runs a named step
// (drv_steps.h) on the debug agent's task and logs "STEP <n> <name> = <result>", n counting the
// runs from 1. Steps come in groups, one file a group named
// <group>_steps.cpp in this folder, each publishing its rows with DRV_STEPS(<group>, rows); the
// build finds the files and lists the groups, so a new group needs no other change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "vrn/core/CObject.h"

struct DrvStep {
  const char* name;  ///< At most eight characters.
  uint64_t (*run)(uint64_t a, uint64_t b, uint64_t c);
};

/// Publishes a group's rows, a constexpr array of DrvStep: DRV_STEPS(bases, kRows);
#define DRV_STEPS(group, rows)                             \
  extern const std::span<const DrvStep> kDrvSteps_##group; \
  constinit const std::span<const DrvStep> kDrvSteps_##group { rows }

class DrvHarness final : public CObject {
 public:
  explicit DrvHarness(CObject* parent);

  /// Runs step `name` with a, b and c; kNoSuchStep when there is none.
  uint64_t SpecialFn(uint64_t name, uint64_t a, uint64_t b, uint64_t c) override;

 private:
  static const DrvStep* Find(uint64_t name);

  /// Numbers the "STEP <n> <name> = <result>" lines, from 1.
  unsigned runs_ = 0;
};
