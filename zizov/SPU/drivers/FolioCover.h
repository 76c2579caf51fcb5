// "aop-folio-cover": whether a folio cover is attached and its lid closed over the screen. Two hall
// sensors on GPIO lines report attachment and the lid; a closed lid is confirmed by the proximity
// service, to which the service subscribes only while a state waits for it, with a time-out that
// decides when no confirmation comes. The host gets the attach and cover reports as events.
//
// Everything runs on the service's loop but the simulated-event queue, which command callers fill
// under its lock.
#pragma once

#include <array>
#include <cstdint>

#include "kernel/core/lock.h"
#include "zizov/SPU/service/GpioRunLoopEventSource.h"
#include "zizov/SPU/service/RunLoop.h"
#include "zizov/SPU/service/spu.h"

class FolioCover final : public SPUService {
 public:
  enum State : uint32_t {
    kDetached = 0,
    kOpen = 1,
    kWaitForClose = 2,
    kClosed = 3,
    kWaitForOpenUnknown = 4,
    kClosedUnknown = 5,
    kWaitUnknown = 6,
  };
  enum Event : uint32_t { kAttachHes = 0, kCoverHes = 1, kBrevant = 2, kTimeout = 3, kCaseHes = 4 };

  /// The 13 time stamps of property 215, in µs.
  enum Stamp : size_t {
    kAttachSeen,
    kDetachSeen,
    kCoverHesSet,
    kCoverHesClear,
    kCaseHesSet,
    kCaseHesClear,
    kBrevantPresent,
    kBrevantAbsent,
    kLastTimeout,
    kLastOpenReport,
    kLastClosedReport,
    kClosedQueryNo,
    kClosedQueryYes,
    kStampCount
  };

  FolioCover();

  bool matches(uint32_t usage_page, uint32_t usage) const override {
    return usage_page == 0xFF09 && usage == 1;
  }

 private:
  /// A simulated event, as opcode 42 carries it.
  struct Simulated {
    uint64_t delay;  ///< µs, before it is applied.
    uint32_t event;
    uint8_t value;
  };
  /// What a transition reports: the cover report's closed and unknown bits.
  enum class Report : uint8_t { kNone, kClosed, kClosedUnknown, kOpen };
  struct Transition {
    int8_t next;  ///< -1: no transition.
    Report report;
  };

  Status start(RunLoop& loop) override;
  void systemReady(RunLoop& loop) override;
  Status getProperty(uint32_t key, Reply& reply, Context context) override;
  Status setProperty(uint32_t key, Bytes data, Context context) override;
  Status getReportDescriptor(Reply& reply) override;
  Status getReport(Bytes in, Reply& reply) override;
  Status handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) override;
  Status notify(uint32_t flags, Bytes data, Context context, spu::ReplyCallback reply) override;

  // The event sources' actions.
  void OnAttachHes();
  void OnCoverHes();
  void OnCaseHes();
  void OnBrevantUpdate();
  void OnBrevantTimeout();
  void OnSimulatedEvent();

  // What the events do, from a read pin or a simulated value.
  void AttachSeen(uint8_t value);
  void CoverSeen(uint8_t value);
  void CaseSeen(uint8_t value);
  void BrevantSeen(uint8_t present);
  void TimeoutSeen();
  void AttachChange();
  Status QueueSimulated(Bytes in);

  // The state machine, in FolioCoverStates.cpp.
  static Transition TransitionFor(uint32_t state, uint32_t event, uint8_t value);
  void Feed(uint32_t event, uint8_t value);
  void FollowSubscription(uint32_t previous, uint32_t next);
  static const char* StateName(uint32_t state);
  static const char* EventName(uint32_t event);

  void Subscribe(bool on);
  void SendCoverReport(uint8_t closed, uint8_t unknown);
  void SendAttachReport(uint8_t state);
  void Stamp(Stamp which) { statistics_[which] = SPU_get_current_timestamp().count(); }
  static uint8_t ReadHes(uint16_t pin);

  uint8_t verbose_ = 0;
  uint8_t follow_hes_ = 0;
  uint8_t brevant_disabled_ = 0;
  uint8_t case_hes_present_ = 0;
  SPUServiceDescriptor* prox_ = nullptr;
  GpioRunLoopEventSource attach_source_;
  GpioRunLoopEventSource cover_source_;
  GpioRunLoopEventSource case_source_;
  RunLoopEventSource brevant_source_;
  TimeoutEventSource brevant_timeout_;
  TimeoutEventSource simulated_timer_;
  std::array<Simulated, 9> queue_{};
  size_t queue_head_ = 0;
  size_t queued_ = 0;
  mrl_lock queue_lock_;
  uint32_t state_ = kDetached;
  std::array<uint8_t, 2> cover_report_{0x80, 0x00};
  std::array<uint8_t, 2> attach_report_{0x01, 0x00};
  uint64_t brevant_time_ = 0;
  uint16_t brevant_value_ = 0;
  std::array<uint64_t, kStampCount> statistics_{};
  uint64_t last_brevant_event_ = 0;
  uint64_t last_cover_event_ = 0;
  uint64_t brevant_timeout_us_ = 3'000'000;
  uint8_t attach_hes_ = 0;
  uint8_t cover_hes_ = 0;
  uint8_t case_hes_ = 0;
  uint8_t brevant_present_ = 0;
};
