// A motion sample into a motion record: decoded fields, or the raw bytes when the filter passes
// samples on unread.
#include <algorithm>
#include <cstring>
#include <optional>

#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/MotionCapture/motion_link_wire.h"
#include "q6isp/service/MotionCaptureAOP/CMotionCaptureAOP.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"
#include "zizov/wire/motion_packet.h"

namespace cam = spu::camera_link;

namespace {

constexpr uint32_t kLogArrivals = 1u << 1;
constexpr uint8_t kLengthWithBias = 82, kLengthWithRotation = 94;

void PrintDecoded(const sMotionDataMeta& r, const cam::OISMotionPacket& sample) {
  const uint8_t length = sample.length;
  CLogger::Log("Attitude   ( %8.8f %8.8f %8.8f %8.8f )\n", r.attitude.w, r.attitude.x, r.attitude.y,
               r.attitude.z);
  CLogger::Log("Predicted  ( %8.8f %8.8f %8.8f %8.8f )\n", r.predictedAttitude.w,
               r.predictedAttitude.x, r.predictedAttitude.y, r.predictedAttitude.z);
  CLogger::Log("Gravity    ( %8.8f %8.8f %8.8f       )\n", static_cast<double>(r.gravity[0]),
               static_cast<double>(r.gravity[1]), static_cast<double>(r.gravity[2]));
  const double hz = IspTimestampFrequency();
  const double ispMs = static_cast<double>(r.ispTimeCode) * 1000.0 / hz;
  const auto pair = CEnvironment::instance != nullptr
                        ? CEnvironment::instance->ClockPairs().Latest()
                        : std::optional<vrn::ClockPairRing::Pair>();
  if (pair) {
    // A pair holds the ISP time in ticks and the always-on processor's in µs, read together.
    const double syncIspMs = static_cast<double>(pair->first) * 1000.0 / hz;
    const double syncAopMs = static_cast<double>(pair->second) / 1000.0;
    CLogger::Log("Sync Clock ISP %f VUZ %f ms\n", syncIspMs, syncAopMs);
    const double sampleAop = static_cast<double>(r.aopTimeStamp) / 1e6;
    const double sampleIsp =
        (syncIspMs + (static_cast<double>(r.aopTimeStamp) / 1000.0 - syncAopMs)) / 1000.0;
    const double now = static_cast<double>(IspTimeCodeGet()) / hz;
    CLogger::Log(
        "Sample Time in VUZ Clock %f sec, in ISP Clock %f sec, now %f, Delay by ISP %f "
        "ms\n",
        sampleAop, sampleIsp, now, ispMs - sampleIsp * 1000.0);
  } else {
    CLogger::Log("No Clock Sync Info between ISP and VUZ yet\n");
  }
  CLogger::Log("Acceleration TS %f ns Flag %d\n",
               static_cast<double>(uint64_t{sample.accelerometer_time}), r.accelerationFlags);
  CLogger::Log("Acceleration    ( %8.8f %8.8f %8.8f       )\n",
               static_cast<double>(r.acceleration[0]), static_cast<double>(r.acceleration[1]),
               static_cast<double>(r.acceleration[2]));
  if (length >= kLengthWithBias) CLogger::Log("Bias is %f\n", static_cast<double>(r.bias));
  if (length >= kLengthWithRotation) {
    CLogger::Log("Rotaion is %f, %f, %f\n", static_cast<double>(r.rotation[0]),
                 static_cast<double>(r.rotation[1]), static_cast<double>(r.rotation[2]));
  }
}

}  // namespace

void CMotionCaptureAOP::DecodeSample(const std::byte* bytes, size_t available, uint64_t passTime) {
  cam::OISMotionPacket sample{};
  std::memcpy(&sample, bytes, std::min(available, sizeof sample));
  sMotionDataMeta record{};
  record.ispTimeCode = passTime;
  record.aopTimeStamp = sample.timestamp;
  if (mcOutPackType != 0) {
    record.packType = kMotionPackDecoded;
    record.motionMode = sample.mode;
    record.attitude = motion_link::Widened(sample.attitude);
    record.predictedAttitude = motion_link::Widened(sample.predicted);
    for (int i = 0; i < 3; ++i) record.gravity[i] = sample.gravity[i];
    if (sample.length >= kLengthWithBias) {
      for (int i = 0; i < 3; ++i) record.acceleration[i] = sample.acceleration[i];
      record.accelerationFlags = sample.flags;
      record.bias = sample.quality;
      record.latencyMs = sample.prediction_ms;
    }
    if (sample.length >= kLengthWithRotation) {
      for (int i = 0; i < 3; ++i) record.rotation[i] = sample.rate[i];
    }
    procOutput(record, lastSequence_);
  } else {
    record.packType = kMotionPackRaw;
    std::memcpy(record.raw().data(), &sample, sMotionDataMeta::kRawSize);
    if (startReceiving > 0) procOutput(record, lastSequence_);
  }
  RestartNoMotionTimer();
  lastTime = passTime;
  if ((logFlag & kLogArrivals) != 0 && record.packType == kMotionPackDecoded) {
    PrintDecoded(record, sample);
  }
}
