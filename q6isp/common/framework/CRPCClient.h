// The back channel, "RPCDaemon": the firmware's own requests to the host on "IO_T2H" (remote
// procedures, notifications, trace batches, memory-cache streams). Each is a record in shared
// memory that the host answers in place.
//
// Its task alone sends, one record at a time, but for Suspend(), which sends from its caller's
// task; a send lock keeps the two apart. Trace records are kept in two buffers of 64 (ping and
// pong) under the trace lock and reach the host in batches: when a buffer is full, or when no new
// record came within the flush period. Nothing is sent while the host's enable word is 0, but
// power control, requests that others build, and flushes of records already kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "q6isp/wire/back_channel.h"
#include "vrn/core/CFilter.h"
#include "vrn/link/CChannelManager.h"
#include "vrn/os/owned.h"

struct _clkblk;

class CRPCClient final : public CFilter {
 public:
  /// A request for a remote procedure, in the caller's memory.
  struct _sRPCUserRequestCmd {
    static constexpr uint32_t kMaxEntries = 8;

    struct Entry {
      uint32_t address;  ///< A device address below 4 GiB.
      uint32_t size;
      uint32_t attributes;
    };
    using Callback = void (*)(_sRPCUserRequestCmd* request, uint32_t status);

    uint8_t mode;  ///< 0: the caller waits on `semaphore`; else `callback` is called.
    uint8_t reserved[7];
    uint64_t semaphore;  ///< A kernel semaphore, widened.
    uint32_t sub_command;
    uint32_t entry_count;
    Entry entries[kMaxEntries];
    Callback callback;
    void* context;  ///< The caller's, for the callback.
    uint32_t tag;   ///< The caller's word, such as the low half of a frame number.
    uint8_t reserved_tail[4];
  };
  static_assert(sizeof(_sRPCUserRequestCmd) == 144 &&
                offsetof(_sRPCUserRequestCmd, sub_command) == 16 &&
                offsetof(_sRPCUserRequestCmd, entries) == 24 &&
                offsetof(_sRPCUserRequestCmd, callback) == 120 &&
                offsetof(_sRPCUserRequestCmd, context) == 128 &&
                offsetof(_sRPCUserRequestCmd, tag) == 136);

  /// The codes of the commands to the back channel's task.
  enum Command : int {
    kPowerControl = 0,
    kErrorNotification = 1,
    kPropertyWrite = 2,
    kPropertyRead = 3,
    kTraceFlush = 4,
    kMCacheRequest = 5,
    kMCacheUpdate = 6,
    kMCacheRelease = 7,
    kControllerNotification = 8,
  };
  enum Property : uint32_t {
    kPropertyPowerControl = 0x1601,
    kPropertyTraceMask = 0x1602,
    kPropertyFlushPeriod = 0x1603,
  };
  /// The argument block of every command. Byte 0 is 1 as posted.
  struct Arguments {
    uint8_t posted = 1;
    uint8_t state = 0;  ///< Power control: bit 0.
    uint8_t reserved[2]{};
    uint32_t word4 = 0;
    uint32_t word8 = 0;
    uint32_t word12 = 0;
    uint32_t property = 0;
    uint32_t value = 0;
    uint32_t reserved24[2]{};
  };
  static_assert(sizeof(Arguments) == 32 && offsetof(Arguments, property) == 16);

  /// `channel` may name no manager: then every send fails. The last word is not used.
  CRPCClient(const char* name, CObject* parent, int priority, CChannelManager* manager,
             size_t index, uint32_t unused);
  ~CRPCClient() override;

  /// Sends `record` and waits up to 500,000 ticks for the host's answer; `reply_length` gives the
  /// largest answer and receives the answer's length. 0 when the answer came, else -1.
  int PostCmdSynchronous(hal::Address record, uint32_t length, uint32_t& reply_length);

  /// Hands the request to the back channel's task. In mode 0 the caller then waits on the
  /// request's semaphore. 0.
  virtual int SendUserRequest(_sRPCUserRequestCmd* request);
  /// Does nothing.
  virtual void SendRegisterBankUpdate(void* buffer, uint32_t length, void* other);

  // File requests on the host's files: the area's result word, 0 while disabled, 1 for a name
  // that does not fit, -1 for a buffer the host cannot reach.
  int FileRead(const char* name, uint32_t name_length, void* buffer, uint32_t count,
               uint32_t offset);
  int FileWrite(const char* name, uint32_t name_length, const void* buffer, uint32_t count,
                bool append);
  int FileInfo(q6isp::wire::sCIspCmdBackChannelDbgRPCFileInfo* info);

