// The channel test image's harness: an object named as the driver images' harness, whose SpecialFn
// runs a named step (DrvStep rows, one <prefix>_steps.cpp a group in this folder) as a job of the
// camera controller's task and logs "STEP <n> <name> = <result>", n counting the runs from 1.
#pragma once

#include <cstdint>

#include "vrn/core/CObject.h"

struct DrvStep;

namespace channels_test {

class ChannelsHarness final : public CObject {
 public:
  explicit ChannelsHarness(CObject* parent);

  /// Runs step `name` with a, b and c; kNoSuchStep when there is none.
  uint64_t SpecialFn(uint64_t name, uint64_t a, uint64_t b, uint64_t c) override;

 private:
  static const DrvStep* Find(uint64_t name);

  unsigned runs_ = 0;
};

}  // namespace channels_test
