// The capture filter's dynamic black level: the sensor's optical-black readings of the last frames
// in three rings of 64 samples (main readout, its second output, second readout), averaged over a
// window that grows to its length and then slides, and restarted by a jump of the analogue gain.
// The filter's ComputeBLC reads the sensor into the slots the class hands out and writes the
// results into the frame's record; the class holds the state and does the arithmetic.
//
// Invariant: index < window length <= 64, so every slot handed out lies inside the rings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct sSensorHDRInfo;

namespace q6isp {

struct sMetaData;

/// One optical-black reading: a value per Bayer channel, then the uniform one.
struct sBlackLevelSample {
  int32_t channel[4];
  int32_t uniform;
};
static_assert(sizeof(sBlackLevelSample) == 20 && offsetof(sBlackLevelSample, uniform) == 16);

/// What ReadBlackLevel is asked for: per Bayer channel, uniform, or both with the full flag.
struct sBlackLevelReadMode {
  bool uniform;
  bool perChannel;
};

class CDynamicBlackLevel {
 public:
  static constexpr size_t kRingLength = 64;
  /// A gain change by more than this factor either way restarts the window.
  static constexpr float kGainJump = 1.5f;
  /// The white-level gain's numerator: 57,087 × 256.
  static constexpr uint32_t kWhiteLevelNumerator = 0xDEFF00;

  enum Result : uint8_t { kAveragedMain, kLatestMain, kAveragedSecond, kLatestSecond, kResults };
  /// The ring that the second average runs over: the second readout's (the classic line) or the
  /// second output of the main reading (the core line). The latest second is always the second
  /// readout's.
  enum class SecondAverage : uint8_t { kSecondReadout, kSecondOutput };
  using Ring = std::array<sBlackLevelSample, kRingLength>;

  /// The capture start's reset: an empty window, the gain back at 1.0.
  void Restart();
  /// Codes 72 and 74: every ring cleared, the window empty.
  void ClearHistory();

  [[nodiscard]] sBlackLevelReadMode ReadMode() const;
  sBlackLevelSample& SlotA() { return ringA_[index_]; }
  sBlackLevelSample& SlotC() { return ringC_[index_]; }
  sBlackLevelSample& SlotB() { return ringB_[index_]; }

  /// Restarts the window with the newest sample when `analogGain` (8.8) jumped; returns whether.
  bool TrackGain(uint32_t analogGain);
  /// Latest samples, on the 11-bit scale of the statistics, from the slots just read.
  void TakeLatest(unsigned bitsPerPixel);
  /// Moves to the next slot and averages the window (scale 2^(11 - bits)): the main readings and
  /// the ring that SetSecondAverage chose.
  void Advance(unsigned bitsPerPixel);
  /// The four black-level groups of the frame record; answers black, the first value.
  int32_t WriteGroups(sMetaData& record) const;

  /// 0xDEFF00 / (65535 - black - adjustment - static black), 0 for a zero denominator.
  [[nodiscard]] uint16_t WhiteLevelGain(int32_t black, int32_t adjustment) const;

  // Settings of the black-level commands and of capture start.
  void SetWindowLength(uint32_t length);
  void SetStaticBlack16(uint32_t level) { staticBlack16_ = level; }
  void SetOverride(int32_t level) { override_ = level; }
  void SetPerChannelDynamic(uint8_t flag) { perChannelDynamic_ = flag; }
  void SetFullDynamic(uint8_t flag) { fullDynamic_ = flag; }
  void SetUniform(uint8_t flag) { uniformBlackLevel_ = flag; }
  void SetSecondAverage(SecondAverage source) { secondAverage_ = source; }

  [[nodiscard]] bool Enabled() const { return fullDynamic_ != 0 || perChannelDynamic_ != 0; }
  [[nodiscard]] bool PerChannelDynamic() const { return perChannelDynamic_ != 0; }
  [[nodiscard]] bool FullDynamic() const { return fullDynamic_ != 0; }
  [[nodiscard]] bool Uniform() const { return uniformBlackLevel_ != 0; }
  [[nodiscard]] int32_t Override() const { return override_; }
  [[nodiscard]] uint32_t StaticBlack16() const { return staticBlack16_; }
  [[nodiscard]] uint32_t WindowLength() const { return windowLength_; }
  [[nodiscard]] uint16_t Index() const { return index_; }
  [[nodiscard]] int32_t Count() const { return count_; }
  [[nodiscard]] const sBlackLevelSample& ResultGet(Result which) const { return results_[which]; }

 private:
  Ring ringA_{};  ///< Main readout, first output of ReadBlackLevel.
  Ring ringC_{};  ///< Second output of ReadBlackLevel: a host copy only.
  Ring ringB_{};  ///< Second readout, ReadEVMBlackLevel.
  uint16_t index_ = 0;
  int32_t count_ = 0;  ///< Keeps growing; the window takes at most its length.
  uint32_t windowLength_ = kRingLength;
  uint32_t lastAnalogGain_ = 0x100;
  std::array<sBlackLevelSample, kResults> results_{};
  uint32_t staticBlack16_ = 0;  ///< Configuration black level on a 16-bit scale.
  uint8_t perChannelDynamic_ = 0;
  uint8_t fullDynamic_ = 0;
  uint8_t uniformBlackLevel_ = 1;
  int32_t override_ = -1;  ///< -1: none.
  SecondAverage secondAverage_ = SecondAverage::kSecondReadout;
};

/// The two 257-point sensor-linearisation curves of an HDR configuration, into `record` with the
/// black level they stand on (the override's low 16 bits, else the pedestal, both shifted to 16
/// bits, plus the frame's dynamic black and the tuning adjustment), the knee, the white level and
/// the curve scales. A white level at or below the black gives a curve of zeros.
void HDRSlinCurvesWrite(const sSensorHDRInfo& info, unsigned bitsPerPixel, int32_t blackOverride,
                        int32_t adjustment, sMetaData& record);

}  // namespace q6isp
