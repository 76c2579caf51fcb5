// IMX343: the stabiliser (OIS) and focus-actuator (APS) calibration of the old NVM layout, the
// fixed-point helpers, the calibration getters, the focus fit and the phase-detection geometry.
//
// Every quotient of module data goes through DivideOrZero and every float to integer through
// SaturateCast: an empty block gives zeros, never a trap or an undefined conversion.
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/drivers/NVMParser/distortion_calibration.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "q6isp/drivers/SENSOR/IMX343/CImageSensorIMX343.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_module_info.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr double kPi = 3.1415927;
constexpr int32_t kStopLimit = 23040;  ///< ±90 µm in 24.8.
constexpr uint8_t kNewCalculation = 1 << 3;
constexpr float kFocusModelWideCoil = 5.1667e-6F;
constexpr float kFocusModelCoil = 5.2313e-6F;

// Where the family keeps what the stabiliser record has no field of its own for: the driver area
// of the record (bytes 116-131).
constexpr size_t kMicronsToBX = 116, kMicronsToBY = 118, kFudgeFactor = 120, kVcmSensitivity = 124,
                 kVcmStartStep = 128, kVcmStartValid = 130;

template <typename T>
void Put(q6isp::sOisCalData& record, size_t offset, T value) {
  std::memcpy(reinterpret_cast<uint8_t*>(&record) + offset, &value, sizeof value);
}
template <typename T>
T Take(const q6isp::sOisCalData& record, size_t offset) {
  T value;
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(&record) + offset, sizeof value);
  return value;
}

/// Old-layout module bytes: N[i], W(i) unsigned big-endian, S(i) signed.
struct Nvm {
  const uint8_t* n;
  uint32_t N(size_t i) const { return n[i]; }
  uint32_t W(size_t i) const { return uint32_t{n[i]} << 8 | n[i + 1]; }
  int32_t S(size_t i) const { return static_cast<int16_t>(W(i)); }
  double Degrees(size_t i) const {
    return (N(i) * 256.0 + N(i + 1) + N(i + 2) / 256.0) * kPi / 180.0;
  }
};

/// a / b, 0 for a zero divisor.
double Ratio(double a, double b) { return b == 0 ? 0.0 : a / b; }

int32_t Whole(double value) { return base::SaturateCast<int32_t>(std::trunc(value)); }

}  // namespace

void CImageSensorIMX343::ModuleInfoGetKA() {
  if (oisCalData != nullptr) {
    oisCalData->flags = static_cast<uint8_t>(oisCalData->flags | kNewCalculation);
    const bool alternate = (nvm[880] & 4) != 0;
    const size_t at = alternate ? 999 : 902;
    Put(*oisCalData, kFudgeFactor, static_cast<float>(nvm[at] + nvm[at + 1] / 256.0));
    OisCalDataLoadFromNVM();
  }
  if (pApsCalData != nullptr) ApsCalDataLoadFromNVM();
}

uint32_t CImageSensorIMX343::OisCalFudgeFactorSet(float factor) {
  if (oisCalData == nullptr) return 1;
  Put(*oisCalData, kFudgeFactor, factor);
  OisCalDataLoadFromNVM();
  return 0;
}

