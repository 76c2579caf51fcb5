// The board's camera power supplies: rails, device power and the board's identity. Declared here
// for the controller; built with the board power drivers, and until then `instance` stays null.
#pragma once

#include <cstdint>

#include "vrn/core/CObject.h"

/// The rails of one camera device: GPIO indices of the system configurator, 0xFFFF = none.
struct sPowerRailInfo {
  uint16_t avdd1Gpio, avdd2Gpio, dvddGpio, aux1Gpio, aux2Gpio, afGpio, aux3Gpio, aux4Gpio,
      clockGpio, shutdownGpio;
};
static_assert(sizeof(sPowerRailInfo) == 20);

class CPowerSupply : public CObject {
 public:
  /// Turns off the rails of the channels in `channel_mask`.
  virtual int TurnOffSelRail(uint32_t channel_mask, uint32_t channels) = 0;
  virtual int TurnOffAllRail() = 0;
  virtual int TurnOnDevicePower(uint32_t device) = 0;
  virtual int TurnOffDevicePower(uint32_t device) = 0;
  virtual int Reset() = 0;
  /// The board's platform id and revision.
  virtual int BoardInfoGet(uint32_t* platform_id, uint32_t* revision) = 0;
  /// The rail-token list of (position, rail group) in `*list`: 1, or 0 when there is none.
  virtual int GetPowerRail(uint32_t /*position*/, uint32_t /*rail*/, void** /*list*/) { return 0; }
  /// Decodes a rail-token list into `info`; fields it does not name keep their value.
  virtual void PowerRailMapping(void* /*list*/, sPowerRailInfo* /*info*/) {}

  static inline CPowerSupply* instance = nullptr;

 protected:
  using CObject::CObject;
};
