// The multi-scale processing block: sizes, pyramid, MBNR with its per-level kernels, gains and
// inverse-noise tables, SBS and SBM.
#include "q6isp/IspEngine/driver/Q8/CISPMSProcDrvQ8.h"

#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/IspEngine/driver/Q8/back_end_defaults.h"
#include "q6isp/IspEngine/driver/Q8/frame_noise_inputs.h"
#include "q6isp/filters/neighbour_services.h"
#include "q6isp/service/NoiseModel/CNoiseModel.h"

namespace {

constexpr uint32_t kSourceFrame[] = {0x54000, 0x58000}, kMode[] = {0x54004, 0x58004};
constexpr uint32_t kPyramid = 0x54030, kMbnrControl = 0x540B8, kCsc1 = 0x540C8, kCsc2 = 0x54104,
                   kGainA = 0x54134, kGainB = 0x54148, kKernels = 0x54160, kScaleTable = 0x5421C,
                   kScaleConstants = 0x543FC, kOpticalCentre = 0x5445C, kParameters = 0x54460,
                   kSbs = 0x54470, kSbm = 0x58020;
constexpr uint32_t kInvStdTable = 99;

constexpr uint32_t kScaleTableWords[120] = {
    0x1001B, 0x00072, 0x1001A, 0x10008, 0x0006B, 0x00070, 0x0006B, 0x00063, 0x1001C, 0x0007F,
    0x1001C, 0x1000C, 0x0007C, 0x0007F, 0x0007C, 0x00078, 0x1001B, 0x00071, 0x1001B, 0x10008,
    0x0006B, 0x00072, 0x0006C, 0x00063, 0x20003, 0x1004F, 0x20003, 0x10067, 0x1004B, 0x1004F,
    0x1004B, 0x10046, 0x2001D, 0x20000, 0x2001D, 0x2000D, 0x1007D, 0x20000, 0x1007D, 0x10079,
    0x20003, 0x1004F, 0x20004, 0x10068, 0x1004B, 0x10050, 0x1004C, 0x10047, 0x2006A, 0x2003C,
    0x2006B, 0x20051, 0x2003A, 0x2003D, 0x2003A, 0x20037, 0x3001D, 0x30000, 0x3001D, 0x3000D,
    0x2007D, 0x30001, 0x2007E, 0x20079, 0x2006C, 0x2003E, 0x2006C, 0x20053, 0x2003B, 0x2003E,
    0x2003B, 0x20038, 0x3005F, 0x30035, 0x30060, 0x30049, 0x30034, 0x30036, 0x30034, 0x30031,
    0x4001D, 0x3007F, 0x4001E, 0x4000D, 0x3007D, 0x40000, 0x3007D, 0x30079, 0x3005F, 0x30034,
    0x30060, 0x30049, 0x30033, 0x30035, 0x30033, 0x3002F, 0x40059, 0x40032, 0x40059, 0x40042,
    0x4002F, 0x40030, 0x4002F, 0x4002C, 0x5001A, 0x4007B, 0x5001A, 0x50009, 0x40076, 0x4007A,
    0x40076, 0x40071, 0x40051, 0x40029, 0x40054, 0x4003D, 0x40028, 0x4002D, 0x4002A, 0x40026};
constexpr uint32_t kScaleConstantWords[24] = {0x20049, 0x20016, 0x2004F, 0x20017, 0x2004A, 0x20016,
                                              0x3002B, 0x2007D, 0x30051, 0x30018, 0x3002C, 0x2007E,
                                              0x4001B, 0x30063, 0x40051, 0x40018, 0x4001C, 0x30065,
                                              0x50015, 0x4005B, 0x50051, 0x50019, 0x50015, 0x4005B};

/// The signal levels of the noise query.
constexpr uint16_t kLevels[33] = {0,   2,   4,   6,   8,   10,  12,  14,  16,  20,  24,
                                  28,  32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                  192, 224, 256, 320, 384, 448, 512, 640, 768, 896, 1023};

struct LevelGains {
  uint32_t a;
  uint32_t b;
};
constexpr uint32_t kImx343 = 0x343, kImx354 = 0x354;

/// The per-level gain words by sensor and the frame's two mode flags.
LevelGains GainsFor(uint32_t sensor, bool flagged) {
  if (sensor == kImx343)
    return flagged ? LevelGains{0x0C0B33, 0x0E1666} : LevelGains{0x0C059A, 0x0E1000};
  if (sensor == kImx354)
    return flagged ? LevelGains{0x0C0800, 0x0E1000} : LevelGains{0x0C0666, 0x0E1000};
  return {0x0C0800, 0x0E1000};
}

uint32_t Coefficient(int16_t value) { return static_cast<uint16_t>(value); }

/// Algorithm control's process-wide coefficient calculator, of this generation's class; created
/// on first use.
AlgoMiscQ8& Calculator() {
  if (AlgoMisc::mpInstance == nullptr) AlgoMisc::CreateInstance();
  return *static_cast<AlgoMiscQ8*>(AlgoMisc::mpInstance);
}

}  // namespace

