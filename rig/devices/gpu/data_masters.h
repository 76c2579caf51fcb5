// The GPU's three data masters as the work engine drives them. A start register begins a job on
// the sub-queue that the unit's queue-select register names; the job runs for the work amount in
// the unit's first work register (µs, at least 1) and then raises its completion status bit with
// the sub-queue in the bit's detail register. The interrupt line is high while an enabled status
// bit is set; acknowledging status or detail bits clears them, and a detail that still holds
// sub-queues keeps its status bit. Each job's start and end are logged, for checks against the
// host's graph. A finished job adds its work amount to the 16-bit work counter of its unit and
// sub-queue, which the counter select register makes readable.
//
// A stop register ends the selected sub-queue's job part-way: the slice is logged as stopped, the
// completion bit is raised, and the unit's outcome register tells the finish that the work is not
// done. What remains is kept where the hardware keeps it: the vertex unit's progress goes to its
// resume registers, which a vertex start reads back, and the compute unit keeps it per sub-queue
// for its resume register. A start that lost the saved state runs the job from its beginning, so
// its slices no longer add up to its length. Outcome and resume registers follow the sub-queue
// that the unit's select register names.
//
// Vertex work takes parameter-buffer pages as it goes: the loaded index in the vertex bind
// register names the buffer, and the second register of the vertex block says how many pages the
// whole job takes. When the buffer has none left the job stalls where its pages end, with the
// stall status bit and the sub-queue in its detail; it goes on after the stall was acknowledged
// and one of the two resume registers was written, with what the buffer then holds.
// Pixel work that completes gives back every page taken from the buffer that the pixel bind
// register names. The counter
// groups' values are set by the scenario; selecting a group makes its eight values readable.
//
// A scenario can give a sub-queue's work a tag, which the unit's tag register shows while its
// select register names the sub-queue, and raise a page fault for it. Each unit's progress
// counter counts the µs of work its sub-queue has done: it stands while a job is stalled, and a
// hung unit's jobs stop moving and never end. When the GPU goes off, every job, stopped state and
// hang is lost, and the interrupt and fault status clears.
//
//   DataMasters masters(board, gpu.main(), line);
//   masters.runs();  // every job that ended, in order of its end
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "rig/board/board.h"
#include "rig/board/device.h"
#include "rig/board/storage.h"
#include "rig/devices/gpu/param_buffers.h"

namespace rig {

class DataMasters {
 public:
  enum Unit : uint32_t { kVertex = 0, kPixel = 1, kCompute = 2 };

  struct Run {
    Unit unit;
    uint32_t subqueue;
    Time start;
    Time end;
    uint64_t work;         ///< What the unit's work register held, which a host may use as a tag.
    bool stopped = false;  ///< A slice that a stop register ended.
  };

  DataMasters(Board& board, Storage& registers, Line& line);

  /// Called for every write to the main window, after it was stored.
  void Written(uint64_t offset, uint64_t value);

  /// Jobs that completed, each with its last slice.
  const std::vector<Run>& runs() const { return runs_; }
  /// Slices that a stop ended, in order.
  const std::vector<Run>& stops() const { return stops_; }
  /// Slices that ended for want of parameter-buffer pages, in order.
  const std::vector<Run>& stalls() const { return stalls_; }
  ParamBuffers& buffers() { return buffers_; }
  /// Jobs that have started and not yet ended.
  uint32_t running() const { return running_; }

  uint16_t counter(Unit unit, uint32_t subqueue) const { return counters_[unit][subqueue % 3]; }
  void SetCounter(Unit unit, uint32_t subqueue, uint16_t value) {
    counters_[unit][subqueue % 3] = value;
  }
  /// A group that was never set reads 0.
  void SetGroup(uint32_t group, const std::array<uint32_t, 8>& values) { groups_[group] = values; }

