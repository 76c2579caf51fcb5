// The motion library's handle on another service of the hub. Sensor services are not thread safe
// and run on the hub's main loop: calls from "tza" hold that loop's gate.
#pragma once

#include <cstdint>

#include "zizov/SPU/service/spu.h"

namespace tz {

class TZSPUServiceInterface {
 public:
  TZSPUServiceInterface() = default;
  TZSPUServiceInterface(SPUServiceDescriptor* service, RunLoop* owner)
      : service_(service), owner_(owner) {}

  explicit operator bool() const { return service_ != nullptr; }
  SPUServiceDescriptor* descriptor() const { return service_; }

  /// `client` tells this caller's requests apart from those of other clients.
  spu::Status setProperty(uint32_t key, uint32_t value, const void* client);
  /// 0 when the read fails, which is logged.
  uint32_t property(uint32_t key, const void* client);
  /// A property of any length into `reply`; a failure is logged.
  spu::Status read(uint32_t key, spu::Reply& reply, const void* client);
  spu::Status notify(spu::Bytes data, const void* client);
  spu::Status registerCallback(spu::DataCallback callback, void* refcon, const void* owner);

 private:
  SPUServiceDescriptor* service_ = nullptr;
  RunLoop* owner_ = nullptr;
};

}  // namespace tz
