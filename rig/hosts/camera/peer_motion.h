// What the motion link shows from outside: the motion-capture filter's counters as its `Info`
// prints them, the samples that the hub published on ring A, the attitudes that the camera printed
// for each sample it decoded, and the angle between two attitudes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rig/hosts/camera/peer_board.h"
#include "rig/hosts/vrn/debug_client.h"
#include "zizov/wire/motion_packet.h"

namespace rig {

/// The motion-capture filter's object in the camera's debug tree.
inline constexpr std::string_view kMotionCaptureObject = "FlowMotionCaptureAOP";

/// What the motion-capture filter tells of itself.
struct CaptureInfo {
  uint32_t received = 0;
  uint32_t skipped = 0;
  uint32_t continuous = 0;
  uint32_t errors = 0;
  int started = 0;
  double min_interval = 0;  ///< µs.
  double max_interval = 0;
  bool complete = false;  ///< Every line was there.
  std::string text;
};
CaptureInfo ReadCaptureInfo(DebugClient& debug);

/// A motion sample as the hub published it on ring A.
struct SnoopedSample {
  Time at;
  uint16_t sequence;
  spu::camera_link::OISMotionPacket packet;
};
std::vector<SnoopedSample> SnoopedSamples(const PeerBoard& peers);

/// A unit quaternion, w first.
using Attitude = std::array<double, 4>;
/// The attitudes that the camera printed for each sample while its log flag's bit 1 is set:
/// `label` is "Attitude" or "Predicted".
std::vector<Attitude> PrintedAttitudes(std::string_view log, std::string_view label);
/// A sample's attitude or its prediction, w first.
Attitude AttitudeOf(const spu::camera_link::OISMotionPacket& packet, bool predicted = false);
/// The angle of the rotation between two attitudes, degrees.
double AngleBetween(const Attitude& a, const Attitude& b);
/// The lens shift that a stabiliser asks for the rotation from attitude `from` to `to` (in the
/// frame of `from`), in the unit of `focal`, x then y: the optical axis through the rotation onto
/// the image plane,
/// -f R[1][2] / R[2][2] and -f R[0][2] / R[2][2], R the rotation's matrix in the hub's attitude
/// convention (the first two image axes swapped against the attitude's).
std::array<double, 2> ProjectedShift(const Attitude& from, const Attitude& to, double focal);

uint64_t Microseconds(Time time);

}  // namespace rig
