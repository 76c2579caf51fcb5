// Stabiliser (Tilvar) calibration blocks: Hall gains, offsets, biases and axis angles turned into
// the stabiliser record with the block's axis swap and signs, end stops computed from the codes
// measured at the four stops, and the re-calibration block that replaces scale and offsets.
#include <bit>
#include <cmath>
#include <numbers>

#include "base/arithmetic.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_fields.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_parsers.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "vrn/os/environment.h"

using nvm_block::F16At;
using nvm_block::F24At;
using nvm_block::F32At;
using nvm_block::S16At;
using nvm_block::U16BeAt;

namespace {
constexpr char kLogSource[] = "CNVMParserTilvarCal";
constexpr int kStopLimit = 23040;  ///< Target counts, 0x5A00.
constexpr uint8_t kFlagRecal0 = 1 << 0, kFlagRecal1 = 1 << 1, kFlagPresent = 1 << 3,
                  kFlagSwapped = 1 << 4, kFlagSecondSet = 1 << 5, kFlagComputed = 1 << 6,
                  kFlagBoard = 1 << 7;

int32_t Trunc(float value) { return base::SaturateCast<int32_t>(value); }
/// An i16 field takes the low 16 bits of the 32-bit conversion.
int16_t Trunc16(float value) { return static_cast<int16_t>(Trunc(value)); }
float Radians(float degrees) {
  return static_cast<float>(static_cast<double>(degrees) * std::numbers::pi / 180.0);
}
float Sign(float value) { return value < 0 ? -1.0f : 1.0f; }

using Quad = CNVMParserTilvarCalBase::QuadParams;
Quad Codes(const uint8_t* block, size_t a, size_t b, size_t c, size_t d) {
  return {{static_cast<float>(S16At(block, a)), static_cast<float>(S16At(block, b)),
           static_cast<float>(S16At(block, c)), static_cast<float>(S16At(block, d))}};
}
/// The drive codes of the first end-stop set: full drive along the axis signs of the tilt angle.
void DriveSigns(float tiltX, float tiltY, Quad (&q)[2]) {
  const float cx = Sign(std::cos(tiltX)), sx = Sign(std::sin(tiltX));
  const float cy = Sign(std::cos(tiltY)), sy = Sign(std::sin(tiltY));
  q[0] = {{1023 * cx, -1023 * cx, 1023 * sx, -1023 * sx}};
  q[1] = {{1023 * cy, -1023 * cy, 1023 * sy, -1023 * sy}};
}
void StoreStops(const Quad& stops, base::Le<int32_t> (&limits)[4]) {
  for (int k = 0; k < 4; ++k) limits[k] = Trunc(stops.value[k]);
}
uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

/// Revision 1 names the object and logs under its class, revision 2 names the operation.
void LogUnsupported(const CObject& parser, uint32_t project, const char* who = nullptr,
                    const char* source = kLogSource) {
  const char* const kLogSource = source;
  VRN_LOG_AT(parser.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
             "%s: Unsupport project 0x%02x", who != nullptr ? who : parser.NameGet(), project);
}
constexpr char kGetOISCalData[] = "GetOISCalData";
}  // namespace

// Re-calibration.
CNVMParserTilvarReCal::CNVMParserTilvarReCal(const char* name, CObject* parent, const void* block)
    : CNVMParserTilvarReCalBase(name, parent, block) {}
CNVMParserTilvarReCalV4::CNVMParserTilvarReCalV4(const char* name, CObject* parent,
                                                 const void* block)
    : CNVMParserTilvarReCal(name, parent, block) {}
CNVMParserTilvarReCal_H2V4::CNVMParserTilvarReCal_H2V4(const char* name, CObject* parent,
                                                       const void* block)
    : CNVMParserTilvarReCal(name, parent, block) {}

CObject* CNVMParserTilvarReCalV4::Create(const char* name, CObject* parent, const void* block) {
  CLogger::Print("%s pTilvarReCal = %p version = 0x%x\n", "CNVMParserTilvarReCalV4", block,
                 static_cast<const uint8_t*>(block)[0] >> 4);
  return new CNVMParserTilvarReCalV4(name, parent, block);
}

CObject* CNVMParserTilvarReCal_H2V4::Create(const char* name, CObject* parent, const void* block) {
  unsigned version = static_cast<const uint8_t*>(block)[0] >> 4;
  auto* directory = static_cast<CNVMParserBase*>(parent);
  if (version == 0) {
    if (directory->GetBuildInfoCameraProject() == 44 &&
        directory->GetBuildInfoCameraBuild() == 80) {
      CLogger::Print("%s C5.0 BU module revision is written incorrectly as 0x%x, changing to 0x4\n",
                     "CNVMParserTilvarReCal_H2V4", version);
      version = 4;
    } else {
      CLogger::Print("Unexpected build info for TilvarReCal\n");
    }
  }
  CLogger::Print("%s pTilvarReCal = %p version = 0x%x\n", "CNVMParserTilvarReCal_H2V4", block,
                 version);
  return new CNVMParserTilvarReCal_H2V4(name, parent, block);
}

