// The graph's pieces that need no hub: the data packer, the history buffer and the PCM asset
// memory.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "zizov/audio/core/AssetMemoryManager.h"
#include "zizov/audio/io/DataPacker.h"
#include "zizov/audio/io/LocalCircularBuffer.h"

namespace audio {
namespace {

std::vector<std::byte> Counting(size_t n) {
  std::vector<std::byte> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = std::byte(i);
  return bytes;
}

TEST(DataPacker, KeepsTheChosenChannelOfEachFrame) {
  DataPacker packer(8, 2, 4, 2);                   // Four 16-bit channels to the third alone.
  const std::vector<std::byte> in = Counting(40);  // Five frames: two groups and one left.
  std::vector<std::byte> out(10);
  uint32_t taken = 40, produced = 10;
  packer.pack(in.data(), &taken, out.data(), &produced);
  EXPECT_EQ(taken, 40u);
  ASSERT_EQ(produced, 10u);
  const uint8_t expected[] = {4, 5, 12, 13, 20, 21, 28, 29, 36, 37};
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(static_cast<uint8_t>(out[i]), expected[i]) << i;
  // Room for two frames takes two.
  taken = 40;
  produced = 5;
  packer.pack(in.data(), &taken, out.data(), &produced);
  EXPECT_EQ(taken, 16u);
  EXPECT_EQ(produced, 4u);
}

TEST(DataPacker, RefusesFramesItCannotTakeApart) {
  DataPacker packer(8, 2, 1, 2);
  EXPECT_EQ(packer.ReInit(17, 2, 1, 1), kBadArgument);
  EXPECT_EQ(packer.ReInit(2, 4, 1, 2), kBadArgument);
  EXPECT_EQ(packer.ReInit(8, 8, 0xF, 0), kBadArgument);
  EXPECT_EQ(packer.ReInit(6, 6, 7, 2), kOk);
}

TEST(LocalCircularBuffer, WrapsOnWholeFramesAndAnswersOldestFirst) {
  // Three of four channels kept: 6-byte frames, which 65,536 bytes do not hold a whole number of.
  DataPacker packer(8, 6, 7, 2);
  std::vector<std::byte> storage(65536);
  VelmoAOPAudioLocalCircularBuffer history(storage.data(), 128, 512, &packer);
  history.setUp(nullptr);
  const VelmoAOPAudioLocalCircularBuffer::Pieces empty = history.pieces();
  EXPECT_EQ(empty.firstBytes + empty.secondBytes, 0u);
  std::vector<std::byte> block(320 * 8);
  uint64_t frame = 0;
  for (int b = 0; b < 40; ++b) {  // 12,800 frames: 76,800 packed bytes.
    for (uint32_t f = 0; f < 320; ++f, ++frame) {
      const uint16_t words[4] = {uint16_t(frame), uint16_t(frame + 1), uint16_t(frame + 2), 0};
      std::memcpy(block.data() + f * 8, words, 8);
    }
    history.write(block.data(), static_cast<uint32_t>(block.size()), base::Micros(b), frame);
  }
  const VelmoAOPAudioLocalCircularBuffer::Pieces pieces = history.pieces();
  EXPECT_GT(pieces.secondBytes, 0u);
  const uint32_t total = pieces.firstBytes + pieces.secondBytes;
  EXPECT_EQ(total, 65536u - 65536u % 6);
  std::vector<std::byte> joined(pieces.first, pieces.first + pieces.firstBytes);
  joined.insert(joined.end(), pieces.second, pieces.second + pieces.secondBytes);
  const uint64_t first = frame - total / 6;
  for (uint32_t i = 0; i < total / 6; ++i) {
    uint16_t words[3];
    std::memcpy(words, joined.data() + 6 * i, 6);
    ASSERT_EQ(words[0], uint16_t(first + i)) << i;
    ASSERT_EQ(words[2], uint16_t(first + i + 2)) << i;
  }
}

TEST(AssetMemoryManager, TakesFirstFitBlocksAndMergesOnlyBackwards) {
  std::vector<std::byte> buffer(2048);
  sPCMAssetMemoryManager memory;
  ASSERT_EQ(memory.init(buffer.data(), 2048), kOk);
  const auto a = memory.allocate(100);
  const auto b = memory.allocate(130);
  EXPECT_EQ(a.mMemorySize, 128u);
  EXPECT_EQ(b.mMemorySize, 132u);
  EXPECT_EQ(b.mMemoryAddress, a.mMemoryAddress + 128);
  EXPECT_EQ(memory.usedBytes(), 260u);
  EXPECT_EQ(memory.free(a.mMemoryAddress, a.mMemorySize), kOk);
  EXPECT_EQ(memory.free(a.mMemoryAddress, a.mMemorySize), kNotPermitted);
  // The second block ends the first free one: they merge; the tail stays a node of its own.
  EXPECT_EQ(memory.free(b.mMemoryAddress, b.mMemorySize), kOk);
  EXPECT_EQ(memory.freeBytes(), 2048u);
  EXPECT_EQ(memory.allocate(260).mMemoryAddress, a.mMemoryAddress);
  EXPECT_EQ(memory.allocate(2048).mMemoryAddress, nullptr);
  EXPECT_EQ(memory.free(nullptr, 4), kBadArgument);
}

}  // namespace
}  // namespace audio
