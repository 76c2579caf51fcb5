// The touch wake service "ttw" (endpoint 21): the controller's taps as input reports to the host,
// the analytics of where taps land, and the proximity and orientation that the controller is told.
#pragma once

#include <array>
#include <cstdint>

#include "kernel/core/lock.h"
#include "zizov/SPU/serial/SerialPortController.h"
#include "zizov/SPU/service/SPUService.h"
#include "zizov/touch/AOPTouchDataSource.h"
#include "zizov/touch/TouchWakeLink.h"

namespace touch {

class TouchLink final : public TouchWakeLink {
 public:
  using TouchWakeLink::TouchWakeLink;
};

class AOPTouchService final : public SPUService {
 public:
  AOPTouchService();

  void SendProximity(bool near);
  void SendOrientation(uint8_t orientation);

  /// The indices of the two groups of counters.
  enum Sent : size_t { kSentProximity = 3, kSentOrientation = 4 };
  enum Received : size_t {
    kResends = 0,
    kStatusEvents = 1,
    kTaps = 2,
    kSecondTouches = 5,
    kSpareFour = 6,
    kSpareFive = 7,
    kControllerStates = 9
  };

 protected:
  Status init(RunLoop& loop) override;
  void systemReady(RunLoop& loop) override;
  Status setProperty(uint32_t key, Bytes data, Context context) override;
  Status getReportDescriptor(Reply& reply) override;
  Status notify(uint32_t flags, Bytes data, Context context, spu::ReplyCallback reply) override;

 private:
  static constexpr size_t kCounters = 10;

  Status AddCounters();
  void Count(std::array<uint64_t, kCounters>& group, size_t index);
  void OnTap(uint16_t x, uint16_t y);
  void OnSecondTouch(uint16_t x, uint16_t y);
  void SendTouch(uint8_t id, uint16_t x, uint16_t y);
  void SendStatusEvent();
  LinkCallbacks Callbacks();

  TouchSerialPort port_;
  TouchLink link_{port_};
  ProximityDataSource proximity_;
  OrientationDataSource orientation_;
  std::array<AOPTouchDataSource*, 2> sources_{&proximity_, &orientation_};
  bool second_touch_ = false;
  bool automatic_ = false;
  mrl_lock counter_lock_{};
  std::array<uint64_t, kCounters> sent_{}, received_{};
  bool counters_added_ = false;
};

}  // namespace touch