float CNVMParserTilvarReCal::GetFudgeFactor() const {
  return (pNVM[0] & 0x04) != 0 ? F16At(pNVM, 2) : -1.0f;
}

uint32_t CNVMParserTilvarReCal::GetOISCalData(q6isp::sOisCalData* data,
                                              CNVMParserTilvarCalBase* calibration) {
  if (calibration == nullptr || (pNVM[0] & 0x02) == 0) return 0;
  int offsets[2];
  calibration->CheckHxSignFlip(offsets, Trunc(256 * F16At(pNVM, 4)), Trunc(256 * F16At(pNVM, 6)),
                               true);
  data->hallOffsetX = offsets[0];
  data->hallOffsetY = offsets[1];
  return 0;
}

uint32_t CNVMParserTilvarReCal::GetAPSCalData(q6isp::sApsCalData*) { return 0; }

int CNVMParserTilvarReCal::Info() const {
  return InfoPrint("\n") + InfoPrint("  pTilvarReCal         %p / %3d\n",
                                     static_cast<const void*>(pNVM), pNVM ? pNVM[0] : -1);
}

// Header revision 1, versions 4 to 6.
CNVMParserTilvarCalV4::CNVMParserTilvarCalV4(const char* name, CObject* parent, const void* block)
    : CNVMParserTilvarCalBase(name, parent, block), version_(pNVM[0] & 0x7F) {
  CLogger::Print("%s pTilvarCal = %p version = 0x%x\n", "CNVMParserTilvarCalV4", block, version_);
  AlignmentDetectParams params{
      .hxAngle = F32At(pNVM, 0x24),
      .hyAngle = F32At(pNVM, 0x28),
      .bxAngle = F32At(pNVM, 0x0C),
      .byAngle = F32At(pNVM, 0x10),
      .couplingAligned = {F16At(pNVM, 0x30), F16At(pNVM, 0x36)},
      .couplingSwapped = {F16At(pNVM, 0x34), F16At(pNVM, 0x32)},
  };
  DetectHxBxAlignment(params);
}

CObject* CNVMParserTilvarCalV4::Create(const char* name, CObject* parent, const void* block) {
  return new CNVMParserTilvarCalV4(name, parent, block);
}

CNVMParserTilvarCalV5::CNVMParserTilvarCalV5(const char* name, CObject* parent, const void* block)
    : CNVMParserTilvarCalV4(name, parent, block), versionV5_(pNVM[0] & 0x7F) {
  version_ = 4;
  CLogger::Print("%s pTilvarCal = %p version = 0x%x, NOTE extends on version 0x%x\n",
                 "CNVMParserTilvarCalV5", block, versionV5_, 4);
}

CObject* CNVMParserTilvarCalV5::Create(const char* name, CObject* parent, const void* block) {
  return new CNVMParserTilvarCalV5(name, parent, block);
}

CNVMParserTilvarCalV6::CNVMParserTilvarCalV6(const char* name, CObject* parent, const void* block)
    : CNVMParserTilvarCalV5(name, parent, block), versionV6_(pNVM[0] & 0x7F) {
  versionV5_ = 5;
  CLogger::Print("%s pTilvarCal = %p version = 0x%x, NOTE only name change from version 0x%x\n",
                 "CNVMParserTilvarCalV6", block, versionV6_, 5);
}

CObject* CNVMParserTilvarCalV6::Create(const char* name, CObject* parent, const void* block) {
  return new CNVMParserTilvarCalV6(name, parent, block);
}

