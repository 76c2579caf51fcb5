/*
 * Starts the node before its bus, so a node that fails to start leaves the bus untouched, and
 * answers property reads from stored values.
 */
#include "zizov/audio/codec/Peripheral.h"

namespace audio {

namespace pp = peripheral_property;

Peripheral::Peripheral(FourCC identifier, FourCC nodeClass, VelmoAOPAudioPropertyTable& table,
                       PeripheralBus& bus)
    : VelmoAOPAudioNode(identifier, nodeClass, table, false), mPeripheralBus(bus) {
  for (const uint32_t id : {pp::kEnabled, pp::kBusReady}) {
    setValue(id, 0);
    if (PropertyDescriptor* descriptor = table.findOrCreate(id); descriptor != nullptr)
      descriptor->access = PropertyAccess::kReadOnly;
  }
}

Status Peripheral::start() {
  AUDIO_EXPECT(VelmoAOPAudioNode::start());
  AUDIO_EXPECT(mPeripheralBus.init());
  return kOk;
}

Status Peripheral::getProperty(uint32_t id, void* out, size_t* inoutSize) {
  // Asks the bus anew on each read, since the stored value is only as fresh as the last one.
  if (id == pp::kBusReady) setValue(pp::kBusReady, mPeripheralBus.isReady(true) ? 1 : 0);
  return VelmoAOPAudioNode::getProperty(id, out, inoutSize);
}

}  // namespace audio
