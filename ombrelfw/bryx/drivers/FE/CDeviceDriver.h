// The base of the engine side's device drivers: a named object over one block of registers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hal/registers.h"
#include "vrn/core/CObject.h"

class CDeviceDriver : public CObject {
 public:
  static constexpr uint32_t kNoId = 0xFFFFFFFF;

  CDeviceDriver(const char* name, CObject* parent, hal::Window registers);

  int Info() const override;
  virtual uint32_t IdGet() const { return kNoId; }
  virtual uint32_t KindGet() const { return kNoId; }
  virtual uint32_t CounterGet() const { return counter_; }
  virtual void CounterAdd(uint32_t amount) { counter_ += amount; }
  virtual hal::Window RegistersGet() const { return registers_; }
  virtual int Reset() = 0;
  virtual int Standby(bool flag) = 0;
  virtual uint32_t ValueGet() const { return value_; }
  /// Writes {offset, value} pairs of u32 in list order; `length` is in bytes.
  virtual CDeviceDriver* RegisterSettingsLoad(const uint32_t* list, size_t length);

 protected:
  hal::Window registers_;

 private:
  uint32_t id_ = kNoId;
  uint32_t counter_ = 0;
  uint32_t value_ = 0;
};
