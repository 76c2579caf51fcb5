// A board with the ISP's banks, the offline blocks and plain RAM, whose DMAs and registers a test
// programs word by word as the engine would, then starts a block with its go word.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/IspEngine/wire/register_map.h"
#include "q6isp/drivers/FE/wire/config_block.h"
#include "rig/devices/camera/isp_banks.h"
#include "rig/devices/camera/offline_blocks.h"

namespace rig::camera::testing_offline {

inline constexpr uint64_t kMemory = 0x1000'0000, kMemorySize = 0x40'0000;

class OfflineBlocksTest : public testing::Test {
 protected:
  OfflineBlocksTest() { board.bus().AddRam("memory", kMemory, kMemorySize); }

  void Set(uint32_t offset, uint32_t value) { banks.bank(bank).Poke32(offset, value); }
  uint32_t Get(uint32_t offset) { return banks.bank(bank).Peek32(offset); }
  /// A write through the bus, as a PIO packet makes it.
  void Write(uint32_t offset, uint32_t value) {
    board.bus().Write32(IspBanks::BankBase(bank) + offset, value);
  }

  /// Programs 2-D DMA `id` in its layout (read 36 bytes, write 52): enable, format word, block
  /// address, stride, start x and y, size.
  void Dma2D(uint32_t id, uint64_t address, uint32_t stride, uint32_t width, uint32_t height,
             uint32_t format, uint32_t startX = 0, uint32_t startY = 0) {
    const q6isp::wire::sDmaDesc& record = *q6isp::wire::DmaRecord(id);
    ASSERT_TRUE(record.size == 36 || record.size == 52) << id;
    const uint32_t shift = record.size == 52 ? 1 : 0;
    const auto word = [&](unsigned n, uint32_t value) { Set(record.offset + 4 * n, value); };
    word(0, 1);
    word(3 + shift, 2 | format << 8);
    word(4 + shift, static_cast<uint32_t>(address));
    word(5 + shift, stride);
    word(6 + shift, startX | startY << 16);
    word(7 + shift, width | height << 16);
  }
  /// Programs linear DMA `id`: enable, address, length word (in the map's units of the DMA).
  void DmaLinear(uint32_t id, uint64_t address, uint32_t length) {
    const q6isp::wire::sDmaDesc& record = *q6isp::wire::DmaRecord(id);
    ASSERT_EQ(record.size, 28u) << id;
    Set(record.offset, 1);
    Set(record.offset + 16, static_cast<uint32_t>(address));
    Set(record.offset + 20, length);
  }
  void Disable(uint32_t id) { Set(q6isp::wire::DmaRecord(id)->offset, 0); }

  /// Starts `source` from the test's bank and lets it finish.
  void Go(unsigned source) {
    using namespace q6isp::wire::config_block;
    board.bus().Write32(IspBanks::BankBase(0) + q6isp::wire::config_block::Go(source),
                        static_cast<uint32_t>(kGo.mask() | kGoBank.of(bank == 1)));
    board.RunFor(std::chrono::milliseconds(1));
  }

  std::span<std::byte> Bytes(uint64_t address, size_t length) {
    return board.bus().Bytes(address, length);
  }
  void Put16(uint64_t address, uint16_t value) { std::memcpy(Bytes(address, 2).data(), &value, 2); }
  uint32_t Word(uint64_t address) { return board.bus().Read32(address); }

  Board board;
  IspBanks banks{board};
  OfflineBlocks blocks{board, banks};
  unsigned bank = 1;
};

}  // namespace rig::camera::testing_offline
