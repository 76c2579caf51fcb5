// The IMX405's host-supplied system-configuration record and the calibration records it and the
// module memory fill: the extrinsic base (with its angle convention converted per module model),
// the distortion record's anchors, the colour re-calibration and the focus actuator's record.
//
// The record arrives as a host address in boot argument 17 (18 on the IMX505): a 36-byte prefix
// whose word at byte 32 is the payload length, then the payload. It is resolved inside the host
// window once, copied, and the copy is all that is read afterwards.
#include <cmath>
#include <cstring>
#include <numbers>

#include "hal/memory.h"
#include "q6isp/drivers/NVMParser/calibration_numbers.h"
#include "q6isp/drivers/NVMParser/distortion_calibration.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "q6isp/drivers/SENSOR/IMX405/CImageSensorIMX405.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"
#include "vrn/os/mmu.h"

namespace {

constexpr uint32_t kPrefixBytes = 36;
constexpr uint32_t kLengthAt = 32;
constexpr uint8_t kHandledRevision = 3;
/// Bytes each sub-record must hold for what is read of it.
constexpr uint32_t kDualColourBytes = 12;
constexpr uint32_t kSupplementBytes = 49;
constexpr uint32_t kExtrinsicBytes = 62;
constexpr uint32_t kDistortionBytes = 273;
constexpr double kDegrees = 180.0 / std::numbers::pi;

uint16_t Le16(const uint8_t* b) { return static_cast<uint16_t>(b[0] | b[1] << 8); }
uint32_t Le32(const uint8_t* b) {
  return uint32_t(b[0] | b[1] << 8 | b[2] << 16) | uint32_t(b[3]) << 24;
}
float LeFloat(const uint8_t* b) {
  const uint32_t bits = Le32(b);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

/// The sub-record of directory entry `at`, or null when absent or not wholly inside the payload.
const uint8_t* SubRecord(const uint8_t* payload, uint32_t length, uint32_t at, uint32_t bytes) {
  if (at + 2 > length) return nullptr;
  const uint32_t offset = Le16(payload + at);
  if (offset == 0 || offset > length || length - offset < bytes) return nullptr;
  return payload + offset;
}

/// Whether [address, address + bytes) lies inside the host window, without wrapping.
bool InsideHostWindow(uint64_t address, uint64_t bytes) {
  if (CEnvironment::instance == nullptr) return false;
  const vrn::MemoryRange window = CEnvironment::instance->SharedWindow();
  const uint64_t base = window.base.value();
  if (address < base || bytes > window.size) return false;
  return address - base <= window.size - bytes;
}

/// A copy of the host's bytes, or false when they cannot be reached.
bool CopyFromHost(uint64_t address, uint32_t bytes, uint8_t* out) {
  if (!InsideHostWindow(address, bytes)) return false;
  CMMU* mmu = CMMU::instance;
  const hal::Address host(address);
  if (mmu != nullptr && mmu->WireShared(host, bytes, 0, __LINE__) != 0) return false;
  const auto span = hal::Resolve(host, bytes, hal::Access::kRead);
  if (span) std::memcpy(out, span->data(), bytes);
  if (mmu != nullptr) (void)mmu->UnwireShared(host, bytes, 0, __LINE__);
  return span.has_value();
}

}  // namespace

// The record.

void CImageSensorIMX405::ModuleInfoSyscfgGet() {
  uint32_t address = 0;
  const size_t argument = chip.number == 0x405 ? 17 : 18;
  if (CEnvironment::instance != nullptr) (void)CEnvironment::instance->BootArg(argument, &address);
  if (address == 0 || syscfgLoaded) return;
  const uint8_t* payload = nullptr;
  uint32_t length = 0;
  SyscfgMap(address, &payload, &length);
  if (payload == nullptr) return;
  SyscfgApply(payload, length);
}

void CImageSensorIMX405::SyscfgMap(uint32_t bootArgument, const uint8_t** payload,
                                   uint32_t* length) {
  uint8_t prefix[kPrefixBytes];
  if (!CopyFromHost(bootArgument, kPrefixBytes, prefix)) return;
  const uint32_t bytes = Le32(prefix + kLengthAt);
  if (bytes == 0 || !InsideHostWindow(uint64_t{bootArgument} + kPrefixBytes, bytes)) return;
  auto* copy = new uint8_t[bytes];
  if (!CopyFromHost(uint64_t{bootArgument} + kPrefixBytes, bytes, copy)) {
    delete[] copy;
    return;
  }
  delete[] syscfgPayload;
  syscfgPayload = copy;
  syscfgLength = bytes;
  syscfgLoaded = true;
  *payload = copy;
  *length = bytes;
}

void CImageSensorIMX405::SyscfgApply(const uint8_t* payload, uint32_t length) {
  const uint8_t revision = length > 2 ? payload[2] : 0;
  if (revision != kHandledRevision) {
    CLogger::Print("syscfg header revision 0x%x unsupported\n", unsigned{revision});
    return;
  }
  if (const uint8_t* sub = SubRecord(payload, length, 18, kDualColourBytes)) {
    dualColor = {.mode = 1,
                 .d50RG = static_cast<uint16_t>(Le16(sub + 2) * 8),
                 .d50BG = static_cast<uint16_t>(Le16(sub + 4) * 8),
                 .secondRG = 0,
                 .secondBG = 0,
                 .d50AERatio = q6isp::Float16At(sub + 10),
                 .secondAERatio = 0.0F};
    moduleRecord->color[1] = {dualColor.d50RG, dualColor.d50BG, 0, 0};
    // The same five words, mode word and AE ratios with them, where the module information
    // keeps a module's dual colour re-calibration.
    dual_color_place::Store(*moduleRecord, &dualColor);
  }
  if (const uint8_t* sub = SubRecord(payload, length, 20, kSupplementBytes)) {
    if (distortion != nullptr) {
      reinterpret_cast<q6isp::sDistortionCalData*>(distortion)->calibrationPosture = sub[48];
    }
    distortionSupplement = sub;
  }
  if (const uint8_t* sub = SubRecord(payload, length, 22, kExtrinsicBytes)) {
    auto& record = *reinterpret_cast<q6isp::sExtBaseCalData*>(extBase);
    record.version = q6isp::kExtBasePairs;
    extrinsicModel = sub[11];
    extrinsicSub = sub;
    for (size_t pair = 0; pair < 2; ++pair) {
      const uint8_t* v = sub + 12 + 18 * pair;
      Coordinate3D t{q6isp::Float24At(v), q6isp::Float24At(v + 3), q6isp::Float24At(v + 6)};
      Coordinate3D r{q6isp::Float24At(v + 9), q6isp::Float24At(v + 12), q6isp::Float24At(v + 15)};
      (void)CoordinateConvertByModel(extrinsicModel, t, r);
      auto& m = record.layout.m;
      m.transX[pair] = t.x;
      m.transY[pair] = t.y;
      m.transZ[pair] = t.z;
      m.rotX[pair] = r.x;
      m.rotY[pair] = r.y;
      m.rotZ[pair] = r.z;
      m.pairValid[pair] = 1;
    }
    record.layout.m.DEFLdt = q6isp::Float16At(sub + 58);
    record.layout.m.tempCorrectedEFL = q6isp::Float24At(sub + 51);
    record.layout.m.tempCorrectedTemp = q6isp::Float16At(sub + 60);
    record.layout.m.refTemp = LeFloat(sub + 54);
    record.layout.m.modelNumber = extrinsicModel;
  }
  if (const uint8_t* sub = SubRecord(payload, length, 26, kDistortionBytes)) {
    if (distortion != nullptr) {
      auto& record = *reinterpret_cast<q6isp::sDistortionCalData*>(distortion);
      record.version = 0xC306;
      DistortionFromSyscfg(sub, record.layout.b);
      constexpr uint16_t kSizes[6] = {672, 1152, 480, 864, 360, 648};
      record.outputWidth[0] = kSizes[0];
      record.outputWidth[1] = kSizes[1];
      record.outputHeight4x3[0] = kSizes[2];
      record.outputHeight4x3[1] = kSizes[3];
      record.outputHeight16x9[0] = kSizes[4];
      record.outputHeight16x9[1] = kSizes[5];
      const float scale = q6isp::Float16At(sub + 271);
      record.spare = scale == 0.0F ? 0.9 : scale;
    }
    distortionFocusSub = sub;
    fixedFocalLengthBits = Le32(sub + 242);
    fixedFocalLengthValid = true;
    if (aps != nullptr) {
      ApsFromDistortionSub(sub, *reinterpret_cast<q6isp::sApsCalData*>(aps), true);
    }
  }
}

// The distortion-and-focus sub-record's lens model.
//
// Where the host keeps each value (bytes from the sub-record's start, little-endian):
//   15-38    f32: focal length, radius, optical centre x and y, distortion centre x and y
//   39-134   24-bit floats: base inverse, dynamic inverse, base and dynamic coefficients, 8 each
//   135-158  24-bit floats: the focus table (entry 6 the calibration temperature)
//   159-170  halves: the linear focus model's slope and offset, the optical offset, the chart
//            focal-length minimum and maximum, the pixel size (µm)
//   206-221  the base and dynamic polynomial orders, 8 bytes each
// A module of model 1 is mirrored in x: both x centres change sign, as its translation does.

void CImageSensorIMX405::DistortionFromSyscfg(const uint8_t* sub,
                                              q6isp::sDistortionCalLayoutB& lens) const {
  const double sign = extrinsicModel == 1 ? -1.0 : 1.0;
  lens.efl = LeFloat(sub + 15);
  lens.radius = LeFloat(sub + 19);
  lens.oc_x = sign * LeFloat(sub + 23);
  lens.oc_y = LeFloat(sub + 27);
  lens.dis_oc_x = sign * LeFloat(sub + 31);
  lens.dis_oc_y = LeFloat(sub + 35);
  const auto coefficient = [sub](size_t k) { return q6isp::Float24At(sub + 39 + 3 * k); };
  for (size_t i = 0; i < 8; ++i) {
    lens.baseInverseCoef[i] = coefficient(i);
    lens.dynInverseCoef[i] = coefficient(8 + i);
    lens.baseCoef[i] = coefficient(16 + i);
    lens.dynCoef[i] = coefficient(24 + i);
    lens.focusTable[i] = q6isp::Float24At(sub + 135 + 3 * i);
    lens.basePolynomialOrder[i] = sub[206 + i];
    lens.dynPolynomialOrder[i] = sub[214 + i];
  }
  lens.aps_model_linear_m = q6isp::Float16At(sub + 159);
  lens.aps_model_linear_b = q6isp::Float16At(sub + 161);
  lens.apsOpticalOffset = q6isp::Float16At(sub + 163);
  lens.focusPFLChartMin = q6isp::Float16At(sub + 165);
  lens.focusPFLChartMax = q6isp::Float16At(sub + 167);
  lens.pixelSize = q6isp::Float16At(sub + 169);
  lens.pixelScale = 1.0;
}

// The extrinsic angle convention of a module model.

uint32_t CImageSensorIMX405::CoordinateConvertByModel(uint8_t model, Coordinate3D& translation,
                                                      Coordinate3D& rotation) {
  Coordinate3D angles = rotation;
  if (model == 1) {
    angles = {-rotation.x, -rotation.y, -rotation.z};
  } else if (model == 2) {
    angles = {-rotation.x, rotation.y, -rotation.z};
  } else {
    return 3;
  }
  double r[3][3];
  Euler2Rot(angles, r);
  // M = transpose of R.
  const auto m = [&r](int i, int j) { return r[j][i]; };
  const float planar = std::sqrt(static_cast<float>(m(2, 1) * m(2, 1) + m(2, 2) * m(2, 2)));
  rotation.x = std::atan2(m(2, 1), m(2, 2)) * kDegrees;
  rotation.y = -std::atan2(-m(2, 0), static_cast<double>(planar)) * kDegrees;
  rotation.z = -std::atan2(m(1, 0), m(0, 0)) * kDegrees;
  if (model == 1) {
    translation.x = -translation.x;
  } else {
    translation.z = -translation.z;
  }
  return 3;
}

void CImageSensorIMX405::Euler2Rot(const Coordinate3D& angles, double (*rotation)[3]) {
  const auto radians = [](double degrees) { return static_cast<float>(degrees / kDegrees); };
  const float cx = std::cos(radians(angles.x)), sx = std::sin(radians(angles.x));
  const float cy = std::cos(radians(angles.y)), sy = std::sin(radians(angles.y));
  const float cz = std::cos(radians(angles.z)), sz = std::sin(radians(angles.z));
  const double rx[3][3] = {{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}};
  const double ry[3][3] = {{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}};
  const double rz[3][3] = {{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}};
  double zy[3][3] = {};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) zy[i][j] += rz[i][k] * ry[k][j];
    }
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      rotation[i][j] = 0;
      for (int k = 0; k < 3; ++k) rotation[i][j] += zy[i][k] * rx[k][j];
    }
  }
}