  /// Keeps a trace record for the host when the mask selects it. Any task; never waits.
  void TracePost2Host(uint64_t group, int kind, uint32_t event, uint32_t value1, uint32_t value2,
                      uint32_t value3);
  /// 0 when posted or disabled, 1 when dropped.
  int ErrorNotification(uint32_t code, uint32_t value, uint32_t channel);
  int ControllerNotification(uint32_t id_word, uint32_t value);
  /// The post's result; 0 while disabled. The exchange runs later, in the task.
  int MCacheRequest(uint32_t stream, uint32_t size);
  int MCacheUpdate(uint32_t stream, uint32_t size);
  int MCacheRelease(uint32_t stream);
  /// Sends the current trace buffer from the caller's task; 0 when there is nothing to send.
  int Suspend();

  /// The host's enable word: any bit set enables the back channel.
  void EnableSet(uint32_t word) { enable_ = word; }
  uint32_t EnableGet() const { return enable_; }
  uint64_t TraceMaskGet() const { return trace_mask_; }
  int PowerControlStateGet() const { return power_state_; }
  /// The sequence number for the next command that the caller posts.
  size_t CommandSequenceNext() { return NextCommandSequence(); }

  int Info() const override;

  static inline CRPCClient* instance = nullptr;

 protected:
  void DataProcessor(size_t input, std::span<std::byte> payload) override;
  int CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) override;
  int SignalProcessor(os::Semaphore semaphore) override;

 private:
  struct TraceBuffer {
    q6isp::wire::sTraceRecord* records;
    uint32_t count;
  };
  static void Signal(void* semaphore);

  // Construction.
  void AcquireSharedMemory();
  void AcquireKernelObjects();
  void AllocateTraceBuffers();
  void Register();

  // Sends (CRPCClient.cpp).
  std::optional<uint32_t> AwaitAnswer(hal::Address record, uint32_t largest);
  int RunProperty(Command code, Arguments& arguments);
  int PowerControl(bool on);
  int Post(Command code, const Arguments& arguments, size_t size, os::Timeout wait);

  // Remote procedures (CRPCClient_requests.cpp).
  void RunUserRequest(_sRPCUserRequestCmd& request);
  int FileRequest(uint32_t sub_command, std::span<const std::byte> name, void* buffer,
                  uint32_t count, uint32_t word196, uint32_t word200,
                  q6isp::wire::sCIspCmdBackChannelDbgRPCFileInfo* info);
  int NotificationSend(Command code, const Arguments& arguments);

  // Memory-cache streams (CRPCClient_mcache.cpp).
  int MCacheRequestRun(uint32_t stream, uint32_t size);
  int MCacheUpdateRun(uint32_t stream, uint32_t size);
  int MCacheReleaseRun(uint32_t stream);

  // Traces (CRPCClient_trace.cpp).
  bool TraceSelected(uint64_t group, int kind) const;
  void FlushTimerStart();
  void FlushPost(uint32_t buffer);
  int TraceFlush(uint32_t buffer);

  uint64_t trace_mask_ = 0;
  CPipe* pipes_[2] = {};
  CChannelManager* const manager_;
  const size_t index_;
  IOProcessorChannel* channel_ = nullptr;
  /// Both pass to the task's wait list, which returns them.
  const os::Semaphore channel_semaphore_;
  std::span<std::byte> block_;
  hal::Address block_address_{};
  q6isp::wire::sCIspCmdBackChannelDbgRPCFileInfo* file_area_ = nullptr;
  os::OwnedSemaphore file_semaphore_;
  uint32_t enable_ = 0;
  int power_state_ = -1;
  const os::Semaphore flush_semaphore_;
  _clkblk* flush_timer_ = nullptr;
  TraceBuffer buffers_[2] = {};
  q6isp::wire::sTraceBatch* batch_ = nullptr;
  hal::Address batch_address_{};
  uint32_t current_ = 0;
  uint32_t flush_period_ms_ = 10;
  os::OwnedMutex trace_lock_;
  os::OwnedMutex request_lock_;
  /// Held for every exchange with the host, so that Suspend's send never overlaps the task's.
  os::OwnedMutex send_lock_;
  /// Sends whose answers never came: their late answers are dropped.
  uint32_t abandoned_ = 0;
  /// A send of another task's waits on the channel semaphore.
  bool foreign_send_ = false;
};
