// The steps that the H.264 and the HEVC coder of the encoder block take alike: reaching the memory
// that a pipe reads and writes, and escaping a NAL unit's payload.
#pragma once

#include <cstdint>
#include <vector>

#include "rig/board/bus.h"

namespace rig {

/// The `length` bytes at `address`; fails the run, naming `pipe`, where they are not all memory.
uint8_t* PipeMemory(Bus& bus, const char* pipe, uint64_t address, uint64_t length);

/// The payload with an emulation-prevention byte 3 before each byte of 0 to 3 that follows two
/// zeros, so that no start code appears inside it.
std::vector<uint8_t> Escaped(const std::vector<uint8_t>& rbsp);

}  // namespace rig