  /// Raises a page fault of `requestor` on the work tagged `tag`, which runs on `subqueue`.
  void PageFault(Unit unit, uint32_t subqueue, uint32_t requestor, uint32_t tag);
  /// The unit's running jobs stop making progress, until the GPU goes off.
  void Hang(Unit unit);
  /// Compute work that yields only to a forced stop: a stop of its sub-queue waits until the
  /// sub-queue's field of the compute mode register reads 3.
  void ComputeStopsForcedOnly(bool on) { forced_only_ = on; }
  /// A start on a sub-queue whose job still runs is a fault of the run, unless `handler` is given:
  /// then it is told, and the sub-queue's job starts over, as when a host's own list starts the
  /// unit twice.
  void OnBusyStart(std::function<void()> handler) { busy_start_ = std::move(handler); }
  /// The GPU went off.
  void PowerOff();
  /// Jobs lost to a power-off.
  uint32_t lost() const { return lost_; }

 private:
  /// The job of one sub-queue; amounts of work in ns.
  struct Job {
    bool running = false;
    Time start{};
    uint64_t work = 0;
    uint64_t length = 0;
    uint64_t done = 0;  ///< Before this slice.
    Board::EventId end{};
    bool stalled = false;
    uint32_t buffer = 0;  ///< The loaded index; vertex work: the pages it takes and has.
    uint32_t pages = 0;
    uint32_t got = 0;
    uint64_t until = 0;  ///< Where the pages it has end.
  };
  struct SubqueueState {
    Job job;
    bool stopped = false;
    uint64_t progress = 0;  ///< Of the stopped work, as the resume registers hold it.
  };

  void Start(Unit unit, bool resume);
  /// Runs the job on until its end, or for vertex work until its pages end.
  void Proceed(Unit unit, uint32_t subqueue);
  void Finish(Unit unit, uint32_t subqueue);
  void Stall(uint32_t subqueue);
  void StallAcknowledge();
  void Resume();
  /// Ends the slice that runs now; answers its length (ns).
  uint64_t SliceEnd(Unit unit, uint32_t subqueue, std::vector<Run>& log, bool stopped);
  void Stop(Unit unit, uint32_t subqueue);
  /// A compute stop asked of `subqueue`: at once, or once it is forced.
  void ComputeStop(uint32_t subqueue);
  /// The compute mode register was written: stops that waited for it may go ahead.
  void ComputeModes();
  /// The outcome and resume registers of the selected sub-queue.
  void Selected(Unit unit);
  /// 2 to the vertex or pixel start register asks whether the selected sub-queue runs.
  void Probe(Unit unit);
  uint32_t SelectedSubqueue(Unit unit) const;
  void Acknowledge(uint64_t bits);
  void DetailAcknowledge(uint32_t event, uint32_t bits);
  void CounterSelect(uint64_t selector);
  void GroupSelect(uint64_t group);
  /// What the running slice of the sub-queue's job has done so far (ns); nothing while it is
  /// stalled, and nothing since its unit hung.
  uint64_t Ran(Unit unit, uint32_t subqueue) const;
  /// Work the sub-queue has done, µs.
  uint64_t Progress(Unit unit, uint32_t subqueue) const;
  /// Status bits follow their details; the line follows status and enable.
  void Update();

  Board& board_;
  Storage& registers_;
  Line& line_;
  std::vector<Run> runs_;
  std::vector<Run> stops_;
  std::vector<Run> stalls_;
  ParamBuffers buffers_;
  uint32_t running_ = 0;
  std::function<void()> busy_start_;
  SubqueueState state_[3][3] = {};
  uint16_t counters_[3][3] = {};
  std::map<uint64_t, std::array<uint32_t, 8>> groups_;
  uint32_t tags_[3][3] = {};
  /// Work done by each unit's sub-queue in slices that ended (ns).
  uint64_t progress_[3][3] = {};
  bool hung_[3] = {};
  Time hung_since_[3] = {};
  uint32_t lost_ = 0;
  bool forced_only_ = false;
  uint32_t stops_waiting_ = 0;  ///< Compute sub-queues whose stop waits to be forced.
};

}  // namespace rig
