// The pool manager that delivers a frame whole: its buffers and its message go to the host in one
// message, and only after the firmware's last user of each buffer has released it. So the host may
// rely on the buffers being complete and clean.
#pragma once

#include <array>

#include "base/intrusive_list.h"
#include "vrn/link/CBufferPoolDynamicManager.h"

class CBufferPoolDynamicManagerSynch final : public CBufferPoolDynamicManager {
 public:
  /// Sees each complete message, in the task of the last release. It answers 0 to have the message
  /// sent, and otherwise has delivered a copy of it itself.
  using Callback = int (*)(void* argument, vrn::wire::vrnInterProcMsgBuff* message);

  CBufferPoolDynamicManagerSynch(const char* name, CObject* parent, int priority,
                                 vrn::ChannelRef h2t, vrn::ChannelRef t2h, size_t max_pools,
                                 bool empty_descriptors);
  ~CBufferPoolDynamicManagerSynch() override { EndTask(); }

  /// If one of the buffers is waiting in a message already, the others join it there.
  int GiveAccessToHost(uint32_t pin, std::span<CBuffer* const> buffers,
                       std::span<const std::byte> message) override;
  /// A buffer that is in no message counts as unwritten, whatever its payload.
  bool Return(CBufferPoolDynamic* pool, uint64_t tag, std::span<const hal::Address> addresses,
              bool nothing_written) override;

  void InstallCallback(Callback callback, void* argument);
  int Info() const override;

 private:
  /// What the manager keeps of a descriptor, out of the host's reach.
  struct Item {
    uint32_t address;  ///< Of the first plane.
    uint32_t pool_index;
    uint64_t tag;
    bool held;  ///< Still in use in the firmware.
  };
  /// The state of the message in one block.
  struct Delivery {
    std::span<Item> Items() { return std::span(items).first(count); }
    unsigned HeldCount() const;

    base::ListLink<Delivery> link;
    size_t block;
    uint32_t pin;
    uint32_t count;
    std::array<Item, vrn::wire::kMaxBuffersPerMessage> items;
  };

  void ProcessH2T(const vrn::ChannelMessage& request) override;
  void AddDescribedBuffers(const vrn::ChannelMessage& request);

  Delivery& OpenDelivery(uint32_t pin);
  bool Append(Delivery& delivery, CBuffer* buffer);
  bool Match(hal::Address first_plane);
  bool MarkReleased(Delivery& delivery, uint32_t address);
  void Complete(Delivery& delivery);
  int DeliveryInfo(unsigned number, Delivery& delivery) const;

  os::OwnedMutex lock_;                  ///< Guards the waiting list and its deliveries.
  vrn::HeapArray<Delivery> deliveries_;  ///< By block.
  base::IntrusiveList<Delivery, &Delivery::link> waiting_;  ///< Newest first.
  Callback callback_ = nullptr;
  void* callback_argument_ = nullptr;
};
