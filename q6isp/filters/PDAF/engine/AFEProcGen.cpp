// The two composite set-ups: the offline focus-pixel processing (header, gain-offset-clip channel
// words, then PDP, FPX, FPC and AFE) and the raw-processing FPX + FPC + AFE, with the noise table
// that both compute from the sensor's noise model for the FPC thresholds and the AFE's inverse.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "base/bits.h"
#include "q6isp/filters/PDAF/engine/PDAFISP.h"

namespace PDAF::ISP {

namespace {

using base::Bit;
using base::Field;

constexpr Field kValue13{.shift = 0, .width = 13}, kHigh13{.shift = 16, .width = 13};
constexpr Field kValueA{.shift = 0, .width = 14};
constexpr Field kCfaPhase{.shift = 0, .width = 2};
constexpr Bit kBit0{0}, kBit4{4}, kBit16{16};
constexpr Field kGain{.shift = 0, .width = 16}, kGainHigh{.shift = 20, .width = 3};
constexpr Field kLevel{.shift = 0, .width = 17};
constexpr Field kClip{.shift = 0, .width = 16};

/// Word indices of the header and of the channel words.
namespace header {
constexpr int kPhase = 0, kA = 1, kB = 2, kC = 3, kE = 4, kD = 5, kF = 6, kOn = 7;
}
namespace channel {
constexpr int kBypass = 0, kRegion0 = 1, kRegion1 = 2, kSize = 3, kGains = 4, kOffsets = 8,
              kZeroA = 12, kZeroB = 16, kClips = 20;
}
constexpr int kColourChannels = 4;

/// What the noise table is made of.
struct NoiseModel {
  uint32_t noiseFloorA;
  uint32_t noiseFloorB;
  uint32_t noiseScale;
  uint16_t gainFactor1;
  uint16_t gainFactor2;
  uint16_t digitalGain;
  int32_t binX;
  int32_t binY;
};

/// Noise by signal level in 1/64 units, from the 16.16 noise floors and scale of the sensor's
/// noise model, for binned pixels and the digital gain.
void MakeNoiseTable(const NoiseModel& m, NoiseTable& table) {
  const double bins = static_cast<double>(m.binX) * m.binY;
  const double s = bins == 0.0 ? 0.0 : (m.noiseScale / 65536.0) / bins;
  const double a = std::pow(m.noiseFloorA / 65536.0 * s, 2.0);
  const double bn = std::pow(8.0 * m.noiseFloorB / 65536.0 * s, 2.0);
  const double h = (static_cast<double>(m.gainFactor1) * m.gainFactor2 / 256.0) / 256.0;
  const double base = std::max((64.0 * a - bn) / 63.0 + h * h * (bn - a) / 63.0, 0.0);
  const int64_t cap = std::min<int64_t>(m.digitalGain, 4096);
  for (int i = 0; i < kNoiseEntries; ++i) {
    const double level = static_cast<double>(i * cap * 1024 / 4096) / 64.0;
    const double value = std::min(std::sqrt(base + s * h * level) * 64.0 + 0.5, 65535.0);
    table[i] = base::SaturateCast<uint32_t>(value);
  }
}

}  // namespace

void AFEProc::GenDefault(uint8_t cfaPhase, uint32_t valueA, uint32_t valueB, uint32_t valueC,
                         uint32_t valueD, uint32_t valueE, uint32_t valueF, int16_t blackLevel,
                         uint16_t digitalGain) {
  header[header::kPhase] = kCfaPhase.with(header[header::kPhase], cfaPhase);
  header[header::kPhase] = kBit4.with(header[header::kPhase], false);
  for (int word : {header::kA, header::kB}) {
    header[word] = kHigh13.with(kValueA.with(header[word], valueA), valueB);
  }
  header[header::kC] = kValue13.with(header[header::kC], valueC);
  header[header::kE] = kValue13.with(header[header::kE], valueE);
  header[header::kD] = kValue13.with(header[header::kD], valueD);
  header[header::kF] = kValue13.with(header[header::kF], valueF);
  header[header::kOn] = kBit0.with(header[header::kOn], true);
  pdp.w0 = kBit0.with(pdp.w0, true);

  channelWords[channel::kBypass] = kBit0.with(channelWords[channel::kBypass], false);
  for (int word : {channel::kRegion0, channel::kRegion1}) {
    channelWords[word] = kHigh13.with(kValue13.with(channelWords[word], 0u), 0u);
  }
  channelWords[channel::kSize] =
      kHigh13.with(kValue13.with(channelWords[channel::kSize], valueE), valueF);
  const int64_t clip =
      std::clamp<int64_t>(((65535 - int64_t{blackLevel}) * digitalGain + 2048) >> 12, 0, 65535);
  for (int c = 0; c < kColourChannels; ++c) {
    uint32_t& gain = channelWords[channel::kGains + c];
    gain = kGain.with(gain, digitalGain);
    gain = kBit16.with(gain, false);
    gain = kGainHigh.with(gain, 0u);
    uint32_t& offset = channelWords[channel::kOffsets + c];
    offset = kLevel.with(offset, -int32_t{blackLevel});
    channelWords[channel::kZeroA + c] = kLevel.with(channelWords[channel::kZeroA + c], 0u);
    channelWords[channel::kZeroB + c] = kLevel.with(channelWords[channel::kZeroB + c], 0u);
    channelWords[channel::kClips + c] = kClip.with(channelWords[channel::kClips + c], clip);
  }
  fpx.GenBypass();
  fpc.GenBypass();
  afe.GenBypass();
}

void AFEProc::Gen(const Sensor& sensor, const Input& in) {
  const auto outputWidth = static_cast<uint32_t>(base::DivideOrZero(in.width, in.binX));
  const auto outputHeight = static_cast<uint32_t>(base::DivideOrZero(in.height, in.binY));
  GenDefault(in.cfaPhase, in.valueA, in.valueB, 0, 0, outputWidth, outputHeight, in.blackLevel,
             in.digitalGain);
  MakeNoiseTable({in.noiseFloorA, in.noiseFloorB, in.noiseScale, in.gainFactor1, in.gainFactor2,
                  in.digitalGain, in.binX, in.binY},
                 afe.noise);
  pdp.Gen(sensor, {.x = in.x,
                   .y = in.y,
                   .width = in.width,
                   .height = in.height,
                   .binX = in.binX,
                   .binY = in.binY,
                   .weightMode = in.weightMode,
                   .blackLevel = in.blackLevel,
                   .oisShiftX = in.oisShiftX,
                   .oisShiftY = in.oisShiftY,
                   .focusDistance = in.focusDistance,
                   .bypass = in.pdp.bypass,
                   .forceBinned = in.pdp.forceBinned,
                   .distanceCorrection = in.pdp.distanceCorrection,
                   .oisCorrection = in.pdp.oisCorrection});
  fpx.Gen(sensor, {.x = in.x,
                   .y = in.y,
                   .binX = in.binX,
                   .binY = in.binY,
                   .enable = in.fpx.enable,
                   .rebuildTables = in.fpx.rebuildTables});
  fpc.Gen(sensor,
          {.x = in.x,
           .y = in.y,
           .width = in.width,
           .height = in.height,
           .binX = in.binX,
           .binY = in.binY,
           .cfaPhase = in.cfaPhase,
           .gain = in.gain,
           .gainFactor1 = in.gainFactor1,
           .gainFactor2 = in.gainFactor2,
           .gainFactor3 = in.gainFactor3,
           .wbGainR = in.wbGainR,
           .wbGainG = in.wbGainG,
           .wbGainB = in.wbGainB,
           .enable = in.fpc.enable,
           .areaList = 0,
           .forceClip = 1},
          afe.noise);
  afe.Gen(sensor,
          {.x = in.x,
           .y = in.y,
           .width = in.width,
           .height = in.height,
           .binX = in.binX,
           .binY = in.binY,
           .gain = in.gain,
           .blackLevel = in.blackLevel,
           .digitalGain = in.digitalGain,
           .enable = in.afe.enable,
           .areaList = in.afe.areaList,
           .roi = in.afe.roi,
           .verticalMode = in.afe.verticalMode,
           .alignX = 8,
           .marginX = 20,
           .marginY = 18,
           .bytesPerPixel = 8,
           .sizeAlign = 16},
          afe.noise);
}

void PDC::Gen(const Sensor& sensor, const Input& in) {
  MakeNoiseTable({in.noiseFloorA, in.noiseFloorB, in.noiseScale, in.gainFactor1, in.gainFactor2,
                  in.digitalGain, in.binX, in.binY},
                 afe.noise);
  fpx.Gen(sensor, {.x = in.x,
                   .y = in.y,
                   .binX = in.binX,
                   .binY = in.binY,
                   .enable = in.fpx.enable,
                   .rebuildTables = 1});
  fpc.Gen(sensor,
          {.x = in.x,
           .y = in.y,
           .width = in.width,
           .height = in.height,
           .binX = in.binX,
           .binY = in.binY,
           .cfaPhase = in.cfaPhase,
           .gain = in.gain,
           .gainFactor1 = in.gainFactor1,
           .gainFactor2 = in.gainFactor2,
           .gainFactor3 = in.gainFactor3,
           .wbGainR = in.wbGainR,
           .wbGainG = in.wbGainG,
           .wbGainB = in.wbGainB,
           .enable = in.fpc.enable,
           .areaList = in.fpc.areaList,
           .forceClip = 0},
          afe.noise);
  if (in.afe.on == 0) {
    afe.GenBypass();
    return;
  }
  afe.Gen(sensor,
          {.x = in.x,
           .y = in.y,
           .width = in.width,
           .height = in.height,
           .binX = in.binX,
           .binY = in.binY,
           .gain = in.gain,
           .blackLevel = in.blackLevel,
           .digitalGain = in.digitalGain,
           .enable = in.afe.enable,
           .areaList = in.afe.areaList,
           .roi = in.afe.roi,
           .verticalMode = in.afe.verticalMode,
           .alignX = 0,
           .marginX = 18,
           .marginY = 18,
           .bytesPerPixel = 6,
           .sizeAlign = 4},
          afe.noise);
}

void PDC::GenBypass() {
  fpx.GenBypass();
  fpc.GenBypass();
  afe.GenBypass();
}

}  // namespace PDAF::ISP
