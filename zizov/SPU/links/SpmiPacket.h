// Reassembly of one inbound message from the register reads of a link: each link's assembler says
// how many bytes it still needs, and judges the message once they are in.
#pragma once

#include <array>
#include <cstdint>

#include "zizov/SPU/service/bytes.h"
#include "zizov/wire/spmi_links.h"

/// What `load` answers.
enum class PacketLoad : uint32_t { kComplete = 0, kBad = 1, kMore = 2 };

class SpmiPacket {
 public:
  virtual void reset() = 0;
  virtual uint32_t bytesNeeded() const = 0;
  virtual spu::Bytes data() const = 0;
  virtual uint32_t size() const = 0;
  virtual PacketLoad load(spu::Bytes bytes) = 0;

 protected:
  ~SpmiPacket() = default;
};

/// Header, body up to the header's length, and the CRC that ends it.
class BasebandSpmiPacket final : public SpmiPacket {
 public:
  void reset() override;
  uint32_t bytesNeeded() const override;
  spu::Bytes data() const override { return spu::Bytes(buffer_).first(count_); }
  uint32_t size() const override { return count_; }
  PacketLoad load(spu::Bytes bytes) override;

 private:
  enum class State : uint32_t { kHeader = 0, kBody = 1, kComplete = 2 };

  uint32_t LengthField() const;
  PacketLoad Judge() const;

  std::array<std::byte, spu::wire::spmi_link::kMostBasebandBytes> buffer_{};
  uint32_t count_ = 0;
  State state_ = State::kHeader;
};

/// A 3-byte header whose middle byte gives the payload's length.
class BluetoothSpmiPacket final : public SpmiPacket {
 public:
  void reset() override;
  uint32_t bytesNeeded() const override;
  spu::Bytes data() const override { return spu::Bytes(buffer_).first(count_); }
  uint32_t size() const override { return count_; }
  PacketLoad load(spu::Bytes bytes) override;

 private:
  enum class State : uint32_t { kHeader = 0, kBody = 1 };

  uint32_t Total() const;

  std::array<std::byte, spu::wire::spmi_link::kBluetoothBufferBytes> buffer_{};
  uint32_t count_ = 0;
  State state_ = State::kHeader;
};

/// CRC-16 of the reflected polynomial 0xA001, by table, from the caller's start value.
void crc16_update(spu::Bytes data, uint16_t& crc);