void CImageSensorIMX343::OisCalDataLoadFromNVM() {
  if (oisCalData == nullptr) return;
  q6isp::sOisCalData& r = *oisCalData;
  const Nvm m{nvm};
  const bool fresh = (r.flags & kNewCalculation) != 0;
  const double f = Take<float>(r, kFudgeFactor);
  const int32_t k = Whole(f * 312.32);

  // Both calculations.
  r.plantParamExt[0] = (m.N(9) >> 3) & 1;  // Damping gel of the stabiliser.
  r.plantParamExt[1] = 1;                  // Damping gel of the focus actuator.
  r.hallScale = (m.N(9) >> 4) == 1 ? kFocusModelWideCoil : kFocusModelCoil;
  r.hallBiasX = static_cast<int16_t>(m.N(924));
  r.hallBiasY = static_cast<int16_t>(m.N(925));
  r.axisAngleX = static_cast<float>(m.Degrees(935));
  r.axisAngleY = static_cast<float>(m.Degrees(939));
  r.tiltAngleX = static_cast<float>(m.Degrees(905));
  r.tiltAngleY = static_cast<float>(m.Degrees(909));
  const uint32_t kind = m.N(9) >> 5;
  r.controller = kind == 1 ? 5 : kind == 2 ? 6 : 2;
  r.actuatorType = static_cast<uint8_t>(newLayout != 0 ? nvm[53] >> 5 : kind);
  const uint32_t startWord = (NvmFormatByte() & 0x0E) != 0 ? m.W(1219) : m.W(1212);
  Put(r, kVcmStartStep, static_cast<uint16_t>((startWord + 1024) / 2));
  Put(r, kVcmStartValid, uint8_t{1});

  int32_t hx = 0, hy = 0, ex = 0, ey = 0;
  if (fresh) {
    const auto gain = [&](size_t scale, size_t word) {
      const double d = static_cast<float>(m.W(scale) / 256.0 * m.W(word));
      return d == 0 ? 2048 : Whole(65536.0 / d * k);
    };
    hx = gain(946, 926);
    hy = gain(948, 928);
    Put(r, kMicronsToBX, base::SaturateCast<uint16_t>(std::trunc(m.W(896) / f / 1.22)));
    Put(r, kMicronsToBY, base::SaturateCast<uint16_t>(std::trunc(m.W(898) / f / 1.22)));
    ex = Whole(-Ratio(m.W(926), m.W(896)) * (256.0 - m.W(946)) * 256.0);
    ey = Whole(Ratio(m.W(928), m.W(898)) * (256.0 - m.W(948)) * 256.0);
    const bool hz = IsHZFamily();
    if (hz && (m.N(880) & 2) != 0) {
      r.hallOffsetX = m.S(881) * 4;
      r.hallOffsetY = m.S(883) * 4;
    } else {
      r.hallOffsetX = m.S(920);
      r.hallOffsetY = m.S(922);
    }
  } else {
    hx = m.W(926) == 0 ? 32 * k : Whole(65536.0 / m.W(926) * k);
    hy = m.W(928) == 0 ? 32 * k : Whole(65536.0 / m.W(928) * k);
    Put(r, kMicronsToBX, static_cast<uint16_t>(base::DivideOrZero(m.W(896) * 256, uint32_t(k))));
    Put(r, kMicronsToBY, static_cast<uint16_t>(base::DivideOrZero(m.W(898) * 256, uint32_t(k))));
    ex = static_cast<int32_t>(m.W(946) * 256);
    ey = static_cast<int32_t>(m.W(948) * 256);
    // The old calculation's neutral position: taken in the new one's 24.8 form.
    r.hallOffsetX = m.S(920);
    r.hallOffsetY = m.S(922);
    Put(r, kVcmSensitivity, static_cast<float>(m.N(1214) / 100.0 + 2.0));
  }
  r.gainX = hx;
  r.gainY = hy;
  r.crossX = ex;
  r.crossY = ey;
  LoadHardStops(fresh);
}

