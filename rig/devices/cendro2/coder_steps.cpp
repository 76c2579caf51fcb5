/*
 * Gives the coders' pipes checked access to the bus's memory and escapes the payloads they code.
 */
#include "rig/devices/cendro2/coder_steps.h"

#include "rig/board/failure.h"

namespace rig {

uint8_t* PipeMemory(Bus& bus, const char* pipe, uint64_t address, uint64_t length) {
  const auto bytes = bus.TryBytes(address, length);
  if (!bytes)
    Fail("the %s pipe reads or writes %#llx+%llu, which is no memory", pipe,
         static_cast<unsigned long long>(address), static_cast<unsigned long long>(length));
  return reinterpret_cast<uint8_t*>(bytes->data());
}

std::vector<uint8_t> Escaped(const std::vector<uint8_t>& rbsp) {
  std::vector<uint8_t> out;
  unsigned zeros = 0;
  for (const uint8_t byte : rbsp) {
    // The inserted 3 ends the run of zeros, so counting starts afresh: 00 00 00 01 becomes 00 00
    // 03 00 01.
    if (zeros == 2 && byte <= 3) {
      out.push_back(3);
      zeros = 0;
    }
    out.push_back(byte);
    zeros = byte == 0 ? zeros + 1 : 0;
  }
  return out;
}

}  // namespace rig