uint32_t CNVMParserTilvarCalV4::GetOISCalData(q6isp::sOisCalData* rec, float fudge) {
  CNVMParserBase* directory = Directory();
  const uint8_t* b = pNVM;
  uint8_t flags = rec->flags & ~(kFlagRecal0 | kFlagRecal1 | kFlagSwapped);
  flags |= (hxBxSwapped ? kFlagSwapped : 0) | ((b[0] & 0x80) ? kFlagRecal1 : 0) | kFlagPresent;
  rec->signX = signX;
  rec->signY = signY;
  if (fudge == -1.0f) fudge = F16At(b, 6);
  const uint32_t actuator = directory->GetBuildInfoActuator();
  rec->actuatorType = static_cast<uint8_t>(actuator);
  int32_t controller = 26, controllerAlt = 26;
  flags &= ~(kFlagComputed | kFlagBoard);

  const uint32_t project = directory->GetBuildInfoCameraProject();
  float k = 0;
  uint8_t passes = 0;
  bool clamped = false;
  if (project == 35 || project == 44) {
    if (directory->GetBuildInfoProjectVersion() == 25 &&
        (directory->GetBuildInfoCameraBuild() & 0xF0) == 0x50) {
      fudge = 1.0f;
    }
    k = 1.4f;
    controllerAlt = 20;
    controller = actuator == 1 ? 15 : 13;
    flags |= kFlagComputed;
  } else if (project == 23) {
    k = 1.22f;
    controller = actuator == 1 ? 15 : 13;
    flags |= kFlagComputed;
  } else if (project == 24 || project == 36) {
    k = 1.0f;
    passes = 2;
    clamped = project == 24;
    controller = actuator == 1 ? 19 : 17;
    if (project == 36) controllerAlt = 21;
    flags |= kFlagComputed;
  } else if (project == 25) {
    k = 1.22f;
    controller = actuator == 1 ? 10 : 9;
  } else {
    LogUnsupported(*this, project, nullptr, "CNVMParserTilvarCalV4");
  }
  rec->hallScale = fudge;
  rec->controller = controller;
  rec->controllerAlt = controllerAlt;

  rec->calRevision = b[4];
  rec->calSubRevision = b[5];
  rec->plantParam[0] = F16At(b, 0x38);
  rec->plantParam[1] = F16At(b, 0x3A);
  rec->plantParam[2] = F16At(b, 0x20);
  rec->plantParam[3] = F16At(b, 0x22);
  for (auto& word : rec->plantParamExt) word = 0;
  rec->plantParamExtFlag = 0;
  rec->blockFlag = b[0x4D];

  const float h0 = F16At(b, 0x18), h1 = F16At(b, 0x1A);
  int offsets[2];
  CheckHxSignFlip(offsets, Trunc(h0 * 256), Trunc(h1 * 256), true);
  rec->hallOffsetX = offsets[0];
  rec->hallOffsetY = offsets[1];
  float pair[2];
  CheckHxSignFlip(pair, F16At(b, 0x50), F16At(b, 0x54), true);
  rec->hallSlopeX = pair[0];
  rec->hallSlopeXNeg = pair[1];
  CheckHxSignFlip(pair, F16At(b, 0x4E), F16At(b, 0x52), true);
  rec->hallSlopeY = pair[0];
  rec->hallSlopeYNeg = pair[1];
  const uint32_t build = directory->GetBuildInfoCameraBuild();
  if (project == 24 && (build == 0x31 || build == 0x20)) {
    rec->hallSlopeY = 0;
    rec->hallSlopeYNeg = 0;
    rec->hallSlopeXNeg = 0;
  }

  const float gx = couplingX, gy = couplingY;
  float a[2], bAngles[2], p, q, t0, t1;
  for (auto& value : rec->strokeQuadX) value = 0;
  for (auto& value : rec->strokeQuadY) value = 0;
  for (auto& value : rec->strokeLinX) value = 0;
  for (auto& value : rec->strokeLinY) value = 0;
  if ((flags & kFlagRecal1) == 0) {
    CheckHxSignFlip(a, F16At(b, 0x1C), F16At(b, 0x1E), false);
    CheckHxSignFlip(bAngles, F32At(b, 0x24), F32At(b, 0x28), false);
    p = F16At(b, 8);
    q = F16At(b, 0x0A);
    t0 = F32At(b, 0x0C);
    t1 = F32At(b, 0x10);
  } else {
    CheckHxSignFlip(a, F24At(b, 0x71), F24At(b, 0x77), false);
    CheckHxSignFlip(bAngles, F24At(b, 0x6E), F24At(b, 0x74), false);
    p = F24At(b, 0x59);
    q = F24At(b, 0x5F);
    t0 = F24At(b, 0x56);
    t1 = F24At(b, 0x5C);
    const float e0 = F24At(b, 0x68), e1 = F24At(b, 0x6B), e2 = F24At(b, 0x62), e3 = F24At(b, 0x65);
    rec->strokeLinX[0] = e0 * fudge * 256;
    rec->strokeLinX[1] = e1 * fudge / k * 256;
    rec->strokeLinY[0] = e2 * fudge * 256;
    rec->strokeLinY[1] = e3 * fudge / k * 256;
    const float x0 = F24At(b, 0x80), x1 = F24At(b, 0x83), y0 = F24At(b, 0x7A), y1 = F24At(b, 0x7D);
    rec->strokeQuadX[0] = x0 * signX * fudge * 256 / gx;
    rec->strokeQuadX[1] = x1 * signX * fudge * 256 / k / gx;
    rec->strokeQuadY[0] = y0 * signY * fudge * 256 / gy;
    rec->strokeQuadY[1] = y1 * signY * fudge * 256 / k / gy;
  }
  for (auto& value : rec->strokeExtra) value = 0;
  rec->hallBiasX = Trunc16(p / fudge / k * 256);
  rec->hallBiasY = Trunc16(q / fudge / k * 256);
  rec->gainX = Trunc(k * 65536 / ((a[0] / fudge) * gx));
  rec->gainY = Trunc(k * 65536 / ((a[1] / fudge) * gy));
  CheckHxSignFlip(pair, p / a[0] / gx, q / a[1] / gy, false);
  rec->hardStopX0 = pair[0];
  rec->hardStopX1 = pair[1];
  rec->crossX = Trunc((a[0] / fudge) / (p / fudge) * (1 - gx) * 65536);
  rec->crossY = Trunc((a[1] / fudge) / (q / fudge) * (1 - gy) * 65536);
  CheckHxSignFlip(pair, (1 - gx) * signX / gx, (1 - gy) * signY / gy, false);
  rec->hardStopY0 = pair[0];
  rec->hardStopY1 = pair[1];
  rec->axisAngleX = Radians(signX == -1 ? bAngles[0] - 180 : bAngles[0]);
  rec->axisAngleY = Radians(signY == -1 ? bAngles[1] - 180 : bAngles[1]);
  rec->tiltAngleX = Radians(t0);
  rec->tiltAngleY = Radians(t1);

  float hall[2];
  CheckHxSignFlip(hall, h0, h1, true);
  Quad drive[2];
  DriveSigns(rec->tiltAngleX.get(), rec->tiltAngleY.get(), drive);
  Quad stops;
  ComputeHardStop(rec, passes, clamped, kStopLimit, hall, drive, Codes(b, 0x3C, 0x40, 0x44, 0x48),
                  Codes(b, 0x3E, 0x42, 0x46, 0x4A), stops);
  StoreStops(stops, rec->endStopLimit);
  rec->flags = flags & ~kFlagSecondSet;
  return 0;
}

