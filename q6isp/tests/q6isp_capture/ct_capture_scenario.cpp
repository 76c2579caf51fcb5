// The time-of-flight camera on channel 5 plays a built-in sequence: the IMX590 model's banks hold
// the four multi-frequency frames, its bank context and sync mode are the sequencer's. Judged
// from the model's registers against closed forms computed here. The module's calibration memory
// (synthetic, the second layout) sits beside the chip: the sensor streams only once it has it.
#include <cmath>

#include "q6isp/tests/q6isp_capture/capture_fixture.h"
#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/command.h"
#include "rig/devices/camera/calibration/imx590/imx590_image.h"
#include "rig/devices/camera/storage/module_eeprom.h"

namespace {

using namespace core_test;
using namespace q6isp::wire;

/// TE ticks that keep 0.4 ms of blanking in the sub-frame at multiplier 59 (base clock 1.2 GHz).
uint32_t SecondSubFrameTe(uint32_t tp) {
  const double msPerTick = 59 * (1.0 / 1.2e9) * 1000;
  return static_cast<uint32_t>((tp * msPerTick - 0.4) / msPerTick);
}

class TimeOfFlightSequence : public CaptureScenario {
 protected:
  TimeOfFlightSequence() : CaptureScenario(Second::kTimeOfFlight) {
    camera.i2c_bus(TimeOfFlightPlacement().bus).Attach(rig::camera::ModuleEeprom::kAddress, memory);
  }

  /// The module's calibration memory beside the chip, in its second layout (synthetic).
  static std::vector<uint8_t> ModuleImage() {
    rig::camera::calibration::Imx590Calibration fields;
    fields.layout = 0x40;
    fields.memory_version = 0x08;
    fields.spots2 = {30, 90, 0x12, 0x34};
    return rig::camera::calibration::EncodeImx590Calibration(fields);
  }
  std::vector<uint8_t> image = ModuleImage();
  rig::camera::ModuleEeprom memory{board, image};

  void BuiltinSequence(uint32_t id) {
    sCIspCmdChArray<uint32_t, 5> record{};
    const uint32_t words[5] = {id, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 4};
    for (size_t i = 0; i < 5; ++i) record.values[i] = words[i];
    ASSERT_EQ(Command(CISP_CMD_CH_TOF_BUILTIN_SEQUENCE_SET, kTimeOfFlightChannel, record).status,
              Status::kDone);
  }

  /// Each bank holds frame `first` + its number, with the sequence's TP and its validated TE.
  void ExpectBanksNumberedFrom(uint32_t first) {
    for (unsigned b = 0; b < Imx590Model::kBanks; ++b) {
      const Imx590Model::BankImage& bank = tof->bank(b);
      EXPECT_EQ(uint32_t{bank[0]} << 8 | bank[1], first + b) << "bank " << b;
      EXPECT_EQ(Be32(bank, 1592), 86206U) << "bank " << b;  // TP, not time-scaled
      EXPECT_EQ(Be32(bank, 1596), SecondSubFrameTe(86206)) << "bank " << b;
    }
  }

  static uint32_t Be32(const Imx590Model::BankImage& bank, size_t at) {
    return uint32_t{bank[at]} << 24 | uint32_t{bank[at + 1]} << 16 | uint32_t{bank[at + 2]} << 8 |
           bank[at + 3];
  }
};

TEST_F(TimeOfFlightSequence, BuiltinSequenceReachesTheBanks) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  ASSERT_NO_FATAL_FAILURE(StartSystem(1, start_channels));
  ASSERT_NO_FATAL_FAILURE(BuiltinSequence(101));
  ASSERT_NO_FATAL_FAILURE(SelectConfiguration(kTimeOfFlightChannel, 0));
  ASSERT_NO_FATAL_FAILURE(LendReportedBuffers(kTimeOfFlightChannel));
  ASSERT_NO_FATAL_FAILURE(StartChannel(kTimeOfFlightChannel));
  // The start triggers the chip over I2C (the internal frame sync): a cycle of four frames.
  RunFrames(20);
  ExpectBanksNumberedFrom(10000);
  // The bank context: banks 0-3 and a TBC of 4; REP 2 in the global registers; frames triggered
  // over I2C (the internal frame sync), taking the banks in that order.
  EXPECT_EQ(tof->Value32(0x01CC), 0x00010203U);
  EXPECT_EQ(tof->Value32(0x01D0) >> 24, 4U);
  EXPECT_EQ(tof->Value32(0x01E0) >> 24, 2U);
  EXPECT_EQ(tof->Value32(0x4004) >> 24, 1U) << "the sensor's frame-sync source";
  const auto& triggered = tof->tof_frames();
  ASSERT_GE(triggered.size(), 4u);
  for (size_t n = 0; n < triggered.size(); ++n) {
    EXPECT_EQ(triggered[n].bank, n % 4) << "triggered frame " << n;
  }

  // A second call numbers its frames from 20,000. An id of no built-in sequence changes nothing;
  // the filter refuses it inside, the command's row hands no result back to the host.
  ASSERT_NO_FATAL_FAILURE(BuiltinSequence(101));
  RunFrames(20);
  ExpectBanksNumberedFrom(20000);
  const size_t before = tof->tof_frames().size();
  ASSERT_NO_FATAL_FAILURE(BuiltinSequence(105));
  RunFrames(20);
  ExpectBanksNumberedFrom(20000);
  EXPECT_EQ(tof->tof_frames().size(), before) << "a frame sync came of it";
}

}  // namespace
