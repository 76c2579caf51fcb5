// A node of the audio graph that is a chip behind a peripheral bus: the node starts the bus, and
// reports whether the chip is enabled (property 200) and whether the bus chain is ready (201).
#pragma once

#include "zizov/audio/codec/PeripheralBus.h"
#include "zizov/audio/core/Node.h"

namespace audio {

namespace peripheral_property {
inline constexpr uint32_t kEnabled = 200, kBusReady = 201;
}

class Peripheral : public VelmoAOPAudioNode {
 public:
  Peripheral(FourCC identifier, FourCC nodeClass, VelmoAOPAudioPropertyTable& table,
             PeripheralBus& bus);

  Status start() override;
  Status getProperty(uint32_t id, void* out, size_t* inoutSize) override;

  virtual const char* getName() = 0;
  virtual bool isEnabled() { return value(peripheral_property::kEnabled) != 0; }
  virtual PeripheralBus& bus() { return mPeripheralBus; }
  virtual void setEnabled(uint32_t enabled) { setValue(peripheral_property::kEnabled, enabled); }
  virtual Status transfer(uint32_t flags, const void* address, size_t addressSize, void* data,
                          size_t length) {
    return mPeripheralBus.transfer(flags, address, addressSize, data, length);
  }

 private:
  PeripheralBus& mPeripheralBus;
};

}  // namespace audio
