// What the device-motion provider sees of each device-motion service: whether it is active and
// streaming, what kind of sample it wants, the status word of its next sample, and its own attitude
// filter. The services link their records into one list when they are built; the provider binds
// every record when it starts. Records are touched only on the "tza" loop.
#pragma once

#include <cstdint>

#include "zizov/motion/Shared/Motion/fusion/TZAttitudeFilterCourse.h"

namespace tz {

class TZSPUDMProvider;
class TZSPUDMService;

/// The bits of a device-motion sample's status word. Bits 0 to 7 are news since the last sample.
namespace dm_status {
inline constexpr uint16_t kGyroSaturated = 1 << 0, kAccelerometerSaturated = 1 << 1,
                          kAccelerometerRejected = 1 << 2, kMagnetometerAccepted = 1 << 3,
                          kBiasConverged = 1 << 4, kCourseAccepted = 1 << 5,
                          kQuiescentApplied = 1 << 6, kVisionBiasApplied = 1 << 7,
                          kFilterValid = 1 << 8, kBiasValid = 1 << 9, kCalibrated = 1 << 10,
                          kCourseMode = 1 << 11, kCalibrationFlag = 1 << 12,
                          kHeadingValid = 1 << 13, kReferenceFrame = 1 << 14;
inline constexpr uint16_t kNews = 0x00FF;
}  // namespace dm_status

struct TZSPUDMClient {
  /// Called once by the provider as it starts.
  void bind(TZSPUDMProvider& provider);
  TZSPUDMClient& record() { return *this; }
  bool active() const { return owner != nullptr; }
  void set(uint16_t bits, bool on) { status = on ? status | bits : status & ~bits; }

  TZSPUDMService* service = nullptr;  ///< The one that holds this record.
  TZSPUDMProvider* provider = nullptr;
  TZSPUDMService* owner = nullptr;  ///< Non-null while active.
  bool streaming = false;           ///< The service wants endpoint samples.
  bool course_capable = false;
  bool vision_bias_correction = false;
  uint8_t mode = 1;
  uint16_t status = 0;    ///< Of the next sample.
  float vision_bias = 0;  ///< Degrees, the last one received.
  TZAttitudeFilter* filter = nullptr;
  TZAttitudeFilterCourse* course = nullptr;  ///< The same filter, for course-capable clients.
  TZSPUDMClient* next = nullptr;
};

/// Every device-motion service's record, newest first.
TZSPUDMClient*& DeviceMotionClients();

}  // namespace tz
