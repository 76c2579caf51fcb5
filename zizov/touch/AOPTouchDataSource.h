// What the touch wake service keeps the controller informed of, one fact a source: whether
// something is near the screen, from "prox", and the device's coarse orientation, from "tza".
// A source only stores a new value under its lock and signals itself; its action sends it.
#pragma once

#include <cstdint>

#include "kernel/core/lock.h"
#include "zizov/SPU/service/RunLoop.h"
#include "zizov/SPU/service/spu.h"

namespace touch {

class AOPTouchService;

class AOPTouchDataSource : public RunLoopEventSource {
 public:
  using Status = spu::Status;

  // In slot order.
  virtual void start(AOPTouchService& service, RunLoop& loop);
  virtual void systemReady() {}
  virtual Status notification(spu::Bytes) { return spu::kUnsupported; }
  virtual Status property(uint64_t, uint64_t) { return spu::kUnsupported; }
  virtual Status spare(uint8_t) { return spu::kUnsupported; }
  virtual void sendValue(uint8_t value) = 0;

  /// The resend request: a held value goes out again.
  void Resend();

 protected:
  ~AOPTouchDataSource() = default;
  /// Stores a value; signals when it is the first or a new one.
  void Update(uint8_t value);

  AOPTouchService* service_ = nullptr;
  SPUServiceDescriptor* peer_ = nullptr;

 private:
  void Run();

  mrl_lock lock_{};
  bool held_ = false;
  uint8_t value_ = 0;
};

/// The proximity bit: bit 0 of the detection state of "prox"'s 0xA0 reports.
class ProximityDataSource final : public AOPTouchDataSource {
 public:
  void systemReady() override;
  void sendValue(uint8_t value) override;

 private:
  static void OnReport(void* self, SPUServiceDescriptor* service, const spu::Report& report);
};

/// The orientation class 0, 1 or 2, from the motion service's notification.
class OrientationDataSource final : public AOPTouchDataSource {
 public:
  void systemReady() override;
  Status notification(spu::Bytes data) override;
  Status property(uint64_t first, uint64_t second) override;
  void sendValue(uint8_t value) override;
};

}  // namespace touch
