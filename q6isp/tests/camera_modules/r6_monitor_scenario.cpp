// The projector module's capacitance monitor on board 172 (bus 7), driven through the projector
// driver as the capture line and the debug agent reach it: the thresholds its reset decodes, the
// start, collect and full measurements with their time-out, and the dump of a layout-B module
// record field by field. Expected values are worked out here from the record's layout.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "q6isp/tests/camera_modules/pj_fixture.h"

namespace pj_test {
namespace {

/// The projector's debug function 9 (the monitor), argument 3: a measurement in mode `mode`.
constexpr uint64_t kMeasure = uint64_t{9} << 32 | 3;
constexpr uint64_t kStart = 1, kCollect = 2, kFull = 0;
constexpr uint32_t kCapacitance = 47332;  ///< The fixture's scale and count.
constexpr char kTimeout[] = "capacitance measurement timeout. Bricked? 0\n";

TEST_F(FaceDepthProjector, ResetDecodesTheFourPackedThresholds) {
  const uint32_t r80 = 0xABC12345, rA0 = 0x9876FEDC, rC0 = 0x00004321;
  zelkor.SetWord(0x0080, r80);
  zelkor.SetWord(0x00A0, rA0);
  zelkor.SetWord(0x00C0, rC0);
  Bind();
  char line[64];
  std::snprintf(line, sizeof line, "QP CAP thresholds: %05x %05x %05x %05x\n", r80 & 0xFFFFF,
                (rA0 & 0xFF) * 4096 + (r80 >> 20), (rA0 >> 8) & 0xFFFFF,
                (rC0 & 0xFFFF) * 16 + (rA0 >> 28));
  EXPECT_EQ(LogCount(line), 1u) << log();
}

TEST_F(FaceDepthProjector, AMeasurementIsStartedAndCollectedOrWaitsAtMostTwentyPolls) {
  Bind();
  zelkor.SetMeasureDelay(std::chrono::milliseconds(10));
  EXPECT_EQ(Step("PJfn", kMeasure, kStart), 0u) << "start only";
  EXPECT_EQ(Step("PJfn", kMeasure, kCollect), 0u) << "3 ms on: not ready";
  EXPECT_EQ(LogCount(kTimeout), 1u) << log();
  board.RunFor(std::chrono::milliseconds(10));
  EXPECT_EQ(Step("PJfn", kMeasure, kCollect), kCapacitance);
  // A full measurement waits 3 ms and polls 20 times at 1 ms.
  zelkor.SetMeasureDelay(std::chrono::milliseconds(21));
  EXPECT_EQ(Step("PJfn", kMeasure, kFull), kCapacitance);
  zelkor.SetMeasureDelay(std::chrono::milliseconds(40));
  EXPECT_EQ(Step("PJfn", kMeasure, kFull), 0u);
  EXPECT_EQ(LogCount(kTimeout), 2u);
}

/// Layout B (version 4) with every dumped field set.
std::array<uint8_t, 216> DumpedRecord() {
  std::array<uint8_t, 216> record = ZelkorRecord();
  const uint8_t parts[7][2] = {{0x03, 0x45}, {0x08, 0x6E}, {0x10, 0x97}, {0x18, 0xB3},
                               {0x19, 0x1C}, {0x1A, 0xF1}, {0x1B, 0x2A}};
  for (const auto& [at, value] : parts) record[at] = value;
  record[0x07] = 0x3C;  // FOL station
  record[0xA8] = 0x12;
  record[0xA9] = 0x34;
  record[0xAA] = 0x01;  // 24-bit FOL value 0x0186A0 = 100,000
  record[0xAB] = 0x86;
  record[0xAC] = 0xA0;
  record[0x25] = 3;  // config-name suffix 'C'
  const uint8_t dead[6] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
  for (unsigned n = 0; n < 6; ++n) record[0xA0 + n] = dead[n];
  // NTC a = +1.0 (0x80 0x02), b = -1.0 (0x00 0x02), c = +1234 scaled to 1.234 and 3 places down.
  const uint8_t ntc[6] = {0x80, 0x02, 0x00, 0x02, 0x80 | (1234 >> 7), (1234 & 0x7F) << 1};
  for (unsigned n = 0; n < 6; ++n) record[0x34 + n] = ntc[n];
  record[0x3A] = 0x00;
  record[0x3B] = 0x30;
  // The first optical record (LHD): CWL 45.67, SPW 1.234, TEMP 25.50, PTOT 1234, in BCD.
  const uint8_t optics[8] = {0x45, 0x67, 0x12, 0x34, 0x25, 0x50, 0x12, 0x34};
  for (unsigned n = 0; n < 8; ++n) record[0x3C + n] = optics[n];
  return record;
}

TEST_F(FaceDepthProjector, ALayoutBRecordIsDumpedFieldByField) {
  zelkor.SetOtp(DumpedRecord());
  Bind();
  ASSERT_EQ(Step("PJnvm", 1, 0, 216), 216u);  // The record is handed out with its dump.
  const char* lines[] = {
      "[BRINDO] - version 4, Integrator 05, Plat 03\n",
      "[BRINDO] - Tormel vendor 02, Tormel version 01, Tormel variant 01\n",
      "[BRINDO] - Graddis vendor 04, Graddis version 05, Graddis variant 03\n",
      "[BRINDO] - Gresdun vendor 03, Gresdun version 03, Gresdun variant 02\n",
      "[BRINDO] - Substrate vendor 05, Substrate version 04, Substrate variant 03\n",
      "[BRINDO] - Pendra vendor 00, Pendra version 07, Pendra variant 00\n",
      "[BRINDO] - Flex vendor 07, Flex version 04, Flex variant 01\n",
      "[BRINDO] - Vollet vendor 01, Vollet version 02, Vollet variant 02\n",
      "[BRINDO] - Config Name: C5102C\n",
      "[BRINDO] - Dead Emitter Sparse: 01, 02, 03\n",
      "[BRINDO] - Dead Emitter Dense:  04, 05, 06\n",
      "[BRINDO] - LHD:  PTOT 1234 mW, CWL 945.67 nm, TEMP 25.50 C, SPW 1.234 nm\n",
  };
  for (const char* line : lines) EXPECT_EQ(LogCount(line), 1u) << line << log();
  // 100,000 in four base-34 digits: 2, 18, 17, 6.
  const char* digits = "0123456789ABCDEFGHJKLMNPQRSTUVWXYZ";
  const uint32_t fol = 100000;
  const std::string text = std::string{digits[fol / (34 * 34 * 34) % 34]} +
                           digits[fol / (34 * 34) % 34] + digits[fol / 34 % 34] + digits[fol % 34];
  EXPECT_EQ(LogCount("[BRINDO] - FOL Number: 03c1234" + text + "ABCDEF\n"), 1u) << log();
  // The coefficients as single precision takes them: 1234 to one integer digit, then 3 places.
  float c = 1234.0f;
  while (c >= 10.0f) c /= 10.0f;
  for (int n = 0; n < 3; ++n) c /= 10.0f;
  char ntcLine[96];
  std::snprintf(ntcLine, sizeof ntcLine, "[BRINDO] - NTC Calibration:  a %.12f, b %.12f, c %.12f\n",
                1.0, -1.0, static_cast<double>(c));
  EXPECT_EQ(LogCount(ntcLine), 1u) << ntcLine << log();
}

}  // namespace
}  // namespace pj_test
