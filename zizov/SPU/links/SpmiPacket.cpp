#include "zizov/SPU/links/SpmiPacket.h"

#include <algorithm>

#include "zizov/SPU/service/log.h"

namespace {

namespace wire = spu::wire::spmi_link;

constexpr std::array<uint16_t, 256> kCrcTable = [] {
  std::array<uint16_t, 256> table{};
  for (uint32_t byte = 0; byte < table.size(); ++byte) {
    uint16_t crc = static_cast<uint16_t>(byte);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1;
    table[byte] = crc;
  }
  return table;
}();

constexpr uint16_t kModbusStart = 0xFFFF;

}  // namespace

void crc16_update(spu::Bytes data, uint16_t& crc) {
  for (const std::byte byte : data)
    crc = static_cast<uint16_t>((crc >> 8) ^
                                kCrcTable[(crc ^ std::to_integer<uint8_t>(byte)) & 0xFF]);
}

// The baseband's messages.

void BasebandSpmiPacket::reset() {
  count_ = 0;
  state_ = State::kHeader;
}

uint32_t BasebandSpmiPacket::LengthField() const {
  return base::Load<base::Le<uint16_t>>(buffer_, offsetof(wire::BasebandHeader, length))->get();
}

uint32_t BasebandSpmiPacket::bytesNeeded() const {
  switch (state_) {
    case State::kHeader:
      return sizeof(wire::BasebandHeader) - count_;
    case State::kBody:
      // A length field that the buffer cannot hold, or that the header already passes, needs none.
      return LengthField() > count_ && LengthField() <= buffer_.size() ? LengthField() - count_ : 0;
    default:
      return 0;
  }
}

PacketLoad BasebandSpmiPacket::load(spu::Bytes bytes) {
  SPU_ASSERT_VALUE(count_ + bytes.size() <= buffer_.size(), count_ + bytes.size());
  std::ranges::copy(bytes, buffer_.begin() + count_);
  count_ += static_cast<uint32_t>(bytes.size());
  if (state_ == State::kHeader) {
    if (count_ < sizeof(wire::BasebandHeader)) return PacketLoad::kMore;
    state_ = State::kBody;
  }
  if (count_ < LengthField()) return PacketLoad::kMore;
  if (count_ > LengthField()) return PacketLoad::kBad;
  state_ = State::kComplete;
  return Judge();
}

PacketLoad BasebandSpmiPacket::Judge() const {
  // Below the header and CRC there is no payload to take: such a length is an error too.
  const uint32_t length = LengthField();
  if (length < wire::kBasebandOverhead) {
    SPU_ERROR("baseband message of length %u", length);
    return PacketLoad::kBad;
  }
  uint16_t crc = kModbusStart;
  crc16_update(spu::Bytes(buffer_).first(length - 2), crc);
  const uint16_t trailer = base::Load<base::Le<uint16_t>>(buffer_, length - 2)->get();
  return crc == trailer ? PacketLoad::kComplete : PacketLoad::kBad;
}

// The Bluetooth radio's messages.

void BluetoothSpmiPacket::reset() {
  count_ = 0;
  state_ = State::kHeader;
}

uint32_t BluetoothSpmiPacket::Total() const {
  return std::to_integer<uint32_t>(buffer_[offsetof(wire::BluetoothHeader, length)]) +
         sizeof(wire::BluetoothHeader);
}

uint32_t BluetoothSpmiPacket::bytesNeeded() const {
  if (state_ == State::kHeader) return sizeof(wire::BluetoothHeader) - count_;
  return Total() > count_ ? Total() - count_ : 0;
}

PacketLoad BluetoothSpmiPacket::load(spu::Bytes bytes) {
  if (count_ + bytes.size() >= buffer_.size()) {
    SPU_ERROR("bluetooth message of %u bytes", static_cast<uint32_t>(count_ + bytes.size()));
    return PacketLoad::kBad;
  }
  std::ranges::copy(bytes, buffer_.begin() + count_);
  count_ += static_cast<uint32_t>(bytes.size());
  if (state_ == State::kHeader) {
    if (count_ < sizeof(wire::BluetoothHeader)) return PacketLoad::kMore;
    state_ = State::kBody;
  }
  if (count_ == Total()) return PacketLoad::kComplete;
  return count_ < Total() ? PacketLoad::kMore : PacketLoad::kBad;
}
