#include "zizov/motion/service/TZSPUServiceInterface.h"

#include <optional>

#include "zizov/motion/events/TZLog.h"

namespace tz {
namespace {

/// The owner loop's gate, when there is one and the caller is not on it.
class OwnerGate {
 public:
  explicit OwnerGate(RunLoop* owner) {
    if (owner != nullptr && owner != RunLoop::current()) gate_.emplace(*owner);
  }

 private:
  std::optional<kernel::GateGuard> gate_;
};

}  // namespace

spu::Status TZSPUServiceInterface::setProperty(uint32_t key, uint32_t value, const void* client) {
  TZ_LOG(2, "SENSOR,Generic,TZSPUServiceInterface{%x} setProperty %d = %d", service_, key, value);
  spu::Status status;
  {
    OwnerGate gate(owner_);
    status = SPU_service_set_property(service_, key, base::BytesOf(value), client);
  }
  if (status != spu::kOk) {
    TZ_LOG(1, "SPU_service_set_property(%x, %d, ...) = %d.", service_, key, status);
  }
  return status;
}

uint32_t TZSPUServiceInterface::property(uint32_t key, const void* client) {
  uint32_t value = 0;
  spu::Reply reply(base::WritableBytesOf(value));
  return read(key, reply, client) == spu::kOk ? value : 0;
}

spu::Status TZSPUServiceInterface::read(uint32_t key, spu::Reply& reply, const void* client) {
  spu::Status status;
  {
    OwnerGate gate(owner_);
    status = SPU_service_get_property(service_, key, reply, client);
  }
  if (status != spu::kOk) {
    TZ_LOG(1, "SPU_service_get_property(%x, %d, ...) = %d.", service_, key, status);
  }
  return status;
}

spu::Status TZSPUServiceInterface::notify(spu::Bytes data, const void* client) {
  OwnerGate gate(owner_);
  return SPU_service_notify(service_, data, client);
}

spu::Status TZSPUServiceInterface::registerCallback(spu::DataCallback callback, void* refcon,
                                                    const void* owner) {
  OwnerGate gate(owner_);
  return SPU_service_register_data_callback(service_, callback, refcon, owner);
}

}  // namespace tz
