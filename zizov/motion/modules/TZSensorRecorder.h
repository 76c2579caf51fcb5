// The sensor recorder: on the host's command 18 it streams the accelerometer, the bias-corrected
// 200 Hz gyro and the pressure to the host as compressed blocks, each sent as reports 25 of at most
// 200 payload bytes. A rate of 0 stops a stream, 1 leaves it as it is.
//
// Everything here runs on the "tza" loop.
#pragma once
#include <cstdint>

#include "base/wire.h"
#include "zizov/motion/Shared/Motion/math/TZVector.h"
#include "zizov/motion/events/TZEvent.h"
#include "zizov/motion/modules/TZRecordingStream.h"
#include "zizov/motion/service/TZMotionModule.h"
#include "zizov/motion/service/TZMotionRecords.h"

namespace tz {

/// Command 18: the rate of each stream, Hz.
struct RecorderCommand {
  uint8_t code;
  base::Le<uint32_t> accelerometer, gyro, pressure;
};
static_assert(sizeof(RecorderCommand) == 13);

/// One report 25: a piece of a block.
struct RecordingChunk {
  static constexpr size_t kPayload = 200;
  uint8_t code;
  uint8_t index;  ///< Within the block, from 0.
  base::Le<uint32_t> sequence;
  base::Le<uint16_t> length;
  base::Le<uint64_t> time;  ///< µs, of the block's last sample.
  uint8_t stream;           ///< Which sensor: the accelerometer's is 0.
  uint8_t last;
  uint8_t payload[kPayload];
};
static_assert(sizeof(RecordingChunk) == 218 && offsetof(RecordingChunk, time) == 8 &&
              offsetof(RecordingChunk, payload) == 18);

/// The streams' shapes: channel scales are in the recorder, widths and limits here.
namespace recording {
inline constexpr TZRecordingFormat kAccelerometer{.channels = 3,
                                                  .widths = {5, 6, 7, 8, 9, 10, 13, 24},
                                                  .delta_limit = 0x7FFFFF,
                                                  .block_bytes = 982};
inline constexpr TZRecordingFormat kGyro{.channels = 4,
                                         .widths = {4, 5, 6, 7, 8, 9, 11, 20},
                                         .delta_limit = 0x7FFFF,
                                         .block_bytes = 981};
inline constexpr TZRecordingFormat kPressure{.channels = 2,
                                             .widths = {4, 5, 6, 7, 8, 10, 13, 17},
                                             .delta_limit = 0xFFFF,
                                             .block_bytes = 988};
}  // namespace recording

class TZSensorRecorder final : public TZMotionModule {
 public:
  enum Stream : uint8_t { kAccelerometer = 0, kGyro = 1, kPressure = 2 };
  static constexpr uint8_t kCommand = 18, kReport = 25;
  static constexpr uint32_t kAccelerometerHz = 100, kGyroHz = 200;

  void start(RunLoop& loop, TZSPUService& service) override;
  void command(spu::Bytes command) override;

 private:
  void SetAccelerometer(uint32_t rate);
  void SetGyro(uint32_t rate);
  void SetPressure(uint32_t rate);
  void TakeBias();
  void OnAccelerometer();
  void OnGyro();
  void OnGyroBias();
  void OnPressure();
  void Record(TZRecordingStream& stream, Stream kind, uint64_t time,
              std::span<const int32_t> values);
  void Send(const TZRecordingStream& stream, Stream kind);

  TZSPUService* service_ = nullptr;
  TZRecordingStream accelerometer_{recording::kAccelerometer};
  TZRecordingStream gyro_{recording::kGyro};
  TZRecordingStream pressure_{recording::kPressure};
  Vector3 bias_{};  ///< Degrees per second.
  bool bias_valid_ = false;
  uint32_t sequence_ = 0;  ///< Of the last block sent.
  TZEventSignal accelerometer_event_{EventId::kAccelerometer};
  TZEventSignal gyro_event_{EventId::kDeviceMotionGyro};
  TZEventValue<GyroBiasRecord> bias_event_{EventId::kGyroBias};
  TZEventSignal pressure_event_{EventId::kPressure};
};

}  // namespace tz
