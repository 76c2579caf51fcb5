// The line forms of the focus drivers' long dumps. Each line goes through the driver's outputter;
// after it the debug agent's task gives the log a tick to drain. Positions are printed in
// micrometres from their Q8 values.
#pragma once

#include <cstdint>

#include "q6isp/drivers/FOCUS/focus_bus.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "vrn/core/CLogger.h"

namespace q6isp::focus {

class FocusDump {
 public:
  explicit FocusDump(vrn::Outputter outputter) : outputter_(outputter) {}

  template <typename... Values>
  void Line(const char* format, Values... values) {
    printed_ += outputter_(format, values...);
    WaitTicks(1);
  }
  void Real(const char* label, double value) { Line("    %s = %f\n", label, value); }
  void Whole(const char* label, long value) { Line("    %s = %ld\n", label, value); }
  void Micrometres(const char* label, int32_t q8) { Line("    %s = %f um\n", label, q8 / 256.0); }

  /// The two cubics of the face-up coil model: position to current, current to position.
  void VcmModel(const sApsCalData& c) {
    Real("aps_vcm_c0_mAum", c.aps_vcm_c0_mAum);
    Real("aps_vcm_c1_mAum", c.aps_vcm_c1_mAum);
    Real("aps_vcm_c2_mAum", c.aps_vcm_c2_mAum);
    Real("aps_vcm_c3_mAum", c.aps_vcm_c3_mAum);
    Real("aps_vcm_c0_ummA", c.aps_vcm_c0_ummA);
    Real("aps_vcm_c1_ummA", c.aps_vcm_c1_ummA);
    Real("aps_vcm_c2_ummA", c.aps_vcm_c2_ummA);
    Real("aps_vcm_c3_ummA", c.aps_vcm_c3_ummA);
  }

  /// What the lines printed.
  int printed() const { return printed_; }

 private:
  vrn::Outputter outputter_;
  int printed_ = 0;
};

}  // namespace q6isp::focus
