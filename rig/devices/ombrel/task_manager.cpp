/*
 * Runs committed lists of TDs in board time and reports their progress through two event FIFOs. A
 * write to the list-queue register turns the address, shape and slot registers into a List at the
 * back of its queue, and Schedule starts TDs one at a time. StartTd arms a timer whose expiry
 * calls FinishTd, which performs the operation, moves the list to its next TD and schedules again.
 * Commits, control writes, core resets and the end of a stall also call Schedule, as nothing polls
 * for work that has become startable.
 */
#include "rig/devices/ombrel/task_manager.h"

#include <algorithm>

#include "ombrelfw/wire/command.h"
#include "ombrelfw/wire/engine_model.h"
#include "ombrelfw/wire/task_descriptor.h"
#include "rig/board/failure.h"

namespace rig::ombrel {
namespace {

namespace wire = ::ombrel::wire;
namespace tm = wire::tm;
namespace ev = wire::event_word;

constexpr uint64_t kWindow = wire::kTaskManagerWindow;
/// The engine's configuration, which a power cycle clears, lies below the task manager's registers.
constexpr uint64_t kEngineRegisters = tm::kListAddress;
constexpr Duration kAbortTime = 5us;
/// The one register of the engine's own that a TD's writes reach here.
constexpr uint32_t kKernelConfigWord = tm::kKernelConfig / sizeof(uint32_t);
/// Control's reset value: the queues are enabled.
constexpr uint32_t kControlAtReset = 1u << 13;

uint32_t EventWord(uint32_t code, uint32_t nid, uint32_t tid, uint32_t previous_queue = 0) {
  return ev::kTid.with(0u, tid) | ev::kNid.with(0u, nid) | ev::kCode.with(0u, code) |
         ev::kPreviousQueue.with(0u, previous_queue);
}

}  // namespace

TaskManager::TaskManager(Board& board, uint64_t base, std::function<uint64_t()> time_code,
                         bool keeps_kernels)
    : Storage(kWindow),
      board_(board),
      base_(base),
      time_code_(std::move(time_code)),
      engine_(board, [this] { FinishTd(); }),
      abort_done_(board,
                  [this] {
                    // The request bit reads as set until kAbortTime has passed, so firmware that
                    // polls it sees when the abort is over.
                    Poke32(tm::kQueueAbort,
                           tm::queue_abort::kRequest.with(Peek32(tm::kQueueAbort), false));
                  }),
      keeps_kernels_(keeps_kernels) {
  board.bus().AddDevice("task manager", base, kWindow, *this);
  Poke32(tm::kControl, kControlAtReset);
  Poke32(tm::kStatus, 1);
}

void TaskManager::Stall(bool stalled) {
  stalled_ = stalled;
  Schedule();
}

// The count goes to the next list that is about to start a TD, not to the next commit. With 2, two
// of its TDs run and the third waits for ReleaseStalledLists; with 0, not even the first starts.
void TaskManager::StallNextList(uint32_t tds) { stall_next_list_ = tds; }

void TaskManager::ReleaseStalledLists() {
  for (std::deque<List>& queue_lists : lists_) {
    for (List& list : queue_lists) list.commits_left.reset();
  }
  Schedule();
}

// Drops the running TD without finishing it. Its list stays at the front of its queue with address
// and left unchanged, so the same TD starts afresh when that queue is next chosen.
void TaskManager::ResetCore() {
  ++core_resets_;
  held_kernel_.reset();
  if (running_queue_) {
    engine_.Stop();
    running_queue_.reset();
    running_td_.reset();
  }
  Schedule();
}

void TaskManager::RaiseEvent(uint32_t code) { PushEvent(EventWord(code, last_nid_, last_tid_)); }

// All enables are set, so no TD's filter can hold the event back. The NID is that of the newest
// commit, whether or not its list has started.
void TaskManager::RaiseDebugEvent(uint32_t code) {
  const uint32_t nid = committed_nids_.empty() ? 0 : committed_nids_.back();
  PushDebugEvent(~uint32_t{0}, EventWord(code, nid, 0));
}

// Queued lists, a running TD and both FIFOs stay; only the registers below the task manager's own
// and the kernel hold are cleared.
void TaskManager::LosePower() {
  held_kernel_.reset();
  for (uint64_t offset = 0; offset < kEngineRegisters; offset += sizeof(uint32_t)) {
    if (Peek32(offset) != 0) Poke32(offset, 0);
  }
}

uint64_t TaskManager::Read(uint64_t offset, unsigned size) {
  switch (offset) {
    case tm::kEventCount:
      return tm::event_count::kCount.with(0u, events_.size());
    case tm::kEventFifo: {
      if (events_.empty()) return 0;
      // Reading takes the event out, so a second read gives the next one.
      const uint32_t word = events_.front();
      events_.pop_front();
      return word;
    }
    case tm::kDebugEventCount:
      return tm::debug_event_count::kCount.with(
          0u, std::min<size_t>(debug_events_.size(), tm::debug_event_count::kCount.max()));
    case tm::kDebugEventFifo:
      if (debug_events_.empty()) {
        debug_read_.reset();
        return 0;
      }
      // Kept after the pop so that the next two words can give this event's time; the event word
      // has to be read before them.
      debug_read_ = debug_events_.front();
      debug_events_.pop_front();
      return debug_read_->word;
    case tm::kDebugEventFifo + 4:
      return debug_read_ ? static_cast<uint32_t>(debug_read_->time) : 0;
    case tm::kDebugEventFifo + 8:
      return debug_read_ ? static_cast<uint32_t>(debug_read_->time >> 32) : 0;
    case tm::kStatus:
      return tm::status::kIdle.with(0u, !running_td_.has_value());
    default:
      break;
  }
  for (unsigned queue = 0; queue < kQueues; ++queue) {
    if (offset == tm::QueueBlock(queue) + tm::queue::kPending) return PendingOf(queue);
  }
  return Storage::Read(offset, size);
}

void TaskManager::Write(uint64_t offset, unsigned size, uint64_t value) {
  const auto word = static_cast<uint32_t>(value);
  switch (offset) {
    case tm::kListQueue:
      Poke(offset, size, value);
      // This write is the commit itself, so the address, the shape and the slot's registers have
      // to be in place before it.
      return Commit(word);
    case tm::kInterruptStatus:
      // Ones acknowledge; a FIFO that still holds events raises its bit again.
      Poke32(offset, Peek32(offset) & ~word);
      return UpdateLines();
    case tm::kQueueAbort:
      Poke32(offset, word);
      if (tm::queue_abort::kRequest.in(word)) Abort(tm::queue_abort::kQueue.in(word));
      return;
    case tm::kControl:
      Poke32(offset, word);
      // Enabling the queues starts waiting work at once. Disabling them lets a running TD finish
      // and holds back the next.
      return Schedule();
    default:
      Poke(offset, size, value);
  }
}

void TaskManager::Commit(uint32_t queue_word) {
  const unsigned queue = tm::list_queue::kQueue.in(queue_word);
  const uint32_t address = Peek32(tm::kListAddress);
  const uint32_t shape = Peek32(tm::kListShape);
  // The field holds the word count less one: 9 means 10 words, 40 bytes.
  const uint32_t head_size = (tm::list_shape::kHeadWordsMinusOne.in(shape) + 1) * 4;
  const uint32_t count = tm::list_shape::kCount.in(shape);
  const auto head = board_.bus().Load<wire::ombrel_TD_HEADER_t>(address);
  const auto nid = wire::hdr0::kNetID.as<uint32_t>(head.Hdr0.get());
  const std::optional<unsigned> slot = SlotOf(queue, nid);
  if (!slot) throw Failure(Format("task manager: no slot of queue %u holds NID %u", queue, nid));
  for (const auto& lists : lists_) {
    // A list stays in its queue until its last TD ends, so this also finds a running list with the
    // same NID.
    duplicate_nids_ += std::ranges::count(lists, nid, &List::nid);
  }
  List list{.queue = queue,
            .slot = *slot,
            .nid = nid,
            .address = address,
            .size = head_size,
            .left = count,
            .bars = {}};
  const uint64_t bars = tm::QueueBlock(queue) + tm::queue::kSlots[*slot].bars;
  // Copied at commit, so later writes to the slot's registers do not change a list that is already
  // queued.
  for (size_t i = 0; i < list.bars.size(); ++i) list.bars[i] = Peek32(bars + 4 * i);
  ++committed_;
  committed_nids_.push_back(nid);
  // An empty list counts as committed but is never queued, so it brings no done event.
  if (count != 0) lists_[queue].push_back(list);
  Schedule();
}

std::optional<unsigned> TaskManager::SlotOf(unsigned queue, uint32_t nid) const {
  for (unsigned slot = 0; slot < 2; ++slot) {
    const uint32_t network = Peek32(tm::QueueBlock(queue) + tm::queue::kSlots[slot].network);
    if (tm::queue::kNetworkValid.in(network) && tm::queue::kNetworkNid.in(network) == nid)
      return slot;
  }
  return std::nullopt;
}

bool TaskManager::Enabled() const { return tm::control::kQueuesEnabled.in(Peek32(tm::kControl)); }

uint32_t TaskManager::PendingOf(unsigned queue) const {
  uint32_t pending = 0;
  // The running TD is included, since left falls only when a TD finishes.
  for (const List& list : lists_[queue]) pending += list.left;
  return pending;
}

bool TaskManager::MayStart(const List& list) const {
  if (list.commits_left == 0u) return false;
  // While a kernel is held, lists of other NIDs wait, even in queues of higher priority.
  return !held_kernel_ || *held_kernel_ == list.nid;
}

std::deque<TaskManager::List>* TaskManager::NextQueue() {
  std::deque<List>* best = nullptr;
  uint32_t best_priority = 0;
  for (unsigned queue = 0; queue < kQueues; ++queue) {
    if (lists_[queue].empty() || !MayStart(lists_[queue].front())) continue;
    const uint32_t priority =
        tm::queue::kTQPriority.in(Peek32(tm::QueueBlock(queue) + tm::queue::kPriority));
    // The strict comparison leaves a tie to the lower queue number.
    if (best == nullptr || priority > best_priority) {
      best = &lists_[queue];
      best_priority = priority;
    }
  }
  return best;
}

// StartTd may return with nothing running, after a failed fetch or for a list stalled at 0. Either
// way that list is removed or blocked, so the loop moves on to other work and ends.
void TaskManager::Schedule() {
  while (!running_td_ && Enabled() && !stalled_ && NextQueue() != nullptr) StartTd();
}

std::optional<TaskManager::Td> TaskManager::Decode(const List& list) {
  const auto bytes = board_.bus().TryBytes(list.address, sizeof(wire::ombrel_TD_HEADER_t));
  if (!bytes) return std::nullopt;
  const auto header = *base::Load<wire::ombrel_TD_HEADER_t>(*bytes);
  return Td{.tid = wire::hdr0::kTaskId.as<uint32_t>(header.Hdr0.get()),
            .event_enables = wire::hdr3::kEventEnables.as<uint32_t>(header.Hdr3.get()),
            .next_offset = header.Hdr5.get(),
            .next_size = (wire::hdr1::kNextSize.as<uint32_t>(header.Hdr1.get()) + 1) * 4};
}

void TaskManager::StartTd() {
  std::deque<List>& queue_lists = *NextQueue();
  List& list = queue_lists.front();
  const std::optional<Td> fetched = Decode(list);
  if (!fetched) {
    // The fetch faults: the list ends here, reported done, and its TDs are not run.
    ++faults_;
    PushEvent(EventWord(ev::kListDone, list.nid, last_tid_));
    if (held_kernel_ == list.nid) held_kernel_.reset();
    queue_lists.pop_front();
    return;
  }
  if (stall_next_list_) {
    list.commits_left = *stall_next_list_;
    stall_next_list_.reset();
    if (list.commits_left == 0u) return;
  }
  if (list.commits_left) --*list.commits_left;
  const Td td = *fetched;
  // previous_queue_ is set when a TD finishes, so the very first TD reports no switch.
  if (previous_queue_ && *previous_queue_ != list.queue) {
    PushDebugEvent(td.event_enables, EventWord(ev::kTdSwitch, list.nid, td.tid, *previous_queue_));
  }
  PushDebugEvent(td.event_enables, EventWord(ev::kTdStart, list.nid, td.tid));
  running_queue_ = list.queue;
  running_td_ = td;
  last_nid_ = list.nid;
  last_tid_ = td.tid;
  Poke32(tm::kLastCommitted, tm::last_committed::kNid.with(0u, list.nid) |
                                 tm::last_committed::kTdIndex.with(0u, td.tid));
  // left still includes this TD, so 1 means that it is the last.
  if (list.left == 1) PushEvent(EventWord(ev::kLastFetched, list.nid, td.tid));
  engine_.Start(td_time_);
}

void TaskManager::FinishTd() {
  if (!running_queue_) return;
  std::deque<List>& queue_lists = lists_[*running_queue_];
  List& list = queue_lists.front();
  const Td td = *running_td_;
  // Has to come before the kernel configuration is read below, because the TD's own writes may set
  // that register.
  RunOperation(list);
  ++tds_run_;
  PushDebugEvent(td.event_enables, EventWord(ev::kTdEnd, list.nid, td.tid));
  previous_queue_ = list.queue;
  running_queue_.reset();
  running_td_.reset();
  const bool keeps_kernel =
      keeps_kernels_ && tm::kernel_config::kKeepKernel.in(Peek32(tm::kKernelConfig));
  if (--list.left == 0) {
    PushEvent(EventWord(ev::kListDone, list.nid, td.tid));
    if (held_kernel_ == list.nid) held_kernel_.reset();
    queue_lists.pop_front();
  } else {
    if (keeps_kernel) held_kernel_ = list.nid;
    // The next TD is found relative to the first bar, not to the current TD.
    list.address = list.bars[0] + td.next_offset;
    list.size = td.next_size;
  }
  Schedule();
}

// Walks the records after the TD's header, each a command word and its data words, to collect the
// operation's offset and length. Then it XORs input with weights into the output. A fault is
// counted, but FinishTd still ends the TD as usual.
void TaskManager::RunOperation(const List& list) {
  namespace op = wire::toy_operation;
  const uint32_t head = list.address;
  if (!board_.bus().TryBytes(head, list.size)) {
    ++faults_;
    return;
  }
  const auto header = board_.bus().Load<wire::ombrel_TD_HEADER_t>(head);
  uint32_t position = wire::hdr4::kTDE.in(header.Hdr4.get()) ? 32 : 28;
  uint32_t offset = 0, length = 0;
  while (position + 4 <= list.size) {
    const uint32_t command = board_.bus().Read32(head + position);
    const uint32_t index = wire::td_record::kWordIndex.in(command);
    const uint32_t words = wire::td_record::kWordsMinusOne.in(command) + 1;
    // Data word i ends at position + 8 + 4 * i, so a record that runs past the TD is cut off
    // there. With two data words, a record at 28 is followed by one at 40.
    for (uint32_t i = 0; i < words && position + 8 + 4 * i <= list.size; ++i) {
      const uint32_t data = board_.bus().Read32(head + position + 4 + 4 * i);
      if (index + i == op::kOffsetWord) offset = data;
      if (index + i == op::kLengthWord) length = data;
      if (index + i == kKernelConfigWord) Poke32(tm::kKernelConfig, data);
    }
    position += 4 + 4 * words;
  }
  if (length == 0) return;
  Bus& bus = board_.bus();
  const auto weights = bus.TryBytes(uint64_t{list.bars[op::kWeightsBar]} + offset, length);
  const auto input = bus.TryBytes(uint64_t{list.bars[op::kInputBar]} + offset, length);
  const auto output =
      bus.TryBytes(uint64_t{list.bars[op::kOutputBar]} + offset, length, /*for_writing=*/true);
  // All three ranges are checked before the first byte is written, so a fault leaves the output
  // untouched.
  if (!weights || !input || !output) {
    ++faults_;
    return;
  }
  for (uint32_t i = 0; i < length; ++i) (*output)[i] = (*input)[i] ^ (*weights)[i];
  if (operation_done_) operation_done_(uint64_t{list.bars[op::kOutputBar]} + offset, length);
}

// Discards the whole queue, running TD included, without any done event. held_kernel_ is left
// alone, so a kept kernel outlives the abort and goes on blocking other NIDs until a list of its
// NID ends, the core is reset or power is lost.
void TaskManager::Abort(unsigned queue) {
  ++aborts_[queue];
  std::deque<List>& queue_lists = lists_[queue];
  if (running_queue_ == queue) {
    engine_.Stop();
    running_queue_.reset();
    running_td_.reset();
  }
  queue_lists.clear();
  abort_done_.Start(kAbortTime);
}

void TaskManager::PushEvent(uint32_t word) {
  // A full FIFO drops the word, but the status bit is set all the same.
  if (events_.size() < kEventFifoDepth) events_.push_back(word);
  Poke32(tm::kInterruptStatus,
         tm::interrupt_status::kEvents.with(Peek32(tm::kInterruptStatus), true));
  UpdateLines();
}

void TaskManager::PushDebugEvent(uint32_t enables, uint32_t word) {
  // The event's code picks its enable bit: code 5 needs bit 5. A filtered event does not reach the
  // history either, while one that finds the FIFO full is still kept there.
  if (((enables >> ev::kCode.in(word)) & 1) == 0) return;
  debug_history_.push_back({word, time_code_()});
  if (debug_events_.size() < kDebugFifoDepth) debug_events_.push_back(debug_history_.back());
  Poke32(tm::kInterruptStatus,
         tm::interrupt_status::kDebugEvents.with(Peek32(tm::kInterruptStatus), true));
  UpdateLines();
}

void TaskManager::UpdateLines() {
  uint32_t status = Peek32(tm::kInterruptStatus);
  // Sets the bits again from the FIFOs, so an acknowledgement lowers a line only once its FIFO has
  // been drained.
  if (!events_.empty()) status = tm::interrupt_status::kEvents.with(status, true);
  if (!debug_events_.empty()) status = tm::interrupt_status::kDebugEvents.with(status, true);
  Poke32(tm::kInterruptStatus, status);
  event_line_.Set(tm::interrupt_status::kEvents.in(status));
  debug_line_.Set(tm::interrupt_status::kDebugEvents.in(status));
}

}  // namespace rig::ombrel
