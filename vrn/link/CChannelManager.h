// The owner of one group of host channels, with one task and one door-bell each way. When the other
// side rings, the task calls the handler of every channel that holds a message. Sends ring the
// other side, at once or coalesced by a timer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hal/address.h"
#include "vrn/core/CObject.h"
#include "vrn/core/heap_array.h"
#include "vrn/link/IOProcessorChannel.h"
#include "vrn/link/ServiceTask.h"
#include "vrn/os/owned.h"

class CTimerManager;

class CChannelManager : public CObject {
 public:
  /// Runs in the manager's task, once a door-bell: it must see to it that its channel is drained.
  using Handler = void (*)(void* argument);
  static constexpr int kNoInterrupt = -1;

  struct chDescriptor {
    const char* name;
    vrn::wire::CChannelManagerType type;  ///< As seen from this end.
    hal::Address ring;
    uint32_t slot_count;
  };

  ~CChannelManager() override;

  /// The channel's end, or null when there is no such channel or it has a client already. If a
  /// message is waiting, the handler is called before this returns. It may be null.
  IOProcessorChannel* RegisterByIndex(size_t index, Handler handler, void* argument);
  /// The same with the usual handler, which signals `semaphore`.
  IOProcessorChannel* RegisterByIndex(size_t index, os::Semaphore semaphore);
  void Unregister(const IOProcessorChannel* channel);
  /// The channel's slot count; 0 when there is no such channel.
  size_t Size(size_t index) const;

  /// Unmask and mask the door-bell interrupt.
  void Start();
  void Stop();

  /// From now on the other side gets at most one door-bell every `microseconds`. With 0, and when
  /// the platform's timer is missing, taken or cannot keep that period, each send rings at once.
  void DoorBellCadenceSet(uint32_t microseconds);
  /// Replaces the door-bell of the channel ends that exist and of those still to come.
  void DoorBellSet(void (*ring)(void* argument), void* argument);
  /// For a dying image: from now on sends ring at once and take no lock.
  virtual void DoorBellUnthrottle() {}

  int Info() const override;

 protected:
  CChannelManager(const char* name, CObject* parent, int priority, size_t channel_count);

  /// Creates a channel end, which initialises the ring if it is the initiator.
  void Init(size_t index, const chDescriptor& descriptor);
  void Spawn(int interrupt);
  /// A subclass's destructor calls this before its own members go.
  void EndTask();

  /// Acknowledges the other side's door-bell, in interrupt context.
  virtual void SignalManage() = 0;
  /// Rings once if sends are pending.
  virtual void DoorBellCoalesce() {}

  /// Makes the task look at its channels.
  void Wake() { os::Signal(signal_); }
  bool IsCoalescing() const { return cadence_us_ != 0; }

 private:
  struct Client {
    bool registered;
    Handler handler;
    void* argument;
  };
  struct Entry {
    vrn::Name name;
    size_t slot_count;
    vrn::wire::CChannelManagerType type;
    IOProcessorChannel* channel;
    Client client;
  };

  static int Signal(void* manager);
  static void TimerISRCallBack(unsigned long iteration, void* manager);
  void Task();
  static void Notify(const Entry& entry);
  bool StartCadenceTimer(uint32_t microseconds);
  void StopCadenceTimer();

  vrn::HeapArray<Entry> entries_;
  const int priority_;
  vrn::ServiceTask task_;
  os::OwnedSemaphore signal_;
  os::OwnedSemaphore die_request_;
  os::OwnedSemaphore cadence_tick_;
  int interrupt_ = kNoInterrupt;
  vrn::DoorBell doorbell_;
  CTimerManager* cadence_timer_ = nullptr;
  uint32_t cadence_us_ = 0;
};

namespace vrn {

/// Where a client finds its channel.
struct ChannelRef {
  /// Through the environment's lookup. The manager is null for an unknown name.
  static ChannelRef Named(const char* name);
  /// The manager's name, or "NULL".
  const char* ManagerName() const { return manager ? manager->NameGet() : "NULL"; }

  CChannelManager* manager = nullptr;
  size_t index = 0;
};

/// A client's hold on a channel, for a scope. The channel must be free.
class ChannelClient {
 public:
  /// `doorbell` is signalled when the channel holds messages; 0 for a client that only sends.
  ChannelClient(ChannelRef where, os::Semaphore doorbell);
  ChannelClient(const ChannelClient&) = delete;
  ChannelClient& operator=(const ChannelClient&) = delete;
  ~ChannelClient() { manager_->Unregister(channel_); }

  operator IOProcessorChannel*() const { return channel_; }

 private:
  CChannelManager* const manager_;
  IOProcessorChannel* channel_;
};

}  // namespace vrn
