// The camera and the real aopfw on one board, for the links' scenarios: the peer board booted,
// and helpers to place the links as the host does, to read the motion-capture filter's counters
// from the debug agent, and to hold the snooped records against the hub's and the world's truth.
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rig/hosts/camera/frame_host.h"
#include "rig/hosts/camera/peer_board.h"
#include "rig/hosts/camera/peer_motion.h"
#include "rig/hosts/vrn/debug_client.h"
#include "rig/testing/scenario.h"
#include "zizov/wire/camera_link.h"

namespace aop_test {

using namespace std::chrono_literals;
using rig::PeerBoard;
using Link = PeerBoard::Link;
namespace link = spu::camera_link;

using rig::CaptureInfo;
using rig::SnoopedSample;

class AopScenario : public rig::Scenario {
 protected:
  void SetUp() override;

  /// START in mode 0, the back channel's notifications on first.
  void StartSystem();
  /// Channel 0 (the IMX503, configuration 0) streaming: host metadata and sensor raw lent in the
  /// sizes the pool report gives, CH_START, AE and AWB; the frame host takes "BUF_T2H" first.
  /// The host-metadata `sections` are switched on first, and the metadata pool set to the size
  /// that they make, as the host's driver does.
  void StreamChannel0(std::initializer_list<uint16_t> sections = {});
  /// Places all three links in the host's order and checks every status.
  void PlaceLinks();
  /// Runs until the hub's first motion sample is on ring A: the fusion sends none before its
  /// first gyro-bias record, a second or so at rest.
  void AwaitMotion();
  /// The filter's counters, from its `Info`.
  CaptureInfo Info();
  /// The motion samples snooped on ring A so far, in order.
  std::vector<SnoopedSample> Samples() const;
  /// The camera's log since the scenario began.
  std::string Log();
  size_t Occurrences(std::string_view text);
  /// The first bias record's time on the hub, from report 29 of "tza", in µs; ~0 when none.
  uint64_t FirstBiasRecord();
  /// Asks the hub for report 29 on "tza", as the host's driver does to learn of the bias.
  void WatchBias();

  PeerBoard peers{board};
  rig::DebugClient debug{peers.camera().host()};
  std::optional<rig::FrameHost> frames;
};

}  // namespace aop_test
