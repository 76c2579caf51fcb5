// A general-processing request as the host sends it: its sections found only inside the buffer,
// a sensor section that describes no range counted as absent, and the values derived from it,
// against the numbers worked out by hand.
#include "q6isp/filters/Chronel/general_request.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

using chronel::request::Request;

struct RequestBuffer {
  RequestBuffer() : bytes(1024) {
    record.sensorOffset = kSensorAt;
    record.regenerationOffset = 0;
  }
  std::span<const std::byte> Span() {
    std::memcpy(bytes.data(), &record, sizeof(record));
    std::memcpy(bytes.data() + kSensorAt, &sensor, sizeof(sensor));
    return bytes;
  }

  static constexpr uint32_t kSensorAt = 300;
  std::vector<std::byte> bytes;
  sGeneralProcessRequest record{};
  sGeneralProcessSensor sensor{};
};

sGeneralProcessSensor Sensor(uint16_t bits, uint16_t black, uint16_t white) {
  sGeneralProcessSensor sensor{};
  sensor.bitDepth = bits;
  sensor.blackLevel = black;
  sensor.whiteLevel = white;
  return sensor;
}

TEST(GeneralRequest, BlackSixtyFourAtTenBitsGivesTheHandWorkedRange) {
  const chronel::request::SensorRange range = chronel::request::RangeOf(Sensor(10, 64, 1023));
  EXPECT_EQ(range.blackOffset, 4096u);
  EXPECT_EQ(range.inputGain, 273u) << "(1,024 x 256) / 960";
  EXPECT_EQ(range.rangeExpansionGain, 237u) << "0xDEFF00 / (0xFFFF - 4,096)";
}

TEST(GeneralRequest, ABlackLevelNearFullScaleSaturatesTheGainsInsteadOfWrapping) {
  // 1,024 x 256 / 1 and 0xDEFF00 / (0xFFFF - 65,472) do not fit the 16-bit gains.
  const chronel::request::SensorRange range = chronel::request::RangeOf(Sensor(10, 1023, 1024));
  EXPECT_EQ(range.blackOffset, 65'472u);
  EXPECT_EQ(range.inputGain, 0xFFFFu);
  EXPECT_EQ(range.rangeExpansionGain, 0xFFFFu);
}

TEST(GeneralRequest, ASensorSectionWithoutARangeCountsAsAbsent) {
  struct Case {
    uint16_t bits, black, white;
    bool valid;
  };
  constexpr Case kCases[] = {
      {10, 64, 1023, true},    {16, 4096, 65535, true}, {0, 0, 1, false},    {17, 0, 1, false},
      {10, 1024, 1023, false}, {10, 64, 64, false},     {10, 64, 10, false},
  };
  for (const Case& c : kCases) {
    RequestBuffer buffer;
    buffer.sensor = Sensor(c.bits, c.black, c.white);
    Request request;
    ASSERT_TRUE(chronel::request::Read(buffer.Span(), request));
    EXPECT_EQ(request.hasSensor, c.valid)
        << c.bits << " bits, black " << c.black << ", white " << c.white;
  }
}

TEST(GeneralRequest, SectionOffsetsOutsideTheBufferFindNothing) {
  for (const uint32_t offset : {1024u, 1020u, 0xFFFF'FFF0u, 1024u - 39u}) {
    RequestBuffer buffer;
    buffer.sensor = Sensor(10, 64, 1023);
    buffer.record.sensorOffset = offset;
    buffer.record.regenerationOffset = offset;
    Request request;
    ASSERT_TRUE(chronel::request::Read(buffer.Span(), request));
    EXPECT_FALSE(request.hasSensor) << offset;
    EXPECT_FALSE(request.hasRegeneration) << offset;
  }
  RequestBuffer buffer;
  Request request;
  EXPECT_FALSE(chronel::request::Read(std::span(buffer.bytes).first(100), request))
      << "a buffer shorter than the record";
}

TEST(GeneralRequest, UnityGainsAndToneWordsGiveRatioOneAndShiftZero) {
  const chronel::request::Gains gains =
      chronel::request::DeriveGains(0x1000, 0x1000, 0x1000, 0x4000, 0x4000);
  EXPECT_EQ(gains.red, 0x1000);
  EXPECT_EQ(gains.blue, 0x1000);
  EXPECT_EQ(gains.ratio, 4096u);
  EXPECT_EQ(gains.shift, 0u);
  const chronel::request::Gains saturated =
      chronel::request::DeriveGains(0xFFFF, 0x1000, 0x10, 0xFFFF, 0x4000);
  EXPECT_EQ(saturated.red, 0xFFFF) << "saturated";
  EXPECT_EQ(saturated.blue, 0x10);
  EXPECT_EQ(saturated.ratio, (0xFFFFu << 12) / 0x10);
}

}  // namespace
