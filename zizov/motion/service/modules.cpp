// The motion library's modules and services, built once in static storage. The list gives the
// start order; the motion service offers every host command to each module in the same order.
#include <array>

#include "zizov/SPU/service/descriptor.h"
#include "zizov/aopfw/services.h"
#include "zizov/motion/classifier/TZMotionAlarms.h"
#include "zizov/motion/classifier/TZMotionClassifierPellum2.h"
#include "zizov/motion/classifier/TZPreprocessedWindow.h"
#include "zizov/motion/classifier/features/TZOnBodyModule.h"
#include "zizov/motion/elevation/TZElevationModule.h"
#include "zizov/motion/elevation/TZStepCounter.h"
#include "zizov/motion/modules/TZBiasModules.h"
#include "zizov/motion/modules/TZCompassCalibration.h"
#include "zizov/motion/modules/TZGyroFeeds.h"
#include "zizov/motion/modules/TZSPUDMProvider.h"
#include "zizov/motion/modules/TZSPUSensorFusionOIS.h"
#include "zizov/motion/modules/TZSensorFeeds.h"
#include "zizov/motion/modules/TZSensorRecorder.h"
#include "zizov/motion/service/TZMotionModule.h"
#include "zizov/motion/service/TZSPUDMService.h"
#include "zizov/motion/service/TZSPUService.h"

namespace tz {
namespace {

/// Every module, built when the motion service first asks for the list.
struct Library {
  TZSPUDMProvider device_motion_provider;
  TZSPUSensorFusionOIS ois_fusion;
  TZDeviceMotionGyroFeed device_motion_gyro_feed;
  TZBiasGyroFeed bias_gyro_feed;
  TZPressureFeed pressure_feed;
  TZGpsSpeedRelay gps_speed_relay;
  TZTableBiasModule table_bias_module;
  TZActivityRelay activity_relay;
  TZMagnetometerFeed magnetometer_feed;
  TZLinearBiasModule linear_bias_module;
  TZGyroBiasReport gyro_bias_report;
  TZSensorRecorder sensor_recorder;
  TZCompassCalibration compass_calibration;
  TZOnBodyModule on_body_module;
  TZPreprocessedWindow classifier_window;
  TZMotionClassifierPellum2 classifier{classifier_window, ShippedClassModel()};
  TZMotionAlarms alarms;
  TZStepCounter step_counter;
  TZElevationModule elevation;

  std::array<TZMotionModule*, 18> modules = {&device_motion_provider,
                                             &ois_fusion,
                                             &device_motion_gyro_feed,
                                             &bias_gyro_feed,
                                             &pressure_feed,
                                             &gps_speed_relay,
                                             &table_bias_module,
                                             &activity_relay,
                                             &magnetometer_feed,
                                             &linear_bias_module,
                                             &gyro_bias_report,
                                             &sensor_recorder,
                                             &compass_calibration,
                                             &on_body_module,
                                             &classifier,
                                             &alarms,
                                             &step_counter,
                                             &elevation};
};

Library& TheLibrary() {
  static Library* library = nullptr;
  if (library == nullptr) library = spu::MakeStatic<Library>();
  return *library;
}

/// A device-motion service with the attitude filter of its client.
template <typename Filter>
struct DeviceMotion {
  explicit DeviceMotion(uint8_t id) : service(id, filter) {}
  Filter filter{TheLibrary().device_motion_provider.gyroState()};
  TZSPUDMService service;
};

}  // namespace

std::span<TZMotionModule* const> MotionModules() { return TheLibrary().modules; }
TZMotionAlarms& MotionAlarms() { return TheLibrary().alarms; }

GyroSampleRing& BiasGyroRing() { return TheLibrary().bias_gyro_feed.ring(); }
RateSampleRing& DeviceMotionGyroRing() { return TheLibrary().device_motion_gyro_feed.ring(); }
MagnetometerRing& MagnetometerSampleRing() { return TheLibrary().magnetometer_feed.ring(); }
PressureRing& PressureSampleRing() { return TheLibrary().pressure_feed.ring(); }

}  // namespace tz

SPUService* aopfw::CreateDeviceMotion6Service() {
  return &spu::MakeStatic<tz::DeviceMotion<tz::TZAttitudeFilter>>(uint8_t{5})->service;
}

SPUService* aopfw::CreateDeviceMotionService() {
  return &spu::MakeStatic<tz::DeviceMotion<tz::TZAttitudeFilterCourse>>(uint8_t{4})->service;
}

SPUService* aopfw::CreateDeviceMotion10Service() {
  return &spu::MakeStatic<tz::DeviceMotion<tz::TZAttitudeFilterCourse>, 1>(uint8_t{8})->service;
}

SPUService* aopfw::CreateMotionService() { return spu::MakeStatic<tz::TZSPUService>(); }