uint32_t CNVMParserTilvarCalV4::GetAPSCalData(q6isp::sApsCalData* data) {
  data->tilvarModuleId = U16BeAt(pNVM, 2);
  return 0;
}

uint32_t CNVMParserTilvarCalV5::GetOISCalData(q6isp::sOisCalData* rec, float fudge) {
  const uint32_t result = CNVMParserTilvarCalV4::GetOISCalData(rec, fudge);
  CNVMParserBase* directory = Directory();
  const uint32_t project = directory->GetBuildInfoCameraProject();
  uint8_t passes = 0;
  if (project == 35 || project == 44) {
    rec->modelRevision = project == 35 ? 35 : 25;
  } else if (project == 36) {
    rec->modelRevision = 25;
    passes = 2;
  } else {
    LogUnsupported(*this, project, nullptr, "CNVMParserTilvarCalV5");
  }
  const uint8_t* b = pNVM;
  float hall[2];
  CheckHxSignFlip(hall, F16At(b, 0x18), F16At(b, 0x1A), true);
  const Quad bounds[2] = {Codes(b, 0x86, 0x8A, 0x8E, 0x92), Codes(b, 0x88, 0x8C, 0x90, 0x94)};
  Quad stops;
  ComputeHardStop(rec, passes, false, kStopLimit, hall, bounds, Codes(b, 0x96, 0x9A, 0x9E, 0xA2),
                  Codes(b, 0x98, 0x9C, 0xA0, 0xA4), stops);
  StoreStops(stops, rec->endStopLimitAlt);
  const uint32_t board =
      CEnvironment::instance != nullptr ? CEnvironment::instance->PlatformId() : 0;
  uint8_t flags = rec->flags;
  if (project == 35 && directory->GetBuildInfoProjectVersion() == 27 && board == 196) {
    rec->endStopLimitAlt[0] -= 2560;
    rec->endStopLimitAlt[2] -= 2560;
    rec->endStopLimitAlt[1] += 5120;
    rec->endStopLimitAlt[3] += 5120;
    flags |= kFlagBoard;
  }
  rec->flags = flags | kFlagSecondSet;
  return result;
}

int CNVMParserTilvarCalV4::Info() const {
  return InfoPrint("\n") + InfoPrint("  pTilvarCal          %p / %3d\n",
                                     static_cast<const void*>(pNVM), pNVM ? pNVM[0] : -1);
}

// Header revision 2.
CNVMParserTilvarCal_H2V5::CNVMParserTilvarCal_H2V5(const char* name, CObject* parent,
                                                   const void* block)
    : CNVMParserTilvarCalBase(name, parent, block), version_(pNVM[0] & 0x7F) {
  CLogger::Print("%s pTilvarCal = %p version = 0x%x\n", "CNVMParserTilvarCal_H2V5", block,
                 version_);
  AlignmentDetectParams params{
      .hxAngle = F32At(pNVM, 36),
      .hyAngle = F32At(pNVM, 40),
      .bxAngle = F32At(pNVM, 12),
      .byAngle = F32At(pNVM, 16),
      .couplingAligned = {F16At(pNVM, 48), F16At(pNVM, 54)},
      .couplingSwapped = {F16At(pNVM, 52), F16At(pNVM, 50)},
  };
  DetectHxBxAlignment(params);
}

CObject* CNVMParserTilvarCal_H2V5::Create(const char* name, CObject* parent, const void* block) {
  return new CNVMParserTilvarCal_H2V5(name, parent, block);
}

