// The runtime resource manager of the Q8 ISP, as the front end asks it: which front-end processor
// serves a sensor interface, and which statistics engine, with its driver, serves a channel.
// Declared here for the drivers and filters; built with the processing graph, and until then
// `q8Instance` is whatever the image sets up (null when nothing does).
#pragma once

#include <cstdint>

#include "q6isp/common/misc/CIspRTResourceManager.h"

class CFEStatsDrvQ8;

class CIspRTResourceManagerQ8 : public CIspRTResourceManager {
 public:
  /// No front-end processor.
  static constexpr uint32_t kNoFEP = 0xFFFF'FFFF;

  /// The front-end processor (0-3) assigned to sensor interface `sensorInterface`; another value
  /// is none.
  virtual uint32_t GetFEPIndex(uint32_t sensorInterface) = 0;
  /// The statistics engine (0 or 1) of channel 0-5.
  virtual uint32_t GetStatsIndex(uint32_t channel) = 0;
  /// The statistics driver of the channel's engine.
  virtual CFEStatsDrvQ8* GetStatsDrvHandle(uint32_t channel) = 0;

  static inline CIspRTResourceManagerQ8* q8Instance = nullptr;

 protected:
  using CIspRTResourceManager::CIspRTResourceManager;
};
