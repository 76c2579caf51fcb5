// The module EEPROM's storage sections against banks programmed by the rig's encoder, filled bank
// by bank as the capture filters fill them: which bank each settles on, what the repair does, and
// what the getters answer.
#include <array>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "q6isp/drivers/NVMParser/CNVStorageON24LS128_256.h"
#include "q6isp/drivers/NVMParser/CNVStorageSection.h"
#include "q6isp/drivers/NVMParser/tests/log_capture.h"
#include "rig/devices/camera/calibration/nvm/eeprom_image.h"
#include "rig/devices/camera/calibration/nvm/hamming.h"

namespace nvm_test {
namespace {

using rig::camera::calibration::EepromColor;
using rig::camera::calibration::EepromImage;
using rig::camera::calibration::EepromSerial;
using rig::camera::calibration::kColorRecord;
using rig::camera::calibration::kSerialRecord;
using rig::camera::calibration::kShadingRecord;

// Programs EEPROM images, damages chosen bits and checks how the serial, colour, shading and
// defect sections judge and decode them. Filled plays the reader: it offers bank after bank to the
// four sections until each has validated once, so sections of one module may end on different
// banks. A section keeps a buffer per bank, and SetBank chooses the one that Write, Validate and
// Read work on. The later tests build single sections directly, either with Init and Write or from
// a pointer to a programmed record.
constexpr char kSerial[] = "2G97215F3A7K0P4RU";

std::array<uint8_t, 471> ShadingTable() {
  std::array<uint8_t, 471> table{};
  // 13 is odd, so any 256 consecutive bytes all differ and a copy shifted by less than that cannot
  // compare equal. The values run 1, 14, 27 and first wrap at i = 20, where 261 becomes 5.
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i * 13 + 1);
  return table;
}

EepromImage Programmed() {
  EepromImage image;
  image.PutSerial(
      {.revision = 2, .config = {0x21, 0x22, 3, 4, 5, 6, 0x27, 0x28, 0x29}, .serial = kSerial});
  image.PutColor(
      {.mode = 1, .rgA = 0x101, .bgA = 0x102, .rgD50 = 0x103, .bgD50 = 0x104, .led = 0x0600});
  const auto table = ShadingTable();
  image.PutShading(table);
  // Two defects of three bytes each, so element 5 of the pixel array is the last byte programmed.
  const uint8_t entries[] = {1, 2, 3, 4, 5, 6};
  image.PutDefects(2, 0x21, entries, 2);
  return image;
}

/// The four sections, filled from the banks until all validate.
struct Filled {
  // The sections are constructed with no data and size 0, so Init has to set the record sizes
  // before Take() asks for GetSize().
  explicit Filled(EepromImage& image, unsigned revision = 2) {
    serial.Init(30);
    color.Init(18);
    lsc.Init(477);
    dpc.Init(rig::camera::calibration::DefectRecord(revision).length);
    for (size_t bank = 0; bank < EepromImage::kBanks; ++bank) {
      // Tested before the bank is read, so banksRead counts just the banks that were needed. If
      // some section never validates, the loop ends at kBanks and All() stays false.
      if (All()) break;
      const std::span<uint8_t> bytes = image.Bank(bank);
      Take(0, serial, bytes.data() + kSerialRecord.offset, bank);
      Take(1, color, bytes.data() + kColorRecord.offset, bank);
      Take(2, lsc, bytes.data() + kShadingRecord.offset, bank);
      Take(3, dpc, bytes.data() + rig::camera::calibration::DefectRecord(revision).offset, bank);
      banksRead = bank + 1;
    }
  }
  void Take(int index, CNVStorageSection& section, const uint8_t* record, size_t bank) {
    // A section that has validated is not touched again, which keeps its current bank and data at
    // the first good copy.
    if (valid[index] != 0) return;
    // The bank must be selected before Write, or the new bytes would land in the buffer of the
    // bank tried before.
    section.SetBank(static_cast<uint32_t>(bank));
    section.Write(0, record, section.GetSize());
    valid[index] = section.Validate();
  }
  bool All() const { return valid[0] && valid[1] && valid[2] && valid[3]; }

