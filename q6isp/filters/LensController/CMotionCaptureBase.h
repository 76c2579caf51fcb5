// The motion-capture filter that takes motion data from the always-on processor. Declared here for
// the controller; built with lens control, and until then the channel controller has none.
#pragma once

#include <cstdint>

#include "vrn/core/CObject.h"

class CMotionCaptureBase : public CObject {
 public:
  /// The interrupt number of the always-on processor's link.
  virtual uint32_t GetAopIspInt() = 0;
  virtual int AccelerateSet(uint64_t value, int32_t x, int32_t y, int32_t z) = 0;
  virtual int AOPRingBufferSet(uint32_t read_address, uint32_t read_length, uint32_t write_address,
                               uint32_t write_length, uint32_t notifier_register,
                               uint32_t notifier_value, uint32_t endpoint) = 0;
  virtual int AOPRingBufferReset() = 0;
  virtual int motionDataRateSet(uint32_t* rate) = 0;
  virtual int motionDataRateGet(uint32_t* rate) = 0;

 protected:
  using CObject::CObject;
};
