// The exchange of buffers with the host. The host lends memory on "BUF_H2T", and the manager's task
// adds it to the dynamic pool that the host names. It goes back on "BUF_T2H": filled, by a
// subclass's GiveAccessToHost, or unused.
//
// A subclass's constructor ends with Spawn(), and its destructor begins with EndTask().
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "hal/address.h"
#include "vrn/buffer/CBufferPoolDynamic.h"
#include "vrn/core/command_port.h"
#include "vrn/link/CChannelManager.h"
#include "vrn/link/MessageBlocks.h"
#include "vrn/link/ServiceTask.h"
#include "vrn/wire/buffer_message.h"

class CBufferPoolDynamicManager : public vrn::PoolManager {
 public:
  /// What becomes of a buffer that returns to its pool without having been given to the host.
  enum class eRecycleMode : uint32_t {
    kNever = 0,        ///< It goes back to the host.
    kIfUnwritten = 1,  ///< It stays in the pool if all its payloads are 0.
    kAlways = 2,       ///< It stays in the pool.
  };

  ~CBufferPoolDynamicManager() override;

  // These four run in the manager's task and wait for it. An index out of range changes nothing.
  void Attach(size_t index, CBufferPoolDynamic* pool) override;
  void Detach(size_t index) override;
  void Recycle(size_t index, eRecycleMode mode);
  /// The pool's buffers that the host has lent and not had back.
  size_t InFlight(size_t index);

  /// Hands filled buffers to the host, with a message of up to 52 bytes. It takes no references:
  /// the caller still releases its own. -1 when buffers or part of the message had to be left out.
  virtual int GiveAccessToHost(uint32_t pin, std::span<CBuffer* const> buffers,
                               std::span<const std::byte> message) = 0;

  bool Return(CBufferPoolDynamic* pool, uint64_t tag, std::span<const hal::Address> addresses,
              bool nothing_written) override;

  int Info() const override;

 protected:
  /// With `empty_descriptors`, a buffer that no manager serves keeps its place in a message.
  CBufferPoolDynamicManager(const char* name, CObject* parent, int priority, vrn::ChannelRef h2t,
                            vrn::ChannelRef t2h, size_t max_pools, bool empty_descriptors);

  void Spawn();
  void EndTask();

  /// Takes in the buffers of one request of the host's.
  virtual void ProcessH2T(const vrn::ChannelMessage& request) = 0;
  /// Refuses, with an error, an unknown pool and planes that are not host memory.
  void AddBuffer(size_t index, uint64_t tag, std::span<const hal::Address> addresses);

  /// Writes what the host is to know of `buffer`, which may be null. False when that is nothing.
  bool BufferRefFill(vrn::wire::vrnInterProcBuffDescr& descriptor, CBuffer* buffer) const;
  static void* FindFirstSyncEntry(std::span<CBuffer* const> buffers);
  static void SetBufferSyncEntry(CBuffer* buffer, void* entry);

  vrn::MessageBlocks& blocks() { return blocks_; }
  /// Waits for a free block.
  [[nodiscard]] size_t TakeBlock();
  /// Waits for a free slot.
  void SendBlock(size_t block, uint32_t argument);
  void CountDelivered(size_t index);
  void CountHostMessage() { ++host_messages_; }
  /// Null when nothing is attached there.
  const CBufferPoolDynamic* PoolGet(size_t index) const;

 private:
  enum Command : int { kStop = 0, kAttach = 1, kDetach = 2, kRecycle = 3, kInFlight = 4 };
  struct Request {
    size_t index;
    CBufferPoolDynamic* pool;
    eRecycleMode mode;
    size_t in_flight;
  };
  struct PoolSlot {
    CBufferPoolDynamic* pool;
    eRecycleMode mode;
    size_t received;
    size_t delivered;
  };

  Request Call(Command command, const Request& request);
  void Task();
  void CmdProcess();
  void RunOnPool(Command command, Request& request);
  bool Supports(const PoolSlot& slot, size_t index, eRecycleMode mode) const;
  void ServeHostRequests();
  void CollectHostAnswers();
  void PollHostAnswers();
  bool IsOwnTask() const { return os::CurrentTask() == task_.id(); }
  void DeliveryReturn(size_t index, uint64_t tag, std::span<const hal::Address> addresses);
  int PoolInfo(size_t index) const;

  const int priority_;
  const bool empty_descriptors_;
  const vrn::ChannelRef h2t_ref_;
  const vrn::ChannelRef t2h_ref_;
  vrn::HeapArray<PoolSlot> pools_;
  vrn::MessageBlocks blocks_;

  vrn::CommandPort port_;
  os::OwnedSemaphore h2t_doorbell_;
  os::OwnedSemaphore t2h_doorbell_;
  vrn::ChannelClient h2t_{h2t_ref_, h2t_doorbell_};
  vrn::ChannelClient t2h_{t2h_ref_, t2h_doorbell_};
  vrn::ServiceTask task_;
  bool running_ = false;

  size_t commands_processed_ = 0;
  size_t host_messages_ = 0;
};
