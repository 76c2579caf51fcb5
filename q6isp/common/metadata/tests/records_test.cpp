// Records against bytes laid out by hand, as a peer or the calibration memory gives them.
#include <algorithm>
#include <array>
#include <cstring>

#include <gtest/gtest.h>

#include "q6isp/drivers/FE/FE_3A_Stats_Q8.h"
#include "q6isp/drivers/NVMParser/distortion_calibration.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/wire/frame_extra_info.h"

namespace q6isp {
namespace {

TEST(Records, DistortionDoublesAreReadAtFourPlusEightK) {
  // A layout-A record as a parser leaves it: the tag, then packed doubles.
  std::array<std::byte, sizeof(sDistortionCalData)> bytes{};
  const uint32_t tag = kDistortionGeneration3;
  const double efl = 4.25, z_estimate = -0.125, temperature = 31.5;
  std::memcpy(bytes.data(), &tag, 4);
  std::memcpy(bytes.data() + 4 + 8 * 2, &efl, 8);
  std::memcpy(bytes.data() + 660, &z_estimate, 8);
  std::memcpy(bytes.data() + 1724, &temperature, 8);

  const auto record = base::Load<sDistortionCalData>(bytes);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->version, kDistortionGeneration3);
  EXPECT_EQ(record->layout.a.efl, efl);
  EXPECT_EQ(record->layout.a.chart[0].zEstimate[2], z_estimate);
  EXPECT_EQ(record->calTemperature, temperature);
}

// The channel's default second colour conversion, as the controller stores it: 21 signed words.
TEST(Records, SecondColourConversionIsTwentyOneWords) {
  constexpr int16_t kDefault[21] = {1024, 2560, 512, 0, 0,  0,  0,  0,    0,    0, 0,
                                    0,    0,    0,   0, -1, -1, -1, 8192, 8192, 0};
  std::array<std::byte, sizeof(sFEStatCSC2Config)> bytes{};
  static_assert(sizeof(kDefault) == bytes.size());
  std::memcpy(bytes.data(), kDefault, bytes.size());
  const auto config = base::Load<sFEStatCSC2Config>(bytes);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->csc[0], 1024);
  EXPECT_EQ(config->csc[2], 512);
  EXPECT_EQ(config->value[6], 0xFFFF);
  EXPECT_EQ(config->value[8], 0xFFFF);
  EXPECT_EQ(config->pair[0], 8192);
  EXPECT_EQ(config->pair[1], 8192);
  EXPECT_EQ(config->flag, 0);
}

TEST(Records, FrameExtraInfoIsLittleEndianAtAnyAlignment) {
  std::array<std::byte, 1 + sizeof(wire::sFrameExtraInfo)> bytes{};
  wire::sFrameExtraInfo info{};
  info.frameNumber = 0x01020304;
  info.semaphoreA = 0x1122334455667788;
  info.frameKind = wire::kFrameKindBypass;
  ASSERT_TRUE(base::Store(std::span(bytes), info, 1));  // Odd address.
  EXPECT_EQ(bytes[1], std::byte{0x04});
  EXPECT_EQ(bytes[1 + 16], std::byte{0x88});
  EXPECT_EQ(bytes[1 + 23], std::byte{0x11});
  EXPECT_EQ(bytes[1 + 37], std::byte{2});
}

}  // namespace
}  // namespace q6isp

