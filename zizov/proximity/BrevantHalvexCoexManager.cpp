/*
 * Turns the projector's session and window reports into start times for proximity scans. OnReport
 * checks a report and HandlePacket passes it to SessionChange or WindowChange, which update the
 * shared records and signal, start or clear the coexistence timer. Place then spreads the scans
 * still owed over what is left of an open window, using the period, the scan duration and the
 * number counted since the reference. Packet times are compared directly with the current
 * timestamp, so both must run on one clock.
 */
#include "zizov/proximity/BrevantHalvexCoexManager.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "zizov/SPU/service/log.h"
#include "zizov/wire/proximity.h"

namespace proximity {
namespace {

using spu::proximity::HalvexPacket;
constexpr uint8_t kMostSessionType = 1;

unsigned long long Us(base::Micros time) { return time.count(); }

}  // namespace

void BrevantHalvexCoexManager::OnReport(void* self, SPUServiceDescriptor*,
                                        const spu::Report& report) {
  if (report.header == nullptr || report.type() != HalvexPacket::kReportType) {
    SPU_ERROR("Invalid packet type");
    return;
  }
  // The header's own length: the copied report also carries the header in front.
  const size_t length = std::min<size_t>(report.header->length, report.payload.size());
  // The size must match exactly, because the payload is loaded as one whole packet; events that
  // HandlePacket does not know are dropped silently.
  if (length != sizeof(HalvexPacket)) {
    SPU_ERROR("Invalid Halvex packet size %u %lu", static_cast<unsigned>(length),
              static_cast<unsigned long>(sizeof(HalvexPacket)));
    return;
  }
  static_cast<BrevantHalvexCoexManager*>(self)->HandlePacket(
      *base::Load<HalvexPacket>(report.payload));
}

void BrevantHalvexCoexManager::HandlePacket(const HalvexPacket& packet) {
  const base::Micros time{packet.time};
  const base::Micros length{packet.length};
  switch (packet.event) {
    case HalvexPacket::kSessionOff:
    case HalvexPacket::kSessionOn:
      SessionChange(packet.event == HalvexPacket::kSessionOn, packet.session_type, time, length);
      break;
    case HalvexPacket::kWindowClose:
    case HalvexPacket::kWindowOpen:
      WindowChange(packet.event == HalvexPacket::kWindowOpen, time, length);
      break;
    default:
      break;
  }
}

void BrevantHalvexCoexManager::SessionChange(bool on, uint8_t type, base::Micros time,
                                             base::Micros period) {
  Session session = session_.Load();
  if (on) {
    // A repeated On is ignored only if its period is the same. With another period it starts the
    // session afresh, count and window included.
    if (session_on_ && session.period == period) {
      SPU_INFO("Halvex session state [%s] ignored @(%llu)", "On", Us(time));
      return;
    }
    SPU_INFO("Halvex session type [%d] period [T=%llu] On @(%llu)", type, Us(period), Us(time));
    // Checked before anything is stored, so a refused type leaves a running session as it was.
    if (type > kMostSessionType) {
      SPU_INFO("Invalid session type");
      return;
    }
    session_on_ = true;
    Timing timing = timing_.Load();
    // The count means scans since the reference, so the two must be reset together.
    timing.reference = SPU_get_current_timestamp();
    timing.scans = 0;
    timing_.Store(timing);
    Window window = window_.Load();
    window.open = 0;
    window.last_close = time;
    window_.Store(window);
    timer_.clearPending();
    timer_.start();
    session.on = 1;
    session.type = type;
    session.on_time = time;
    session.period = period;
    session_.Store(session);
    return;
  }
  if (session_on_) {
    SPU_INFO("Halvex session type [%d] Off @(%llu)", type, Us(time));
    session_on_ = false;
    timer_.clearPending();
    timer_.signal();
    session.on = 0;
    session.type = type;
    session.off_time = time;
    session_.Store(session);
    return;
  }
  SPU_INFO("Halvex session state [%s] ignored @(%llu)", "Off", Us(time));
}

void BrevantHalvexCoexManager::WindowChange(bool open, base::Micros time, base::Micros duration) {
  Window window = window_.Load();
  // Only a real change is acted on: an open while open, or a close while closed, ends in the error
  // below and leaves the record alone.
  if (!open && window.open != 0) {
    window.open = 0;
    window.last_close = time;
    window_.Store(window);
    timer_.clearPending();
    SPU_INFO("Halvex scan window Close @(%llu)", Us(time));
    return;
  }
  if (open && window.open == 0) {
    SPU_INFO("Halvex scan window with duration [%llu] Open @(%llu)", Us(duration), Us(time));
    timer_.clearPending();
    window.open = 1;
    window.open_time = time;
    window.planned_close = time + duration;
    window_.Store(window);
    const base::Micros now = SPU_get_current_timestamp();
    const Timing timing = timing_.Load();
    const auto since = static_cast<uint32_t>((now - timing.reference).count());
    // The extra one is the scan owed at the reference itself. With a period of 100,000 µs and
    // 250,000 elapsed, three are due, so a scan starts at once if fewer were counted and it can
    // end 350 µs before the planned close.
    const uint64_t due = base::DivideOrZero(uint64_t{since}, timing.period.count()) + 1;
    if (timing.scans < due && window.planned_close >= now + duration_ + kScanGuard && session_on_)
      timer_.signal();
    return;
  }
  SPU_ERROR("Invalid scan state [%s] received @(%llu)", open ? "Open" : "Close", Us(time));
}

void BrevantHalvexCoexManager::Place() {
  const base::Micros now = SPU_get_current_timestamp();
  const Window window = window_.Load();
  const Timing timing = timing_.Load();
  const base::Micros close = window.planned_close;
  if (window.open == 0 || close < now) {
    SPU_INFO("Current time too late");
    return;
  }
  // Scans per session period, then the scan periods completed by the planned close. With a period
  // of 50,000 µs and a close 220,000 after the reference, four are due, and a fourth counted scan
  // ends the placing. A zero period gives zero and places nothing.
  const uint64_t scans = base::DivideOrZero(session_.Load().period.count(), timing.period.count());
  const uint64_t due =
      base::DivideOrZero((close - timing.reference).count(), timing.period.count());
  if (scans == 0 || timing.scans >= due) {
    SPU_INFO("No need for another scan");
    return;
  }
  const uint64_t room = (close - now).count();
  const uint64_t q = duration_.count();
  // Must come before the unsigned subtraction of `span`, which would wrap if the room were
  // smaller.
  if (room < q + kScanGuard.count()) {
    SPU_INFO("No time to fit another scan");
    return;
  }
  const uint64_t spacing = kSpacing.count();
  const uint64_t span = room - q - kScanGuard.count();
  // Rounding up keeps the spacings of k scans within `span`, so `rest` never drops below the 350
  // µs scan guard.
  const uint64_t fits = std::max<uint64_t>(1, base::DivideRoundingUp(span, spacing));
  const uint64_t k = std::min(fits, scans);
  const uint64_t rest = room - spacing * (k - 1) - q;
  const uint64_t guard = (kScanGuard + kPlacedGuard).count() * k;
  if (static_cast<int64_t>(rest) < static_cast<int64_t>(guard)) {
    timer_.signal();
    SPU_INFO("Immediate scan : Remaining scans : [%d] Current scan dur : [%llu] Timer : [%llu]",
             static_cast<int>(k), static_cast<unsigned long long>(q), 0ull);
    return;
  }
  // Shares the spare time over the gaps before, between and after the scans. With 30,000 µs of
  // room, a 5,000 scan and two scans, `rest` is 14,700 and the guards 4,700, so the wait is 10,000
  // / 3 = 3,333. A third scan would leave 4,400 against 7,050 and start immediately.
  const uint64_t wait = (rest - guard) / (k + 1);
  timer_.setInterval(base::Micros(wait));
  timer_.start();
  SPU_INFO("Remaining scans : [%d] Current scan dur : [%llu] Timer : [%llu]", static_cast<int>(k),
           static_cast<unsigned long long>(q), static_cast<unsigned long long>(wait));
}

bool BrevantHalvexCoexManager::Overlapped(base::Micros start, base::Micros finish) const {
  // Judged by the window as it is at the call: once it has closed, every scan counts as
  // overlapped.
  const Window window = window_.Load();
  return window.open == 0 || window.open_time > start || window.last_close > finish;
}

void BrevantHalvexCoexManager::CountScan() {
  Timing timing = timing_.Load();
  ++timing.scans;
  timing_.Store(timing);
}

void BrevantHalvexCoexManager::SetPeriod(base::Micros period) {
  Timing timing = timing_.Load();
  // An unchanged period keeps the reference and count; resetting them on each call would make
  // scans already done due again.
  if (timing.period == period) return;
  timing.period = period;
  timing.reference = SPU_get_current_timestamp();
  timing.scans = 0;
  timing_.Store(timing);
}

spu::proximity::CoexistenceSnapshot BrevantHalvexCoexManager::Snapshot() const {
  // Session and window are each copied whole, but one after the other, so a change can fall
  // between them.
  const Session session = session_.Load();
  const Window window = window_.Load();
  spu::proximity::CoexistenceSnapshot snapshot{};
  snapshot.session_on = session.on;
  snapshot.session_type = session.type;
  snapshot.window_open = window.open;
  snapshot.session_on_time = session.on_time.count();
  snapshot.session_off_time = session.off_time.count();
  snapshot.window_open_time = window.open_time.count();
  snapshot.window_close_time = window.last_close.count();
  return snapshot;
}

}  // namespace proximity
