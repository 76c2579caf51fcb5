// The mailbox128 driver: one device for each of the wrapper's two FIFOs.
//
// An entry is two register accesses, so every FIFO access runs with interrupts masked. Init runs
// again at each return to the running state, possibly with senders waiting: it must be repeatable.
#pragma once

#include <cstdint>
#include <span>

#include "base/time.h"
#include "kernel/core/semaphore.h"
#include "kernel/dev/device.h"
#include "kernel/dev/interrupt.h"
#include "kernel/power_state.h"
#include "kernel/wire/mailbox.h"

inline constexpr mrl_dev_operation MRL_MAILBOX_READ_REGISTER = 10;  ///< (register, uint32_t* out)
inline constexpr mrl_dev_operation MRL_MAILBOX_ENABLE = 20;         ///< (on)
inline constexpr mrl_dev_operation MRL_MAILBOX_UNMASK_DATA = 21;    ///< (on)
inline constexpr mrl_dev_operation MRL_MAILBOX_FLUSH = 22;
inline constexpr mrl_dev_operation MRL_MAILBOX_GET_ROUTE_TYPE = 23;  ///< (-, uint32_t* out)
inline constexpr mrl_dev_operation MRL_MAILBOX_DOORBELL = 24;        ///< (on)

namespace kernel {

/// How a mailbox carries a message and its endpoint. The three word types share one format.
enum class RouteType : uint32_t { kWord1 = 1, kWord2 = 2, kWord18 = 18, kPair = 256 };

struct MailboxConfig {
  enum class Direction : uint8_t { kOutbound, kInbound };

  Direction direction;
  wire::mailbox::Interrupts interrupts;
  mrl_interrupt_id doorbell_interrupt = 0;  ///< Stands in for a channel's space interrupt.
  RouteType route_type = RouteType::kPair;
  uint32_t channel = 0;  ///< Other than 0 only for inbound devices.
  /// The block as the host's side sees it: its control and mask registers are not ours.
  bool remote = false;
  /// Where a channel without a doorbell interrupt acknowledges that it has been drained.
  mrl_device* ap_instance = nullptr;
  uint32_t ap_instance_bit = 0;
};

class Mailbox128 final : public mrl_device {
 public:
  using Entry = wire::mailbox::Entry;
  enum class Register : uint32_t { kControl = 1, kMask = 2, kDoorbellControl = 3 };

  /// What `_mrl_mailbox128_read_many` answers when it had to leave entries behind.
  static constexpr MRL_status kMoreWaiting{1};

  constexpr explicit Mailbox128(const MailboxConfig& config) : config_(config) {}

  /// Board data, given before the first init.
  void SetDoorbellBlock(hal::BusAddress base);
  /// The doorbell block keeps its state while the processor idles.
  void SetKeepState9(bool keep) { keep_state_9_ = keep; }

  /// The callback runs in interrupt context while the FIFO is not empty.
  MRL_status _mrl_mailbox128_set_callback(mrl_interrupt_handler callback);
  /// `MRL_ST_FULL` when there is no room and no wait allowed, else `MRL_ST_TIMED_OUT`.
  MRL_status _mrl_mailbox128_send(Entry entry, base::Micros timeout);
  /// Both answer `MRL_ST_NO_MEMORY` when the FIFO is empty.
  MRL_status _mrl_mailbox128_read_one(Entry* entry);
  MRL_status _mrl_mailbox128_read_many(std::span<Entry> entries, size_t* count);

  MRL_status ReadRegister(Register which, uint32_t* value) const;
  RouteType route_type() const { return config_.route_type; }

 private:
  MRL_status OnControl(mrl_dev_operation operation, mrl_argument argument,
                       mrl_argument out) override;
  mrl_method_table methods() const override;

  MRL_status Init();
  MRL_status MapWindows();
  MRL_status InitOnce();
  MRL_status AttachInterrupts();
  MRL_status Stop();
  MRL_status Reset();
  MRL_status WriteLocal(uint32_t offset, uint32_t value);
  MRL_status Flush();
  MRL_status SetDoorbell(bool on);
  /// The driver's second slot: a mailbox moves entries, not bytes.
  MRL_status NoTransfer() { return MRL_ST_BAD_REQUEST; }

  bool TryWrite(const Entry& entry);
  Entry ReadEntry() const;
  void ArmSpaceInterrupt();

  void OnSpace();
  void OnDoorbell();
  void OnOverflow() { CheckError("overflow"); }
  void OnUnderflow() { CheckError("underflow"); }
  void CheckError(const char* name);
  void OnPowerChange(PowerState from, PowerState to);

  uint32_t control() const { return registers().read32(fifo_.control); }
  bool has_doorbell_block() const { return static_cast<bool>(doorbell_.register_range().base); }
  bool acknowledges_on_ap_instance() const;
  mrl_interrupt_id space_line() const;

  const MailboxConfig config_;
  wire::mailbox::Fifo fifo_{};
  mrl_register_window doorbell_;
  uint32_t saved_doorbell_control_ = 0;
  uint32_t saved_doorbell_mask_ = 0;
  mrl_semaphore senders_;  ///< Each signal lets one waiting sender try again.
  bool keep_state_9_ = false;
  bool initialized_ = false;
  bool used_ = false;
};

}  // namespace kernel

extern constinit kernel::Mailbox128 MRL_dev_obk_inbox;
extern constinit kernel::Mailbox128 MRL_dev_obk_outbox;
