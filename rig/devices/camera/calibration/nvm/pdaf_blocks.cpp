#include "rig/devices/camera/calibration/nvm/pdaf_blocks.h"

namespace rig::camera::calibration::pdaf {

namespace {

constexpr size_t kGainNodes = 96;  ///< Families 1 to 3, per phase.
constexpr size_t kFamily4GainNodes = 64;
constexpr size_t kGroupBytes = 13;  ///< Eight 13-bit values.
constexpr size_t kGroups = 24;
constexpr size_t kWideXtalkValues = 48;  ///< Families 1 and 3: 8 x 6 or 6 x 8 nodes.
constexpr size_t kPackedXtalkValues = 12;

int32_t At(const std::vector<int32_t>& values, size_t index) {
  return index < values.size() ? values[index] : 0;
}

/// Eight values a group of 13 bytes: value k of group g is `valueOf`(g, k).
template <typename ValueOf>
void PutGroups(std::vector<uint8_t>& bytes, size_t offset, ValueOf valueOf) {
  for (size_t g = 0; g < kGroups; ++g) {
    for (unsigned k = 0; k < 8; ++k) {
      PutBits(bytes, (offset + g * kGroupBytes) * 8 + 13 * k, 13, valueOf(g, k));
    }
  }
}

/// 12-bit pairs of 3 bytes: first, second.
void PutPair(std::vector<uint8_t>& bytes, size_t offset, int32_t first, int32_t second) {
  PutBits(bytes, offset * 8, 12, first);
  PutBits(bytes, offset * 8 + 12, 12, second);
}

void PutSignedBytes(std::vector<uint8_t>& bytes, size_t offset, const std::vector<int32_t>& values,
                    bool reverse) {
  for (size_t i = 0; i < kWideXtalkValues; ++i) {
    bytes.at(offset + i) = static_cast<uint8_t>(At(values, reverse ? kWideXtalkValues - 1 - i : i));
  }
}

struct Target {
  Phase phase;
  Direction direction;
};

Blocks Family1(const Calibration& c) {
  Blocks blocks{std::vector<uint8_t>(312), std::vector<uint8_t>(384)};
  PutGroups(blocks.gain, 0,
            [&](size_t g, unsigned k) { return At(c.gain[k % 2 == 0 ? H1 : H0], 4 * g + k / 2); });
  constexpr Target kOrder[8] = {{H0, RIGHT}, {H0, LEFT},  {H0, ABOVE}, {H0, BELOW},
                                {H1, LEFT},  {H1, RIGHT}, {H1, ABOVE}, {H1, BELOW}};
  for (size_t b = 0; b < 8; ++b) {
    PutSignedBytes(blocks.xtalk, b * kWideXtalkValues,
                   c.xtalk[kOrder[b].phase][kOrder[b].direction], false);
  }
  return blocks;
}

Blocks Family2(const Calibration& c) {
  Blocks blocks{std::vector<uint8_t>(576), std::vector<uint8_t>(120)};
  for (size_t k = 0; k < kGainNodes; ++k) {
    PutPair(blocks.gain, 3 * k, At(c.gain[H0], k), At(c.gain[H1], k));
    PutPair(blocks.gain, 288 + 3 * k, At(c.gain[V0], k), At(c.gain[V1], k));
  }
  struct Packed {
    Target target;
    size_t offset;
    unsigned slot;
  };
  constexpr Packed kBlocks[16] = {
      {{H1, RIGHT}, 0, 0},  {{H1, LEFT}, 7, 4},   {{H1, ABOVE}, 15, 0},  {{H1, BELOW}, 22, 4},
      {{H0, RIGHT}, 30, 0}, {{H0, LEFT}, 37, 4},  {{H0, ABOVE}, 45, 0},  {{H0, BELOW}, 52, 4},
      {{V1, LEFT}, 60, 0},  {{V1, RIGHT}, 67, 4}, {{V1, ABOVE}, 75, 0},  {{V1, BELOW}, 82, 4},
      {{V0, LEFT}, 90, 0},  {{V0, RIGHT}, 97, 4}, {{V0, ABOVE}, 105, 0}, {{V0, BELOW}, 112, 4}};
  for (const Packed& block : kBlocks) {
    // The pointer is the byte that holds the first value's first bit, slot `slot` of its group.
    const size_t groupStart = block.offset - 5 * block.slot / 8;
    const std::vector<int32_t>& values = c.xtalk[block.target.phase][block.target.direction];
    for (size_t i = 0; i < kPackedXtalkValues; ++i) {
      PutBits(blocks.xtalk, groupStart * 8 + 5 * (block.slot + i), 5, At(values, i));
    }
  }
  return blocks;
}

Blocks Family3(const Calibration& c) {
  Blocks blocks{std::vector<uint8_t>(624), std::vector<uint8_t>(768)};
  const auto half = [&](size_t offset, Phase even, Phase odd) {
    PutGroups(blocks.gain, offset, [&](size_t g, unsigned k) {
      return At(c.gain[k % 2 == 0 ? even : odd], kGainNodes - 1 - (4 * g + k / 2));
    });
  };
  half(0, H0, H1);
  half(312, V0, V1);
  constexpr Target kOrder[16] = {{H1, LEFT},  {H1, RIGHT}, {H1, BELOW}, {H1, ABOVE},
                                 {H0, RIGHT}, {H0, LEFT},  {H0, BELOW}, {H0, ABOVE},
                                 {V1, LEFT},  {V1, RIGHT}, {V1, BELOW}, {V1, ABOVE},
                                 {V0, RIGHT}, {V0, LEFT},  {V0, BELOW}, {V0, ABOVE}};
  for (size_t b = 0; b < 16; ++b) {
    PutSignedBytes(blocks.xtalk, b * kWideXtalkValues,
                   c.xtalk[kOrder[b].phase][kOrder[b].direction], true);
  }
  return blocks;
}

Blocks Family4(const Calibration& c) {
  Blocks blocks{std::vector<uint8_t>(384), std::vector<uint8_t>(72)};
  for (int p = 0; p < kPhases; ++p) {
    for (size_t k = 0; k < kFamily4GainNodes / 2; ++k) {
      PutPair(blocks.gain, 96 * p + 3 * k, At(c.gain[p], 2 * k), At(c.gain[p], 2 * k + 1));
    }
  }
  struct SubBlock {
    size_t offset;
    Target target;
  };
  constexpr SubBlock kSubBlocks[7] = {{32, {H0, ABOVE}}, {48, {H0, RIGHT}}, {24, {H0, BELOW}},
                                      {56, {H1, LEFT}},  {40, {H1, BELOW}}, {0, {V0, ABOVE}},
                                      {8, {V1, BELOW}}};
  for (const SubBlock& sub : kSubBlocks) {
    const std::vector<int32_t>& values = c.xtalk[sub.target.phase][sub.target.direction];
    for (size_t i = 0; i < 16; ++i) PutBits(blocks.xtalk, sub.offset * 8 + 4 * i, 4, At(values, i));
  }
  for (int p = 0; p < kPhases; ++p) blocks.xtalk[64 + p] = c.gainBase[p];
  for (size_t n = 0; n < c.exponents.size(); ++n)
    PutBits(blocks.xtalk, 68 * 8 + 4 * n, 4, c.exponents[n]);
  return blocks;
}

}  // namespace

BlockSizes SizesOf(int family) {
  switch (family) {
    case 1:
      return {312, 384};
    case 2:
      return {576, 120};
    case 3:
      return {624, 768};
    case 4:
      return {384, 72};
    default:
      return {0, 0};
  }
}

void PutBits(std::vector<uint8_t>& bytes, size_t firstBit, unsigned width, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (unsigned i = 0; i < width; ++i) {
    const size_t bit = firstBit + i;
    const bool set = (bits >> (width - 1 - i) & 1) != 0;
    const auto mask = static_cast<uint8_t>(0x80 >> (bit % 8));
    uint8_t& byte = bytes.at(bit / 8);
    byte = set ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
  }
}

Blocks Encode(int family, const Calibration& calibration) {
  switch (family) {
    case 1:
      return Family1(calibration);
    case 2:
      return Family2(calibration);
    case 3:
      return Family3(calibration);
    case 4:
      return Family4(calibration);
    default:
      return {};
  }
}

}  // namespace rig::camera::calibration::pdaf
