#include "zizov/SPU/board/ap_force_wake.h"

#include "kernel/abort.h"
#include "zizov/SPU/board/wake_controls.h"
#include "zizov/SPU/service/spu.h"

namespace spu {
namespace {

Status SwitchHostAwake(bool on) {
  const MRL_status status = MRL_dev_control(&wake_control::Gate(wake_control::kHostApp),
                                            on ? MRL_WAKE_ASSERT : MRL_WAKE_DEASSERT);
  return MRL_ST_IS_ERROR(status) || (status & (1u << 28)) != 0 ? kError : kOk;
}

constinit PowerStateManager manager{"ap_force_wake", SwitchHostAwake};

}  // namespace

PowerStateManager* SPU_ap_force_wake() { return &manager; }

uint8_t ClientIdManager::Take() {
  SPU_ASSERT_VALUE(next_ < limit_, next_);
  return static_cast<uint8_t>(next_++);
}

void PowerStateManager::CountClient(uint32_t client, bool on) {
  if (client >= kClients) MRL_abort("PSM: Unknown Client Type %d", static_cast<int>(client));
  counts_[client] = static_cast<int8_t>(counts_[client] + (on ? 1 : -1));
  if (counts_[client] < 0)
    MRL_abort("PSM: Imbalance in Power State Calls Client Type %d Request %d",
              static_cast<int>(client), on ? 1 : 0);
}

void PowerStateManager::NetRefCount(uint32_t client, bool on) {
  if (function_ == nullptr) MRL_abort("PSM: No Power State Function Provided");
  kernel::LockGuard guard(lock_);
  const base::Micros now = SPU_get_current_timestamp();
  net_ref_count_ = static_cast<int8_t>(net_ref_count_ + (on ? 1 : -1));
  CountClient(client, on);
  if (on && net_ref_count_ == 1) {
    function_(true);
    off_duration_ = now - last_off_;
    last_on_ = now;
  }
  if (!on && net_ref_count_ < 0) MRL_abort("PSM: Imbalance in netRefCount");
  if (!on && net_ref_count_ == 0) {
    function_(false);
    last_off_ = now;
    on_duration_ = now - last_on_;
  }
}

int8_t PowerStateManager::CountOf(uint32_t client) {
  kernel::LockGuard guard(lock_);
  return client < kClients ? counts_[client] : 0;
}

namespace force_wake {

uint8_t TakeClientId() { return SPU_ap_force_wake()->clientIds().Take(); }

void NetReference(uint32_t client, bool on) {
  if (PowerStateManager* psm = SPU_ap_force_wake()) psm->NetRefCount(client, on);
}

}  // namespace force_wake
}  // namespace spu
