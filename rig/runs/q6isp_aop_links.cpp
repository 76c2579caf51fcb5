// I2C through the hub, judged by the temperature chip on the hub's bus 0 (its transfer log and
// registers) and by the ring snoop's times of each request and its reply; the projector's
// temperature, judged by the chip's latched code; the face-depth link on the infrared camera,
// judged by the projector chip's pulses, the hub's proximity scans and the driver's pulse limit
// in closed form.
#include "rig/runs/q6isp_aop_links.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "q6isp/wire/capture_sync_commands.h"
#include "q6isp/wire/command.h"
#include "rig/board/failure.h"
#include "rig/devices/aop/temperature_chip.h"
#include "rig/hosts/camera/face_depth_link.h"
#include "rig/hosts/vrn/debug_client.h"
#include "vrn/wire/debug.h"

namespace rig {
namespace {

using namespace q6isp::wire;
using namespace std::chrono_literals;
using Link = PeerBoard::Link;
namespace link = spu::camera_link;

constexpr uint32_t kI2cReadProperty = 2309, kI2cWriteProperty = 2310;
constexpr uint8_t kBaselineRegister = 0x0F, kConversionRegister = 0x32, kStorageRegister = 0x88;
constexpr int kReads = 100;
constexpr double kChipCelsius = 58.4;
/// The face-depth projector's driver on board 172.
constexpr char kProjectorName[] = "FrontIRStrobe";

size_t Occurrences(std::string_view text, std::string_view what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

Status Property(PeerBoard& peers, uint32_t property, uint32_t value) {
  sCIspCmdChProperty command{};
  command.property = property;
  command.value = value;
  return peers.client().Channel(CISP_CMD_CH_PROPERTY_WRITE, 0, command).status;
}

/// The longest time from a control request on ring B to its reply on ring A, by the snoop.
std::optional<Duration> WorstExchange(PeerBoard& peers, size_t& pairs) {
  std::map<uint16_t, Time> asked;
  for (const auto& [at, message] : peers.Messages(Link::kControl, PeerBoard::kToHub)) {
    if (message.type == link::type::kI2cRead) asked[message.sequence] = at;
  }
  Duration worst{};
  pairs = 0;
  for (const auto& [at, message] : peers.Messages(Link::kControl, PeerBoard::kToCamera)) {
    if (message.type != link::type::kI2cReadReply) continue;
    const auto found = asked.find(message.sequence);
    if (found == asked.end()) return std::nullopt;
    worst = std::max(worst, at - found->second);
    ++pairs;
  }
  return worst;
}

void I2cThroughTheHub(RowGroup& group, PeerBoard& peers) {
  HubTemperatureChip& chip = peers.aop().buses().temperature_chip();
  Board& board = peers.camera().board();
  const std::string& log = peers.camera().host().log().text();
  const size_t from = log.size();
  chip.ClearTransfers();
  peers.snoop().Clear();
  int done = 0;
  for (int i = 0; i < kReads; ++i)
    done += Property(peers, kI2cReadProperty, 0x000F) == Status::kDone;
  board.RunFor(5ms);
  const std::string_view reads(std::string_view(log).substr(from));
  const size_t answered = Occurrences(reads, "SendI2CReadMsgToAOP() return = 0, readData = 20\n");
  const bool quiet = Occurrences(reads, "Timeout waiting for VUZ response") == 0 &&
                     Occurrences(reads, "I2CRead used") == 0;
  size_t baseline_reads = 0;
  for (const HubTemperatureChip::Transfer& t : chip.transfers()) {
    baseline_reads += t.read && t.reg == kBaselineRegister &&
                      t.bytes == std::vector<uint8_t>{HubTemperatureChip::kBaseline};
  }
  size_t pairs = 0;
  const std::optional<Duration> worst = WorstExchange(peers, pairs);

  const size_t before_write = log.size();
  const bool written = Property(peers, kI2cWriteProperty, 0x3C) == Status::kDone;
  board.RunFor(5ms);
  const bool logged = Occurrences(std::string_view(log).substr(before_write),
                                  "SendI2CWriteMsgToAOP() return = 0, writeData = 60\n") == 1;
  const uint8_t storage = chip[kStorageRegister];
  const double worst_ms = worst ? std::chrono::duration<double, std::milli>(*worst).count() : -1.0;
  group.Check("I2C through the hub",
              Format("%zu reads of 20, worst %.1f ms; 0x88 = 0x%02X", answered, worst_ms, storage),
              done == kReads && answered == kReads && quiet && baseline_reads == kReads &&
                  chip.ReadsOf(kBaselineRegister).size() == kReads && worst && pairs == kReads &&
                  *worst <= 2ms && written && logged && storage == 0x3C);
}

void ProjectorTemperature(RowGroup& group, PeerBoard& peers) {
  HubTemperatureChip& chip = peers.aop().buses().temperature_chip();
  chip.SetCelsius(kChipCelsius);
  DebugClient debug(peers.camera().host());
  const std::optional<DebugClient::Object> projector = debug.Find(kProjectorName);
  const std::string& log = peers.camera().host().log().text();
  const size_t from = log.size();
  chip.ClearTransfers();
  if (projector) {
    (void)debug.Call(vrn::wire::DebugCommand::kSpecialFn,
                     vrn::wire::DebugSpecialFn{projector->handle, {8, 5, 0, 0}});
  }
  peers.camera().board().RunFor(5ms);
  int celsius = -1;
  const size_t at = log.find("TUKKO temp: ", from);
  if (at != std::string::npos) (void)std::sscanf(log.c_str() + at, "TUKKO temp: %d C.", &celsius);
  // What the chip latched, read back as the driver's closed form would: 30 + (code - baseline) x
  // 2.58.
  std::optional<uint8_t> code;
  bool started = false, polled_1ms = true;  // A 1 ms wait on the 1 ms tick, and the link.
  std::optional<Time> last_poll;
  for (const HubTemperatureChip::Transfer& t : chip.transfers()) {
    if (!t.read && t.reg == kConversionRegister && t.bytes == std::vector<uint8_t>{0x80})
      started = true;
    if (!t.read || t.reg != kConversionRegister || t.bytes.empty()) continue;
    if (last_poll) polled_1ms &= t.start - *last_poll > 500us && t.start - *last_poll < 2500us;
    last_poll = t.start;
    code = t.bytes[0];
  }
  const double chip_celsius =
      code ? 30.0 + (int{*code & 0x3F} - int{HubTemperatureChip::kBaseline}) * 2.58 : 0.0;
  group.Check(
      "projector temperature", Format("%d C over the link; chip %.2f C", celsius, chip_celsius),
      projector && code && started && polled_1ms && (*code & 0x40) == 0 &&
          celsius == static_cast<int>(chip_celsius) && std::abs(chip_celsius - 58.38) < 0.005);
}

/// Runs until `text` stands in the camera's log `count` times; whether it came within `timeout`.
bool AwaitLine(PeerBoard& peers, std::string_view text, Duration timeout, size_t count = 1) {
  Board& board = peers.camera().board();
  const Time due = board.now() + timeout;
  while (Occurrences(peers.camera().host().log().text(), text) < count) {
    if (board.now() >= due) return false;
    board.RunFor(1ms);
  }
  return true;
}

/// Two seconds of the infrared camera with its pattern: the hub scans every second, in the
/// windows the projector gives it, never over a pulse.
void ScansBesidePulses(RowGroup& group, PeerBoard& peers, FaceDepthLink& link, bool streaming) {
  Board& board = peers.camera().board();
  const Time from = board.now();
  constexpr auto kSpan = 2s;
  board.RunFor(kSpan);
  size_t pulses = 0;
  for (const FaceDepthLink::Pulse& pulse : link.Pulses()) pulses += pulse.on >= from;
  const size_t scans = link.Scans(from).size();
  const size_t over = link.Overlaps(from);
  group.Check("scans beside pulses", Format("%zu scans, %zu over an emission", scans, over),
              streaming && pulses >= size_t(kSpan.count()) * FaceDepthLink::kFramesPerSecond - 2 &&
                  scans >= size_t(kSpan.count()) && over == 0 && link.ScansEverySecond(from));
}

/// A cover on the hub's proximity sensor: at the frame that reaches the dot's pulse limit the
/// projector goes into protection mode (the request of that frame still fires, then only a
/// reduced dot or flood one frame in eleven), and the cover's removal brings the pattern back.
void PocketStopsProjector(RowGroup& group, PeerBoard& peers, FaceDepthLink& link) {
  Board& board = peers.camera().board();
  constexpr std::string_view kDetected = "FrontIR: Brevant in pocket state detected\n";
  constexpr std::string_view kOff = "Pulses exceed limit. Projector Off.";
  constexpr std::string_view kBackOn = "Pulses resumed. Projector Back On.";
  const std::string& log = peers.camera().host().log().text();
  const size_t detected_before = Occurrences(log, kDetected);
  peers.aop().proximity().Cover(true);
  const bool detected = AwaitLine(peers, kDetected, 1s, detected_before + 1);
  const Time detected_at = board.now();
  const bool off = detected && AwaitLine(peers, kOff, 10s);
  const std::optional<size_t> limit_frame = link.LimitFrame(link.FrameAt(detected_at));
  const size_t off_frame = link.FrameAt(board.now());
  const bool at_limit = off && limit_frame && *limit_frame == off_frame;
  board.RunFor(1s);
  const Time off_start = link.FrameStarts().at(off_frame);
  size_t full_after = 0, reduced = 0, others = 0;
  for (const FaceDepthLink::Pulse& p : link.Pulses()) {
    if (p.on <= off_start) continue;
    if (p.reduced()) {
      ++reduced;
    } else if (full_after == 0 && reduced == 0) {
      ++full_after;
    } else {
      ++others;
    }
  }
  const Time uncovered = board.now();
  peers.aop().proximity().Cover(false);
  const bool back = AwaitLine(peers, kBackOn, 1s);
  board.RunFor(200ms);
  size_t again = 0;
  for (const FaceDepthLink::Pulse& p : link.Pulses()) again += p.on > uncovered && p.iout0 != 0;
  group.Check("pocket stops projector",
              Format("%s at the pulse limit, %s after uncover", at_limit ? "off" : "not off",
                     back && again > 0 ? "on" : "still off"),
              at_limit && full_after == 1 && reduced >= 2 && others == 0 && back && again >= 3);
}

void FaceDepthRows(RowGroup& group, PeerBoard& peers) {
  FrameHost frames(peers.camera().host());
  FaceDepthLink link(peers, frames);
  const bool streaming = link.Stream().empty();
  ScansBesidePulses(group, peers, link, streaming);
  PocketStopsProjector(group, peers, link);
  (void)link.Stop();
}

}  // namespace

void AopLinkRows(RowGroup& group, PeerBoard& peers) {
  I2cThroughTheHub(group, peers);
  ProjectorTemperature(group, peers);
  FaceDepthRows(group, peers);
}

}  // namespace rig
