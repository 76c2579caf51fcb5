// A force-wake gate: asks the SoC to keep a resource awake, by a bit in a request register.
//
// Requests nest. The gate accounts its time on and off for I/O reporting, and a watchdog stops the
// system when it is held too long or too often. Gates on one register share one lock.
#pragma once

#include <cstdint>

#include "base/time.h"
#include "kernel/core/lock.h"
#include "kernel/core/timer_call.h"
#include "kernel/dev/device.h"
#include "kernel/power_state.h"

// MRL_DEV_INIT takes another gate whose lock to share, or null. For the three operations marked *,
// a second operand that is not null says that the caller holds the lock.
inline constexpr mrl_dev_operation MRL_WAKE_ASSERT = 20;        ///< *
inline constexpr mrl_dev_operation MRL_WAKE_DEASSERT = 21;      ///< *
inline constexpr mrl_dev_operation MRL_WAKE_SET_WATCHDOG = 22;  ///< (on)
inline constexpr mrl_dev_operation MRL_WAKE_CHECK_READY = 24;
inline constexpr mrl_dev_operation MRL_WAKE_ASSERT_ASYNC = 25;     ///< (mrl_wake_request*)
inline constexpr mrl_dev_operation MRL_WAKE_ASSERT_AND_WAIT = 27;  ///< *
inline constexpr mrl_dev_operation MRL_WAKE_CHECK_REQUESTED = 30;
inline constexpr mrl_dev_operation MRL_WAKE_READ_STATUS = 31;  ///< (-, uint32_t* out)

struct mrl_wake_gate_config {
  const char* name = "dev";
  mrl_register_range request_window;
  uint32_t request_offset = 0;
  uint32_t request_mask;

  /// The gate is ready when the masked status, shifted down, has the expected value. Optional.
  mrl_register_range status_window = {};
  uint32_t status_offset = 0;
  uint32_t status_mask = 0;
  uint32_t expected_status = 0;
  base::Micros poll_interval{};  ///< Of asynchronous requests.
  base::Micros settle_delay{};   ///< Not zero: the gate is ready after this long.
  bool ready_while_host_runs = false;
  bool holds_transients = false;  ///< Makes transient host buffers cacheable while it is ready.

  /// Limits of the watchdog; zero is none.
  base::Micros longest_assertion{};
  uint32_t highest_duty_percent = 0;

  uint64_t report_channel = 0;  ///< The id of its I/O-reporting channel; 0 for none.
};

class mrl_wake_gate;

/// Lives until its callback has run, at once or in timer context. To give up before that, cancel
/// `poll` and deassert the gate.
struct mrl_wake_request {
  mrl_callback<> on_ready;
  _mrl_timer_call poll = {};
  mrl_wake_gate* gate = nullptr;
};

class mrl_wake_gate final : public mrl_device {
 public:
  /// A crash-log writer can take no lock, and says that it holds it.
  enum class Lock : bool { kTake, kHeld };

  constexpr explicit mrl_wake_gate(const mrl_wake_gate_config& config)
      : mrl_device(config.request_window), config_(config), status_(config.status_window) {}

  void Assert(Lock lock = Lock::kTake);
  void Deassert(Lock lock = Lock::kTake);
  /// Spins until the gate is ready. A gate with neither status nor settle delay cannot tell: it is
  /// asserted, and MRL_ST_NOT_READY is the answer.
  MRL_status AssertAndWait(Lock lock = Lock::kTake);
  void AssertAsync(mrl_wake_request& request);
  void SetWatchdog(bool on);

  bool IsReady() const;
  bool IsRequested() const;
  /// MRL_ST_TRANSFER_ERROR for a gate without a status.
  MRL_status ReadStatus(uint32_t& value) const;

 private:
  MRL_status OnControl(mrl_dev_operation operation, mrl_argument argument,
                       mrl_argument out) override;
  MRL_status Init(mrl_wake_gate* shares_lock_with);
  void SwitchOn();
  void SwitchOff();
  void CloseInterval(base::Micros& total);
  void CheckDutyCycle() const;
  void HoldTransients();
  static void PollRequest(void* request);
  void OnSettled() { ready_ = true; }
  void OnWatchdog();

  void OnPowerChange(kernel::PowerState from, kernel::PowerState to);
  uint64_t Residency(bool on) const;

  const mrl_wake_gate_config config_;
  mrl_register_window status_;
  mrl_lock own_lock_;
  mrl_lock* lock_ = &own_lock_;
  _mrl_timer_call settle_timer_;
  _mrl_timer_call watchdog_timer_;
  uint32_t nesting_ = 0;
  bool ready_ = false;
  bool watchdog_enabled_ = false;
  bool transients_held_ = false;

  base::Micros last_change_{};
  base::Micros time_on_{};
  base::Micros time_off_{};
  uint64_t assertions_ = 0;
};
