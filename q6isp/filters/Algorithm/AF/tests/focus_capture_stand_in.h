// The capture filter's focus loop as the focus filters see it, in the focus test image: it finds
// and wakes the module's focus actuator on the channel's bus, applies each lens request of a focus
// result through the actuator's driver, and echoes the applied record (the request word cleared,
// the request count, the position) in the metadata of the first frame whose exposure starts after
// the move has settled; until then the frames carry the new target with the move outstanding
// (request word set, lens moving). The sensor and its timing are the scenario's: a frame is handed
// in with the time code of its exposure's start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "q6isp/filters/Algorithm/AF/sAFMetaData.h"
#include "q6isp/wire/host_metadata.h"

class CAutoFocusDevice;
class CBuffer;
class CBufferPool;
class CObject;
class CPipe;

namespace q6isp {
struct sMetaData;
struct sMetaDataFocusScan;
struct sMetaDataPDAFFrame;
}  // namespace q6isp

namespace focus_test {

struct FrameExchange;

/// The phase-detection half of the capture line, where a scenario attaches it: it prepares each
/// frame's AFE output while the metadata is built, and at the frame's end hands the AFE data to
/// the phase-detection filter and the filter's result to the focus filter, before the frame's
/// statistics go to the focus filter.
class FocusPhaseLine {
 public:
  virtual void Prepare(q6isp::sMetaData& meta) = 0;
  virtual void FrameEnd(CBuffer* metadata) = 0;

 protected:
  ~FocusPhaseLine() = default;
};

class FocusCaptureStandIn {
 public:
  static constexpr size_t kHintDebugSize =
      q6isp::wire::kHostMetaDataSectionSize[q6isp::wire::kSectionCBAFDebug];

  explicit FocusCaptureStandIn(CObject* parent) : parent_(parent) {}

  /// Walks the focus probe table for the board's module and wakes what it finds; the driver's
  /// identity, 0 when no probe takes the module.
  uint32_t AttachActuator();
  /// One focus result: a lens request to another position starts the move now.
  void Apply(const q6isp::sAFMetaData& result);
  /// The focus records of the frame whose exposure starts at `exposureStart` (ISP time code).
  void FillFrame(q6isp::sMetaData& meta, uint64_t exposureStart);
  /// One frame of channel 0 through the focus filter; the posted:: bits.
  uint64_t Frame(FrameExchange& exchange);

  void PhaseLineSet(FocusPhaseLine* line) { phaseLine_ = line; }
  /// The bracket capture that the following frames carry (all 0: none).
  void BracketSet(uint32_t captureMode, int16_t frameWord, uint8_t captureDone) {
    bracket_ = {.captureMode = captureMode, .frameWord = frameWord, .captureDone = captureDone};
  }
  /// The frame rate that the following frames' records carry (8.8 frames a second; 30 at first).
  void FrameRateSet(uint16_t rate) { frameRate_ = rate; }
  /// A stuck lens: no focus result is applied, so the frames echo the record last applied, its
  /// request count among it, however many requests follow.
  void LensStuckSet(bool stuck) { lensStuck_ = stuck; }
  /// Whether the frames' host records carry the focus-map section (none by default).
  void FocusMapSectionSet(bool present) { focusMapSection_ = present; }

  CAutoFocusDevice* actuator() const { return actuator_; }
  /// The record last applied and whether its move has been echoed.
  const q6isp::sAFMetaData& applied() const { return applied_; }
  bool outstanding() const { return outstanding_; }
  /// The focus debug section of the last frame, as the filter left it for the host.
  std::span<const std::byte> hintDebug() const { return hintDebug_; }

 private:
  /// Wires channel 0 of the graph's focus filter once it exists; whether it is wired.
  bool Wire();
  CBuffer* BuildMetaData(const FrameExchange& exchange);
  /// The engine's scan facts of the frame: the board's steps and the target in effect.
  void FillScan(q6isp::sMetaDataFocusScan& scan) const;
  /// What the phase-detection filter reads of the frame: the full readout at unity gains; the
  /// AFE windows stay empty until the AFE processing unit is programmed for the frame.
  void FillPhaseDetection(q6isp::sMetaDataPDAFFrame& pd, const FrameExchange& exchange) const;
  CBuffer* BuildHostRecord();
  /// The focus filter's results of the frame; the posted:: bits.
  uint64_t Collect(FrameExchange& exchange);

  CObject* parent_;
  CBufferPool* statistics_ = nullptr;
  CBufferPool* metadata_ = nullptr;
  CBufferPool* hostRecords_ = nullptr;
  CPipe* input_ = nullptr;
  CPipe* outputs_[2] = {};
  bool wired_ = false;
  CAutoFocusDevice* actuator_ = nullptr;
  q6isp::sAFMetaData applied_{};
  bool outstanding_ = false;
  FocusPhaseLine* phaseLine_ = nullptr;
  bool focusMapSection_ = false;
  struct Bracket {
    uint32_t captureMode = 0;
    int16_t frameWord = 0;
    uint8_t captureDone = 0;
  } bracket_;
  bool lensStuck_ = false;
  uint16_t frameRate_ = 30 << 8;
  uint64_t settledAt_ = 0;  ///< Time code.
  std::byte hintDebug_[kHintDebugSize] = {};
};

/// The image's stand-in, made by target_task.
FocusCaptureStandIn* Capture();
void CaptureSet(FocusCaptureStandIn* capture);

}  // namespace focus_test
