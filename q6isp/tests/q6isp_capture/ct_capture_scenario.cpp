// The time-of-flight camera on channel 5 plays a built-in sequence: the IMX590 model's banks hold
// the four multi-frequency frames, its bank context and sync mode are the sequencer's. Judged
// from the model's registers against closed forms computed here. Disabled until the core filter's
// command path takes the depth camera's commands and starts channel 5.
#include <cmath>

#include "q6isp/tests/q6isp_capture/capture_fixture.h"
#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/command.h"

namespace {

using namespace core_test;
using namespace q6isp::wire;

class TimeOfFlightSequence : public CaptureScenario {
 protected:
  TimeOfFlightSequence() : CaptureScenario(Second::kTimeOfFlight) {}

  void BuiltinSequence(uint32_t id) {
    sCIspCmdChArray<uint32_t, 5> record{};
    const uint32_t words[5] = {id, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 4};
    for (size_t i = 0; i < 5; ++i) record.values[i] = words[i];
    ASSERT_EQ(Command(CISP_CMD_CH_TOF_BUILTIN_SEQUENCE_SET, kTimeOfFlightChannel, record).status,
              Status::kDone);
  }

  static uint32_t Be32(const Imx590Model::BankImage& bank, size_t at) {
    return uint32_t{bank[at]} << 24 | uint32_t{bank[at + 1]} << 16 | uint32_t{bank[at + 2]} << 8 |
           bank[at + 3];
  }
};

/// TE ticks that keep 0.4 ms of blanking in the sub-frame at multiplier 59 (base clock 1.2 GHz).
uint32_t SecondSubFrameTe(uint32_t tp) {
  const double msPerTick = 59 * (1.0 / 1.2e9) * 1000;
  return static_cast<uint32_t>((tp * msPerTick - 0.4) / msPerTick);
}

TEST_F(TimeOfFlightSequence, DISABLED_BuiltinSequenceReachesTheBanks) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_NO_FATAL_FAILURE(StartSystem(1, start_channels));
  ASSERT_NO_FATAL_FAILURE(BuiltinSequence(101));
  ASSERT_NO_FATAL_FAILURE(SelectConfiguration(kTimeOfFlightChannel, 0));
  ASSERT_NO_FATAL_FAILURE(LendReportedBuffers(kTimeOfFlightChannel));
  ASSERT_NO_FATAL_FAILURE(StartChannel(kTimeOfFlightChannel));
  RunFrames(4);
  for (unsigned b = 0; b < Imx590Model::kBanks; ++b) {
    const Imx590Model::BankImage& bank = tof->bank(b);
    EXPECT_EQ(uint32_t{bank[0]} << 8 | bank[1], 10000 + b) << "bank " << b;
    EXPECT_EQ(Be32(bank, 1592), 86206U) << "bank " << b;  // TP, not time-scaled
    EXPECT_EQ(Be32(bank, 1596), SecondSubFrameTe(86206)) << "bank " << b;
  }
  // The bank context: banks 0-3 and a TBC of 4; REP 2 in the global registers.
  EXPECT_EQ(tof->Value32(0x01CC), 0x00010203U);
  EXPECT_EQ(tof->Value32(0x01D0) >> 24, 4U);
  EXPECT_EQ(tof->Value32(0x01E0) >> 24, 2U);
  EXPECT_FALSE(tof->tof_frames().empty());
  // A second call numbers its frames from 20,000.
  ASSERT_NO_FATAL_FAILURE(BuiltinSequence(101));
  RunFrames(4);
  EXPECT_EQ(uint32_t{tof->bank(0)[0]} << 8 | tof->bank(0)[1], 20000U);
}

}  // namespace