void CNVMParserTilvarCal_H2V5::EndStops(q6isp::sOisCalData* rec, uint8_t passes, size_t secondDrive,
                                        size_t secondHall) const {
  const uint8_t* b = pNVM;
  float offsets[2];
  CheckHxSignFlip(offsets, F16At(b, 24), F16At(b, 26), true);
  Quad drive[2];
  DriveSigns(rec->tiltAngleX.get(), rec->tiltAngleY.get(), drive);
  Quad stops;
  ComputeHardStop(rec, passes, false, kStopLimit, offsets, drive, Codes(b, 60, 64, 68, 72),
                  Codes(b, 62, 66, 70, 74), stops);
  StoreStops(stops, rec->endStopLimit);
  const size_t d = secondDrive, h = secondHall;
  const Quad second[2] = {Codes(b, d, d + 4, d + 8, d + 12),
                          Codes(b, d + 2, d + 6, d + 10, d + 14)};
  ComputeHardStop(rec, passes, false, kStopLimit, offsets, second,
                  Codes(b, h, h + 4, h + 8, h + 12), Codes(b, h + 2, h + 6, h + 10, h + 14), stops);
  StoreStops(stops, rec->endStopLimitAlt);
  rec->flags = rec->flags | kFlagSecondSet;
}

uint32_t CNVMParserTilvarCal_H2V5::GetOISCalData(q6isp::sOisCalData* rec, float hallScale) {
  CNVMParserBase* directory = Directory();
  const uint8_t* b = pNVM;
  const bool extended = (b[0] & 0x80) != 0;
  uint8_t flags = rec->flags & ~(kFlagRecal0 | kFlagRecal1 | kFlagSwapped);
  flags |=
      (hxBxSwapped ? kFlagSwapped : 0) | (extended ? kFlagRecal0 | kFlagRecal1 : 0) | kFlagPresent;
  rec->signX = signX;
  rec->signY = signY;
  rec->modelRevision = 25;
  const float hs = hallScale == -1.0f ? F16At(b, 6) : hallScale;
  rec->hallScale = hs;
  rec->actuatorType = static_cast<uint8_t>(directory->GetBuildInfoActuator());
  int32_t controller = 26;
  flags &= ~(kFlagComputed | kFlagBoard);

  const uint32_t project = directory->GetBuildInfoCameraProject();
  float scale = 0;
  uint8_t passes = 0;
  if (project == 44) {
    flags |= kFlagComputed;
    controller = 22;
    scale = 1.4f;
  } else if (project == 54) {
    if (directory->GetBuildInfoCameraBuild() == 80) {
      flags &= ~kFlagRecal1;
    } else {
      passes = 2;
    }
    scale = 1.0f;
    controller = 23;
    flags |= kFlagComputed;
  } else {
    LogUnsupported(*this, project, kGetOISCalData);
  }
  rec->controller = controller;
  rec->controllerAlt = controller;
  choice_ = {hs, scale, passes};

  rec->calRevision = b[4];
  rec->calSubRevision = b[5];
  rec->plantParam[0] = F16At(b, 56);
  rec->plantParam[1] = F16At(b, 58);
  rec->plantParam[2] = F16At(b, 32);
  rec->plantParam[3] = F16At(b, 34);
  rec->blockFlag = b[77];

  int offsets[2];
  CheckHxSignFlip(offsets, Trunc(256 * F16At(b, 24)), Trunc(256 * F16At(b, 26)), true);
  rec->hallOffsetX = offsets[0];
  rec->hallOffsetY = offsets[1];
  float pair[2];
  CheckHxSignFlip(pair, F16At(b, 80), F16At(b, 84), true);
  rec->hallSlopeX = pair[0];
  rec->hallSlopeXNeg = pair[1];
  CheckHxSignFlip(pair, F16At(b, 78), F16At(b, 82), true);
  rec->hallSlopeY = pair[0];
  rec->hallSlopeYNeg = pair[1];

  const float cX = couplingX, cY = couplingY;
  float gain[2], hallAngle[2], biasX, biasY, driveX, driveY;
  if ((flags & kFlagRecal1) == 0) {
    CheckHxSignFlip(gain, F16At(b, 28), F16At(b, 30), false);
    CheckHxSignFlip(hallAngle, F32At(b, 36), F32At(b, 40), false);
    biasX = F16At(b, 8);
    biasY = F16At(b, 10);
    driveX = F32At(b, 12);
    driveY = F32At(b, 16);
    for (auto* set : {&rec->strokeQuadX, &rec->strokeQuadY, &rec->strokeLinX, &rec->strokeLinY}) {
      (*set)[0] = 0;
      (*set)[1] = 0;
    }
  } else {
    CheckHxSignFlip(gain, F24At(b, 113), F24At(b, 119), false);
    CheckHxSignFlip(hallAngle, F24At(b, 110), F24At(b, 116), false);
    biasX = F24At(b, 89);
    biasY = F24At(b, 95);
    driveX = F24At(b, 86);
    driveY = F24At(b, 92);
    rec->strokeLinX[0] = F24At(b, 104) * hs * 256;
    rec->strokeLinX[1] = F24At(b, 107) * hs / scale * 256;
    rec->strokeLinY[0] = F24At(b, 98) * hs * 256;
    rec->strokeLinY[1] = F24At(b, 101) * hs / scale * 256;
    rec->strokeQuadX[0] = F24At(b, 128) * signX * hs * 256 / cX;
    rec->strokeQuadX[1] = F24At(b, 131) * signX * hs * 256 / scale / cX;
    rec->strokeQuadY[0] = F24At(b, 122) * signY * hs * 256 / cY;
    rec->strokeQuadY[1] = F24At(b, 125) * signY * hs * 256 / scale / cY;
  }
  for (auto& value : rec->strokeExtra) value = 0;

  const float bx = biasX / hs, by = biasY / hs;
  rec->hallBiasX = Trunc16(256 * bx / scale);
  rec->hallBiasY = Trunc16(256 * by / scale);
  rec->gainX = Trunc(scale * (65536 / ((gain[0] / hs) * cX)));
  rec->gainY = Trunc(scale * (65536 / ((gain[1] / hs) * cY)));
  CheckHxSignFlip(pair, biasX / gain[0] / cX, biasY / gain[1] / cY, false);
  rec->hardStopX0 = pair[0];
  rec->hardStopX1 = pair[1];
  rec->crossX = Trunc(65536 * (((gain[0] / hs) / bx) * (1 - cX)));
  rec->crossY = Trunc(65536 * (((gain[1] / hs) / by) * (1 - cY)));
  CheckHxSignFlip(pair, (1 - cX) * signX / cX, (1 - cY) * signY / cY, false);
  rec->hardStopY0 = pair[0];
  rec->hardStopY1 = pair[1];
  rec->axisAngleX = Radians(signX == -1 ? hallAngle[0] - 180 : hallAngle[0]);
  rec->axisAngleY = Radians(signY == -1 ? hallAngle[1] - 180 : hallAngle[1]);
  rec->tiltAngleX = Radians(driveX);
  rec->tiltAngleY = Radians(driveY);
  rec->flags = flags;
  EndStops(rec, passes, 134, 150);
  return 0;
}

