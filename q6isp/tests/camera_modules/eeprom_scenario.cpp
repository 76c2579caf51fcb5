// The module EEPROM on bus 0 with the rig's EEPROM model: the probe and capacity, the transfers
// the capture filters' reading makes, the bank each storage section settles on with one bit
// repaired and two refused, a repair that the CRC refutes, and reads beyond the part.
#include <array>
#include <string>

#include <gmock/gmock.h>

#include "q6isp/tests/camera_modules/module_fixture.h"
#include "rig/devices/camera/calibration/nvm/eeprom_image.h"
#include "rig/devices/camera/storage/module_eeprom.h"

namespace {

using rig::camera::ModuleEeprom;
using rig::camera::calibration::EepromImage;
using rig::camera::calibration::kSerialRecord;
using rig::camera::calibration::kShadingRecord;
using testing::HasSubstr;

constexpr char kSerial[] = "2G97215F3A7K0P4RU";
/// Configuration byte 4 is the high nibble of EEPROM byte 4: 4 makes it 0x40, a 16 KiB part.
constexpr std::array<uint8_t, 9> kConfig = {0x21, 0x22, 3, 5, 4, 6, 0x27, 0x28, 0x29};

std::array<uint8_t, 471> ShadingTable() {
  std::array<uint8_t, 471> table{};
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i * 7 + 3);
  return table;
}

EepromImage Programmed() {
  EepromImage image;
  image.PutSerial({.revision = 2, .config = kConfig, .serial = kSerial});
  image.PutColor(
      {.mode = 1, .rgA = 0x101, .bgA = 0x102, .rgD50 = 0x103, .bgD50 = 0x104, .led = 0x0400});
  image.PutShading(ShadingTable());
  const uint8_t entries[] = {0x10, 0x20, 0x30, 0x40};
  image.PutDefects(2, 0x21, entries, 1);
  return image;
}

/// A field of the fill step's answer.
uint64_t BankOf(uint64_t filled, unsigned section) { return filled >> (8 + 4 * section) & 0xF; }

class ModuleEepromScenario : public modules_test::ModuleScenario {
 protected:
  void Place(const EepromImage& image) {
    eeprom = std::make_unique<ModuleEeprom>(board, image.bytes());
    camera.i2c_bus(0).Attach(ModuleEeprom::kAddress, *eeprom);
    Boot();
  }
  std::unique_ptr<ModuleEeprom> eeprom;
};

TEST_F(ModuleEepromScenario, SectionsSettleOnTheirFirstValidBankAndAnswerWhatWasProgrammed) {
  EepromImage image = Programmed();
  image.FlipBit(0, kSerialRecord, 17);
  image.FlipBit(0, kSerialRecord, 150);
  image.FlipBit(0, kShadingRecord, 2000);
  Place(image);
  EXPECT_EQ(Step("eeprobe", 0), 16384u);
  const uint64_t filled = Step("eefill");
  EXPECT_EQ(filled & 0xFF, 2u) << "revision 2";
  EXPECT_EQ(filled >> 24, 0xFu) << "all four valid";
  EXPECT_EQ(BankOf(filled, 0), 1u) << "two flipped bits in bank 0's serial record";
  EXPECT_EQ(BankOf(filled, 1), 0u);
  EXPECT_EQ(BankOf(filled, 2), 0u) << "the flipped shading bit repaired";
  EXPECT_EQ(BankOf(filled, 3), 0u);
  // Probe, capacity, the header as 59 + 5, then banks 0 and 1 in 18 transfers each.
  EXPECT_EQ(eeprom->log().size(), 40u);
  EXPECT_EQ(eeprom->log()[3].read, 5u);
  EXPECT_EQ(eeprom->log()[3].address, 59u);

  Step("eeinfo");
  // The date and id are the serial text's characters 3 to 10: "7", "21", "5", "F3A7".
  EXPECT_THAT(log(),
              HasSubstr("EEPROM rev 2 serial " + std::string(kSerial) + " id " +
                        std::to_string(15 * 39304 + 3 * 1156 + 10 * 34 + 7) + " date 2017 69 5\n"));
  EXPECT_THAT(log(), HasSubstr("EEPROM config 21 22 03 05 04 06 27 28 29\n"));
  EXPECT_THAT(log(), HasSubstr("EEPROM colour 1 3 257 258 259 260 led 16384 defects 1\n"));
  const auto table = ShadingTable();
  for (const unsigned offset : {0u, 250u, 251u, 470u}) {
    EXPECT_EQ(Step("eelsc", offset), table[offset]) << offset;
  }
}

TEST_F(ModuleEepromScenario, ARepairThatLeavesTheCrcWrongSendsTheSectionToTheNextBank) {
  EepromImage image = Programmed();
  // Data bits 0, 1 and 3 sit at positions 3, 5 and 9: the code names position 15, a data bit.
  for (const unsigned bit : {0u, 1u, 3u}) image.FlipBit(0, kShadingRecord, bit);
  Place(image);
  Step("eeprobe", 0);
  const uint64_t filled = Step("eefill");
  EXPECT_EQ(filled >> 24, 0xFu);
  EXPECT_EQ(BankOf(filled, 2), 1u);
  EXPECT_EQ(BankOf(filled, 0), 0u);
  EXPECT_EQ(Step("eelsc", 0), ShadingTable()[0]);
}

TEST_F(ModuleEepromScenario, ReadsPastThePartTransferNothing) {
  Place(Programmed());
  Step("eeprobe", 0);
  eeprom->ClearLog();
  EXPECT_EQ(Step("eeread", 20000, 4), 1u);
  EXPECT_EQ(Step("eeread", 16384, 10), 1u);
  EXPECT_TRUE(eeprom->log().empty());
  EXPECT_EQ(Step("eeread", 16380, 10), 1u);
  ASSERT_EQ(eeprom->log().size(), 1u);
  EXPECT_EQ(eeprom->log()[0].read, 4u) << "cut at the capacity";
}

TEST_F(ModuleEepromScenario, NoPartLeavesTheErrorCountAsItWas) {
  Boot();
  const uint64_t errors = Step("errors", 0);
  EXPECT_EQ(Step("eeprobe", 0), 0u);
  EXPECT_EQ(Step("errors", 0), errors);
}

TEST_F(ModuleEepromScenario, AFailedChunkEndsTheRead) {
  Place(Programmed());
  Step("eeprobe", 0);
  eeprom->ClearLog();
  eeprom->NackTransfer(1);
  EXPECT_EQ(Step("eeread", 0, 200), 0u);
  EXPECT_EQ(eeprom->log().size(), 2u) << "no third transfer";
}

}  // namespace
