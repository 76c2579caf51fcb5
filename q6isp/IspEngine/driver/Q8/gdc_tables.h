// The arithmetic of the warp's distortion correction, free of the driver and the hardware: the
// lens polynomials, the frames of the picture geometry, the co-processor's radial table and the
// two-pass split. Double precision; polynomial powers by repeated multiplication.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/driver/Q8/gdc_records.h"

namespace gdc {

inline constexpr unsigned kEntries = 256;

struct Point {
  double x;
  double y;
};

/// D1 (second = false) or D2 of the lens model at radius r (millimetres), in percent.
double Distortion(const sGdcCfg& cfg, double r, bool second);
/// r / (1 + strength x D(r) / 100); r itself where the divisor is 0.
double Corrected(const sGdcCfg& cfg, double r, double strength, bool second);

/// The frames of one picture geometry.
class Frames {
 public:
  Frames(const sGdcCfg& cfg, const sGdcMetaInfo& meta);

  Point SensorToScaled(Point p) const;
  Point ScaledToSensor(Point p) const;
  Point ScaledToOutput(Point p) const;
  Point OutputToScaled(Point p) const;
  /// The optical centre in the sensor frame.
  Point SensorCenter() const { return center_; }
  /// (0, 0), (W - 1, 0), (0, H - 1), (W - 1, H - 1) of the full-resolution sensor.
  void SensorCorners(Point (&corners)[4]) const;
  /// Full-resolution crop width / scaled width: scaled pixels to sensor pixels.
  double ScaledToSensorScale() const { return cropScale_; }
  double PitchMm() const { return pitchMm_; }

 private:
  double sensorWidth_, sensorHeight_;
  double cropX_, cropY_, cropWidth_, cropHeight_;
  double scaledWidth_, scaledHeight_;
  double secondX_, secondY_, secondWidth_, secondHeight_;
  double outWidth_, outHeight_;
  double pitchMm_;
  double cropScale_;
  Point center_;
};

/// 12.4 fixed point, rounded half away from zero and saturated.
int32_t To12p4(double value);

/// The radius table of algorithm control: output[i] = i x step, input[i] the radius it comes from.
void RadiusTable(const sGdcCfg& cfg, const sGdcMetaInfo& meta, float* input, float* output);
/// The co-processor's header and table; the centre goes into the meta record too.
void CoprocessorTable(const sGdcCfg& cfg, sGdcMetaInfo& meta, GDCHeader& header, GDCTable& table);
/// The one- or two-pass windows and split.
void ScalerInfo(sGdcMetaInfo& meta);
void ValidRect(const sGdcCfg& cfg, sGdcMetaInfo& meta);
float MaxStrength(const sGdcMetaInfo& meta);

}  // namespace gdc