CISPMSProcDrvQ8::CISPMSProcDrvQ8(const char* name, CObject* parent, CIspHWRegConfigQ8* shadow)
    : CISPDriver(name, parent), regs_(shadow), section_(shadow->GetSectionIdFromOffset(0x54000)) {
  Reset();
}

int CISPMSProcDrvQ8::Reset() {
  const back_end_defaults::RegisterList list = back_end_defaults::MultiScale();
  regs_.Load(list.pairs, list.count);
  return 0;
}

void CISPMSProcDrvQ8::SetMsProcSrcFrame(uint32_t width, uint32_t height) {
  for (uint32_t offset : kSourceFrame)
    regs_.Write(offset, (width & 0x1FFF) | (height & 0x1FFF) << 16);
}

void CISPMSProcDrvQ8::SetMsProcConfig(const sMsProcConfig& config) {
  for (uint32_t offset : kMode) regs_.Write(offset, config.mode & 3u);
}

void CISPMSProcDrvQ8::SetMsProcMsPYRConfig(const sMsProcMsPYRConfig& config, bool bypass) {
  const uint32_t value = uint32_t{bypass} | (config.levelMode[3] & 3u) << 1 |
                         (config.levelMode[2] & 3u) << 3 | (config.levelMode[1] & 3u) << 5 |
                         (config.levelMode[0] & 3u) << 7;
  regs_.Merge(kPyramid, 0x1FF, value);
}

void CISPMSProcDrvQ8::MsProcMsPYRBypass(bool bypass) { regs_.SetBit(kPyramid, 0, bypass); }