// Getters.

uint32_t CImageSensorIMX405::ApsCalDataGet(q6isp::sApsCalData* record) {
  if (record == nullptr || aps == nullptr) {
    CLogger::Print("ApsCalDataGet() failed %s !!!!\n", NameGet());
    return 1;
  }
  std::memcpy(static_cast<void*>(record), aps, sizeof(q6isp::sApsCalData));
  return 0;
}

uint32_t CImageSensorIMX405::DistCalDataGet(q6isp::sDistortionCalData* record) {
  if (record == nullptr || distortion == nullptr) return 1;
  const auto& own = *reinterpret_cast<const q6isp::sDistortionCalData*>(distortion);
  if (own.version == 0U) return 1;
  std::memcpy(static_cast<void*>(record), distortion, sizeof(q6isp::sDistortionCalData));
  return 0;
}

uint32_t CImageSensorIMX405::ExtBaseCalDataGet(q6isp::sExtBaseCalData* record) {
  if (record == nullptr || extBase == nullptr) return 1;
  std::memcpy(static_cast<void*>(record), extBase, sizeof(q6isp::sExtBaseCalData));
  return 0;
}

uint32_t CImageSensorIMX405::ExtBaseCalDataSet(q6isp::sExtBaseCalData* record) {
  if (record == nullptr || extBase == nullptr) return 1;
  std::memcpy(extBase, static_cast<const void*>(record), sizeof(q6isp::sExtBaseCalData));
  return 0;
}
