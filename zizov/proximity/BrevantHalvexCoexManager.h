// Keeps the proximity scans out of the face-depth projector's windows: it follows the projector's
// sessions and windows as the camera link relays them, and places scans into the gaps.
//
// The session, window and timing records are exchanged whole (AtomicRecord), because the packet
// handler, the test driver and the "prox" loop all touch them. Scans start only by the
// coexistence timer, which this signals or arms.
#pragma once

#include <cstdint>

#include "base/time.h"
#include "zizov/SPU/service/RunLoop.h"
#include "zizov/SPU/service/spu.h"
#include "zizov/proximity/AtomicRecord.h"
#include "zizov/wire/proximity.h"
#include "zizov/wire/proximity_reports.h"

namespace proximity {

class BrevantHalvexCoexManager {
 public:
  struct Session {
    uint8_t on;
    uint8_t type;
    uint8_t kept[6];
    base::Micros on_time, off_time, period;
  };
  struct Window {
    uint8_t open;
    uint8_t kept[7];
    base::Micros open_time, last_close, planned_close;
  };
  struct Timing {
    base::Micros period;  ///< Of the proximity scans.
    base::Micros reference;
    uint32_t scans;  ///< Counted since the reference.
    uint32_t kept;
  };
  static_assert(sizeof(Session) == 32 && sizeof(Window) == 32 && sizeof(Timing) == 24);

  static constexpr base::Micros kScanGuard{350}, kPlacedGuard{2'000}, kSpacing{10'300};

  /// `timer` is the service's coexistence timer.
  explicit BrevantHalvexCoexManager(TimerEventSource& timer) : timer_(timer) {}

  /// The data callback on "isphalvex".
  static void OnReport(void* self, SPUServiceDescriptor* service, const spu::Report& report);
  void SessionChange(bool on, uint8_t type, base::Micros time, base::Micros period);
  void WindowChange(bool open, base::Micros time, base::Micros duration);
  /// Places the next scan into the projector's gaps.
  void Place();

  bool session_on() const { return session_on_; }
  /// Whether a scan of these times lies outside one open window.
  bool Overlapped(base::Micros start, base::Micros finish) const;
  void CountScan();
  /// Stores a changed scan period, with the reference now.
  void SetPeriod(base::Micros period);
  void set_duration(base::Micros duration) { duration_ = duration; }
  spu::proximity::CoexistenceSnapshot Snapshot() const;

 private:
  void HandlePacket(const spu::proximity::HalvexPacket& packet);

  TimerEventSource& timer_;
  bool session_on_ = false;
  AtomicRecord<Session> session_;
  AtomicRecord<Window> window_;
  AtomicRecord<Timing> timing_;
  base::Micros duration_{};
};

}  // namespace proximity
