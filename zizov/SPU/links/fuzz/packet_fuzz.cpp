// The baseband's and the Bluetooth radio's packets, fed to their assemblers in chunks as the links'
// transports read them from the chips' windows: byte 0 chooses the link, then each chunk is one
// byte of window size and as many bytes as the assembler asks for within it. A packet taken as
// complete must be one that the chip could have sent.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "rig/devices/aop/spmi_peers.h"
#include "zizov/SPU/links/SpmiPacket.h"
#include "zizov/SPU/service/log.h"

namespace {

namespace wire = spu::wire::spmi_link;

void Require(bool holds) {
  if (!holds) std::abort();
}

/// Its length field counts it all, and the CRC, computed as the modem computes it, matches.
void CheckBaseband(const SpmiPacket& packet) {
  const spu::Bytes bytes = packet.data();
  Require(bytes.size() == packet.size() && bytes.size() >= wire::kBasebandOverhead &&
          bytes.size() <= wire::kMostBasebandBytes);
  std::vector<uint8_t> raw;
  for (const std::byte byte : bytes) raw.push_back(std::to_integer<uint8_t>(byte));
  Require(size_t{raw[4]} + (size_t{raw[5]} << 8) == raw.size());
  const uint16_t trailer = static_cast<uint16_t>(raw[raw.size() - 2] | raw[raw.size() - 1] << 8);
  Require(rig::ModbusCrc(std::span(raw).first(raw.size() - 2)) == trailer);
}

/// Its header's length byte counts the payload, and it stays below the radio's buffer.
void CheckBluetooth(const SpmiPacket& packet) {
  const spu::Bytes bytes = packet.data();
  Require(bytes.size() >= sizeof(wire::BluetoothHeader) &&
          bytes.size() < wire::kBluetoothBufferBytes);
  Require(std::to_integer<size_t>(bytes[1]) + sizeof(wire::BluetoothHeader) == bytes.size());
}

}  // namespace

// The assemblers' log and assertions, which the image takes from the service library: the log is
// dropped, and an assertion is a finding.
void SPU_log(uint32_t, const char*, int, const char*, ...) {}
void SPU_assert_failed(const char*, int, uint64_t) { std::abort(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  BasebandSpmiPacket baseband;
  BluetoothSpmiPacket bluetooth;
  const bool is_baseband = (data[0] & 1) == 0;
  SpmiPacket& packet = is_baseband ? static_cast<SpmiPacket&>(baseband) : bluetooth;
  packet.reset();
  for (size_t at = 1; at < size;) {
    const uint32_t needed = packet.bytesNeeded();
    if (needed == 0) {  // The transport gives the packet up and starts the next.
      packet.reset();
      continue;
    }
    const size_t window = data[at++] % wire::kWindowBytes + 1;
    const size_t take = std::min({size_t{needed}, window, size - at});
    if (take == 0) break;
    const PacketLoad load = packet.load(std::as_bytes(std::span(data + at, take)));
    at += take;
    if (load == PacketLoad::kMore) continue;
    if (load == PacketLoad::kComplete) {
      if (is_baseband) {
        CheckBaseband(packet);
      } else {
        CheckBluetooth(packet);
      }
    }
    packet.reset();
  }
  return 0;
}
