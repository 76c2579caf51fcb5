// Parking: when the graph leaves "pwrd" the co-processor is asked to finish and hold its work.
// The parking client chain keeps the hardware powered until the co-processor's parking interrupt
// ("scss"), the time-out ("time") or a new power-up ("cncl") ends it; each end lets the chain go
// idle and counts one parking in the statistics.
//
// The interrupt only masks itself and signals; the completion and the time-out run on the node's
// run loop under the parking lock.
#pragma once

#include "base/time.h"
#include "kernel/core/lock.h"
#include "kernel/dev/device.h"
#include "zizov/SPU/service/RunLoop.h"
#include "zizov/audio/core/Node.h"

namespace audio {

namespace TrelkParkingProperties {
inline constexpr uint32_t kParkingStatus = 200, kStatistics = 201, kTimeOut = 202;
}

inline constexpr FourCC kParkingUninitialised = Code("unin"), kParkingActive = Code("actv"),
                        kParkingCancelled = Code("cncl"), kParkingTimerTimeout = Code("time"),
                        kParkingSuccess = Code("scss");

/// Property 201.
struct TrelkParkingStatistics {
  uint64_t count;
  uint32_t lastStatus;
  uint32_t reserved0;
  uint64_t startTime;  ///< Microseconds.
  uint64_t endTime;
  uint32_t interruptStatus;
  uint32_t reserved1;
};
static_assert(sizeof(TrelkParkingStatistics) == 40 &&
              offsetof(TrelkParkingStatistics, interruptStatus) == 32);

class TrelkParkingDevice final : public VelmoAOPAudioNode {
 public:
  struct Config {
    uint32_t port;
    uint32_t statusIndex;  ///< The port word that holds the interrupt status.
    base::Micros mTimeOutTimeUs;
    uint32_t interrupt;
  };

  TrelkParkingDevice(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                     mrl_register_window* window, VelmoAOPAudioNodeBase* parkingClient,
                     const Config& config);

  Status ready(RunLoop* workLoop) override;
  Status getProperty(uint32_t id, void* out, size_t* inoutSize) override;

  void handleParkingTimeout();
  void handleParkingInt();

 protected:
  Status _setProperty(uint32_t id, const void* data, size_t size) override;
  Status _performStateChange(uint32_t type, bool* outPending) override;

 private:
  static void InterruptEntry(void* device);
  Status _requestParkingClientState(FourCC state);
  Status _enableParking(bool enable, FourCC status);
  Status _enablePort(bool enable);
  Status _enableTrelkInt(bool enable);
  void _enableTimer(bool enable, base::Micros timeOut);
  void _clearIntGetStatus();
  Status _handleParkingCompletion(FourCC status);

  mrl_register_window* window_;
  VelmoAOPAudioNodeBase* mParkingClient;
  Config config_;
  mrl_lock lock_{};
  TimeoutEventSource timer_;
  RunLoopEventSource interrupt_;
  TrelkParkingStatistics statistics_{};
  base::Micros startTime_{};
  uint32_t lastInterruptStatus_ = 0;
};

}  // namespace audio