uint32_t CNVMParserTilvarCal_H2V5::GetAPSCalData(q6isp::sApsCalData* data) {
  data->tilvarModuleId = static_cast<uint16_t>(pNVM[2] << 8 | pNVM[3]);
  return 0;
}

void CNVMParserTilvarCal_H2V5::ViscoElastic(q6isp::sOisCalData* rec, size_t first,
                                            size_t temperature) const {
  const uint8_t* b = pNVM;
  const uint32_t temp = Bits(F16At(b, temperature));
  const uint32_t words[15] = {Bits(F32At(b, first)),
                              0,
                              Bits(F32At(b, first + 4)),
                              0,
                              0,
                              0,
                              temp,
                              Bits(F32At(b, first + 8)),
                              0,
                              Bits(F32At(b, first + 12)),
                              0,
                              0,
                              0,
                              temp,
                              1};
  for (size_t i = 0; i < 15; ++i) rec->plantParamExt[i] = words[i];
  rec->plantParamExtFlag = 0;
}

int CNVMParserTilvarCal_H2V5::ViscoLines(size_t first, size_t temperature) const {
  const uint8_t* b = pNVM;
  return InfoPrint("  tlr_ViscoElastic_tau_x = %.3f\n", static_cast<double>(F32At(b, first))) +
         InfoPrint("  tlr_ViscoElastic_rho_x = %.3f\n", static_cast<double>(F32At(b, first + 4))) +
         InfoPrint("  tlr_ViscoElastic_tau_y = %.3f\n", static_cast<double>(F32At(b, first + 8))) +
         InfoPrint("  tlr_ViscoElastic_rho_y = %.3f\n", static_cast<double>(F32At(b, first + 12))) +
         ViscoTemperatureLine(temperature);
}

int CNVMParserTilvarCal_H2V5::Info() const {
  return InfoPrint("\n") + InfoPrint("  pTilvarCal          %p / %3d\n",
                                     static_cast<const void*>(pNVM), pNVM ? pNVM[0] : -1);
}

namespace {
constexpr char kExtendsOn[] = "%s pTilvarCal = %p version = 0x%x, NOTE extends on version 0x%x\n";
constexpr char kBasedOn[] = "%s pTilvarCal = %p version = 0x%x, NOTE based on version 0x%x\n";

void LogExtends(const char* className, const void* block, unsigned version, unsigned older,
                const char* format) {
  CLogger::Print(format, className, block, version, older);
}
}  // namespace

#define NVM_TILVAR_H2_CONSTRUCT(Class, Base, olderField, older, note)            \
  Class::Class(const char* name, CObject* parent, const void* block)             \
      : Base(name, parent, block), version##Class##_(pNVM[0] & 0x7F) {           \
    olderField = older;                                                          \
    LogExtends(#Class, block, version##Class##_, older, note);                   \
  }                                                                              \
  CObject* Class::Create(const char* name, CObject* parent, const void* block) { \
    return new Class(name, parent, block);                                       \
  }
NVM_TILVAR_H2_CONSTRUCT(CNVMParserTilvarCal_H2V6, CNVMParserTilvarCal_H2V5, version_, 5, kBasedOn)
NVM_TILVAR_H2_CONSTRUCT(CNVMParserTilvarCal_H2V7, CNVMParserTilvarCal_H2V6,
                        versionCNVMParserTilvarCal_H2V6_, 6, kExtendsOn)
