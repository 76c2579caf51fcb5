// The power-up state machine: from reset through the three segment downloads to the running chip,
// driven by the host's download command, the chip's host-wake line and the machine's own steps.
//
// States 1 to 11 own the host-wake line as a GPIO interrupt; state 12 hands it to the SCM, which
// reads one packet at each assertion. A reset signature in any state returns the machine to 1 or 2.
#include <iterator>

#include "zizov/ranging/link/ZerithService.h"

namespace zerith {
namespace {

namespace wire = spu::wire::zerith;
namespace st = wire::status;

constexpr uint32_t kRunning = 12;
/// The delivery attribute of the boot-stage report that the reset path sends.
constexpr uint32_t kResetReportFlags = 28 << spu::report_flag::kIndexShift | 2;

enum class Needs : uint8_t { kAnyEvent, kHostWake, kDownload };

/// Leaving `state` needs an event of `needs` whose status AND `mask` equals `value`; then the
/// segment `send` (1 to 3, or 0 for none) starts downloading and the machine enters `next`.
struct TransitionRow {
  uint8_t state;
  Needs needs;
  uint32_t mask;
  uint32_t value;
  uint8_t send;
  uint8_t next;
};

constexpr uint32_t BitMask(base::Bit bit) { return static_cast<uint32_t>(bit.mask()); }

constexpr TransitionRow kTransitions[] = {
    {0, Needs::kHostWake, 3, 0, 0, 1},
    {1, Needs::kHostWake, 3, 1, 0, 2},
    {2, Needs::kDownload, 0, 0, 0, 3},
    {3, Needs::kAnyEvent, BitMask(st::kDataReady), BitMask(st::kDataReady), 1, 4},
    {4, Needs::kAnyEvent, BitMask(st::kReceived), BitMask(st::kReceived), 0, 5},
    {5, Needs::kAnyEvent, 0, 0, 0, 6},
    {6, Needs::kAnyEvent, BitMask(st::kDataReady), BitMask(st::kDataReady), 2, 7},
    {7, Needs::kAnyEvent, BitMask(st::kProgramOk), BitMask(st::kProgramOk), 0, 8},
    {8, Needs::kAnyEvent, BitMask(st::kCodeReady), BitMask(st::kCodeReady), 0, 9},
    {9, Needs::kHostWake, 0x83, 0x82, 0, 10},
    {10, Needs::kAnyEvent, BitMask(st::kAppDataReady), BitMask(st::kAppDataReady), 3, 11},
    {11, Needs::kAnyEvent, BitMask(st::kAppOk), BitMask(st::kAppOk), 0, 12},
};

const TransitionRow* RowOf(uint32_t state) {
  for (const TransitionRow& row : kTransitions) {
    if (row.state == state) return &row;
  }
  return nullptr;
}

bool Accepts(Needs needs, uint32_t kind) {
  switch (needs) {
    case Needs::kHostWake:
      return kind == 3;
    case Needs::kDownload:
      return kind == 1;
    default:
      return true;
  }
}

}  // namespace

void ZerithService::OnHostWake() {
  ReadStatusAndHandle(EventKind::kHostWake, "%s: failed to read zerith status register (%d)\n");
}

void ZerithService::OnInternalTransition() {
  ReadStatusAndHandle(EventKind::kInternal, "%s: failed to read zerith status register (%d)");
}

void ZerithService::ReadStatusAndHandle(EventKind kind, const char* format) {
  const char* handler = kind == EventKind::kHostWake ? "_handleHostWakeInterruptEvent"
                                                     : "_handleInternalFSMTransition";
  uint32_t status = 0;
  if (const Status read = ReadRegister(wire::reg::kStatus, status); read != spu::kOk) {
    SPU_ERROR(format, handler, static_cast<int>(read));
    return;
  }
  if (debug_log_) {
    SPU_INFO("[host wake irq] (0x%x) st:%d,drd:%d,crd:%d,mrx:%d,pok:%d, ap(drd:%d,crd:%d,appok:%d)",
             status, static_cast<int>(st::kBootState.in(status)), st::kDataReady.in(status),
             st::kCodeReady.in(status), st::kReceived.in(status), st::kProgramOk.in(status),
             st::kAppDataReady.in(status), st::kAppCodeReady.in(status), st::kAppOk.in(status));
  }
  HandleEvent(kind, status);
}

void ZerithService::HandleEvent(EventKind kind, uint32_t status) {
  if (kind == EventKind::kHostWake) {
    SPU_ASSERT(ReadRegister(wire::reg::kStatus, status) == spu::kOk);
    if ((status & st::kResetMask) == st::kResetSignature) {
      if (debug_log_) SPU_INFO("detected zerith reset: %x", status);
      handleReset();
      return;
    }
  }
  ReportNonce(status);
  if (debug_log_) SPU_INFO("[%s]zerith current state: %d", "_fsmHandleEvent", state_);
  if (!Transition(kind, status)) return;
  const TransitionRow& row = *RowOf(state_);
  if (row.send != 0) startSegmentTransfer(row.send - 1);
  state_ = row.next;
  if (debug_log_) SPU_INFO("[%s]zerith current state: %d", "_fsmEnterState", state_);
  EnterState(state_, status);
}

bool ZerithService::Transition(EventKind kind, uint32_t status) const {
  const TransitionRow* row = RowOf(state_);
  return row != nullptr && Accepts(row->needs, static_cast<uint32_t>(kind)) &&
         (status & row->mask) == row->value;
}

void ZerithService::ReportNonce(uint32_t status) {
  if (!st::kNonceGenerated.in(status) || nonce_reported_) return;
  if (debug_log_) SPU_INFO("nonce has been generated");
  const uint8_t generated = 1;
  notifyClients(wire::report::kNonce, base::BytesOf(generated));
  nonce_reported_ = true;
}

void ZerithService::EnterState(uint32_t state, uint32_t status) {
  state_ = state;
  switch (state) {
    case 2:
      if (!st::kReceived.in(status)) ReportBootStage(1);
      break;
    case 3:
      WriteBootControl(wire::boot::kFirstSegment, segments_table_[0].boot_argument);
      break;
    case 5:
    case 8:
      internal_.signal();
      break;
    case 6:
      WriteBootControl(wire::boot::kSecondSegment, segments_table_[1].boot_argument);
      break;
    case 9:
      WriteBootControl(wire::boot::kApplicationStart, 0);
      break;
    case 10:
      ReportBootStage(2);
      WriteBootControl(wire::boot::kThirdSegment, segments_table_[2].boot_argument);
      break;
    case kRunning:
      StartPacketLink();
      break;
    default:
      break;
  }
}

void ZerithService::ReportBootStage(uint32_t stage, uint32_t flags) {
  const base::Le<uint32_t> payload(stage);
  notifyClients(wire::report::kBootStage, base::BytesOf(payload), flags);
}

void ZerithService::WriteBootControl(uint32_t stage, uint32_t argument) {
  const uint32_t value = wire::boot::kArgument.of(argument) | wire::boot::kStage.of(stage);
  if (WriteRegister32(wire::reg::kBootControl, value) != spu::kOk)
    SPU_ERROR("boot stage %u not written", stage);
}

void ZerithService::StartPacketLink() {
  ReportBootStage(3);
  host_wake_.disableInterrupt();
  segments_.completion().disable();
  const mrl_scm_channel_config receive = ZerithSpuScm::ChannelTemplate(0);
  link_.configureTarget(1, &receive);
  link_.armTrigger(1, /*active_high=*/true);
  // Each read clocks the packet-read header and a whole packet's room.
  static constexpr spu::bus::TransferOp kRead[] = {
      spu::bus::TransferOp::Inline(spu::bus::OpType::kWrite, 0, sizeof(wire::AccessHeader)),
      spu::bus::TransferOp::Inline(spu::bus::OpType::kRead, 0, wire::kMostPacketBytes)};
  constexpr uint32_t kCaptures = 4;
  link_.startTriggered(
      1, {[](void* source) { static_cast<RunLoopEventSource*>(source)->signal(); }, &receive_},
      kRead, kCaptures);
}

void ZerithService::startSegmentTransfer(size_t index) {
  segments_.startSegment(segments_table_[index]);
}

void ZerithService::handleReset() {
  if (debug_log_) SPU_INFO("zerith reset");
  host_wake_.disableInterrupt();
  if (state_ >= 3 && state_ <= 11) segments_.stop();
  if (state_ == kRunning) link_.stop(1);
  state_ = 1;
  ResetLink();
  uint32_t status = 0;
  SPU_ASSERT(ReadRegister(wire::reg::kStatus, status) == spu::kOk);
  if (st::kBootState.in(status) == 1) {
    state_ = 2;
    ReportBootStage(1, kResetReportFlags);
  }
  {
    const ScopedLock held(fifo_lock_);
    fifo_.clear();
    in_flight_ = false;
  }
  response_timer_.cancel();
  response_timer_.clearPending();
  host_wake_.enableInterrupt();
  segments_.completion().enable();
}

}  // namespace zerith
