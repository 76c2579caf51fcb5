// The AD5860 as a node of the audio graph: it refuses state changes until property 200 marks it
// configured, and keeps the chip in standby whenever the node is below "pwrd".
#pragma once

#include "zizov/SPU/bus/KQSMBDevice.h"
#include "zizov/audio/core/Node.h"

namespace audio {

class AD5860Device final : public VelmoAOPAudioNode {
 public:
  /// Property 200: non-zero once the host has configured the chip.
  static constexpr uint32_t kConfiguredProperty = 200;

  AD5860Device(FourCC identifier, FourCC nodeClass, VelmoAOPAudioPropertyTable& table,
               uint32_t busDevice);

  Status start() override;
  Status checkIfReadyForStateChange(FourCC clientId, FourCC state, bool* outUp) override;

 protected:
  Status _setProperty(uint32_t id, const void* data, size_t size) override;
  Status _readRegister(const void* address, size_t addressSize, void* out, size_t size) override;
  Status _writeRegister(const void* address, size_t addressSize, const void* data,
                        size_t size) override;
  Status _performStateChange(uint32_t type, bool* outPending) override;

 private:
  Status forceStandbyMode(bool enter);
  Status SetMode(uint8_t mode);
  Status CheckAccess(const char* function, const void* address, const void* data,
                     uint32_t* outRegister);

  uint32_t busDevice_;
  KQSMBDevice* device_ = nullptr;
  uint8_t configured_ = 0;
};

}  // namespace audio