void CImageSensorIMX343::LoadHardStops(bool fresh) {
  q6isp::sOisCalData& r = *oisCalData;
  const Nvm m{nvm};
  bool empty = true;
  for (size_t i = 960; i < 976; ++i) empty = empty && nvm[i] == 0;
  if (empty) {
    const int32_t stops[4] = {kStopLimit, -kStopLimit, kStopLimit, -kStopLimit};
    for (size_t i = 0; i < 4; ++i) r.endStopLimit[i] = stops[i];
    return;
  }
  struct Stop {
    int32_t x, y;
    int sx, sy;
    bool ySine;
  };
  // x-: the words of S(964) and S(966) in the order the tools wrote them.
  const Stop stops[4] = {
      {static_cast<int32_t>(m.W(960)), static_cast<int32_t>(m.W(962)), +1, +1, false},
      {fresh ? m.S(964) : m.S(966), fresh ? m.S(966) : m.S(964), -1, -1, false},
      {m.S(968), m.S(970), -1, +1, true},
      {m.S(972), m.S(974), +1, -1, true},
  };
  const int32_t hx = r.gainX, hy = r.gainY, ex = r.crossX, ey = r.crossY;
  const int32_t neutralX = r.hallOffsetX, neutralY = r.hallOffsetY;
  const double angleX = r.axisAngleX, angleY = r.axisAngleY;
  for (size_t i = 0; i < 4; ++i) {
    const Stop& s = stops[i];
    const auto c = [&](double angle) { return s.ySine ? std::sin(angle) : std::cos(angle); };
    double value = 0;
    if (fresh) {
      const int32_t a = Whole(s.x - neutralX / 256 + s.sx * ex / 64.0);
      const int32_t b = Whole(s.y - neutralY / 256 + s.sy * ey / 64.0);
      value = hx / 256.0 * a * c(angleX) + hy / 256.0 * b * c(angleY);
    } else {
      const int32_t a = Whole((s.x - neutralX) * static_cast<double>(hx) / 256.0);
      const int32_t b = Whole((s.y - neutralY) * static_cast<double>(hy) / 256.0);
      value =
          static_cast<float>(static_cast<float>(c(angleX)) * a + static_cast<float>(c(angleY)) * b);
    }
    int32_t stop = Whole(value);
    if (i % 2 == 0 && stop < kStopLimit) stop = kStopLimit;
    if (i % 2 == 1 && stop > -kStopLimit) stop = -kStopLimit;
    r.endStopLimit[i] = stop;
  }
}

void CImageSensorIMX343::ApsCalDataLoadFromNVM() {
  if (pApsCalData == nullptr) return;
  q6isp::sApsCalData& a = *pApsCalData;
  const Nvm m{nvm};
  const uint8_t project = IsHZFamily() ? 25 : nvm[1];
  a.cameraModule = project;
  a.cameraVer = nvm[2];
  a.moduleIdA = SensorCode();
  // The focus start and stroke words lie where the module's project puts them.
  size_t at = 1216;
  if (project == 23 || project == 24) at = 1220;
  if (project == 26) at = 1224;
  a.Bottom_endStop_DAC = static_cast<int16_t>(m.W(at));
  a.Top_endStop_DAC = static_cast<int16_t>(m.W(at + 2));
  // The closed-loop focus model, in its stored fixed-point forms.
  a.APS_Delta_C0 = ConvertQS(m.W(1228), 10, 6, 0);
  a.APS_Delta_C1 = ConvertQS(m.W(1230), 2, 14, 0);
  a.APS_Delta_C2 = ConvertQS(m.W(1232), 4, 12, 10);
  a.APS_Delta_C3 = ConvertQS(m.W(1234), 8, 8, 20);
  a.APS_Delta_C4 = ConvertAS(m.W(1236), 0, 15, 1.0F, 0.0F);
  a.APS_Delta_C5 = ConvertQS(m.W(1238), 16, 0, 30);
  a.beta_Delta = static_cast<float>(ConvertWord(m.N(1240), 4, m.W(1241), 16)) / 1048576.0F;
}

// Fixed-point helpers.

int32_t CImageSensorIMX343::ConvertWord(uint32_t high, int highBits, uint32_t low16, int lowBits) {
  const int bits = highBits + lowBits;
  if (bits <= 0 || bits > 32) return 0;
  const uint64_t highPart = uint64_t{high} & ((uint64_t{1} << highBits) - 1);
  const uint64_t lowPart = lowBits == 0 ? 0 : (uint64_t{low16} & 0xFFFF) >> (16 - lowBits);
  const uint64_t value = highPart << lowBits | lowPart;
  const uint64_t sign = uint64_t{1} << (bits - 1);
  return static_cast<int32_t>(static_cast<int64_t>((value ^ sign)) - static_cast<int64_t>(sign));
}

