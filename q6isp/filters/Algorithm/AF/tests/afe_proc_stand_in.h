// The AFE processing filter's frame preparation as the phase-detection filter sees it, on the
// focus test image until the video flow brings the filter: for each frame it generates the AFE
// processing unit's settings from the channel's phase-detection sensor, the frame's metadata and
// the last AFE configuration the phase-detection filter sent ("PDAF2AFEProc": the focus rectangle
// and the vertical mode), programs unit 0 in register bank 0 through its driver with an output
// buffer of its own pool, writes the AFE windows it programmed into the frame's phase-detection
// facts, and once the unit's two interrupts have reported its output DMA and its processing done
// hands the metadata and the output buffer to the phase-detection filter's AFE input.
//
// Unit 0 and bank 0 serve channel 0; one frame is in hand at a time (the capture stand-in's lock
// step), so the second bank is not used.
#pragma once

#include <cstdint>

#include "q6isp/drivers/FE/CConfigDrv.h"
#include "q6isp/filters/PDAF/engine/PDAFISP.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"

class CAFEProcDrvQ8;
class CBuffer;
class CBufferPool;
class CObject;
class CPipe;

namespace q6isp {
struct sMetaData;
}

namespace focus_test {

class AfeProcStandIn {
 public:
  static constexpr uint32_t kUnit = 0, kBank = 0;
  /// Bytes of the AFE configuration message, of which the settings take the first 18.
  static constexpr size_t kConfigBytes = 20, kConfigUsed = 18;
  static constexpr size_t kOutputBuffers = 2;
  /// The AFE output of a full readout fits with room (1,228,800 bytes for the IMX343 layout).
  static constexpr size_t kOutputBytes = 2 << 20;

  explicit AfeProcStandIn(CObject* parent);

  void ConfigSensorSet(const PDAF::Sensor& sensor);
  /// The pipe the phase-detection filter's output 1 posts its AFE configuration on.
  CPipe* configPipe() const { return config_; }
  /// The frame of `meta`, `width` × `height` pixels: programs the unit or leaves the frame
  /// without AFE output; whether the frame was prepared and set up.
  bool Prepare(q6isp::sMetaData& meta, uint32_t width, uint32_t height);
  /// Waits up to `timeoutMs` for the unit's two interrupts of the frame (its output DMA and its
  /// processing done); whether both came.
  bool AwaitFrameEnd(int timeoutMs);
  /// The unit has written the frame's records: posts the metadata with the output buffer on
  /// `pdafInput` and lets the output buffer go. Whether it was posted.
  bool Complete(CBuffer* metadata, CPipe* pdafInput);

  const PDAF::ISP::AFEProc& settings() const { return *settings_; }
  uint32_t prepared() const { return prepared_; }

 private:
  /// The newest configuration on the configuration pipe.
  void ReceiveConfig();
  bool RateLimitRefuses(uint64_t timeCode);
  void SetParams(const q6isp::sMetaData& meta, uint32_t width, uint32_t height, bool flag);
  void WriteWindows(q6isp::sMetaData& meta, bool setUp) const;
  static int ISRAfePipeIRQ(void* context, unsigned int status, eQeltInterruptSource source);
  static int ISRAfeProcIRQ(void* context, unsigned int status, eQeltInterruptSource source);

  CAFEProcDrvQ8* driver_;
  CBufferPool* pool_;
  CPipe* config_;
  PDAF::Sensor sensor_{};
  uint8_t afeConfig_[kConfigBytes] = {};
  PDAF::ISP::AFEProc* settings_;
  CBuffer* output_ = nullptr;
  uint64_t lastAcceptedTime_ = 0;  ///< Microseconds; 0 none since start.
  uint32_t prepared_ = 0;
  uint32_t sequence_ = 0;
  intptr_t pipeIrqSem_, procIrqSem_;
};

}  // namespace focus_test
