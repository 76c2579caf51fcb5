#include "rig/hosts/camera/peer_motion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace rig {
namespace {

namespace link = spu::camera_link;

/// Reads the value behind the constant text of `format` (up to its conversion).
template <typename T>
bool Scan(const std::string& text, const char* format, T* value) {
  const std::string_view head =
      std::string_view(format).substr(0, std::string_view(format).find('%'));
  const size_t at = text.find(head);
  return at != std::string::npos && std::sscanf(text.c_str() + at, format, value) == 1;
}

}  // namespace

CaptureInfo ReadCaptureInfo(DebugClient& debug) {
  CaptureInfo info;
  info.text = debug.Info(kMotionCaptureObject);
  const std::string& t = info.text;
  float min = 0, max = 0;
  info.complete = Scan(t, "receivedFrames is %u\n", &info.received) &&
                  Scan(t, "frameSkipped is %u\n", &info.skipped) &&
                  Scan(t, "detectContinousFrame is %u\n", &info.continuous) &&
                  Scan(t, "packetErrStat is %u\n", &info.errors) &&
                  Scan(t, "startReceiving is %d\n", &info.started) &&
                  Scan(t, "minInterval is %f\n", &min) && Scan(t, "maxInterval is %f\n", &max);
  info.min_interval = min;
  info.max_interval = max;
  return info;
}

std::vector<SnoopedSample> SnoopedSamples(const PeerBoard& peers) {
  std::vector<SnoopedSample> samples;
  for (const auto& [at, message] : peers.Messages(PeerBoard::Link::kMotion, PeerBoard::kToCamera)) {
    if (message.type != link::type::kMotionSample ||
        message.payload.size() < sizeof(link::OISMotionPacket))
      continue;
    samples.push_back({at, message.sequence, *base::Load<link::OISMotionPacket>(message.payload)});
  }
  return samples;
}

std::vector<Attitude> PrintedAttitudes(std::string_view log, std::string_view label) {
  // "Attitude   ( %8.8f %8.8f %8.8f %8.8f )\n": the label padded to 11 letters.
  std::string prefix(label);
  prefix.resize(11, ' ');
  prefix += "( ";
  std::vector<Attitude> found;
  const std::string text(log);
  for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
    if (at > 0 && text[at - 1] != '\n') continue;
    Attitude q{};
    if (std::sscanf(text.c_str() + at + prefix.size(), "%lf %lf %lf %lf", &q[0], &q[1], &q[2],
                    &q[3]) == 4)
      found.push_back(q);
  }
  return found;
}

Attitude AttitudeOf(const link::OISMotionPacket& packet, bool predicted) {
  const auto& q = predicted ? packet.predicted : packet.attitude;  // x, y, z, w
  return {double(q[3]), double(q[0]), double(q[1]), double(q[2])};
}

double AngleBetween(const Attitude& a, const Attitude& b) {
  // The rotation from a to b, conj(a) * b, as 2 atan2(|v|, |w|): the arc cosine of a dot product
  // near 1 would lose about 0.003 degree to the packets' single precision at small angles.
  const auto& [aw, ax, ay, az] = a;
  const auto& [bw, bx, by, bz] = b;
  const double w = aw * bw + ax * bx + ay * by + az * bz;
  const double x = aw * bx - ax * bw - ay * bz + az * by;
  const double y = aw * by + ax * bz - ay * bw - az * bx;
  const double z = aw * bz - ax * by + ay * bx - az * bw;
  return 2 * std::atan2(std::hypot(x, y, z), std::fabs(w)) * 180 / std::numbers::pi;
}

std::array<double, 2> ProjectedShift(const Attitude& from, const Attitude& to, double focal) {
  // conj(from) * to: the rotation in the frame of `from`, w first.
  const double aw = from[0], ax = -from[1], ay = -from[2], az = -from[3];
  const auto& [bw, bx, by, bz] = to;
  const double w = aw * bw - ax * bx - ay * by - az * bz;
  const double x = aw * bx + ax * bw + ay * bz - az * by;
  const double y = aw * by - ax * bz + ay * bw + az * bx;
  const double z = aw * bz + ax * by - ay * bx + az * bw;
  const double r02 = 2 * (x * z - w * y);
  const double r12 = 2 * (y * z + w * x);
  const double r22 = 1 - 2 * (x * x + y * y);
  return {-focal * r12 / r22, -focal * r02 / r22};
}

uint64_t Microseconds(Time time) {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(time).count());
}

}  // namespace rig
