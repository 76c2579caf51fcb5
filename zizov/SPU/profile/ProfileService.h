// "profile": keeps the records of every profiler in a ring of 48-byte slots carved from its heap,
// lets the host choose which are kept and read them back, and streams them into a queue in host
// memory whenever DRAM is up.
//
// Producers may run in any context: every ring access is made with interrupts masked.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <initializer_list>

#include "zizov/SPU/profile/Profiler.h"
#include "zizov/SPU/service/CircularBuffer.h"
#include "zizov/SPU/service/DRAMRunLoopEventSource.h"
#include "zizov/SPU/service/HostRegion.h"

class ProfileService final : public SPUService {
 public:
  using Record = spu::profile::Record;
  static constexpr size_t kHeapSize = 0x18000;

  ProfileService();

  /// Null until the service is built, or where no profiler has that index.
  static Profiler* profiler(uint32_t index);
  static ProfileService* instance();

  void Register(Profiler& profiler);
  /// An argument record of up to six arguments.
  void RecordArguments(uint32_t code, base::Micros time, std::initializer_list<uint32_t> arguments);
  void RecordArguments(uint32_t code, uint32_t sequence, base::Micros time,
                       std::initializer_list<uint32_t> arguments);
  void RecordData(uint32_t code, spu::Bytes data);
  void Push(const Record& record);
  uint32_t NextSequence() { return ++sequence_; }
  /// Bit 7 of the flag word: a flush marker empties the ring first.
  void SetEmptyAtFlush(bool on) { flag_word_ = on ? flag_word_ | 0x80 : flag_word_ & ~0x80u; }
  base::Micros Clock() const;

 private:
  Status init(RunLoop& loop) override;
  void systemReady(RunLoop& loop) override;
  Status getProperty(uint32_t key, Reply& reply, Context context) override;
  Status setProperty(uint32_t key, Bytes data, Context context) override;
  Status handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) override;

  Status TakeRing();
  Status ListConfiguration(Reply& reply);
  Status ReadRecords(Reply& reply);
  Status Configure(Bytes records);
  Status SetDeadline(Bytes data);
  Status SetQueue(Bytes data);
  Status ApplyText(const char* text, bool at_init);
  Status ApplyEntry(const char* entry, bool at_init);
  void ClearAllMasks();
  void FlushMarker();
  void FlushProfilers();
  void RequestDrain();
  bool Drain();
  bool DrainRound();
  void NotifyHost();
  void OnPower(kernel::PowerState from, kernel::PowerState to);
  uint32_t Fill() const;

  bool clock_offset_active_ = false;
  base::Micros clock_offset_{};
  uint32_t max_threshold_ = 0;
  uint32_t threshold_ = 0;
  CircularBuffer ring_;
  uint32_t flag_word_ = 0;
  bool host_flag_ = false;
  std::array<Profiler*, spu::profile::kProfilerCount> profilers_{};
  ProfileHeap heap_{kHeapSize, kHeapSize};
  DRAMRunLoopEventSource drain_source_;
  TimerEventSource deadline_timer_;
  base::Micros deadline_ = base::Micros::max();
  bool queue_on_ = false;
  spu::HostRegion queue_;
  uint32_t queue_data_size_ = 0;
  std::atomic<uint32_t> sequence_ = 0;
};
