// The tuning-parameter service: which sensor tuning-parameter object belongs to each camera
// channel, with a default for sensors that have none. The capture filters register and unregister
// the channels' objects and the channel controller the default; the service owns none of them.
// It takes no lock: registrations happen at channel set-up and start, and filters on other tasks
// read them.
#pragma once

#include <cstdint>

#include "vrn/core/CObject.h"

class CSensorTuningParam;

class CTuningParamService : public CObject {
 public:
  static constexpr uint32_t kChannels = 6;

  CTuningParamService(const char* name, CObject* parent);
  ~CTuningParamService() override;

  /// Channels 0 to 5.
  void TuningParamRegister(uint32_t channel, CSensorTuningParam* params);
  void TuningParamUnregister(uint32_t channel);
  void DefaultTuningParamRegister(CSensorTuningParam* params);
  /// The first registered object, channels 0 to 5 in order, whose IDGet is `sensorId`; otherwise
  /// the default (null when none is registered).
  CSensorTuningParam* TuningParamsByID(uint32_t sensorId);
  /// The channel's registered object, or null.
  CSensorTuningParam* ChannelTuningParams(uint32_t channel) const {
    return channel < kChannels ? channelParams[channel] : nullptr;
  }

  /// Null while the service does not exist.
  static inline CTuningParamService* instance = nullptr;

 private:
  CSensorTuningParam* channelParams[kChannels] = {};
  CSensorTuningParam* defaultParams = nullptr;
};
