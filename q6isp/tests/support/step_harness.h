// A test image's harness: an object named as the driver images' harness, whose SpecialFn finds a
// named step among the image's groups (DrvStep rows, one <prefix>_steps.cpp a group), runs it
// through the image's runner (on the task the image chooses) and logs
// "STEP <n> <name> = <result>", n counting the runs from 1.
#pragma once

#include <cstdint>
#include <span>

#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/core/CObject.h"

namespace test_support {

class StepHarness final : public CObject {
 public:
  /// The image's groups, as its build lists them (null entries are skipped).
  using Groups = std::span<const std::span<const DrvStep>* const>;
  /// Runs a step with a, b and c and answers its result; the caller waits.
  using Runner = uint64_t (*)(const DrvStep& step, uint64_t a, uint64_t b, uint64_t c);

  StepHarness(CObject* parent, Groups groups, Runner runner);

  /// Runs step `name` with a, b and c; kNoSuchStep when there is none.
  uint64_t SpecialFn(uint64_t name, uint64_t a, uint64_t b, uint64_t c) override;

 private:
  const DrvStep* Find(uint64_t name) const;

  Groups groups_;
  Runner runner_;
  unsigned runs_ = 0;
};

}  // namespace test_support
