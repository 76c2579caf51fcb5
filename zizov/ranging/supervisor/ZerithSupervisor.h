// "zerith-supervisor": runs ultra-wideband ranging sessions on the always-on processor while the
// host sleeps. The host hands it service requests (tickets); each becomes a ranging job, whose chip
// sessions the scheduler keeps and whose commands reach the chip through the service handle. It
// follows the Bluetooth controller's SPMI messages, converts times between the chip, the always-on
// timebase and the Bluetooth clock, and reports results and errors as 146-byte event reports. The
// host must check in every 5 seconds, or every job is dropped.
//
// Everything runs on the supervisor's run loop but the handle's data callback, which runs on that
// of "zerith": the jobs, lists and settings are behind the supervisor's lock, taken before the
// handle's.
#pragma once

#include <array>
#include <optional>

#include "zizov/SPU/service/spu.h"
#include "zizov/ranging/jobs/ZerithAdvertisementJobs.h"
#include "zizov/ranging/jobs/ZerithMultiSessionJob.h"
#include "zizov/ranging/jobs/ZerithP2PJob.h"
#include "zizov/ranging/supervisor/ZerithBlockList.h"
#include "zizov/ranging/supervisor/ZerithScheduler.h"
#include "zizov/ranging/supervisor/ZerithServiceHandle.h"
#include "zizov/ranging/supervisor/ZerithTimeConverter.h"
#include "zizov/wire/zerith_supervisor.h"

namespace zerith {

class AOPZerithSupervisor final : public SPUService,
                                  public AOPZerithServiceHandle::Delegate,
                                  public ZerithJobSupport,
                                  public ZerithAdvertisementSupport {
 public:
  using Notification = spu::wire::zerith_supervisor::Notification;
  using ServiceRequest = spu::wire::zerith_supervisor::ServiceRequest;

  AOPZerithSupervisor();

  /// Service requests answer their notification record with a failure too.
  void dispatchCommand(SPUCommand& command) override;

  // The handle's delegate.
  void handleChipMessage(AOPZerithServiceHandle::MessageKind kind, spu::Bytes message) override;
  void sendNotification(const Notification& record) override;
  void commandQueueDrained() override;

  // What the jobs use.
  void sendReport(spu::Bytes payload, base::Micros time) override;
  AOPZerithTimeConverter& hubConverter() override { return hub_converter_; }
  AOPZerithTimeConverter& bluetoothConverter() override { return bluetooth_converter_; }
  AOPZerithServiceHandle& handle() override { return handle_; }
  void jobCreated() override;
  void jobDestroyed() override;
  bool advertisementAllowed(const Advertisement& advertisement) override;
  bool onAllowList(uint64_t address) const override;
  std::optional<ResponderStart> responderStartTime(const Advertisement& advertisement) override;
  [[nodiscard]] bool initiatorSlotSchedule(const Advertisement& advertisement,
                                           uint16_t session) override;
  bool blocked(uint64_t address) override;
  [[nodiscard]] bool strike(uint64_t address) override;
  void release(uint64_t address) override;

 private:
  struct PairingHalf {
    uint64_t value = 0;
    uint64_t received = 0;
    bool valid = false;
  };

  // Life cycle, commands and properties (AOPZerithSupervisor.cpp).
  Status init(RunLoop& loop) override;
  Status start(RunLoop& loop) override;
  void systemReady(RunLoop& loop) override;
  Status handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) override;
  Status getProperty(uint32_t key, Reply& reply, Context context) override;
  Status setProperty(uint32_t key, Bytes data, Context context) override;
  Status getReportDescriptor(Reply& reply) override;
  void endpointNotification(SPUEndpoint& endpoint, spu::EndpointEvent kind,
                            uint32_t value) override;
  Status RunCommand(uint32_t opcode, Bytes in, Reply& reply);
  Status Echo(Bytes in, Reply& reply);
  Status EmulatedChipPacket(Bytes in);
  Status SetAllowList(Bytes data);
  Status SetRoute(Bytes data);
  Status GetRoute(Reply& reply);
  void CheckInExpired();
  /// A failure's record in the output when it has room, else nothing.
  Status Fail(Reply& reply, Status status, const Notification& record);