  CNVStorageSerialNumber serial{"EEPROMSerialNumber", nullptr, nullptr, 0, 4};
  CNVStorageColorCal color{"EEPROMColorCal", nullptr, nullptr, 0, 4};
  CNVStorageLscCal lsc{"EEPROMLscCal", nullptr, nullptr, 0, 4};
  CNVStorageDpc dpc{"EEPROMDpc", nullptr, nullptr, 0, 4};
  int valid[4] = {};
  size_t banksRead = 0;
};

TEST(NVStorage, EachSectionSettlesOnTheFirstBankThatValidates) {
  EepromImage image = Programmed();
  image.FlipBit(0, kSerialRecord, 3);
  image.FlipBit(0, kSerialRecord, 100);
  // A single flipped bit, unlike the two in the serial record, is repaired in the buffer, so
  // shading stays on bank 0.
  image.FlipBit(0, kShadingRecord, 1000);
  Filled filled(image);
  ASSERT_TRUE(filled.All());
  EXPECT_EQ(filled.banksRead, 2u);
  EXPECT_EQ(filled.serial.GetCurrentBank(), 1u) << "two flipped bits: bank 0 refused";
  EXPECT_EQ(filled.color.GetCurrentBank(), 0u);
  EXPECT_EQ(filled.lsc.GetCurrentBank(), 0u);
  EXPECT_EQ(filled.dpc.GetCurrentBank(), 0u);

  // The repaired bank holds what was programmed, trailer included.
  std::array<uint8_t, 477> repaired{};
  ASSERT_EQ(filled.lsc.Read(0, repaired.data(), 477), 1u);
  EepromImage clean = Programmed();
  const auto programmed = clean.Bank(1).subspan(kShadingRecord.offset, 477);
  EXPECT_TRUE(std::equal(repaired.begin(), repaired.end(), programmed.begin()));

  EXPECT_STREQ(filled.serial.GetSerialNumString(), kSerial);
  EXPECT_EQ(filled.serial.GetNVMRevision(), 2);
  CNVStorageSerialNumber::stModuleConfig config{};
  EXPECT_EQ(filled.serial.GetModuleConfig(&config), 1);
  EXPECT_THAT(config.bytes, testing::ElementsAre(0x21, 0x22, 3, 4, 5, 6, 0x27, 0x28, 0x29));
  // Characters 3 to 10 of "2G97215F3A7K...": year 2010 + 7, week 2 x 34 + 1, day 5, id "F3A7".
  CNVStorageSerialNumber::stDate date{};
  EXPECT_EQ(filled.serial.GetDate(&date), 1);
  EXPECT_EQ(date.year, 2017);
  EXPECT_EQ(date.week, 2 * 34 + 1);
  EXPECT_EQ(date.day, 5);
  // The id characters are base-34 digits, most significant first, with weights 34^3 = 39304, 34^2
  // = 1156, 34 and 1: "F3A7" gives 593375.
  EXPECT_EQ(filled.serial.GetModuleID(), 15 * 39304 + 3 * 1156 + 10 * 34 + 7);
  EXPECT_EQ(filled.color.GetMode(), 1);
  EXPECT_EQ(filled.color.GetScaleFactor(), 3);
  EXPECT_EQ(filled.color.GetRgA(), 0x101);
  EXPECT_EQ(filled.color.GetBgD50(), 0x104);
  EXPECT_EQ(filled.color.GetIndicatorLEDCorrectionFactor(), 13107) << "0x600 clamped to 1280";
  EXPECT_EQ(filled.dpc.GetCount(), 2);
  EXPECT_EQ(filled.dpc.GetPixelArray()[5], 6);
}

TEST(NVStorage, ARepairThatLeavesTheCrcWrongIsUndone) {
  // Data bits 0, 1 and 3 lie at positions 3, 5 and 9, whose syndrome 15 names data bit 10.
  EXPECT_EQ(rig::camera::calibration::HammingPositionOf(10), 3u ^ 5u ^ 9u);
  EepromImage image = Programmed();
  for (unsigned bit : {0u, 1u, 3u}) image.FlipBit(0, kShadingRecord, bit);
  // Copied after the flips and before the sections run, so the comparison below expects the three
  // wrong bits to be still there.
  const std::vector<uint8_t> bank0(image.Bank(0).begin(), image.Bank(0).end());
  Filled filled(image);
  ASSERT_TRUE(filled.All());
  EXPECT_EQ(filled.lsc.GetCurrentBank(), 1u);
  // The section has moved on to bank 1; selecting bank 0 again makes Read return the refused
  // buffer.
  ASSERT_EQ(filled.lsc.SetBank(0), 1u);
  std::array<uint8_t, 477> kept{};
  filled.lsc.Read(0, kept.data(), 477);
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), bank0.begin() + kShadingRecord.offset))
      << "bank 0's buffer is as it was read";
}

