// Register access of the secure-boot sensors.
#include "q6isp/drivers/SENSOR/SecureBoot/sensor_register_port.h"

namespace secure_boot {
namespace {

struct Bytes {
  unsigned char address[2];
  unsigned char value[4];
};

Bytes Encode(uint16_t reg, uint32_t value, unsigned width) {
  Bytes bytes{.address = {static_cast<unsigned char>(reg >> 8), static_cast<unsigned char>(reg)},
              .value = {}};
  for (unsigned i = 0; i < width; ++i) {
    bytes.value[i] = static_cast<unsigned char>(value >> (8 * (width - 1 - i)));
  }
  return bytes;
}

}  // namespace

uint32_t RegisterPort::Read(uint16_t reg, uint8_t* data, unsigned long length,
                            unsigned int timeout) const {
  const unsigned char address[2] = {static_cast<unsigned char>(reg >> 8),
                                    static_cast<unsigned char>(reg)};
  return bus_->Read(address_, address, 2, data, length, timeout);
}

uint32_t RegisterPort::Write(uint16_t reg, uint32_t value, unsigned width) const {
  const Bytes bytes = Encode(reg, value, width);
  return bus_->Write(address_, bytes.address, 2, bytes.value, width, kTimeout);
}

uint32_t RegisterPort::Queue(uint16_t reg, uint32_t value, unsigned width) const {
  return bus_->EnqueueQuickWrite(address_, reg, 2, value, width, kTimeout);
}

}  // namespace secure_boot