namespace q6isp {
namespace {

TEST(Records, CaptureCommandRowsAreUniqueAndAscending) {
  uint32_t last = 0;
  for (const CICCommandRow& row : kCICCommands) {
    EXPECT_GT(static_cast<uint32_t>(row.code), last);
    last = static_cast<uint32_t>(row.code);
  }
  EXPECT_EQ(std::size(kCICCommands), 175u);  // Codes 1-214 less the 39 that no setter posts.
  EXPECT_EQ(CICCommandRowGet(eCICCmd::DoFlash)->size, 52);
  EXPECT_EQ(CICCommandRowGet(eCICCmd::StatusLEDBrightnessManSet)->applyNow, ApplyNow::kUnwritten);
  EXPECT_EQ(CICCommandRowGet(eCICCmd::SensorEnableSideband)->applyNow,
            ApplyNow::kFromSecondArgument);
  EXPECT_FALSE(CICCommandRowGet(static_cast<eCICCmd>(5)));
}

// Every argument of a command lies in its message: after the channel and the apply-now flag (or
// from byte 52 for the commands without a channel), in order, without overlap, and inside the
// bytes that the kind word's size counts. Four direct commands post a size shorter than their
// arguments; the processor reads those from the message itself, so they only have to fit in it.
TEST(Records, CaptureCommandArgumentsLieInsideTheirMessage) {
  constexpr eCICCmd kShortSize[] = {eCICCmd::SensorCurrentMipiFrequencyTotalGet,
                                    eCICCmd::SensorCurrentChargePumpFrequencyTotalGet,
                                    eCICCmd::ProjectorWDTSet, eCICCmd::ProjectorRequest};
  for (const CICCommandRow& row : kCICCommands) {
    SCOPED_TRACE(static_cast<uint32_t>(row.code));
    const auto code = static_cast<uint32_t>(row.code);
    const bool withoutChannel =
        (code >= 156 && code <= 159) || row.code == eCICCmd::MultiCamZoomUpdate;
    size_t next = withoutChannel ? kCICCommandAreaOffset : 68;
    const bool shortSize = std::ranges::find(kShortSize, row.code) != std::end(kShortSize);
    const size_t end = shortSize ? 208 : 48 + size_t{row.size};
    ASSERT_LE(row.argumentCount, kCICMaxArguments);
    for (size_t i = 0; i < row.argumentCount; ++i) {
      const CICArgument& argument = row.arguments[i];
      EXPECT_GE(argument.byte, next);
      EXPECT_LE(argument.byte + argument.width, end);
      if (argument.form == ArgForm::kPointer) EXPECT_EQ(argument.width, 8);
      next = argument.byte + argument.width;
    }
    if (shortSize) EXPECT_GT(next, 48 + size_t{row.size});
  }
}

// Where the capture processor of the other line names a field by its payload offset, the
// setter's row puts it at the message byte 52 further on.
TEST(Records, CaptureCommandArgumentsMeetTheProcessorsPayloadOffsets) {
  struct Case {
    eCICCmd code;
    size_t argument;
    size_t payloadOffset;
    bool reply;
  };
  constexpr Case kCases[] = {
      {eCICCmd::DeviceNVMGet, 0, 16, false},  // device
      {eCICCmd::DeviceNVMGet, 1, 24, false},  // buffer
      {eCICCmd::DeviceNVMGet, 2, 32, false},  // offset
      {eCICCmd::DeviceNVMGet, 3, 40, true},   // length, becomes the count read
      {eCICCmd::DeviceNVMReload, 1, 24, false},
      {eCICCmd::StrobeNTCStatusGet, 0, 16, true},
      {eCICCmd::SensorMipiFreqSet, 1, 20, true},
      {eCICCmd::SensorChargePumpFreqSet, 1, 20, true},
      {eCICCmd::SensorCurrentAgileFreqArraySet, 3, 32, true},
      {eCICCmd::SensorChareterizationSet, 0, 16, false},
      {eCICCmd::SensorChareterizationSet, 1, 20, false},  // the 16-byte noise model
      {eCICCmd::LEDTorchCurrentsGet, 1, 18, true},
      {eCICCmd::PDAFInfoGet, 1, 24, true},
      {eCICCmd::SensorPublicKey, 1, 24, false},  // get flag
      {eCICCmd::SensorPublicKey, 5, 56, false},
      {eCICCmd::StatusLEDBrightnessManSet, 1, 2, false},
      {eCICCmd::StatusLEDBrightnessManGet, 1, 8, false},
      {eCICCmd::StatusLEDDebugSet, 1, 1, false},
      {eCICCmd::StatusLEDDebugSet, 3, 4, false},
      {eCICCmd::NVStorageInfoGet, 0, 8, false},
      {eCICCmd::FocusEnable, 2, 20, true},
      {eCICCmd::SensorHsOutputLevelSet, 1, 20, true},
      {eCICCmd::HwInfoGet, 1, 24, false},  // with the strobe's serial number
      {eCICCmd::DevAccessAllowed, 1, 20, true},
      {eCICCmd::UBCaptureFramePropertySet, 0, 16, false},  // property bytes
      {eCICCmd::UBCaptureFramePropertySet, 1, 28, false},  // 16-bit values
      {eCICCmd::UBCaptureFramePropertySet, 2, 52, false},  // their count
      {eCICCmd::ProjectorLUTSet, 0, 16, false},
      {eCICCmd::ProjectorLUTSet, 1, 88, false},
      {eCICCmd::ProjectorChangeOTPPage, 1, 20, true},
      {eCICCmd::ProjectorEnableTestMode, 1, 20, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<uint32_t>(c.code));
    const auto row = CICCommandRowGet(c.code);
    ASSERT_TRUE(row);
    ASSERT_LT(c.argument, row->argumentCount);
    EXPECT_EQ(row->arguments[c.argument].byte - kCICCommandAreaOffset, c.payloadOffset);
    EXPECT_EQ(row->arguments[c.argument].reply, c.reply);
  }
  // The channel-less status-LED commands carry a fixed 1 where a channel would start.
  EXPECT_EQ(CICCommandRowGet(eCICCmd::StatusLEDDebugSet)->arguments[0].form, ArgForm::kFixed);
  EXPECT_EQ(CICCommandRowGet(eCICCmd::StatusLEDDebugSet)->arguments[0].fixed, 1);
}

}  // namespace
}  // namespace q6isp
