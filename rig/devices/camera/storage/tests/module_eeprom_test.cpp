// The module EEPROM as the driver reads it: its capacity by the byte at 0x0004, reads and writes
// behind two address bytes high first, auto-increment with the wrap at the capacity, a refused
// transfer, and the log of transfers.
#include "rig/devices/camera/storage/module_eeprom.h"

#include <vector>

#include <gtest/gtest.h>

namespace rig::camera {
namespace {

class ModuleEepromTest : public ::testing::Test {
 protected:
  static std::vector<uint8_t> Image(uint8_t capacity_byte) {
    std::vector<uint8_t> image(4096);
    // The multiplier alone would repeat every 256 bytes; adding the page number makes the same
    // offset differ between neighbouring pages, so a wrong high address byte shows.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    image[ModuleEeprom::kCapacityByte] = capacity_byte;
    return image;
  }
  /// A write of the address, a repeated start, `count` bytes read.
  std::vector<uint8_t> Read(ModuleEeprom& chip, uint32_t address, unsigned count) {
    I2cBus bus;
    bus.Attach(ModuleEeprom::kAddress, chip);
    std::vector<uint8_t> bytes;
    // Any refused step skips the reads, so an empty result means a refusal, while erased bytes
    // come back as 0xFF.
    if (bus.Start(ModuleEeprom::kAddress << 1) && bus.Write(static_cast<uint8_t>(address >> 8)) &&
        bus.Write(static_cast<uint8_t>(address)) && bus.Start(ModuleEeprom::kAddress << 1 | 1)) {
      for (unsigned i = 0; i < count; ++i) bytes.push_back(bus.Read());
    }
    // Sent after a refusal too: the chip logs a new transfer only once the last one has stopped.
    bus.Stop();
    return bytes;
  }
  bool Write(ModuleEeprom& chip, uint32_t address, std::vector<uint8_t> data) {
    I2cBus bus;
    bus.Attach(ModuleEeprom::kAddress, chip);
    bool acknowledged = bus.Start(ModuleEeprom::kAddress << 1) &&
                        bus.Write(static_cast<uint8_t>(address >> 8)) &&
                        bus.Write(static_cast<uint8_t>(address));
    // The first refusal ends the sending, as the bus is no longer called once the flag is false.
    for (const uint8_t byte : data) acknowledged = acknowledged && bus.Write(byte);
    bus.Stop();
    return acknowledged;
  }

  Board board;
};

TEST_F(ModuleEepromTest, TheByteAt4SetsTheCapacity) {
  // 0x40 and 0x3F lie on either side of the threshold, 0xFF and 0x00 at the ends of the range.
  for (const auto& [byte, capacity] :
       {std::pair{0x40, 16384u}, {0xFF, 16384u}, {0x3F, 32768u}, {0x00, 32768u}}) {
    const std::vector<uint8_t> image = Image(static_cast<uint8_t>(byte));
    ModuleEeprom chip(board, image);
    EXPECT_EQ(chip.capacity(), capacity) << byte;
    EXPECT_EQ(Read(chip, 0x0004, 1), std::vector<uint8_t>{static_cast<uint8_t>(byte)});
  }
}

TEST_F(ModuleEepromTest, ReadsAdvanceFromTheAddressHighByteFirstAndWrapAtTheCapacity) {
  const std::vector<uint8_t> image = Image(0x40);
  ModuleEeprom chip(board, image);
  // With its address bytes swapped this would read from 0x3B00, past the 4096-byte image, and
  // return 0xFF throughout.
  const std::vector<uint8_t> bytes = Read(chip, 0x003B, 59);
  ASSERT_EQ(bytes.size(), 59u);
  for (size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], image[0x3B + i]) << i;
  EXPECT_EQ(Read(chip, 0x0B0B, 1), std::vector<uint8_t>{image[0x0B0B]}) << "not 0x0B0B swapped";
  EXPECT_EQ(Read(chip, 0x1000, 1), std::vector<uint8_t>{0xFF}) << "past the image";
  // 0x3FFF is the last byte of the store and lies past the image, so the first byte is 0xFF and
  // the second comes from address 0.
  EXPECT_EQ(Read(chip, 0x3FFF, 2), (std::vector<uint8_t>{0xFF, image[0]})) << "wraps at 16 KiB";
  EXPECT_EQ(Read(chip, 0x4001, 1), std::vector<uint8_t>{image[1]}) << "the address wraps too";
}

TEST_F(ModuleEepromTest, AWriteStoresItsBytesAndAReadWithoutAnAddressContinues) {
  const std::vector<uint8_t> image = Image(0x40);
  ModuleEeprom chip(board, image);
  ASSERT_TRUE(Write(chip, 0x0200, {1, 2, 3}));
  // Starts one byte before the written three and ends one after, which shows that the neighbours
  // are unchanged and leaves the current address at 0x204.
  EXPECT_EQ(Read(chip, 0x01FF, 5), (std::vector<uint8_t>{image[0x1FF], 1, 2, 3, image[0x203]}));
  I2cBus bus;
  bus.Attach(ModuleEeprom::kAddress, chip);
  // Uses the bus directly because the helper sends an address before it reads.
  ASSERT_TRUE(bus.Start(ModuleEeprom::kAddress << 1 | 1));
  EXPECT_EQ(bus.Read(), image[0x204]) << "the current address, after the last read";
  bus.Stop();
  // The entry keeps the address where the read began, though the chip has since moved on to 0x205.
  EXPECT_EQ(chip.log().back().address, 0x204u);
}

TEST_F(ModuleEepromTest, TheNthTransferIsRefusedAndEveryTransferIsLogged) {
  const std::vector<uint8_t> image = Image(0x40);
  ModuleEeprom chip(board, image);
  chip.NackTransfer(1);
  // Its write start and repeated start count as one transfer, so the refusal falls on the next
  // call.
  EXPECT_EQ(Read(chip, 0x0000, 59).size(), 59u);
  EXPECT_TRUE(Read(chip, 0x003B, 5).empty());
  EXPECT_EQ(Read(chip, 0x003B, 5).size(), 5u) << "only that one";
  ASSERT_TRUE(Write(chip, 0x0010, {9, 9}));
  ASSERT_EQ(chip.log().size(), 4u);
  EXPECT_EQ(chip.log()[0].address, 0u);
  EXPECT_EQ(chip.log()[0].read, 59u);
  EXPECT_FALSE(chip.log()[1].acknowledged);
  EXPECT_EQ(chip.log()[1].read, 0u);
  // The start of the read, not 0x40, where its five bytes ended.
  EXPECT_EQ(chip.log()[2].address, 0x3Bu);
  EXPECT_EQ(chip.log()[2].read, 5u);
  EXPECT_EQ(chip.log()[3].address, 0x10u);
  // The two address bytes are not counted, only the data stored.
  EXPECT_EQ(chip.log()[3].written, 2u);
  EXPECT_TRUE(chip.log()[3].acknowledged);
}

}  // namespace
}  // namespace rig::camera
