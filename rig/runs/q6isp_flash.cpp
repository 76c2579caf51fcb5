// Board 174's rear flash, the LM3566 pair on I2C bus 3 (0x63 and 0x67), behind the wide camera
// (IMX343A on channel 0) set up but not streaming. Judged by the chip models' registers and logs
// and the host's answers, against values worked out here.
#include "rig/runs/q6isp_flash.h"

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "base/wire.h"
#include "q6isp/drivers/STROBE/wire/lm3566_tables.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/flash_commands.h"
#include "q6isp/wire/stream_commands.h"
#include "rig/devices/camera/calibration/board174_modules.h"
#include "rig/devices/camera/sensors/imx343/imx343_model.h"
#include "rig/devices/camera/strobes/lm3566_chip.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/camera/sensor_placement.h"

namespace rig {
namespace {

using namespace q6isp::wire;
using namespace std::chrono_literals;

constexpr uint32_t kWideChannel = 0, kConfiguration = 8, kPixelFrequencyIndex = 1;
constexpr unsigned kFlashBus = 3;
constexpr uint64_t kTriggerPin = 0x2'2BAE'800C;
constexpr unsigned kMsBESetupSource = 27;

/// A channel command of two 16-bit values at bytes 12 and 14.
struct TwoWords {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> first;
  Le<uint16_t> second;
};
static_assert(sizeof(TwoWords) == 16);
/// One 32-bit value at byte 12.
struct OneWord {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> value;
};
static_assert(sizeof(OneWord) == 16);
/// The colour configuration with room for a table of 71 rows after byte 18.
struct ColorTable {
  sCIspCmdChLEDColorConfigParamsSet head;
  q6isp::strobe::sColorRow rows[71];
};

size_t Occurrences(const std::string& text, std::string_view what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

class FlashBench {
  using Answer = CameraClient::ChannelAnswer;

 public:
  explicit FlashBench(const Options& options) : board(options) {
    camera.configuration().OnGo(kMsBESetupSource,
                                [](const camera::ConfigurationBlock::LatchedGo&) {});
    wide_chip.SetOtpImage(camera::board174::WideNvm());
    camera.i2c_bus(kFlashBus).Attach(0x63, primary);
    camera.i2c_bus(kFlashBus).Attach(0x67, secondary);
  }

  const std::string& log() { return camera.host().log().text(); }

  template <typename Record>
  Answer Command(uint16_t id, const Record& record) {
    return client.Channel(id, CameraClient::ChannelWord(kWideChannel), record);
  }
  Answer Command(uint16_t id) {
    return client.Channel(id, CameraClient::ChannelWord(kWideChannel));
  }

  /// Boots and starts the system, then selects the wide camera's configuration 8, which sets the
  /// channel up: its sensor probed, and its strobe. Answers whether each command was done.
  bool SetUp() {
    camera.Boot();
    client.AwaitReady();
    board.RunUntil([&] { return log().find("[ISP] CTRL READY\n") != std::string::npos; }, 10s,
                   "the controller's ready line");
    bool done = client.Call(CISP_CMD_RPC_ENABLE, WordCommand{.value = 1}).status == Status::kDone;
    done &= client.Call(CISP_CMD_START, StartStopCommand{}).status == Status::kDone;
    sCIspCmdChValue32 value{};
    value.value = kPixelFrequencyIndex;
    done &= Command(CISP_CMD_CH_CAMERA_PIX_FREQ_SELECT, value).status == Status::kDone;
    value.value = kConfiguration;
    done &= Command(CISP_CMD_CH_CAMERA_CONFIG_SELECT, value).status == Status::kDone;
    board.RunFor(20ms);
    return done;
  }
  uint32_t Pin() { return board.bus().Read32(kTriggerPin); }

  Board board;
  CameraBoard camera{board, "q6isp"};
  CameraClient client{camera.host()};
  camera::sensors::Imx343 wide_chip{board};
  PlacedSensor wide_placed{camera, wide_chip, Board174Channel0(camera)};
  camera::Lm3566Chip primary{board};
  camera::Lm3566Chip secondary{board};
};

/// 25 mA of torch at most: CPre (0x2200, 49 + 1 mA) scaled to 24 and 0 mA, code 0x10 and none.
void LimitedTorch(Run& run) {
  FlashBench bench(run.board().options());
  run.Measure(bench.board);
  const bool set_up = bench.SetUp();
  const bool bound = bench.log().find("Reset: ntcVoltage: 400 mV\n") != std::string::npos;
  const size_t low_before = Occurrences(
      bench.log(), "LEDConvertCurrentToTorchRegister: inputmAmps: 0x00000000, value is < 1mA\n");
  const Status limit =
      bench.Command(CISP_CMD_CH_LED_TORCH_MAX_CURR_SET, TwoWords{.first = 0, .second = 0x1900})
          .status;
  const Status on = bench.Command(CISP_CMD_CH_LED_TORCH_ON, OneWord{.value = 255}).status;
  bench.board.RunFor(5ms);
  bool chips = true;
  for (camera::Lm3566Chip* chip : {&bench.primary, &bench.secondary}) {
    const std::vector<uint8_t> ntc = chip->ValuesOf(0x09);
    chips &= (*chip)[0x05] == 0x10 && (*chip)[0x06] == 0x00 && (*chip)[0x01] == 0x19 &&
             (*chip)[0x02] == 0x69 && !ntc.empty() && ntc.back() == 0x05;
  }
  const size_t low =
      Occurrences(bench.log(),
                  "LEDConvertCurrentToTorchRegister: inputmAmps: 0x00000000, value is < 1mA\n") -
      low_before;
  // The reply's two currents at bytes 12 and 14.
  const auto currents = bench.Command(CISP_CMD_CH_LED_TORCH_CURRENTS_GET, TwoWords{});
  const uint16_t cool = currents.At<uint16_t>(12);
  const uint16_t warm = currents.At<uint16_t>(14);
  const Status off = bench.Command(CISP_CMD_CH_LED_TORCH_OFF).status;
  bench.board.RunFor(5ms);
  const bool idle =
      bench.primary[0x01] == 0x20 && bench.secondary[0x01] == 0x20 && bench.Pin() == 0;
  run.Check("rear torch, limited to 25 mA",
            Format("10 00, 0x19 %s; %u+%u mA; off %s", chips ? "both" : "WRONG", unsigned{cool},
                   unsigned{warm}, idle ? "idle" : "LIT"),
            set_up && bound && limit == Status::kDone && on == Status::kDone && chips && low == 1 &&
                currents.status == Status::kDone && cool == 46 && warm == 2 &&
                off == Status::kDone && idle);
}

/// A thermal fault of the primary chip, then a host's table of 71 rows, which the driver refuses.
void NtcAndRefusedTable(Run& run) {
  FlashBench bench(run.board().options());
  run.Measure(bench.board);
  const bool set_up = bench.SetUp();
  bench.primary.SetFlags(0x00, 0x01);
  const auto ntc = bench.Command(CISP_CMD_CH_LED_NTC_STATUS_GET, OneWord{});
  const bool line = bench.log().find("Strobe Error: 0x0001  ThermalFault\n") != std::string::npos;
  ColorTable table{};
  table.head.values[0] = 3500;
  table.head.values[1] = 5000;
  table.head.values[2] = 71;
  for (size_t i = 0; i < 71; ++i) table.rows[i] = q6isp::strobe::lm3566::kColorTable[i % 61];
  const auto refused = bench.Command(CISP_CMD_CH_LED_COLOR_CONFIG_PARAMS_SET, table);
  bench.board.RunFor(5ms);
  const bool kept = bench.log().find("71 rows refused") != std::string::npos;
  // The torch still takes the built-in table's CPre: 0x2200 at the default limits.
  (void)bench.Command(CISP_CMD_CH_LED_TORCH_ON, OneWord{.value = 255});
  bench.board.RunFor(5ms);
  const bool builtin = bench.primary[0x05] == 0x22 && bench.primary[0x06] == 0x00;
  run.Check(
      "NTC status, a refused colour table",
      Format("NTC %u, table of 71 %s, torch %02X %02X", unsigned{ntc.At<uint8_t>(12)},
             kept ? "refused" : "TAKEN", bench.primary[0x05], bench.primary[0x06]),
      set_up && ntc.status == Status::kDone && ntc.At<uint8_t>(12) == 1 && line && kept && builtin);
  (void)refused;
}

}  // namespace

void FlashRows(Run& run) {
  LimitedTorch(run);
  NtcAndRefusedTable(run);
  run.Measure(run.board());
}

}  // namespace rig
