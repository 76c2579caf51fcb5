// Calibration records for the distortion drivers' tests, filled field by field as a parser would.
#pragma once

#include <cstring>

#include "q6isp/drivers/NVMParser/distortion_calibration.h"

namespace dist_test {

/// A layout-A lens: efl 4.5 mm, radius 5 mm, 1 µm pixels, centres on the sensor's, one inverse
/// term of order 2; calibrated standing on its side.
inline q6isp::sDistortionCalData LensA(double inverseOrder2 = -0.5, double pixelUm = 1.0) {
  q6isp::sDistortionCalData r{};
  r.version = q6isp::kDistortionGeneration1;
  auto& a = r.layout.a;
  a.efl = 4.5;
  a.radius = 5.0;
  a.pixSize_um = pixelUm;
  a.base_approx_inverse_coef_order_2 = inverseOrder2;
  a.dynamic_approx_inverse_coef_order_2 = 0.0;
  return r;
}

/// Output windows in the record's own slots: the path every board takes.
inline void WithOutputs(q6isp::sDistortionCalData& r, uint16_t width, uint16_t height4x3,
                        uint16_t height16x9) {
  for (int slot = 0; slot < 2; ++slot) {
    r.outputWidth[slot] = width;
    r.outputHeight4x3[slot] = height4x3;
    r.outputHeight16x9[slot] = height16x9;
  }
}

/// A whole-layout extrinsic: translation (mm) and angles (degrees).
inline q6isp::sExtBaseCalData ExtrinsicP(double tx, double ty, double tz, double rx, double ry,
                                         double rz) {
  q6isp::sExtBaseCalData e{};
  e.version = q6isp::kExtBaseWhole3;
  auto& p = e.layout.p;
  p.transX = tx, p.transY = ty, p.transZ = tz;
  p.rotX = rx, p.rotY = ry, p.rotZ = rz;
  return e;
}

}  // namespace dist_test
