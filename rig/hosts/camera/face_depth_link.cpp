/*
 * Starts and stops the infrared channel through the camera client, then answers timing questions
 * from logs that the peer boards keep. The queries rebuild their lists from those logs at each
 * call, so their answers change as the board runs. Overlaps and ScansEverySecond work on Scans,
 * while LimitFrame matches Pulses to FrameStarts by exact time, which relies on the logs sharing
 * one clock.
 */
#include "rig/hosts/camera/face_depth_link.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/wire.h"
#include "q6isp/wire/channel_config_commands.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/projector_commands.h"
#include "q6isp/wire/stream_commands.h"
#include "rig/hosts/camera/board172_streams.h"
#include "zizov/wire/camera_link.h"

namespace rig {
namespace {

using namespace q6isp::wire;
using Kind = FrameHost::Kind;
namespace link = spu::camera_link;

/// The infrared camera's preview, 1104 x 1312.
constexpr uint32_t kPreview = 0;

}  // namespace

std::string FaceDepthLink::Stream() {
  CameraClient& client = peers_.client();
  const uint32_t word = CameraClient::ChannelWord(kChannel);
  const auto done = [&](uint16_t id, const auto& record) {
    return client.Channel(id, word, record).status == Status::kDone;
  };
  sCIspCmdChValue32 select{};
  select.value = kPreview;
  if (!done(CISP_CMD_CH_CAMERA_CONFIG_SELECT, select)) return "CISP_CMD_CH_CAMERA_CONFIG_SELECT";
  sCIspCmdChValue32 ceiling{};
  // The rate is 8.8 fixed point, so 30 frames a second is sent as 30 x 256 = 7680, the same form
  // that PulseLimit takes.
  ceiling.value = kFramesPerSecond << 8;
  if (!done(CISP_CMD_CH_AE_FRAME_RATE_MAX_SET, ceiling)) return "CISP_CMD_CH_AE_FRAME_RATE_MAX_SET";
  Board172Streams streams(peers_.board172(), client, frames_);
  for (const Kind kind : {Kind::kMetadata, Kind::kRaw}) {
    // The buffer size comes from the pool report. A size of 0 has to stop here, because FrameHost
    // takes 0 to mean a pool that was not lent to.
    const uint32_t bytes = streams.ReportedPoolBytes(kChannel, kind);
    if (bytes == 0) return "a pool report with host metadata and raw";
    frames_.Lend(kChannel, kind, bytes);
  }
  sCIspCmdChProjectorLUTEntryParam dot{};
  dot.entry = 0;
  dot.currents[0] = kDotCurrent;
  dot.currents[1] = kDotCurrent;
  dot.widths[0] = kDotWidth;
  dot.widths[1] = kDotWidth;
  sCIspCmdChProjectorLUTEntryParam flood{};
  flood.entry = 1;
  flood.currents[2] = kFloodCurrent;
  flood.widths[2] = kFloodWidth;
  if (!done(CISP_CMD_CH_PROJECTOR_LUT_ENTRY_PARAM_SET, dot) ||
      !done(CISP_CMD_CH_PROJECTOR_LUT_ENTRY_PARAM_SET, flood)) {
    return "CISP_CMD_CH_PROJECTOR_LUT_ENTRY_PARAM_SET";
  }
  // Entry 1 once, entry 0 three times; 64 ends the sequence.
  sCIspCmdChProjectorSequenceSet sequence{};
  sequence.entries[0] = 1;
  sequence.entries[1] = 0;
  sequence.entries[2] = kProjectorSequenceLength;
  sequence.values[0] = 1;
  sequence.values[1] = 3;
  if (!done(CISP_CMD_CH_PROJECTOR_SEQUENCE_SET, sequence))
    return "CISP_CMD_CH_PROJECTOR_SEQUENCE_SET";
  if (!done(CISP_CMD_CH_LED_TORCH_ON, sCIspCmdChValue32{})) return "CISP_CMD_CH_LED_TORCH_ON";
  if (client.Channel(CISP_CMD_CH_START, word).status != Status::kDone) return "CISP_CMD_CH_START";
  if (client.Channel(CISP_CMD_CH_AE_START, word).status != Status::kDone) {
    return "CISP_CMD_CH_AE_START";
  }
  return {};
}

bool FaceDepthLink::Stop() {
  return peers_.client().Channel(CISP_CMD_CH_STOP, CameraClient::ChannelWord(kChannel)).status ==
         Status::kDone;
}

std::vector<FaceDepthLink::Signal> FaceDepthLink::Signals() const {
  std::vector<Signal> signals;
  for (const auto& [at, message] :
       peers_.Messages(PeerBoard::Link::kFaceDepth, PeerBoard::kToHub)) {
    if (message.type != link::type::kHalvexMessage) continue;
    // A payload that does not load as a ProjectorSignal is skipped, and the fixed-length copy
    // below relies on that.
    const std::optional<link::ProjectorSignal> signal =
        base::Load<link::ProjectorSignal>(message.payload);
    if (!signal) continue;
    signals.push_back({.at = at,
                       .camera_us = signal->time,
                       .two = signal->two,
                       .state = signal->state,
                       .phase = signal->phase,
                       .value = signal->value,
                       .payload = {message.payload.begin(),
                                   message.payload.begin() + sizeof(link::ProjectorSignal)}});
  }
  return signals;
}

std::vector<FaceDepthLink::Pulse> FaceDepthLink::Pulses() const {
  std::vector<Pulse> pulses;
  // Pairs the chip's on and off events. Time::max() marks a pulse as still open: an off event
  // closes the newest pulse only while it carries that mark, so an off without an on is ignored.
  for (const camera::DastroChip::Emission& e : peers_.board172().projector().emissions()) {
    if (e.on) {
      pulses.push_back(
          {.on = e.at, .off = Time::max(), .iout0 = e.iout0, .iout1 = e.iout1, .iout2 = e.iout2});
    } else if (!pulses.empty() && pulses.back().off == Time::max()) {
      pulses.back().off = e.at;
    }
  }
  if (!pulses.empty() && pulses.back().off == Time::max()) {
    pulses.back().off = peers_.camera().board().now();
  }
  return pulses;
}

std::vector<std::pair<Time, Time>> FaceDepthLink::Scans(Time from) const {
  std::vector<std::pair<Time, Time>> scans;
  for (const auto& scan : peers_.aop().proximity().measurement_times()) {
    if (scan.first >= from) scans.push_back(scan);
  }
  return scans;
}

size_t FaceDepthLink::Overlaps(Time from) const {
  const std::vector<Pulse> pulses = Pulses();
  size_t overlaps = 0;
  for (const auto& [start, end] : Scans(from)) {
    for (const Pulse& pulse : pulses) {
      // Both tests are strict: with a pulse from 100 to 900, a scan that begins at 900 does not
      // overlap and one that begins at 899 does. The break counts a scan once however many pulses
      // it meets.
      if (pulse.on < end && start < pulse.off) {
        ++overlaps;
        break;
      }
    }
  }
  return overlaps;
}

bool FaceDepthLink::ScansEverySecond(Time from) const {
  const Time now = peers_.camera().board().now();
  const std::vector<std::pair<Time, Time>> scans = Scans(from);
  // Only complete seconds are judged: 3.5 s after `from`, three windows are checked and the last
  // half second is left out. With less than one second the answer is true.
  for (Time second = from; second + std::chrono::seconds(1) <= now;
       second += std::chrono::seconds(1)) {
    bool seen = false;
    for (const auto& scan : scans)
      seen |= scan.first >= second && scan.first < second + std::chrono::seconds(1);
    if (!seen) return false;
  }
  return true;
}

std::vector<Time> FaceDepthLink::FrameStarts() const {
  std::vector<Time> starts;
  for (const auto& frame : peers_.board172().sensor(kChannel).frames())
    starts.push_back(frame.start);
  return starts;
}

size_t FaceDepthLink::FrameAt(Time at) const {
  const std::vector<Time> starts = FrameStarts();
  // Index 0 is also the answer when there are no frames or `at` precedes the first. With starts at
  // 0, 33 and 66 ms, 40 ms gives 1.
  size_t frame = 0;
  while (frame + 1 < starts.size() && starts[frame + 1] <= at) ++frame;
  return frame;
}

std::optional<size_t> FaceDepthLink::LimitFrame(size_t first) const {
  const std::vector<Time> starts = FrameStarts();
  const std::vector<Pulse> pulses = Pulses();
  const uint32_t limit = DotLimit();
  uint32_t counted = 0;
  for (size_t frame = first; frame < starts.size(); ++frame) {
    const auto pulse =
        std::ranges::find_if(pulses, [&](const Pulse& p) { return p.off == starts[frame]; });
    // A frame with no pulse ending exactly at its start ends the search without an answer; it is
    // not skipped.
    if (pulse == pulses.end()) return std::nullopt;
    // The count rises before the dot test, so flood frames are counted but not returned. With a
    // limit of 121 and `first` 0, the answer is frame 120 if its pulse is a dot, else the next dot
    // frame.
    if (++counted >= limit && pulse->dot()) return frame;
  }
  return std::nullopt;
}

uint32_t FaceDepthLink::DotLimit() {
  return PulseLimit(kDotWidth, kBothDotsWeight, kFramesPerSecond << 8);
}

uint32_t FaceDepthLink::FloodLimit() {
  return PulseLimit(kFloodWidth, kFloodWeight, kFramesPerSecond << 8);
}

uint32_t FaceDepthLink::PulseLimit(uint32_t width, uint32_t weight, uint32_t rate) {
  // The first factor is widened so that the product is formed in 64 bits: the dot's 900 x 7680 x
  // 3914 = 27,053,568,000 exceeds 32. That gives q = 2853, a factor of about 4.05 and a limit of
  // 121; the flood's q of 16,356 gives 1246. A zero product avoids the division and ends as limit
  // 0.
  const uint64_t product = uint64_t{width} * rate * weight;
  const uint64_t q = product == 0 ? 0 : 77'205'544'554'455ull / product;
  const double f = std::pow(static_cast<double>(static_cast<float>(q)) / 1000.0, 4.0 / 3.0);
  return static_cast<uint32_t>((rate * f + 128.0) / 256.0);
}

}  // namespace rig
