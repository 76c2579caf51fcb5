// Board 174's rear flash, the LM3566 pair on I2C bus 3 (0x63 and 0x67), behind the wide camera
// (IMX343A on channel 0), set up, or streaming for a flash request. Judged by the chip models'
// registers and logs and the host's answers, against values worked out here and the rig's own
// reading of the flash colours.
#include "rig/runs/q6isp_flash.h"

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/wire.h"
#include "q6isp/drivers/STROBE/wire/lm3566_tables.h"
#include "q6isp/wire/buffer_pool_commands.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/exposure_commands.h"
#include "q6isp/wire/flash_commands.h"
#include "q6isp/wire/stream_commands.h"
#include "rig/devices/camera/calibration/board174_modules.h"
#include "rig/devices/camera/scene/board174_grey_card.h"
#include "rig/devices/camera/scene/grey_card.h"
#include "rig/devices/camera/sensors/imx314/imx314_model.h"
#include "rig/devices/camera/sensors/imx343/imx343_model.h"
#include "rig/devices/camera/strobes/flash_color_reference.h"
#include "rig/devices/camera/strobes/lm3566_chip.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/camera/frame_host.h"
#include "rig/hosts/camera/sensor_placement.h"

namespace rig {
namespace {

using namespace q6isp::wire;
using namespace std::chrono_literals;

constexpr uint32_t kWideChannel = 0, kConfiguration = 8, kPixelFrequencyIndex = 1;
constexpr unsigned kFlashBus = 3;
constexpr uint64_t kTriggerPin = 0x2'2BAE'800C;
/// The front camera (IMX354 on the classic line) and its strobe's line, pin 6.
constexpr uint32_t kFrontChannel = 2;
constexpr uint64_t kFrontStrobePin = 0x2'2BAE'8008;
constexpr unsigned kMsBESetupSource = 27;
/// Configuration 8's frames: 2112 x 1512 RAW10 in 16-bit words, and the host metadata's buffer.
constexpr uint32_t kRawBytes = 4224 * 1512, kMetadataBytes = 17'024;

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
    wide_chip.SetPixelScene(&scene);
    wide_placed.feed().RequireArming();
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
  /// After `SetUp`: lends the wide camera's host metadata and raw buffers and starts it with
  /// exposure and white balance.
  bool Stream() {
    frames.emplace(camera.host());
    frames->Lend(kWideChannel, FrameHost::Kind::kMetadata, kMetadataBytes);
    frames->Lend(kWideChannel, FrameHost::Kind::kRaw, kRawBytes);
    bool done = true;
    for (const uint16_t id : {CISP_CMD_CH_START, CISP_CMD_CH_AE_START, CISP_CMD_CH_AWB_START}) {
      done &= Command(id).status == Status::kDone;
    }
    return done;
  }
  uint32_t Pin() { return board.bus().Read32(kTriggerPin); }