TEST(NVStorage, BlankAndEmptyBanksAreInvalid) {
  CNVStorageLscCal lsc("LscCal", nullptr, nullptr, 0, 2);
  lsc.Init(477);
  std::array<uint8_t, 477> record;
  record.fill(0xFF);
  lsc.Write(0, record.data(), 477);
  EXPECT_EQ(lsc.Validate(), 0);
  // A CRC that starts from 0 stays 0 over zeros, so a checksum alone need not refuse an all-zero
  // record.
  record.fill(0);
  lsc.Write(0, record.data(), 477);
  EXPECT_EQ(lsc.Validate(), 0);
  EXPECT_EQ(lsc.SetBank(2), 0u) << "beyond the maximum";
  // 470 + 8 = 478, one byte more than the 477 in the bank.
  EXPECT_EQ(lsc.Read(470, record.data(), 8), 0u) << "past the bank";
  EXPECT_EQ(lsc.Read(-1, record.data(), 1), 0u);
}

TEST(NVStorage, ColourModesAndTheLedFactor) {
  struct Case {
    uint8_t mode;
    uint16_t led;
    int valid;
    uint16_t factor;
  };
  // The factor follows 16384 x 1024 / led: 0x0400 gives 16384 and 1280 gives 13107.2, truncated.
  // 0x0100 gives 32768, the result for 512, so small values are bounded too. 0x0000 and 0xFFFF
  // give the neutral 16384. The factor is answered even where the mode makes the record invalid.
  constexpr Case kCases[] = {{0x01, 0x0400, 1, 16384}, {0x03, 0x0400, 0, 16384},
                             {0x11, 0x0000, 1, 16384}, {0x00, 0xFFFF, 1, 16384},
                             {0x00, 0x0100, 1, 32768}, {0x00, 0x0600, 1, 13107}};
  for (const Case& c : kCases) {
    EepromImage image;
    image.PutColor({.mode = c.mode, .led = c.led});
    CNVStorageColorCal color("ColorCal", nullptr, image.Bank(0).data() + kColorRecord.offset, 18,
                             4);
    EXPECT_EQ(color.Validate(), c.valid) << int{c.mode};
    EXPECT_EQ(color.GetIndicatorLEDCorrectionFactor(), c.factor) << c.led;
  }
}

TEST(NVStorage, DefectFormatIsKeptAcrossBanks) {
  EepromImage image;
  image.PutDefects(2, 0x12, {}, 0);
  CNVStorageDpc dpc("Dpc", nullptr, nullptr, 0, 4);
  dpc.Init(465);
  dpc.Write(0, image.Bank(0).data() + 558, 465);
  EXPECT_EQ(dpc.Validate(), 0) << "format 1 but byte 0x12";
  EepromImage second;
  // 0x21 is the byte Programmed() writes, which a fresh section accepts; it is refused here
  // because the first bank has already fixed the format.
  second.PutDefects(2, 0x21, {}, 0);
  dpc.SetBank(1);
  dpc.Write(0, second.Bank(1).data() + 558, 465);
  EXPECT_EQ(dpc.Validate(), 0) << "still judged as format 1";
}

