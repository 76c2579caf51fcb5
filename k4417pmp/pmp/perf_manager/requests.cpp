// The host's type-2 requests, one at a time on "pm_work", and the modes with the work that each
// change of mode does.
#include <algorithm>

#include "k4417pmp/main/platform.h"
#include "k4417pmp/pmp/perf_manager/manager.h"
#include "k4417pmp/wire/message.h"
#include "k4417pmp/wire/performance.h"
#include "k4417pmp/wire/shared_region.h"
#include "kernel/dev/timeout.h"
#include "kernel/endpoints/mbi.h"

namespace k4417pmp {
namespace {

namespace wp = wire::performance;
namespace rq = wp::request;
using wp::RequestCode;

constexpr uint32_t kCodeRequest = 0x86020000;
constexpr uint32_t kCodeRequestDone = 0x86020001;
constexpr uint32_t kCodeLevelRequest = 0x86040000;
constexpr uint32_t kCodeBoundedRequest = 0x86050000;
constexpr uint32_t kHighestCode = 16;
/// The cluster power model's limit: control 9, position 0.
constexpr mrl_dev_operation kClusterConfigure = 9;

// Waits for room in the mailbox without a time limit, so the workloop that answers is held up
// until the message is accepted.
void Answer(uint64_t payload) {
  static_cast<void>(MRL_mbi_endpoint_send_msg(
      wire::kEndpoint, wire::WideWord(wire::Type::kPerformance, payload), MRL_WAIT_FOREVER));
}

// An answer is the request echoed with its code raised by one, so a request with code 4 is
// answered with 5 and its other fields unchanged.
uint64_t AnswerOf(uint64_t request, RequestCode code) {
  return rq::kCode.with(request, static_cast<uint8_t>(code) + 1);
}

/// The answer that carries `value` in the low word, with the request's domain and device.
uint64_t AnswerWith(uint64_t request, RequestCode code, uint32_t value) {
  // The request's own values are masked out first; otherwise they would be mixed with `value` by
  // the OR.
  constexpr uint64_t kAddressing = rq::kCode.mask() | rq::kDomain.mask() | rq::kDevice.mask();
  return rq::kCode.of(static_cast<uint8_t>(code) + 1) | (request & kAddressing) | value;
}

// These four are served in mode off as well: the mode request is the way out of it, and bases and
// lines can be set up beforehand. Lines registered then are enabled by the later mode change.
bool NeedsMode(uint8_t code) {
  switch (static_cast<RequestCode>(code)) {
    case RequestCode::kBases:
    case RequestCode::kMode:
    case RequestCode::kRealTimeLine:
    case RequestCode::kClockLine:
      return false;
    default:
      return true;
  }
}

}  // namespace

// The original request word isn't at hand any more, so this answer carries only the code and the
// domain.
void SendDelayedAnswer(RequestCode code, uint32_t domain) {
  Answer(rq::kCode.of(static_cast<uint8_t>(code) + 1) | rq::kDomain.of(domain));
}

void PerfManager::pm_request(uint64_t word) {
  const uint8_t code = rq::kCode.as<uint8_t>(word);
  trace.Emit(kCodeRequest, {code, 0, 0, 0});
  // Requests have even codes because the odd ones above them are their answers; 15 is the
  // exception. Any other code is traced and dropped without an answer.
  const bool known = code <= kHighestCode && (code % 2 == 0 || code == 15);
  if (known && (!NeedsMode(code) || mode != PmMode::kOff)) {
    const uint32_t k = rq::kDomain.as<uint32_t>(word);
    const uint32_t a = rq::kValueA.as<uint32_t>(word);
    const uint32_t b = rq::kValueB.as<uint32_t>(word);
    switch (static_cast<RequestCode>(code)) {
      case RequestCode::kBases:
        request_base = static_cast<uint8_t>(b);
        cluster_base = static_cast<uint8_t>(a);
        Answer(AnswerOf(word, RequestCode::kBases));
        break;
      case RequestCode::kMode:
        // A value of 4 or more leaves the mode as it is, yet is still answered.
        if (a < 4) {
          pm_set_mode(static_cast<PmMode>(a));
          if (a != 1) pm_arbitrate(0xF);
        }
        Answer(AnswerOf(word, RequestCode::kMode));
        break;
      case RequestCode::kLevel:
        // No answer goes out here while the level is still to be reached; LevelRequest has then
        // marked the domain as owing one.
        if (LevelRequest(k, a)) Answer(AnswerOf(word, RequestCode::kLevel));
        break;
      case RequestCode::kBounded:
        if (BoundedRequest(k, a, b)) Answer(AnswerOf(word, RequestCode::kBounded));
        break;
      case RequestCode::kDevicePower:
        DevicePowerNotice(a, b);
        Answer(AnswerOf(word, RequestCode::kDevicePower));
        break;
      case RequestCode::kRealTimeLine:
        Answer(AnswerWith(word, RequestCode::kRealTimeLine, RegisterRealTime(a, b)));
        break;
      case RequestCode::kClockLine: {
        uint32_t answer = 0;
        if (RegisterClock(a, b, answer)) Answer(AnswerWith(word, RequestCode::kClockLine, answer));
        break;
      }
      // Does the same as the notice above, but sends no answer.
      case RequestCode::kDevicePowerQuiet:
        DevicePowerNotice(a, b);
        break;
      case RequestCode::kFloorOverride:
        FloorOverride(rq::kDevice.as<uint32_t>(word), k, a);
        break;
      case RequestCode::kClusterLimit:
        if (a < 2 && config->clusters[a] != nullptr)
          static_cast<void>(config->clusters[a]->Control(kClusterConfigure, 0, b));
        break;
      default:
        break;
    }
  }
  trace.Emit(kCodeRequestDone, {code, 0, 0, 0});
}

// Returns true when the answer can be sent now. An unknown domain counts as done, so the host
// isn't left waiting for it.
bool PerfManager::LevelRequest(uint32_t k, uint32_t level) {
  if (k >= domain_count()) return true;
  PmDomainState& state = domain[k];
  // A level outside the domain's range is taken as 0.
  const uint8_t value = level < domains()[k].level_count ? static_cast<uint8_t>(level) : 0;
  if (state.slots[kLevelSlot].level != value) {
    state.slots[kLevelSlot].level = value;
    pm_arbitrate(1u << k);
    trace.Emit(kCodeLevelRequest, {k, value, 0, 0});
  }
  // Both the current and the voted level must cover the request: asking for 2 while the current
  // level is 1 withholds the answer. In the two host modes the answer doesn't wait for the level.
  if ((value <= state.current && value <= state.voted) || mode == PmMode::kHostDirected ||
      mode == PmMode::kHostOnly)
    return true;
  state.level_reply_pending = true;
  return false;
}

// Sets a lowest level and a ceiling in one slot. Returns false while the lowest level isn't
// reached yet, and unlike LevelRequest it makes no exception for the host modes.
bool PerfManager::BoundedRequest(uint32_t k, uint32_t level, uint32_t reduction) {
  if (k >= domain_count()) return true;
  PmDomainState& state = domain[k];
  const uint32_t count = domains()[k].level_count;
  if (level >= count) level = 0;
  if (reduction >= count) reduction = 0;
  PmRequestSlot& slot = state.slots[kBoundedSlot];
  // The ceiling counts down from the top level: with 4 levels a reduction of 1 gives cap 2. An
  // out-of-range reduction was set to 0 above and so leaves the top level, 3, allowed.
  const uint8_t cap = static_cast<uint8_t>(count - 1 - reduction);
  if (slot.level != level || slot.cap != cap) {
    slot.level = static_cast<uint8_t>(level);
    slot.cap = cap;
    pm_arbitrate(1u << k);
    std::array<uint32_t, 4> levels{};
    for (uint32_t i = 0; i < std::min<uint32_t>(domain_count(), 4); ++i)
      levels[i] = domain[i].slots[kBoundedSlot].level;
    trace.Emit(kCodeBoundedRequest, levels);
  }
  // Publishes the values after the range checks, even when nothing changed. The test keeps the
  // write inside the arrays, which have a place per domain up to kPmDomains.
  if (k < kPmDomains) {
    const PmpShared& region = State().region();
    const uint64_t area = description;
    region.Store<uint32_t>(area + wp::PmDescription::kBoundedLevels + 4 * k, level);
    region.Store<uint32_t>(area + wp::PmDescription::kCeilingReductions + 4 * k, reduction);
  }
  if (slot.level > state.current || slot.level > state.voted) {
    state.bounded_reply_pending = true;
    return false;
  }
  return true;
}

// A host id of 0 is ignored, and only the first device with a matching id is switched.
void PerfManager::DevicePowerNotice(uint32_t host_id, uint32_t on) {
  if (host_id == 0) return;
  for (uint32_t d = 0; d < device_count(); ++d) {
    const PmDevice& device = config->devices[d];
    if (device.host_id != host_id) continue;
    // The GPU's power-on comes only from its state interrupt.
    if (device.kind == PmDeviceKind::kGpu && on != 0) return;
    // pm_device_power returns the mask of domains to arbitrate, and 0 means there is nothing to
    // do.
    if (const uint32_t changed = pm_device_power(d, on != 0 ? 1 : 0); changed != 0)
      pm_arbitrate(changed);
    return;
  }
}

// Replaces the device's floors for one domain with a single level. An out-of-range level becomes
// 0, which lifts those floors.
void PerfManager::FloorOverride(uint32_t d, uint32_t k, uint32_t level) {
  if (d >= device_count() || k >= domain_count() || k >= kPmDomains) return;
  const uint32_t count = domains()[k].level_count;
  if (count == 0) return;
  if (level >= count) level = 0;
  const PmDeviceSources* sources = config->devices[d].sources;
  PmFloorTable* floors = sources != nullptr ? sources->floors[k] : nullptr;
  if (floors == nullptr) return;
  // Entry 0 is left alone, here and in StopLoadHandling.
  std::fill(floors->floor.begin() + 1, floors->floor.end(), level);
  if (UpdateDeviceRequest(d, k)) {
    pm_arbitrate(1u << k);
    TraceSlots(d);
  }
}

// Compares the old mode with the new one and does only the work that the change needs; going
// between normal and host-directed just stores the mode.
void PerfManager::pm_set_mode(PmMode next) {
  const PmMode old = mode;
  const bool was_active = old == PmMode::kNormal || old == PmMode::kHostDirected;
  switch (next) {
    case PmMode::kNormal:
    case PmMode::kHostDirected:
      if (old == PmMode::kHostOnly) ResumeLoadHandling();
      if (old == PmMode::kOff) {
        ResumeLoadHandling();
        EnableRealTimeLines();
      }
      break;
    case PmMode::kHostOnly:
      // Host-only mode stops clock requests and state lines but keeps the real-time lines, which
      // are enabled here when coming from off.
      if (was_active) StopLoadHandling();
      if (old == PmMode::kOff) EnableRealTimeLines();
      break;
    case PmMode::kOff:
      if (was_active) {
        DropRealTimeRequests();
        StopLoadHandling();
      } else if (old == PmMode::kHostOnly) {
        DropRealTimeRequests();
      }
      break;
    default:
      break;
  }
  // Stored last, so the steps above run while `mode` still holds the old value.
  mode = next;
}

// Enables the lines that StopLoadHandling disabled, then catches up with power changes that went
// unseen, by reading each device's state register.
void PerfManager::ResumeLoadHandling() {
  for (uint32_t d = 0; d < device_count(); ++d) {
    const PmDevice& device = config->devices[d];
    PmDeviceState& state = devices[d];
    if (device.state_line != 0) EnableWrapperLine(device.state_line, true);
    if (state.clock_line != 0) {
      PdWrite(RequestRegister(state.clock_line), 0);
      EnableWrapperLine(state.clock_line, true);
    }
    // Parents are passed over because their power follows from the number of children that are on.
    if (state.is_parent || device.energy_table == nullptr || device.energy_table->entries.empty())
      continue;
    const uint64_t row = devices[d].energy != nullptr ? devices[d].energy[0].table_register : 0;
    if (row == 0) continue;
    const bool on = wp::pd::kDomainState.in(PdRead(row)) == wp::pd::kDomainOn;
    // A device that is off, or already recorded as on, needs no catching up.
    if (!on || state.power == 1) continue;
    if (state.power == 0 && (device.flags & pm_device_flag::kHasParent) != 0 &&
        device.parent < device_count()) {
      PmDeviceState& parent = devices[device.parent];
      // The count is compared before it is raised, so a threshold of 0 powers the parent with the
      // first child and 1 with the second. Testing for equality makes this happen once, and the
      // parent is powered before the child.
      if (parent.children_on == config->devices[device.parent].parent_threshold)
        static_cast<void>(pm_device_power(device.parent, 1));
      ++parent.children_on;
    }
    static_cast<void>(pm_device_power(d, 1));
  }
  // One arbitration covers the whole loop, which is why the masks returned for single devices are
  // dropped.
  pm_arbitrate(0xF);
}

// Each device's lines are disabled before its state is cleared, so that no new request arrives in
// between.
void PerfManager::StopLoadHandling() {
  for (uint32_t d = 0; d < device_count(); ++d) {
    const PmDevice& device = config->devices[d];
    PmDeviceState& state = devices[d];
    if (device.state_line != 0) EnableWrapperLine(device.state_line, false);
    if (state.clock_line != 0) {
      EnableWrapperLine(state.clock_line, false);
      if (state.dither != nullptr) MRL_timer_cancel(&state.dither->call);
      // Clearing the record also sets the phase to 0, which stops a dither event that the cancel
      // came too late for.
      if (state.clock != nullptr) *state.clock = {};
    }
    if (!state.is_parent) static_cast<void>(pm_device_set_power(d, 0));
    if (device.sources == nullptr) continue;
    // Only tables marked with `reset` lose their floors; the others keep theirs, including
    // overrides from the host, until they are next written.
    for (PmFloorTable* floors : device.sources->floors)
      if (floors != nullptr && floors->reset != 0)
        std::fill(floors->floor.begin() + 1, floors->floor.end(), 0);
  }
}

}  // namespace k4417pmp