  Board board;
  CameraBoard camera{board, "q6isp"};
  CameraClient client{camera.host()};
  camera::GreyCard scene{camera::board174::kGreyCard};
  camera::sensors::Imx343 wide_chip{board};
  PlacedSensor wide_placed{camera, wide_chip, Board174Channel0(camera)};
  camera::Lm3566Chip primary{board};
  camera::Lm3566Chip secondary{board};
  std::optional<FrameHost> frames;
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

/// Sequence A of a pre-flash at code word `word` on one chip: the codes, the NTC off, the IVFM
/// byte, the enable with both LEDs and the NTC, the NTC on and its byte.
std::vector<std::vector<uint8_t>> PreflashSequence(uint16_t word) {
  return {{0x05, static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)},
          {0x09, 0x00},
          {0x02, 0x69},
          {0x01, 0x1B},
          {0x09, 0x01},
          {0x09, 0x45}};
}

/// Each write transaction of `chip` as its first register and the bytes written.
std::vector<std::vector<uint8_t>> Transactions(const camera::Lm3566Chip& chip) {
  std::vector<std::vector<uint8_t>> got;
  for (const camera::LoggedRegisterChip::RegisterWrite& write : chip.writes()) {
    std::vector<uint8_t> one{static_cast<uint8_t>(write.reg)};
    one.insert(one.end(), write.bytes.begin(), write.bytes.end());
    got.push_back(std::move(one));
  }
  return got;
}

/// A flash request (0x021C) on the streaming wide camera. Its first pre-flash fires at once: the
/// colour mapping's CPre for the frame record's white balance, which no white-balance result has
/// filled (0 K, level 0), on the primary and then the secondary chip, and the trigger pin. The
/// sequence goes on to the main flash only on a white-balance result, and the real image computes
/// none (no statistics reach the filters): for a second the chips hear nothing more, a second
/// request is refused, and the host's torch-off ends the pre-flash.
void RearFlashRequest(Run& run) {
  FlashBench bench(run.board().options());
  run.Measure(bench.board);
  bool done = bench.SetUp() && bench.Stream();
  bench.board.RunFor(200ms);
  bench.primary.ClearWrites();
  bench.secondary.ClearWrites();

  const camera::FlashChipReference chip = camera::Lm3566Reference();
  const uint16_t cpre = camera::MapTemperature(chip, 0, 0).pre;
  // The torch scale's currents of CPre's codes: at 50 mA together a pre-flash takes the codes as
  // they are, at the default limits.
  const auto milliamps = [&](unsigned code) {
    return static_cast<unsigned>(chip.torch_step * static_cast<float>(code) + chip.torch_base +
                                 0.5f);
  };
  const bool unscaled = milliamps(cpre >> 8) + milliamps(cpre & 0x7F) == 50;

  sCIspCmdChAEStrobeParamSet request{};
  done &= bench.Command(CISP_CMD_CH_AE_STROBE_PARAM_SET, request).status == Status::kDone;
  bench.board.RunFor(10ms);
  const std::vector<std::vector<uint8_t>> expected = PreflashSequence(cpre);
  const std::vector<std::vector<uint8_t>> primary = Transactions(bench.primary);
  const std::vector<std::vector<uint8_t>> secondary = Transactions(bench.secondary);
  const bool ordered = !bench.primary.writes().empty() && !bench.secondary.writes().empty() &&
                       bench.primary.writes().back().at < bench.secondary.writes().front().at;
  const uint32_t lit = bench.Pin();

  const size_t before = bench.primary.writes().size() + bench.secondary.writes().size();
  bench.board.RunFor(1s);
  const bool held = bench.primary.writes().size() + bench.secondary.writes().size() == before;
  const Status again = bench.Command(CISP_CMD_CH_AE_STROBE_PARAM_SET, request).status;
  const bool no_main = bench.primary.ValuesOf(0x01) == std::vector<uint8_t>{0x1B} &&
                       bench.secondary.ValuesOf(0x01) == std::vector<uint8_t>{0x1B};
  done &= bench.Command(CISP_CMD_CH_LED_TORCH_OFF).status == Status::kDone;
  bench.board.RunFor(5ms);
  const bool off = bench.primary[0x01] == 0x20 && bench.secondary[0x01] == 0x20 && bench.Pin() == 0;
  run.Check("rear flash request, pre-flash",
            Format("A %04X %s, pin 0x%02X, %s, again %s", unsigned{cpre},
                   primary == expected && secondary == expected && ordered ? "1st+2nd" : "WRONG",
                   lit, held ? "held" : "MOVED", again == Status::kFailed ? "refused" : "TAKEN"),
            done && unscaled && primary == expected && secondary == expected && ordered &&
                lit == 0x41 && held && again == Status::kFailed && no_main && off);
}

/// A flash request on the streaming front camera, whose strobe fires by pin 6 alone and only for
/// the main flash. Its sequence too waits in the first pre-flash for a white-balance result: the
/// pin is never set, and a second request is refused while the first runs.
void FrontFlashRequest(Run& run) {
  FlashBench bench(run.board().options());
  run.Measure(bench.board);
  camera::sensors::Imx314Model front{bench.board, camera::sensors::Imx314Model::Variant::kImx354};
  front.SetRevision(camera::board174::kFrontRevisionByte, camera::board174::kFrontRevision);
  front.SetOtp(camera::board174::FrontOtp());
  PlacedSensor front_placed{bench.camera, front, Board174Channel2(bench.camera)};
  front_placed.feed().RequireArming();
  const uint32_t word = CameraClient::ChannelWord(kFrontChannel);

  bool done = bench.SetUp();
  bench.frames.emplace(bench.camera.host());
  sCIspCmdChValue32 configuration{};
  done &= bench.client.Channel(CISP_CMD_CH_CAMERA_CONFIG_SELECT, word, configuration).status ==
          Status::kDone;
  // The pools' sizes as the image reports them.
  sCIspCmdChBufferPoolInfoGet report{};
  report.count = sCIspCmdChBufferPoolInfoGet::kMaxEntries;
  const auto pools = bench.client.Channel(CISP_CMD_CH_BUFFER_POOL_CONFIG_GET, word, report)
                         .As<sCIspCmdChBufferPoolInfoGet>();
  for (const FrameHost::Kind kind : {FrameHost::Kind::kMetadata, FrameHost::Kind::kRaw}) {
    uint32_t bytes = 0;
    for (uint32_t i = 0; i < pools.count && i < sCIspCmdChBufferPoolInfoGet::kMaxEntries; ++i) {
      if (pools.entries[i].index == FrameHost::HostPool(kFrontChannel, kind)) {
        bytes = pools.entries[i].size;
      }
    }
    if (bytes == 0) done = false;
    if (bytes != 0) bench.frames->Lend(kFrontChannel, kind, bytes);
  }
  for (const uint16_t id : {CISP_CMD_CH_START, CISP_CMD_CH_AE_START, CISP_CMD_CH_AWB_START}) {
    done &= bench.client.Channel(id, word).status == Status::kDone;
  }
  bench.board.RunFor(300ms);
  const size_t streamed = bench.frames->frames(kFrontChannel).size();

  sCIspCmdChAEStrobeParamSet request{};
  done &=
      bench.client.Channel(CISP_CMD_CH_AE_STROBE_PARAM_SET, word, request).status == Status::kDone;
  // Pin 6 every 10 ms for a second.
  bool fired = false;
  for (int n = 0; n < 100; ++n) {
    bench.board.RunFor(10ms);
    fired |= bench.board.bus().Read32(kFrontStrobePin) == 0x41;
  }
  const Status again = bench.client.Channel(CISP_CMD_CH_AE_STROBE_PARAM_SET, word, request).status;
  const bool streaming = bench.frames->frames(kFrontChannel).size() > streamed;
  run.Check("front flash request, pre-flash",
            Format("pin 6 %s for 1 s, again %s", fired ? "SET" : "clear",
                   again == Status::kFailed ? "refused" : "TAKEN"),
            done && streamed > 0 && streaming && !fired && again == Status::kFailed);
}

}  // namespace

void FlashRows(Run& run) {
  LimitedTorch(run);
  NtcAndRefusedTable(run);
  RearFlashRequest(run);
  FrontFlashRequest(run);
  run.Measure(run.board());
}

}  // namespace rig