TEST(NVStorage, AZeroSerialNumber) {
  EepromImage image;
  image.PutSerial({.revision = 2, .serial = ""});
  CNVStorageSerialNumber serial("SerialNumber", nullptr, image.Bank(0).data(), 30, 4);
  ASSERT_EQ(serial.Validate(), 1);
  EXPECT_STREQ(serial.GetSerialNumString(), "00000000000000000");
  EXPECT_EQ(serial.GetModuleID(), 0);
  CNVStorageSerialNumber::stDate date{};
  serial.GetDate(&date);
  // Zero digits decode to the bases of the date fields: year 2010 + 0 and week 0.
  EXPECT_EQ(date.year, 2010);
  EXPECT_EQ(date.week, 0);
}

TEST(NVStorage, ARevisionOneRecordKeepsItsIdAndDateAsBytes) {
  EepromImage image;
  image.PutSerial({.revision = 1, .config = {0x31, 0x32, 3, 4, 5, 6, 0x99, 0x37, 0x38}});
  // Byte 16 holds configuration byte 6 here (byte 11 is not read); the date bytes carry noise
  // above their fields; the module id is 0x123456, little-endian.
  const uint8_t revisionOne[] = {0x36, 0, 0xA7, 0xD5, 0xFD, 0x56, 0x34, 0x12};
  image.PutAll(kSerialRecord.offset + 16, revisionOne);
  // The bytes above were changed after PutSerial, so each bank's check bytes have to be computed
  // again before the record can validate.
  for (size_t bank = 0; bank < EepromImage::kBanks; ++bank) image.Seal(bank, kSerialRecord);
  CNVStorageSerialNumber serial("SerialNumber", nullptr, image.Bank(0).data(), 30, 4);
  ASSERT_EQ(serial.Validate(), 1);
  EXPECT_EQ(serial.GetModuleID(), 0x123456);
  CNVStorageSerialNumber::stDate date{};
  ASSERT_EQ(serial.GetDate(&date), 1);
  EXPECT_EQ(date.year, 2017);
  EXPECT_EQ(date.week, 0x15);
  EXPECT_EQ(date.day, 5);
  CNVStorageSerialNumber::stModuleConfig config{};
  ASSERT_EQ(serial.GetModuleConfig(&config), 1);
  // The seventh byte is 0x36 from byte 16, not the 0x99 given to PutSerial.
  EXPECT_THAT(config.bytes, testing::ElementsAre(0x31, 0x32, 3, 4, 5, 6, 0x36, 0x37, 0x38));
  EXPECT_EQ(serial.GetSerialNumString(), nullptr) << "no serial text before revision 2";
}

TEST(NVStorage, AFlippedBitInAColourRecordNeverGivesAWrongRatio) {
  // The 8-bit code reaches positions below 128, 15 bytes; the colour record covers 17, so the
  // check names a wrong position, the CRC refutes the repair and bank 1 serves.
  EepromImage image = Programmed();
  image.FlipBit(0, kColorRecord, 9);  // R/G under A, bit 1.
  Filled filled(image);
  ASSERT_TRUE(filled.All());
  EXPECT_EQ(filled.color.GetCurrentBank(), 1u);
  // The flip would turn 0x101 into 0x103, so this value shows that the damaged copy was not used.
  EXPECT_EQ(filled.color.GetRgA(), 0x101);
  EXPECT_EQ(filled.serial.GetCurrentBank(), 0u);
}

TEST(NVStorage, FormatDetection) {
  struct Case {
    uint8_t first;
    uint64_t size;
    uint32_t format;
  };
  // 0x00 and 0xFF mean format 0, 0x01 and 0x04 stand for themselves, and 0x05 and 0xFE give 255.
  // With size 0, 0x03 gives 255 but 0xFF still gives 0, so the blank test comes before the size
  // test.
  constexpr Case kCases[] = {{0x00, 64, 0},   {0xFF, 64, 0},   {0x01, 64, 1},  {0x04, 64, 4},
                             {0x05, 64, 255}, {0xFE, 64, 255}, {0x03, 0, 255}, {0xFF, 0, 0}};
  for (const Case& c : kCases) {
    EXPECT_EQ(DetermineNVMFormat(&c.first, c.size), c.format) << int{c.first} << " " << c.size;
  }
}

}  // namespace
}  // namespace nvm_test
