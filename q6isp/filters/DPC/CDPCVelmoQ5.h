// The defect-pixel filter that the image flow creates for each channel, "DPC" plus the channel:
// the current generation's filter with its task.
#pragma once

#include <cstddef>

#include "q6isp/filters/DPC/CDPCVelmoQ4.h"

class CDPCVelmoQ5 final : public CDPCVelmoQ4 {
 public:
  /// Starts the filter's task.
  CDPCVelmoQ5(const char* name, CObject* parent, int priority, size_t channel);
  /// Ends the task first.
  ~CDPCVelmoQ5() override;
};