void CISPMSProcDrvQ8::SetMsProcMsMBNRConfig(const sMsProcMsMBNRConfig& config, bool bypass) {
  uint32_t value = bypass ? 1 : 0;
  // Bytes 11, 10, 9, 8, 7 to bits 1-5; bytes 4, 3, 2, 1, 0 to bits 9-13.
  for (unsigned i = 0; i < 5; ++i) value |= (config.flagsB[4 - i] & 1u) << (1 + i);
  value |= (config.mode & 7u) << 6;
  for (unsigned i = 0; i < 5; ++i) value |= (config.flagsA[4 - i] & 1u) << (9 + i);
  value |= uint32_t{config.strength} << 14;
  regs_.Merge(kMbnrControl, 0x3F'FFFF, value);
}

void CISPMSProcDrvQ8::MsProcMsMBNRBypass(bool bypass) { regs_.SetBit(kMbnrControl, 0, bypass); }

void CISPMSProcDrvQ8::SetMsProcMsSBSConfig(const sMsProcMsSBSConfig& config, bool bypass) {
  regs_.Write(kSbs, uint32_t{bypass} | (config.flag & 1u) << 1 | uint32_t{config.value} << 2);
}

void CISPMSProcDrvQ8::MsProcMsSBSBypass(bool bypass) { regs_.SetBit(kSbs, 0, bypass); }

void CISPMSProcDrvQ8::SetMsProcMsSBMConfig(const sMsProcMsSBMConfig& config, bool bypass) {
  regs_.Write(kSbm, uint32_t{bypass} | uint32_t{config.value} << 1);
}

void CISPMSProcDrvQ8::MsProcMsSBMBypass(bool bypass) { regs_.SetBit(kSbm, 0, bypass); }

void CISPMSProcDrvQ8::MsMBNROptCenterSet(uint16_t x, uint16_t y) {
  regs_.Write(kOpticalCentre, (x & 0x3FFFu) | (y & 0x3FFFu) << 16);
}

void CISPMSProcDrvQ8::MsProcMsMBNRCSC1CoeffSet(const int16_t* coefficients) {
  for (unsigned i = 0; i < 9; ++i) regs_.Write(kCsc1 + 4 * i, Coefficient(coefficients[i]));
}

void CISPMSProcDrvQ8::MsProcMsMBNRCSC2CoeffSet(const int16_t* coefficients) {
  for (unsigned i = 0; i < 9; ++i) regs_.Write(kCsc2 + 4 * i, Coefficient(coefficients[i]));
}

void CISPMSProcDrvQ8::MsMBNRInvStdScaleSetup(float) {
  for (unsigned i = 0; i < 120; ++i) regs_.Write(kScaleTable + 4 * i, kScaleTableWords[i]);
  for (unsigned i = 0; i < 24; ++i) regs_.Write(kScaleConstants + 4 * i, kScaleConstantWords[i]);
}

void CISPMSProcDrvQ8::MsMBNRSetup(const q6isp::sMetaData* md, uint16_t level,
                                  const uint16_t* sigmaA, const uint16_t* sigmaB, float scale,
                                  float gainDivisor, uint8_t mode, uint16_t param0, uint16_t param1,
                                  bool, bool) {
  regs_.Merge(kParameters, 0x00FF'00FF, (param0 & 0xFFu) | (param1 & 0xFFu) << 16);
  regs_.Write(kMbnrControl,
              (regs_.Read(kMbnrControl) & 0xFFFF'0001) | 0x3E | (mode & 7u) << 6 | 1u << 15);

  const frame_noise::Inputs in = frame_noise::Of(*md);
  const uint16_t digital =
      gainDivisor != 0.0f ? base::SaturateCast<uint16_t>(in.digitalGain / gainDivisor) : 0;
  uint32_t deviations[33] = {};
  if (CNoiseModel::instance != nullptr) {
    CNoiseModel::instance->GetStdTableByID(
        in.sensorId, false, false, in.binned, in.hdr, false, in.configuration, in.analogueGain,
        digital, in.whiteLevelGain, in.hdrRatio, kLevels, 33, deviations, false);
  }
  const float s = std::min(static_cast<float>(level) * scale + 0.5f, 255.0f);
  uint32_t memory[33];
  Calculator().CalcMsMBNRinvStdMemValue(deviations, memory, base::SaturateCast<uint8_t>(s));
  regs_.WriteTable(kInvStdTable, memory, 33);
  MsMBNRInvStdScaleSetup(1.0f);

  for (unsigned k = 0; k < 5; ++k) {
    const float t1 = sigmaA[k] != 0 ? sigmaA[k] / 128.0f * 0.9f : 0.9f / 128.0f;
    const float t2 = sigmaB[k] != 0 ? sigmaB[k] / 128.0f * 1.4f : 1.4f / 128.0f;
    WriteLevelKernels(k, t1, t2);
    WriteLevelGains(*md, k);
  }
}

void CISPMSProcDrvQ8::WriteLevelKernels(unsigned level, float t1, float t2) {
  int8_t first[9], second[9];
  Calculator().Calc5x5Coeff(t1, t2, true, first, second, true);
  for (unsigned j = 0; j < 9; ++j) {
    const uint32_t pair =
        (static_cast<uint8_t>(first[j]) & 0x3Fu) | (static_cast<uint8_t>(second[j]) & 0x3Fu) << 16;
    regs_.Write(kKernels + 36 * level + 4 * j, pair);
  }
}

void CISPMSProcDrvQ8::WriteLevelGains(const q6isp::sMetaData& md, unsigned level) {
  const bool flagged = md.head.binningHorizontal != 0 || md.head.binningVertical != 0;
  const LevelGains gains = GainsFor(md.sensor.tuningParamId, flagged);
  regs_.Write(kGainA + 4 * level, gains.a);
  regs_.Write(kGainB + 4 * level, gains.b);
}