NVM_TILVAR_H2_CONSTRUCT(CNVMParserTilvarCal_H2V8, CNVMParserTilvarCal_H2V7,
                        versionCNVMParserTilvarCal_H2V7_, 7, kExtendsOn)
NVM_TILVAR_H2_CONSTRUCT(CNVMParserTilvarCal_H2V9, CNVMParserTilvarCal_H2V8,
                        versionCNVMParserTilvarCal_H2V8_, 8, kExtendsOn)
NVM_TILVAR_H2_CONSTRUCT(CNVMParserTilvarCal_H2V10, CNVMParserTilvarCal_H2V9,
                        versionCNVMParserTilvarCal_H2V9_, 9, kExtendsOn)
NVM_TILVAR_H2_CONSTRUCT(CNVMParserTilvarCal_H2V17, CNVMParserTilvarCal_H2V9,
                        versionCNVMParserTilvarCal_H2V9_, 9, kExtendsOn)
NVM_TILVAR_H2_CONSTRUCT(CNVMParserTilvarCal_H2V16, CNVMParserTilvarCal_H2V7,
                        versionCNVMParserTilvarCal_H2V7_, 7, kExtendsOn)
#undef NVM_TILVAR_H2_CONSTRUCT

uint32_t CNVMParserTilvarCal_H2V6::GetOISCalData(q6isp::sOisCalData* rec, float hallScale) {
  return CNVMParserTilvarCal_H2V5::GetOISCalData(rec, hallScale);
}
int CNVMParserTilvarCal_H2V6::Info() const { return CNVMParserTilvarCal_H2V5::Info(); }

uint32_t CNVMParserTilvarCal_H2V7::GetOISCalData(q6isp::sOisCalData* rec, float hallScale) {
  const uint32_t result = CNVMParserTilvarCal_H2V6::GetOISCalData(rec, hallScale);
  ViscoElastic(rec, 166, 182);
  return result;
}
int CNVMParserTilvarCal_H2V7::Info() const {
  return CNVMParserTilvarCal_H2V5::Info() + ViscoLines(166, 182);
}

uint32_t CNVMParserTilvarCal_H2V8::GetOISCalData(q6isp::sOisCalData* rec, float hallScale) {
  const uint32_t result = CNVMParserTilvarCal_H2V7::GetOISCalData(rec, hallScale);
  const uint32_t project = Directory()->GetBuildInfoCameraProject();
  uint8_t passes = 0;
  if (project == 54) {
    passes = 2;
  } else if (project != 44) {
    LogUnsupported(*this, project, kGetOISCalData);
  }
  const uint8_t* b = pNVM;
  const float hs = choice_.hallScale;
  if (project == 54 && (rec->flags & kFlagRecal1) != 0) {
    // The version-8 stroke model: no division by the scale, and four more coefficients.
    rec->strokeLinX[0] = F24At(b, 104) * hs * 256;
    rec->strokeLinX[1] = F24At(b, 107) * hs * 256;
    rec->strokeLinY[0] = F24At(b, 98) * hs * 256;
    rec->strokeLinY[1] = F24At(b, 101) * hs * 256;
    auto scaled = [&](size_t first, size_t second, float* out) {
      CheckHxSignFlip(out, F24At(b, first), F24At(b, second), true);
      out[0] = out[0] * hs * 256 / couplingX;
      out[1] = out[1] * hs * 256 / couplingY;
    };
    float pair[2];
    scaled(128, 134, pair);
    rec->strokeQuadX[0] = pair[0];
    rec->strokeExtra[0] = pair[1];
    scaled(131, 137, pair);
    rec->strokeQuadX[1] = pair[0];
    rec->strokeExtra[1] = pair[1];
    scaled(140, 122, pair);
    rec->strokeExtra[2] = pair[0];
    rec->strokeQuadY[0] = pair[1];
    scaled(143, 125, pair);
    rec->strokeExtra[3] = pair[0];
    rec->strokeQuadY[1] = pair[1];
  }
  choice_.passes = passes;
  EndStops(rec, passes, 146, 162);
  ViscoElastic(rec, 178, 194);
  return result;
}
int CNVMParserTilvarCal_H2V8::Info() const {
  return CNVMParserTilvarCal_H2V5::Info() + ViscoLines(178, 194);
}

