// The execution loop: the task that starts the ISP hardware and finishes its work. The server
// hands it requests whose sections are already loaded into a hardware bank; the loop waits until
// no running source uses those sections, applies the last per-start settings (critical path,
// pipe selects, data destinations, compression-DMA contexts), starts the source, and keeps the
// request as the source's running one. When the source is done it reads the results back,
// calls the client's completion, frees the sections and tells the server to free the banks.
//
// Invariants: a data source runs at most one request; its record is copied into the source's
// running slot when it starts, so the record pool only covers requests that wait. Source-done
// notices arrive in the interrupt buffer from interrupt level and are drained on this task.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "q6isp/IspEngine/CIspEngineServer.h"
#include "q6isp/IspEngine/isp_engine_requests.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CInterruptBuffer.h"

class CIspEngineServerQ8;
class CIspHwResourceServiceQ8;
class CPipe;

class CIspEngineExeLoopQ8 : public CIspEngineExeLoop {
 public:
  static constexpr uint32_t kExecTag = 0x4558'4543;  ///< "EXEC".
  static constexpr size_t kStackSize = 4096;
  static constexpr unsigned kSemaphores = 37;
  static constexpr unsigned kBufferNodes = 100;
  static constexpr unsigned kHandles = 99;
  static constexpr unsigned kSources = 37;
  /// The first refused data source and section.
  static constexpr uint32_t kMaxSource = 36, kMaxSection = 58;

  /// One hardware request, as it waits and runs.
  struct sHWRequestRecord {
    uint32_t type;  ///< 1.
    _sIspRequest request;
    eDataSource source;
    uint32_t bank;  ///< The first section's.
    uint8_t fdArgs[isp_engine::kMaxFdArgs];
    uint8_t sections[isp_engine::kSections];
    uint8_t banks[isp_engine::kSections];
    uint32_t cmpnIndices[isp_engine::kMaxCmpnDmas];
    uint32_t sectionCount;
    uint32_t fdCount;
    uint32_t cmpnCount;
    uint64_t queued, started, done, completed;  ///< ISP time codes.
  };

  /// `a` x `b` queues of `a` x `b` x `c` places, as many records.
  CIspEngineExeLoopQ8(const char* name, CObject* parent, int priority, CIspEngineServerQ8* server,
                      uint32_t a, uint32_t b, uint32_t c);
  ~CIspEngineExeLoopQ8() override;

  /// 0 when posted, 0xFFFFFFFF when no record is free.
  uint32_t SendHWRequest(eDataSource source, _sIspRequest* request, uint8_t* sections,
                         uint8_t* banks, uint32_t count, uint8_t* fdArgs, uint32_t fdCount,
                         uint32_t* cmpnIndices, uint32_t cmpnCount) override;

  int Info() const override;

  bool IsActive(eDataSource source) const { return source < kSources && active_[source]; }

 protected:
  void DataProcessor(size_t input, std::span<std::byte> payload) override;
  int SignalProcessor(os::Semaphore semaphore) override;

 private:
  /// The payload of a hand-over.
  struct sHandOver {
    uint32_t type;
    sHWRequestRecord* record;
  };
  static_assert(sizeof(sHandOver) == 0x10);

  void NewRecord(sHWRequestRecord* record);
  bool TryStart(sHWRequestRecord* record);
  void StartRequest(sHWRequestRecord& record);
  void StartSections(const sHWRequestRecord& record);
  void StartCmpnDmas(sHWRequestRecord& record);
  void DrainDoneNotices();
  void ScanQueues();
  uint32_t TriesOf(uint32_t queue) const;
  bool FinishSources(const CInterruptBuffer::Node& node);
  bool Finish(uint32_t source, const CInterruptBuffer::Node& node);
  void ReadResults(const sHWRequestRecord& record);
  void ReturnRecord(sHWRequestRecord* record);
  uint64_t Now() const;

  CIspEngineServerQ8* server_;
  CIspHwResourceServiceQ8* service_;
  uint64_t user_ = 0;
  CInterruptBuffer* buffer_ = nullptr;
  std::array<os::Semaphore, kSemaphores> semaphores_{};
  std::array<bool, kSources> active_{};
  std::array<sHWRequestRecord, kSources> running_{};
  std::array<int, kHandles> handles_{};
  CPool* recordPool_ = nullptr;
  CFifo** queues_ = nullptr;
  uint32_t queueCount_ = 0;
  /// Records in the queues: a scan stops once none is left.
  uint32_t waiting_ = 0;
  /// The input holds one hand-over per hardware-request record (a x b x c), not ten: the server
  /// posts while it holds its lock, and this task may wait for that lock (a group's last member
  /// gives its index back) or for room in the server's release input. A full input would stall
  /// both tasks when one release scan hands over more than ten requests.
  CPipe* pipe_ = nullptr;
};
