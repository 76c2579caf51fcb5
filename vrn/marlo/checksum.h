// A light check of a block of 32-bit words: a sample of them, XORed together.
#pragma once

#include <cstddef>
#include <cstdint>

/// The XOR of `*count` words taken every `stride` words from `words`, folded to 16 bits. A count
/// that would reach past `length` bytes is cut to what fits and written back.
uint16_t CRC16Light(const uint32_t* words, size_t length, uint32_t* count, uint32_t stride);
