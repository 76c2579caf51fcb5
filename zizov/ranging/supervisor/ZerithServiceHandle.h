// The ranging supervisor's one way to the ranging chip. It keeps a queue of chip commands that it
// feeds one at a time to "zerith" on packet index 0, switches that index's route between the host
// (AP) and the supervisor (VUZ), takes the chip's index-0 packets, chip-state reports and time-sync
// pairs as a data client of "zerith", and asks for a time-sync pulse every second while the chip
// runs.
//
// Commands are allowed only with route VUZ in state 1 (a job reset has completed). The data
// callback runs on the run loop of "zerith", everything else on the supervisor's: the lock guards
// the state, the route and the queue. The supervisor's lock is always taken before this one.
#pragma once

#include <array>
#include <cstdint>

#include "zizov/SPU/service/spu.h"
#include "zizov/wire/zerith.h"
#include "zizov/wire/zerith_supervisor.h"

namespace zerith {

/// A full command queue.
inline constexpr spu::Status kQueueFull = static_cast<spu::Status>(0xE00002ED);

class AOPZerithServiceHandle {
 public:
  enum class MessageKind : uint8_t { kResponse = 1, kEvent = 2, kTimeSyncPair = 3 };
  enum class Route : uint8_t { kAP = 1, kVUZ = 2 };
  enum State : uint32_t { kNotReset = 0, kReady = 1, kResetting = 2 };

  /// The supervisor's side.
  class Delegate {
   public:
    virtual void handleChipMessage(MessageKind kind, spu::Bytes message) = 0;
    virtual void sendNotification(const spu::wire::zerith_supervisor::Notification& record) = 0;
    virtual void commandQueueDrained() = 0;

   protected:
    ~Delegate() = default;
  };

  static constexpr size_t kQueueDepth = 36;
  static constexpr base::Micros kResponseTimeout{500'000};
  static constexpr base::Micros kTimeSyncPeriod{1'000'000};

  void setUp(RunLoop& loop, SPUServiceDescriptor* zerith, Delegate& delegate);
  bool initialised() const { return initialised_; }

  [[nodiscard]] spu::Status sendCommandFIFO(spu::Bytes command);

  // The supervisor's chip commands; each is refused unless chip commands are allowed.
  [[nodiscard]] spu::Status send(spu::Bytes command);
  [[nodiscard]] spu::Status sendHelloCommand();
  [[nodiscard]] spu::Status getPowerStats();
  [[nodiscard]] spu::Status sendWriteMacAddressCommand(uint64_t address);
  [[nodiscard]] spu::Status sendScheduleUAPCommand(uint16_t session, uint64_t start);
  /// These two queue their command even when refused, after a warning.
  [[nodiscard]] spu::Status configureFWSleep(bool enable);
  [[nodiscard]] spu::Status rangeDisable(uint16_t session, uint8_t invalidate);

  bool allowedToCommandZerith() const;
  [[nodiscard]] spu::Status setRoute(Route route);
  [[nodiscard]] spu::Status getRoute(Route& route);
  void clearCommandQueue();
  void resetStarted();
  void resetCompleted();
  /// Commands queued since the reset started.
  size_t commandsQueuedWhileResetting() const { return queued_while_resetting_; }
  uint32_t state() const { return state_; }
  size_t queued() const { return count_; }

 private:
  /// One `ZerithService` queue command: index, time-out, length, then the chip command.
  struct Entry {
    uint8_t length;
    std::array<std::byte, 4 + spu::wire::zerith::kMostPayloadBytes> input;
  };

  /// Index-0 packets routed to the supervisor.
  static void OnPacket(void* refcon, SPUServiceDescriptor* service, const spu::Report& report);
  /// Chip-state reports and time-sync pairs.
  static void OnReport(void* refcon, SPUServiceDescriptor* service, const spu::Report& report);
  void OnChipPacket(spu::Bytes payload);
  void OnChipState(spu::Bytes payload);
  void OnTimeSyncPair(spu::Bytes payload);
  void SendNext();
  void ResponseTimedOut();
  void TimeSyncTick();
  void StopTimeSync();
  [[nodiscard]] spu::Status Refused(const char* what) const;
  void Notify(uint16_t code, uint16_t detail = 0, uint64_t value1 = 0, uint64_t value2 = 0);

  mrl_lock lock_;
  bool initialised_ = false;
  Route route_ = Route::kAP;
  uint32_t state_ = kNotReset;
  Delegate* delegate_ = nullptr;
  RunLoop* loop_ = nullptr;
  SPUServiceDescriptor* zerith_ = nullptr;
  RunLoopEventSource send_source_;
  TimeoutEventSource time_sync_timer_;
  TimeoutEventSource response_timer_;
  bool time_sync_running_ = false;
  bool awaiting_response_ = false;
  bool time_sync_requested_ = false;
  uint16_t missed_time_syncs_ = 0;
  size_t queued_while_resetting_ = 0;
  std::array<Entry, kQueueDepth> fifo_{};
  size_t read_ = 0;
  size_t count_ = 0;
};

}  // namespace zerith
