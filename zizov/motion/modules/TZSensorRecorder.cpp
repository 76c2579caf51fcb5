/*
 * Turns a host command into running streams, and ring samples into numbered chunks for the host. A
 * command moves a stream's cursor, arms its event and sets its decimation; from then on the event
 * handlers read their rings from the cursor, scale the samples that are due to integer counts and
 * pass them to Record(). When a stream reports a block ready, Send() cuts it into chunks and the
 * stream restarts. The gyro records nothing until a bias is known, and the streams share one block
 * counter.
 */
#include "zizov/motion/modules/TZSensorRecorder.h"

#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "zizov/motion/events/TZLog.h"
#include "zizov/motion/modules/TZGyroFeeds.h"
#include "zizov/motion/modules/TZSensorFeeds.h"
#include "zizov/motion/service/TZSPUService.h"

namespace tz {
namespace {

/// Counts of a channel: g x 4096, deg/s x 16, (kPa - 90) x 4096 and (°C / 10) x 4096.
constexpr float kAccelerometerScale = 4096.0f, kGyroScale = 16.0f, kPressureScale = 4096.0f;
// Taken off before scaling to keep the counts small: 101.325 kPa becomes 11.325 x 4096, about
// 46387, instead of about 415027.
constexpr float kPressureOffset = 90.0f;  ///< kPa.

int32_t Counts(float value, float scale) { return base::SaturateCast<int32_t>(value * scale); }

/// The decimation that brings a sensor's rate down to the one asked for.
uint8_t Decimation(uint32_t rate, uint32_t sensor_rate) {
  // Without this case the quotient would be 0, the value that stops a stream.
  if (rate > sensor_rate) return 1;
  // Callers pass a rate of at least 2, so there is no division by zero and the largest quotient,
  // 200 / 2 = 100, fits the byte. It rounds down: 30 Hz asked of 100 gives 3, about 33 Hz.
  return static_cast<uint8_t>(sensor_rate / rate);
}

}  // namespace

void TZSensorRecorder::start(RunLoop& loop, TZSPUService& service) {
  service_ = &service;
  accelerometer_event_.subscribeOn<&TZSensorRecorder::OnAccelerometer>(loop, this);
  gyro_event_.subscribeOn<&TZSensorRecorder::OnGyro>(loop, this);
  bias_event_.subscribeOn<&TZSensorRecorder::OnGyroBias>(loop, this);
  pressure_event_.subscribeOn<&TZSensorRecorder::OnPressure>(loop, this);
}

void TZSensorRecorder::command(spu::Bytes bytes) {
  if (bytes.empty() || static_cast<uint8_t>(bytes[0]) != kCommand) return;
  // A command of another length is dropped whole, before it can change a stream.
  if (bytes.size() != sizeof(RecorderCommand)) return;
  RecorderCommand command;
  std::memcpy(&command, bytes.data(), sizeof(command));
  SetAccelerometer(command.accelerometer);
  SetGyro(command.gyro);
  SetPressure(command.pressure);
}

void TZSensorRecorder::SetAccelerometer(uint32_t rate) {
  if (rate >= 2) {
    // Moving the cursor to the newest position before arming keeps a restarted stream from
    // resuming where its last run stopped.
    accelerometer_event_.cursor = service_->accelerometerRing().newest(EventId::kAccelerometer);
    accelerometer_event_.arm();
    accelerometer_.setDecimation(Decimation(rate, kAccelerometerHz));
  } else if (rate == 0) {
    accelerometer_event_.disarm();
    accelerometer_.setDecimation(0);
  }
  TZ_LOG(1, "Accel Buffer sampling,%d", static_cast<int>(rate));
}

void TZSensorRecorder::SetGyro(uint32_t rate) {
  if (rate >= 2) {
    gyro_event_.cursor = DeviceMotionGyroRing().newest(EventId::kDeviceMotionGyro);
    gyro_event_.arm();
    bias_event_.arm();
    // Fetches a bias published before this command at once, instead of waiting for the next bias
    // event.
    TakeBias();
    gyro_.setDecimation(Decimation(rate, kGyroHz));
  } else if (rate == 0) {
    gyro_event_.disarm();
    bias_event_.disarm();
    gyro_.setDecimation(0);
  }
  TZ_LOG(1, "Gyro Buffer sampling,%d", static_cast<int>(rate));
}

void TZSensorRecorder::SetPressure(uint32_t rate) {
  if (rate >= 2) {
    pressure_event_.cursor = PressureSampleRing().newest(EventId::kPressure);
    pressure_event_.arm();
    // The rate is only a switch here: 2 and 50 both give decimation 1.
    pressure_.setDecimation(1);
  } else if (rate == 0) {
    pressure_event_.disarm();
    pressure_.setDecimation(0);
  }
  TZ_LOG(1, "Pressure Buffer sampling,%d", static_cast<int>(rate));
}

void TZSensorRecorder::TakeBias() {
  const GyroBiasRecord record = bias_event_.latest();
  // A record that is not ready leaves an earlier bias in use.
  if (record.ready == 0) return;
  // The samples are in degrees per second, so the bias is converted to match: 0.01 rad/s becomes
  // about 0.573, or 9 counts.
  bias_ = kDegreesPerRadian * Vector3{record.bias[0], record.bias[1], record.bias[2]};
  bias_valid_ = true;
}

void TZSensorRecorder::OnGyroBias() {
  if (gyro_.running()) TakeBias();
}

void TZSensorRecorder::OnAccelerometer() {
  service_->accelerometerRing().read(EventId::kAccelerometer, accelerometer_event_.cursor,
                                     [this](const AccelerometerSample& s) {
                                       if (!accelerometer_.due()) return;
                                       const int32_t values[3] = {Counts(s.x, kAccelerometerScale),
                                                                  Counts(s.y, kAccelerometerScale),
                                                                  Counts(s.z, kAccelerometerScale)};
                                       Record(accelerometer_, kAccelerometer, s.timestamp, values);
                                     });
}

void TZSensorRecorder::OnGyro() {
  DeviceMotionGyroRing().read(EventId::kDeviceMotionGyro, gyro_event_.cursor,
                              [this](const RateSample& s) {
                                // The bias is tested first, so samples that come before it are
                                // dropped without consulting due().
                                if (!bias_valid_ || !gyro_.due()) return;
                                // The gyro format has four channels; the constant 0 fills the
                                // last.
                                const int32_t values[4] = {Counts(s.x - bias_[0], kGyroScale),
                                                           Counts(s.y - bias_[1], kGyroScale),
                                                           Counts(s.z - bias_[2], kGyroScale), 0};
                                Record(gyro_, kGyro, s.timestamp, values);
                              });
}

void TZSensorRecorder::OnPressure() {
  PressureSampleRing().read(
      EventId::kPressure, pressure_event_.cursor, [this](const PressureSample& s) {
        if (!pressure_.due()) return;
        // Pa become kPa before the offset comes off. A temperature of 25 °C gives 2.5 x 4096 =
        // 10240.
        const int32_t values[2] = {Counts(s.pressure / 1000.0f - kPressureOffset, kPressureScale),
                                   Counts(s.temperature / 10.0f, kPressureScale)};
        Record(pressure_, kPressure, s.timestamp, values);
      });
}

void TZSensorRecorder::Record(TZRecordingStream& stream, Stream kind, uint64_t time,
                              std::span<const int32_t> values) {
  if (!stream.add(time, values)) return;
  // Send() reads the block and its time from the stream, so it must come before restart().
  Send(stream, kind);
  stream.restart();
}

/// The block goes out as chunks of at most 200 bytes, the last one flagged.
void TZSensorRecorder::Send(const TZRecordingStream& stream, Stream kind) {
  const std::span<const uint8_t> block = stream.block();
  // Counted per block, so the chunks of one block carry the same number and differ by index.
  ++sequence_;
  size_t offset = 0;
  uint8_t index = 0;
  // A block of 982 bytes gives four chunks of 200 and a last one of 182. An empty block would
  // still send one chunk, of length 0 and flagged last.
  do {
    const size_t length = std::min(block.size() - offset, RecordingChunk::kPayload);
    RecordingChunk chunk{};
    chunk.code = kReport;
    chunk.index = index++;
    chunk.sequence = sequence_;
    chunk.length = static_cast<uint16_t>(length);
    chunk.time = stream.blockTime();
    chunk.stream = kind;
    chunk.last = offset + length == block.size() ? 1 : 0;
    std::memcpy(chunk.payload, block.data() + offset, length);
    service_->sendReport(chunk);
    offset += length;
  } while (offset < block.size());
}

}  // namespace tz