  // Jobs (ZerithSupervisorJobs.cpp).
  Status NewServiceRequest(Bytes in, Reply& reply);
  Status CreateJob(const ServiceRequest& request);
  Status CreateP2PJob(const ServiceRequest& request);
  Status CreateMultiSessionJob(const ServiceRequest& request);
  Status CreatePointToShareJob(const ServiceRequest& request);
  Status CreateBeaconJob(const ServiceRequest& request);
  Status TriggerStart(Bytes in, Reply& reply);
  Status TriggerStop(Bytes in, Reply& reply);
  Status Cancel(Bytes in, Reply& reply);
  /// The job of a ticket, in the order of cancellation.
  AOPZerithJob* JobOf(uint16_t ticket);
  bool DestroyJob(uint16_t ticket);
  void ResetJobs();
  void Goodbye();

  // The chip's messages (ZerithChipMessages.cpp).
  void HandleResponse(spu::Bytes message);
  void HandleEvent(spu::Bytes message);
  Status DispatchEvent(uint16_t id, spu::Bytes record);
  Status RangeComplete(uint16_t session, spu::Bytes record);
  Status ReportSessionData(uint16_t id, uint16_t session, spu::Bytes record);
  Status RangeResult(spu::Bytes record, uint32_t variant, size_t time_at, const char* name);
  Status SessionResponse(uint16_t opcode, spu::Bytes record);
  void ReportMessage(uint32_t kind, spu::Bytes record, size_t length,
                     std::optional<uint16_t> ticket = std::nullopt, bool with_time = false);
  AOPZerithJob* JobOfSession(uint16_t session, const char* name);

  // SPMI (ZerithSpmi.cpp).
  Status SpmiPacket(Bytes packet, bool emulated);
  void HexDump(Bytes packet);
  void BluetoothClockMessage(Bytes packet);
  void AdvertisementMessage(Bytes packet);
  void TimingMessage(Bytes packet);
  void PairChip(uint64_t chip_time);
  void TryPairing();
  void BluetoothClockSilent();

  AOPZerithServiceHandle handle_;
  AOPZerithScheduler scheduler_;
  AOPZerithTimeConverter hub_converter_{"RH", AOPZerithTimeConverter::kChipToHub};
  AOPZerithTimeConverter bluetooth_converter_{"RB", AOPZerithTimeConverter::kChipToBluetooth};
  mrl_lock lock_;
  RunLoop* loop_ = nullptr;
  SPUServiceDescriptor* zerith_ = nullptr;
  const void* spmi_device_ = nullptr;
  uint16_t spmi_settings_ = 1;
  bool calibration_pushed_ = false;
  uint64_t chip_mac_ = 0;
  bool allow_chip_sleep_ = false;
  uint32_t jobs_ = 0;
  bool jobs_ready_ = true;
  std::array<uint64_t, spu::wire::zerith_supervisor::kMostAllowed> allow_list_{};
  size_t allowed_ = 0;
  ZerithBlockList block_list_;
  PairingHalf chip_half_;
  PairingHalf bluetooth_half_;
  TimeoutEventSource check_in_timer_;
  TimeoutEventSource bluetooth_clock_timer_;

  std::array<std::optional<AOPZerithP2PJob>, 5> p2p_jobs_;
  std::optional<ZerithMultiSessionJob> multi_session_job_;
  std::optional<AOPZerithP2SInitiatorJob> p2s_initiator_;
  std::optional<AOPZerithP2SResponderJob> p2s_responder_;
  std::optional<AOPZerithLKP2InitiatorJob> beacon_initiator_;
  std::optional<AOPZerithLKP2ResponderJob> beacon_responder_;
};

}  // namespace zerith