float CImageSensorIMX343::ConvertQS(uint32_t value, int intBits, int fracBits, int shift) {
  const uint32_t fraction = fracBits == 0 ? 0 : value & ((1U << fracBits) - 1);
  int32_t whole = 0;
  if (intBits > 0) {
    const uint32_t field = (value >> fracBits) & ((1U << intBits) - 1);
    const uint32_t sign = 1U << (intBits - 1);
    whole = static_cast<int32_t>(field ^ sign) - static_cast<int32_t>(sign);
  }
  const double result = (whole + fraction / std::ldexp(1.0, fracBits)) / std::ldexp(1.0, shift);
  return static_cast<float>(result);
}

float CImageSensorIMX343::ConvertAS(uint32_t value, int intBits, int fracBits, float scale,
                                    float offset) {
  const double sign = ((value >> (intBits + fracBits)) & 1) != 0 ? 1.0 : -1.0;
  const uint32_t fraction = value & ((1U << fracBits) - 1);
  const double f = (static_cast<double>(fraction) - 1.0) / std::ldexp(1.0, fracBits);
  const uint32_t whole = intBits == 0 ? 0 : (value >> fracBits) & ((1U << intBits) - 1);
  const double result = intBits == 0 ? sign * scale * f : scale * f + sign * whole;
  return static_cast<float>(offset + result);
}

// Getters.

uint32_t CImageSensorIMX343::OisCalDataGet(q6isp::sOisCalData* out) {
  if (out == nullptr || oisCalData == nullptr) return 1;
  *out = *oisCalData;
  return 0;
}

uint32_t CImageSensorIMX343::ApsCalDataGet(q6isp::sApsCalData* out) {
  if (out == nullptr || pApsCalData == nullptr) {
    CLogger::Print("ApsCalDataGet() failed %s !!!!\n", NameGet());
    return 1;
  }
  *out = *pApsCalData;
  return 0;
}

namespace {

/// The values that an extrinsic record and the focus-actuator record both carry: the
/// temperature of the focal-length calibration, the focal-length slope (mm per °C in the
/// extrinsic record, µm per °C in the focus record) and the four measured chart distances (mm).
struct SharedFocusValues {
  base::Le<double>* temperature = nullptr;
  base::Le<double>* slope = nullptr;
  base::Le<double>* charts[4] = {};
};

/// This driver is the wide camera of a pair (the one that is handed its partner's record), so a
/// record with both cameras' values shares the wide ones.
SharedFocusValues SharedValuesOf(q6isp::sExtBaseCalData& record) {
  SharedFocusValues v;
  switch (record.version) {
    case q6isp::kExtBaseWhole1:
    case q6isp::kExtBaseWhole2:
    case q6isp::kExtBaseWhole3: {
      auto& p = record.layout.p;
      v = {&p.wideTempCorrectedTemp,
           &p.wideDEFLdt,
           {&p.disChart400, &p.disChart700, &p.disChart1000, &p.disChart2000}};
      break;
    }
    case q6isp::kExtBasePairs:
      v.temperature = &record.layout.m.tempCorrectedTemp;
      v.slope = &record.layout.m.DEFLdt;
      break;
    default:  // No focal-length values: nothing to share.
      break;
  }
  return v;
}

/// Fills each gap of one record from the other: a zero temperature or slope of the extrinsic
/// record takes the focus record's, and the focus record then holds the extrinsic record's value;
/// four measured chart distances, all present, become the focus record's focus-point distances.
void FillSharedGaps(q6isp::sExtBaseCalData& extrinsic, q6isp::sApsCalData& aps) {
  SharedFocusValues v = SharedValuesOf(extrinsic);
  if (v.temperature == nullptr) return;
  if (v.temperature->get() == 0.0) *v.temperature = static_cast<double>(aps.EFL_Temp_Delta.get());
  aps.EFL_Temp_Delta = static_cast<float>(v.temperature->get());
  if (v.slope->get() == 0.0) {
    *v.slope = static_cast<double>(aps.EFL_Model_Temp_COE.get()) / 1000.0;
  }
  aps.EFL_Model_Temp_COE = static_cast<float>(v.slope->get() * 1000.0);
  if (v.charts[0] == nullptr) return;
  for (const base::Le<double>* chart : v.charts) {
    if (chart->get() == 0.0) return;
  }
  for (size_t i = 0; i < 4; ++i) aps.focusPointDistance[i] = static_cast<float>(v.charts[i]->get());
}

}  // namespace

