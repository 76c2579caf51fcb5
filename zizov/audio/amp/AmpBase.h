// The base of the speaker amplifier nodes: it refuses property writes and client state requests
// until the chip's bring-up has succeeded, arbitrates the amplifier-state requests of its two
// requesters (the highest wins), and answers the amplifier's own properties (bring-up progress,
// I/O statistics, register dump). The chip's driver fills in the hooks.
#pragma once

#include "zizov/audio/amp/AmpRegisterIO.h"
#include "zizov/audio/core/Node.h"

namespace audio {

/// Amplifier states; 2 and 3 have the amplifier enabled.
namespace amp_state {
inline constexpr uint16_t kOff = 0, kPowerLevel0 = 1, kPowerLevel1 = 2, kPowered = 3;
}

namespace VelmoAOPAudioAmpDeviceProperties {
inline constexpr uint32_t kDeviceIsReady = 200, kAmpState = 201, kPlaybackDataSize = 202,
                          kPlaybackLoadState = 203, kPacProgramBytes = 204, kPlayCount = 205,
                          kBringUpProgress = 206, kIOStatistics = 209, kRegisterDump = 210,
                          kPadDriveStrength = 211, kAmpGainPcm = 212, kAmpVolPcm = 213,
                          kVpbrPacThld = 214, kBoostCurrentLimit = 215;
}

/// Values of property 206.
namespace bring_up {
inline constexpr FourCC kReset = Code("Rst "), kInProgress = Code("InPg"), kDone = Code("Done"),
                        kError = Code("Err ");
}

class VelmoAOPAudioAmpBase : public VelmoAOPAudioNode {
 public:
  VelmoAOPAudioAmpBase(FourCC identifier, FourCC nodeClass, VelmoAOPAudioPropertyTable& table);

  Status start() override;
  Status ready(RunLoop* workLoop) override;
  Status getProperty(uint32_t id, void* out, size_t* inoutSize) override;
  Status setProperty(uint32_t id, const void* data, size_t size) override;
  Status checkIfReadyForStateChange(FourCC clientId, FourCC state, bool* outUp) override;

  const char* getName() const { return name_; }
  virtual Status miscHardwareInit() = 0;
  uint16_t getHighestAmpState() const;
  Status setAmpState(uint16_t state, uint16_t key);
  virtual Status setAmpConfig(uint32_t id, uint32_t size, const void* data) = 0;
  bool isSpeakerAmp() { return getIdentifier() == Code("arc ") || getIdentifier() == Code("btm "); }

 protected:
  /// Under the node lock; refused while not ready.
  Status _setAmpState(uint16_t state);
  virtual Status _handleReadyInternal() = 0;
  virtual Status _setAmpStateInternal(uint16_t state) = 0;
  virtual Status _getRegisterDump(void* out, size_t size) = 0;
  virtual size_t registerDumpSize() const = 0;

  bool deviceIsReady() const { return mDeviceIsReady != 0; }
  void setDeviceIsReady(bool ready);
  AmpRegisterIO& registers() { return registers_; }
  AmpIOStatistics& statistics() { return statistics_; }

 private:
  struct Requester {
    uint16_t state;
    uint16_t key;
  };

  char name_[32] = {};
  uint8_t mDeviceIsReady = 0;
  AmpIOStatistics statistics_{};
  Requester requesters_[2] = {{amp_state::kOff, 0}, {amp_state::kOff, 1}};
  uint16_t currentState_ = amp_state::kOff;
  AmpRegisterIO registers_{name_, statistics_};
};

}  // namespace audio
