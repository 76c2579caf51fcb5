// The camera's power-control service. Declared here for the controller; built with the camera
// services, and until then `instance` stays null.
#pragma once

#include <cstdint>

#include "vrn/core/CObject.h"

class CPowerControlService : public CObject {
 public:
  virtual void SetPMUBaseAddress(uint64_t address) = 0;
  virtual int Resume() = 0;
  /// Switches power domain `domain` on or off.
  virtual int PowerControl(uint32_t domain, bool on) = 0;

  static inline CPowerControlService* instance = nullptr;

 protected:
  using CObject::CObject;
};