uint32_t CImageSensorIMX343::ExtBaseCalDataSet(q6isp::sExtBaseCalData* in) {
  if (calibrationScratch == nullptr) return 1;
  if (in == nullptr) return 0;
  *extBaseCalData = *in;
  if (pApsCalData != nullptr) FillSharedGaps(*extBaseCalData, *pApsCalData);
  return 0;
}

uint32_t CImageSensorIMX343::DacFromPFL() {
  if (calibrationScratch == nullptr || pApsCalData == nullptr || extBaseCalData == nullptr) {
    return 1;
  }
  (void)ExtBaseCalDataGet(calibrationScratch);
  uint16_t infinity = 0, macro = 0;
  imx343::module_info::FocusLimits(*moduleRecord, &infinity, &macro);
  const double range = macro > infinity ? macro - infinity : 0;
  constexpr double kInverse[4] = {0.0025, 0.0014285714, 0.001, 0.0005};
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (size_t i = 0; i < 4; ++i) {
    const double p = std::floor(pApsCalData->focusPointPosition[i] * 256.0 / (range + 1));
    const double d = pApsCalData->focusPointDistance[i];
    const double y = Ratio(1.0, d) - kInverse[i];
    sx += p;
    sy += y;
    sxx += p * p;
    sxy += p * y;
  }
  const double det = 4 * sxx - sx * sx;
  if (det == 0) {
    calibrationFloats[0] = calibrationFloats[1] = calibrationFloats[2] = 0;
    return 0;
  }
  const double slope = (4 * sxy - sx * sy) / det;
  const double intercept = (sy - slope * sx) / 4;
  const double offset = Ratio(-intercept, slope);
  calibrationFloats[0] = static_cast<float>(slope * 1000);
  calibrationFloats[1] = static_cast<float>(offset * 1000);
  calibrationFloats[2] = static_cast<float>(intercept * 1000);
  return 0;
}

void CImageSensorIMX343::PDAFInfoGet(unsigned int mode, PDAF::Sensor* sensor) const {
  if (sensor == nullptr) return;
  *sensor = PDAF::Sensor{};
  if (mode >= ModeCount()) return;
  const sCImageSensorConfig& geometry = ConfigTable(0)[mode];
  const imx343::ReadoutWindow& window = ReadoutWindowTable()[mode];
  const int32_t bx = geometry.hBinning + 1;
  const int32_t by = geometry.vBinning + 1;
  sensor->descr = pdafDescriptor;
  sensor->unit = pdafUnit;
  sensor->x = window.xStart + bx * window.cropX;
  sensor->y = window.yStart + by * window.cropY;
  sensor->width = bx * geometry.width;
  sensor->height = by * geometry.height;
  sensor->binX = bx;
  sensor->binY = by;
  sensor->isPhoto = static_cast<int32_t>(PDPPresetGet(mode));
}

uint32_t CImageSensorIMX343::FocusPixelMaxCountGet(bool) const {
  // Needs the phase-detection descriptor, which this image does not carry yet.
  return 0;
}
