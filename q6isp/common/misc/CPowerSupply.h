// The board's camera power supplies: rails, device power and the board's identity. Declared here
// for the controller; built with the board power drivers, and until then `instance` stays null.
#pragma once

#include <cstdint>

#include "vrn/core/CObject.h"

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

  static inline CPowerSupply* instance = nullptr;

 protected:
  using CObject::CObject;
};
