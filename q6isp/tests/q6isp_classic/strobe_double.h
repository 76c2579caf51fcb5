// A face-depth projector driver (strobe LED type 4) for the classic test image, where the rig has
// no projector model: it answers from the board file and keeps a record of what it was told.
//
// - GetProjectorSpec and GetProjectorDefaultLUT give the board file's module description and its
//   seven default modes; GetPrimaryPulseWidth the first channel pulse width that is neither 0 nor
//   all ones.
// - Power: ProjectorState reads 1 (off) until LEDTorchControl(0) powers the module up; it reads 2
//   for the next 2 ms and 3 (ready) from then on, 4 (active) while it fires. Standby(true) and
//   PowerOff take it back to 1.
// - Every ProjectorModeControl is kept with the counter's tick of the call; the record form
//   becomes the current mode, the strobe-type form (type 8: no light) an unlit mode of the given
//   exposure.
// - Firing: the driver is armed (AllowOn, not locked down), powered up and not in protection
//   mode, and its current mode has a current on some channel. ProjectorIsFiring reports it, with
//   whether the mode is a flood (channel 3 lit) and the settable pulse limit.
// - IsPDECompatible: 0x1000 for a mode that lights channel 3 alone, else 1, as its answer and as
//   its first output (the depth-engine code).
// - SpecialFn(1, guard, 0, 1000) is taken only with the board file's guard word.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/filters/IC/projector/projector_records.h"

namespace classic_test {

class StrobeDouble final : public CStrobeDriver {
 public:
  static constexpr uint32_t kLedType = 4;
  static constexpr uint32_t kNoLight = 8;  ///< eStrobeType "none".
  static constexpr uint32_t kFloodOnlyCode = 0x1000, kOtherCode = 1;
  static constexpr uint32_t kCapacitanceMonitorReady = 0x15;
  static constexpr uint64_t kPowerUpTicks = base::kCounterHz / 500;  ///< 2 ms.

  enum State : uint32_t { kOff = 1, kPoweringUp = 2, kReady = 3, kActive = 4 };

  /// One ProjectorModeControl call.
  struct ModeCall {
    uint64_t counter;    ///< The counter's tick of the call.
    uint32_t form;       ///< 1: by strobe type; 2: by mode record.
    uint32_t type;       ///< Form 1's strobe type.
    uint32_t exposure;   ///< Form 1's exposure, µs.
    uint32_t intensity;  ///< Form 1's intensity.
    q6isp::ProjectorMode mode;
  };
  static constexpr size_t kKeptCalls = 256;

  /// Counts of what the driver was told.
  enum class Count : uint32_t {
    kModeControls,
    kTorchPowerUps,  ///< LEDTorchControl(0).
    kTorchFrames,    ///< LEDTorchControl(1): one a fired frame.
    kTorchChecks,    ///< LEDTorchControl(3): one a frame check.
    kProtectionEntries,
    kProtectionExits,
    kGuardedCalls,  ///< SpecialFn(1, ...) with the right guard word.
    kRefusedCalls,  ///< SpecialFn(1, ...) with another.
    kCount,
  };

  StrobeDouble(const char* name, CObject* parent);

  // The plain face.

  void SetPulseLimit(uint32_t limit) { pulseLimit_ = limit; }
  void SetTemperature(float celsius) { temperature_ = celsius; }
  uint32_t CountOf(Count which) const { return counts_[static_cast<size_t>(which)]; }
  uint32_t ModeCalls() const { return CountOf(Count::kModeControls); }
  /// ProjectorModeControl call n (from 0); null when it is not among the last kKeptCalls.
  const ModeCall* ModeCallGet(uint32_t n) const;
  bool firing() const { return Firing(); }

  // The driver.

  uint32_t GetLEDType() const override { return kLedType; }
  uint32_t GetProjectorSpec(ProjectorSpec* spec) override;
  uint32_t GetProjectorDefaultLUT(ProjectorMode* table, int room) override;
  uint32_t GetPrimaryPulseWidth(ProjectorMode* mode) override;
  uint32_t ProjectorModeControl(eStrobeType type, unsigned int argument, unsigned int intensity,
                                unsigned int exposure, ProjectorMode* out) override;
  uint32_t ProjectorModeControl(const ProjectorMode* mode) override;
  const ProjectorMode* ProjectorCurrentModeGet() override { return hasMode_ ? &current_ : nullptr; }
  uint32_t ProjectorProtectionModeGet() override { return protection_ ? 1 : 0; }
  uint32_t EnterProtectionMode(bool enter, unsigned int frameRate) override;
  uint32_t ProjectorIsFiring(unsigned int frameRate, bool* flood, unsigned int* limit) override;
  uint32_t IsPDECompatible(ProjectorMode* mode, eStrobeType* type, unsigned short* first,
                           unsigned short* second) override;
  void LEDTorchControl(unsigned int trigger) override;
  uint32_t ProjectorState(bool verbose, unsigned char* state) override;
  int32_t GetProjectorStatus(eProjectorComponent component, bool verbose) override;
  uint32_t GetProjectorErrors(ProjectorError* errors) override;
  int32_t InterruptCheck(CStrobeDriver*) override { return 0; }
  uint32_t ProjectorTemperatureReadGet(sProjectorTemperature* record) override;
  uint32_t StrobePulseCountGet(bool) override { return CountOf(Count::kTorchFrames); }
  uint64_t SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t c) override;
  uint32_t Reset() override;
  uint32_t Standby(bool enter) override;
  void PowerOff() override;
  void SetStrobe(unsigned int) override {}
  uint32_t DurationGet(unsigned int* first, unsigned int* second) override;

 private:
  State StateNow() const;
  bool Firing() const;
  void Add(Count which) { ++counts_[static_cast<size_t>(which)]; }
  void Keep(const ModeCall& call);
  static bool Lights(const ProjectorMode& mode, size_t channel);

  std::array<uint32_t, static_cast<size_t>(Count::kCount)> counts_{};
  std::array<ModeCall, kKeptCalls> calls_{};
  ProjectorMode current_{};
  bool hasMode_ = false;
  bool protection_ = false;
  /// The counter's tick of the power-up, 0 while off.
  uint64_t poweredAt_ = 0;
  bool active_ = false;
  uint32_t pulseLimit_ = 0xFFFF;
  float temperature_ = 25.0F;
};

/// The strobe double that a step made; null before.
StrobeDouble* Strobe();

}  // namespace classic_test
