// SYNTHETIC co-processor image. Layout (offsets in the image):
//   0       "regpre": 4 preset pairs, the identity record at 0x20 and its tag-length-value
//           area at 0x60 (the preset walk stops at the record's tag, which is no window offset)
//   256     core 1 memory A, 16,384 bytes; its first bytes hold the image's name and version
//   16,640  core 1 memory B, 12,288 bytes
//   28,928  core 1 memory C, 23,200 bytes of its 24,576
//   52,128  "regpost": 8 preset pairs
//   52,192  the table of 5 segment records, then the 32-byte "fwsg" trailer
#include "zizov/audio/board/trelk_firmware.h"

#include <cstdint>
#include <cstring>

namespace audio::board {
namespace {

struct Segment {
  uint64_t load;
  uint32_t offset;
  uint32_t size;
  uint32_t memorySize;
};

constexpr Segment kSegments[] = {
    {.load = 0, .offset = 0, .size = 256, .memorySize = 0},
    {.load = 0x10'0000, .offset = 256, .size = 16'384, .memorySize = 0},
    {.load = 0x13'0000, .offset = 16'640, .size = 12'288, .memorySize = 0},
    {.load = 0x14'0000, .offset = 28'928, .size = 23'200, .memorySize = 24'576},
    {.load = 0, .offset = 52'128, .size = 64, .memorySize = 0},
};
constexpr uint32_t kTableOffset = 52'192;
constexpr uint32_t kNameAddress = 0x10'0000, kVersionAddress = 0x10'0020;
constexpr char kName[] = "haptics-synthetic";
constexpr char kVersion[] = "0.1-synthetic";
/// Scratch words of the cluster that the presets write.
constexpr uint32_t kPreScratch = 0xF0'0100, kPostScratch = 0xF0'0200;

void Put32(std::byte* at, uint32_t value) { std::memcpy(at, &value, sizeof value); }
void Put64(std::byte* at, uint64_t value) { std::memcpy(at, &value, sizeof value); }

void WritePairs(std::byte* at, uint32_t count, uint32_t scratch, uint32_t mark) {
  for (uint32_t k = 0; k < count; ++k) {
    Put32(at + 8 * k, scratch + 4 * k);
    Put32(at + 8 * k + 4, mark + k);
  }
}

void WriteIdentity(std::byte* regpre) {
  std::byte* record = regpre + 0x20;
  std::memcpy(record, "uuid", 4);
  Put32(record + 4, 4);
  Put32(record + 8, kNameAddress);
  Put32(record + 12, kVersionAddress);
  for (uint32_t i = 0; i < 16; ++i) record[16 + i] = std::byte(0xA0 + i);
  Put32(record + 32, 0x60);  // The area, in the segment.
  Put32(record + 36, 12);
  std::memcpy(regpre + 0x60, "LRSD", 4);
  Put32(regpre + 0x64, 1);
  regpre[0x68] = std::byte{0x5A};
}

}  // namespace

void WriteTrelkFirmware(std::span<std::byte, kTrelkFirmwareBytes> out) {
  std::byte* image = out.data();
  std::memset(image, 0, out.size());
  WritePairs(image, 4, kPreScratch, 0x5E7A'0000);
  WriteIdentity(image);
  for (uint32_t s = 1; s + 1 < std::size(kSegments); ++s) {
    const Segment& segment = kSegments[s];
    for (uint32_t w = 0; w < segment.size / 4; ++w)
      Put32(image + segment.offset + 4 * w, s << 24 ^ w * 2'654'435'761u);
  }
  std::memcpy(image + kSegments[1].offset, kName, sizeof kName);
  std::memcpy(image + kSegments[1].offset + (kVersionAddress - kNameAddress), kVersion,
              sizeof kVersion);
  WritePairs(image + kSegments[4].offset, 8, kPostScratch, 0x5E7B'0000);
  for (uint32_t s = 0; s < std::size(kSegments); ++s) {
    std::byte* record = image + kTableOffset + 32 * s;
    Put64(record, kSegments[s].load);
    Put32(record + 8, kSegments[s].offset);
    Put32(record + 12, kSegments[s].size);
    Put32(record + 16, kSegments[s].memorySize);
  }
  std::byte* trailer = image + kTrelkFirmwareBytes - 32;
  std::memcpy(trailer, "fwsg", 4);
  Put32(trailer + 4, 1);
  Put32(trailer + 8, kTableOffset);
  Put32(trailer + 12, std::size(kSegments));
}

}  // namespace audio::board