namespace {
/// The second visco-elastic set of versions 9, 10, 16 and 17 in the words that the first leaves
/// zero: tau2, rho2, frequency and quality of each axis, the temperature of both, the count.
struct SecondVisco {
  size_t tau2X, rho2X, tau2Y, rho2Y;                               ///< f32.
  size_t frequencyX, qualityX, frequencyY, qualityY, temperature;  ///< F16.
  uint32_t count;
};

void FillSecondVisco(const uint8_t* b, const SecondVisco& at, q6isp::sOisCalData* rec) {
  const uint32_t temp = Bits(F16At(b, at.temperature));
  rec->plantParamExt[1] = Bits(F32At(b, at.tau2X));
  rec->plantParamExt[3] = Bits(F32At(b, at.rho2X));
  rec->plantParamExt[4] = Bits(F16At(b, at.frequencyX));
  rec->plantParamExt[5] = Bits(F16At(b, at.qualityX));
  rec->plantParamExt[6] = temp;
  rec->plantParamExt[8] = Bits(F32At(b, at.tau2Y));
  rec->plantParamExt[10] = Bits(F32At(b, at.rho2Y));
  rec->plantParamExt[11] = Bits(F16At(b, at.frequencyY));
  rec->plantParamExt[12] = Bits(F16At(b, at.qualityY));
  rec->plantParamExt[13] = temp;
  rec->plantParamExt[14] = at.count;
  rec->plantParamExtFlag = 1;
}

/// Controllers 24 for project 44, 25 for project 54.
bool ModelControllers(const CObject& parser, uint32_t project, q6isp::sOisCalData* rec) {
  if (project != 44 && project != 54) {
    LogUnsupported(parser, project, kGetOISCalData);
    return false;
  }
  rec->controller = project == 44 ? 24 : 25;
  rec->controllerAlt = rec->controller.get();
  return true;
}
}  // namespace

uint32_t CNVMParserTilvarCal_H2V9::GetOISCalData(q6isp::sOisCalData* rec, float hallScale) {
  const uint32_t result = CNVMParserTilvarCal_H2V8::GetOISCalData(rec, hallScale);
  (void)ModelControllers(*this, Directory()->GetBuildInfoCameraProject(), rec);
  FillSecondVisco(pNVM, {194, 198, 202, 206, 210, 214, 212, 216, 218, 2}, rec);
  return result;
}
int CNVMParserTilvarCal_H2V5::SecondViscoLines(size_t first) const {
  const uint8_t* b = pNVM;
  return InfoPrint("  tlr_ViscoElastic_tau_x2 = %.3f\n", static_cast<double>(F32At(b, first))) +
         InfoPrint("  tlr_ViscoElastic_rho_x2 = %.3f\n", static_cast<double>(F32At(b, first + 4))) +
         InfoPrint("  tlr_ViscoElastic_tau_y2 = %.3f\n", static_cast<double>(F32At(b, first + 8))) +
         InfoPrint("  tlr_ViscoElastic_rho_y2 = %.3f\n", static_cast<double>(F32At(b, first + 12)));
}

int CNVMParserTilvarCal_H2V5::ViscoTemperatureLine(size_t at) const {
  return InfoPrint("  tlr_ViscoElastic_temp  = %.1f\n", static_cast<double>(F16At(pNVM, at)));
}

int CNVMParserTilvarCal_H2V9::Info() const {
  return CNVMParserTilvarCal_H2V5::Info() + SecondViscoLines(194) + ViscoTemperatureLine(218);
}

uint32_t CNVMParserTilvarCal_H2V10::GetOISCalData(q6isp::sOisCalData* rec, float hallScale) {
  return CNVMParserTilvarCal_H2V9::GetOISCalData(rec, hallScale);
}
int CNVMParserTilvarCal_H2V10::Info() const { return CNVMParserTilvarCal_H2V5::Info(); }
uint32_t CNVMParserTilvarCal_H2V17::GetOISCalData(q6isp::sOisCalData* rec, float hallScale) {
  return CNVMParserTilvarCal_H2V9::GetOISCalData(rec, hallScale);
}
int CNVMParserTilvarCal_H2V17::Info() const { return CNVMParserTilvarCal_H2V5::Info(); }

uint32_t CNVMParserTilvarCal_H2V16::GetOISCalData(q6isp::sOisCalData* rec, float hallScale) {
  const uint32_t result = CNVMParserTilvarCal_H2V7::GetOISCalData(rec, hallScale);
  const uint32_t project = Directory()->GetBuildInfoCameraProject();
  const uint8_t passes = project == 54 ? 2 : 0;
  (void)ModelControllers(*this, project, rec);
  EndStops(rec, passes, 134, 150);
  FillSecondVisco(pNVM, {182, 186, 190, 194, 198, 202, 200, 204, 206, 3}, rec);
  return result;
}
// Both sets, each under its own labels, and the temperature of the version-16 place.
int CNVMParserTilvarCal_H2V16::Info() const {
  const uint8_t* b = pNVM;
  return CNVMParserTilvarCal_H2V5::Info() +
         InfoPrint("  tlr_ViscoElastic_tau_x = %.3f\n", static_cast<double>(F32At(b, 166))) +
         InfoPrint("  tlr_ViscoElastic_rho_x = %.3f\n", static_cast<double>(F32At(b, 170))) +
         InfoPrint("  tlr_ViscoElastic_tau_y = %.3f\n", static_cast<double>(F32At(b, 174))) +
         InfoPrint("  tlr_ViscoElastic_rho_y = %.3f\n", static_cast<double>(F32At(b, 178))) +
         SecondViscoLines(182) + ViscoTemperatureLine(206);
}
