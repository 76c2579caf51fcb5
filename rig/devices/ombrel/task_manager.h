// The neural engine's task manager: eight queues of two slots, each slot a committed TD list with
// its eight bar values. One engine runs one TD at a time, from the queue of highest priority, and
// reports through two FIFOs: list events (1 last TD fetched, 5 list done) on the event line, and
// per-TD debug events with time stamps, as each TD's header enables them, on the debug line.
//
// A TD's register writes are decoded as the hardware would; only the toy operation of
// ombrelfw/wire/engine_model.h has an effect. The engine reaches memory as the host mapped it for
// the engine: a TD or a buffer where no memory answers (a host can bend its TDs after the firmware
// checked them) faults. A faulted fetch ends its list, reported done; a faulted operation does
// nothing. Everything else in the window is plain storage, and
// what lies below the task manager's own registers is lost when the engine's power goes.
//
// An engine that keeps kernels (a revision-1 core) reads KeepKernel from the kernel configuration
// word, which a TD's register writes set like any other register: while it is set, the core holds
// the kernel of the list that ran last until that list's last TD has ended, and starts no TD of
// another list meanwhile. Aborting a queue does not reach the core: a list aborted half-way leaves
// its kernel held until the core is reset through the engine core's reset word.
//
// A scenario can hear of each toy operation as it ends (OnOperationDone), to put a canned answer
// in its output, and can let a list stop committing and commit again later.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "rig/board/board.h"
#include "rig/board/storage.h"
#include "rig/board/timer.h"

namespace rig::ombrel {

class TaskManager : public Storage {
 public:
  static constexpr size_t kQueues = 8;
  static constexpr size_t kEventFifoDepth = 64;
  static constexpr size_t kDebugFifoDepth = 4096;

  /// `time_code` answers the engine timer's count now.
  TaskManager(Board& board, uint64_t base, std::function<uint64_t()> time_code,
              bool keeps_kernels = false);

  Line& event_interrupt() { return event_line_; }
  Line& debug_interrupt() { return debug_line_; }

  // Knobs for a scenario.
  void SetTdTime(Duration time) { td_time_ = time; }
  /// A stalled engine starts no TD until it is released; its lists stay committed.
  void Stall(bool stalled);
  /// The list that the engine takes a TD of next commits `tds` TDs from there and then no more:
  /// the rest stay pending, and hold back the lists behind it in its queue, until the queue is
  /// aborted.
  void StallNextList(uint32_t tds);
  /// Lets every list that stopped committing commit again, from where it stopped.
  void ReleaseStalledLists();
  /// `done` hears of every toy operation once its output is written: the output's bus address
  /// and its length. What it writes there is what the output then holds.
  using OperationDone = std::function<void(uint64_t output, uint32_t length)>;
  void OnOperationDone(OperationDone done) { operation_done_ = std::move(done); }
  /// The engine core's reset: a TD in flight is dropped, to be fetched again, and a held kernel
  /// is let go.
  void ResetCore();
  /// Puts an event of `code` for the list that runs (or ran last) into the event FIFO.
  void RaiseEvent(uint32_t code);
  /// Puts a debug event of `code` for TD 0 of the list committed last into the debug FIFO, as a
  /// TD's header that enabled every code would have it.
  void RaiseDebugEvent(uint32_t code);
  /// The engine's registers lose their contents; the task manager's own keep theirs.
  void LosePower();

  // What a scenario reads.
  uint64_t aborts(unsigned queue) const { return aborts_[queue]; }
  uint64_t lists_committed() const { return committed_; }
  uint64_t tds_run() const { return tds_run_; }
  uint64_t core_resets() const { return core_resets_; }
  /// The NID of the list whose kernel the core holds, if it holds one.
  std::optional<uint32_t> held_kernel() const { return held_kernel_; }
  /// TDs and operations that reached where no memory answers.
  uint64_t faults() const { return faults_; }
  /// NIDs of the lists in commit order.
  const std::vector<uint32_t>& committed_nids() const { return committed_nids_; }
  /// Lists that were committed while another list in the task manager had the same NID.
  uint64_t duplicate_nids() const { return duplicate_nids_; }
  struct DebugEvent {
    uint32_t word;
    uint64_t time;
  };
  /// Every debug event that a TD's header enabled, in the order it happened, with its time code.
  const std::vector<DebugEvent>& debug_history() const { return debug_history_; }

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  struct List {
    unsigned queue;
    unsigned slot;
    uint32_t nid;
    uint32_t address;  ///< Of the next TD to run.
    uint32_t size;     ///< Of that TD, in bytes.
    uint32_t left;     ///< TDs not yet run.
    std::array<uint32_t, 8> bars;
    std::optional<uint32_t> commits_left;  ///< Of a list that stops committing.
  };
  struct Td {
    uint32_t tid;
    uint32_t event_enables;
    uint32_t next_offset;
    uint32_t next_size;
  };

  void Commit(uint32_t queue_word);
  std::optional<unsigned> SlotOf(unsigned queue, uint32_t nid) const;
  void Schedule();
  std::deque<List>* NextQueue();
  /// Whether the core may start the next TD of `list` now.
  bool MayStart(const List& list) const;
  void StartTd();
  void FinishTd();
  /// None where the TD's header lies where no memory answers.
  std::optional<Td> Decode(const List& list);
  void RunOperation(const List& list);
  void Abort(unsigned queue);
  void PushEvent(uint32_t word);
  void PushDebugEvent(uint32_t enables, uint32_t word);
  void UpdateLines();
  uint32_t PendingOf(unsigned queue) const;
  bool Enabled() const;

  Board& board_;
  const uint64_t base_;
  std::function<uint64_t()> time_code_;
  Timer engine_;
  Timer abort_done_;
  Line event_line_, debug_line_;
  Duration td_time_ = 20us;
  bool stalled_ = false;
  const bool keeps_kernels_;
  std::optional<uint32_t> stall_next_list_;
  OperationDone operation_done_;
  std::optional<uint32_t> held_kernel_;

  std::array<std::deque<List>, kQueues> lists_;
  /// The list whose TD the engine runs, and that TD.
  std::optional<unsigned> running_queue_;
  std::optional<Td> running_td_;
  std::optional<unsigned> previous_queue_;
  uint32_t last_nid_ = 0;
  uint32_t last_tid_ = 0;
  std::deque<uint32_t> events_;
  std::deque<DebugEvent> debug_events_;
  std::vector<DebugEvent> debug_history_;
  std::optional<DebugEvent> debug_read_;  ///< Between the reads of one debug event's words.

  std::array<uint64_t, kQueues> aborts_{};
  uint64_t committed_ = 0, tds_run_ = 0, duplicate_nids_ = 0, faults_ = 0, core_resets_ = 0;
  std::vector<uint32_t> committed_nids_;
};

}  // namespace rig::ombrel
