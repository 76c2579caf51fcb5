// "zerith": the service that owns the ultra-wideband ranging chip. It walks the chip from reset
// through the download of its three firmware segments, then runs the packet link over which
// commands go to the chip and responses, events and log records come back.
//
// Everything runs on the run loop given at init. The transmit FIFO has its own lock because the
// receive path and the response timer take records from it. SCM completions only signal sources.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "zizov/SPU/bus/KQSMBDevice.h"
#include "zizov/SPU/bus/SpuScm.h"
#include "zizov/SPU/service/CircularBuffer.h"
#include "zizov/SPU/service/GpioRunLoopEventSource.h"
#include "zizov/SPU/service/spu.h"
#include "zizov/ranging/link/ZerithLinkCounters.h"
#include "zizov/ranging/link/ZerithLogDRAMBuffer.h"
#include "zizov/ranging/link/ZerithSpuScm.h"
#include "zizov/ranging/link/ZerithTimesync.h"
#include "zizov/wire/zerith.h"

namespace zerith {

/// An internal receiver of the packets of one index.
struct PacketClient {
  spu::DataCallback callback = nullptr;
  void* refcon = nullptr;
};

class ZerithService final : public SPUService {
 public:
  using ZerithCommandRecord = spu::wire::zerith::ZerithCommandRecord;

  ZerithService();

  /// Packets of `index` routed inside the hub go to the first client of that index.
  Status registerClient(uint8_t index, spu::DataCallback callback, void* refcon);
  /// To the host endpoint and every data client of the service.
  void notifyClients(uint16_t type, spu::Bytes payload, uint32_t flags = 0);

  uint32_t state() const { return state_; }

 private:
  enum class EventKind : uint32_t { kDownload = 1, kHostWake = 3, kInternal = 4 };

  // Life cycle and requests (ZerithService.cpp).
  Status init(RunLoop& loop) override;
  Status start(RunLoop& loop) override;
  Status getProperty(uint32_t key, Reply& reply, Context context) override;
  Status setProperty(uint32_t key, Bytes data, Context context) override;
  Status handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) override;
  Status Download(Bytes in);
  Status BootRequest();
  Status QueueFromHost(uint32_t opcode, Bytes in);
  Status GetChipProperty(uint32_t key, Reply& reply);
  void AddEventSources(RunLoop& loop);

  // Register access over the link.
  Status registerTransfer(uint16_t reg, uint8_t access, spu::Bytes data, spu::MutableBytes out);
  Status ReadRegister(uint16_t reg, uint32_t& value);
  Status ReadRegisters(uint16_t reg, spu::MutableBytes out);
  Status WriteRegister(uint16_t reg, spu::Bytes data);
  Status WriteRegister32(uint16_t reg, uint32_t value);

  // The power-up state machine (ZerithBoot.cpp).
  void HandleEvent(EventKind kind, uint32_t status);
  bool Transition(EventKind kind, uint32_t status) const;
  /// `status` is the one that the event brought.
  void EnterState(uint32_t state, uint32_t status);
  void OnHostWake();
  void OnInternalTransition();
  void ReadStatusAndHandle(EventKind kind, const char* format);
  void ReportNonce(uint32_t status);
  void ReportBootStage(uint32_t stage, uint32_t flags = 0);
  void WriteBootControl(uint32_t stage, uint32_t argument);
  void handleReset();
  /// Sends segment `index` of the host's table to the chip over the SCM's transmit channel.
  void startSegmentTransfer(size_t index);
  void StartPacketLink();

  // The packet link (ZerithLink.cpp).
  Status Queue(const ZerithCommandRecord& record);
  void transmitNext();
  void SendPacket(const ZerithCommandRecord& record);
  void responseTimeout();
  void receivePackets();
  bool ReceiveOne(spu::MutableBytes frame, base::Ticks time, bool& reset_seen);
  bool CheckFrame(spu::Bytes frame, uint8_t& code);
  bool TakeResponse(const spu::wire::zerith::ZerithPacketHeader& header, uint8_t& route);
  void Route(const spu::wire::zerith::ZerithPacketHeader& header, spu::Bytes payload,
             uint8_t route);
  void DeliverInternal(uint8_t index, uint16_t type, spu::Bytes payload, uint32_t flags);
  void DeliverToHost(uint8_t index, uint16_t type, spu::Bytes payload, uint32_t flags);
  void ReportLinkError(uint8_t code, uint64_t value, spu::Bytes frame);
  void ReportReceiveError(uint8_t code, spu::Bytes frame, base::Ticks time);
  void ReportMonitor(uint8_t direction, uint8_t index, spu::Bytes packet, base::Micros time);
  void LogChipPackets(spu::Bytes payload);
  void ResetLink();

  // The log buffer's flush, on DRAM access (ZerithLogDRAMBuffer.cpp).
  void flushLog();

  spu::bus::SpuScm direct_;
  spu::bus::SpuScm::Client direct_client_;
  KQSMBDevice::Target targets_[2];
  KQSMBDevice link_;
  ZerithSpuScm segments_;
  RunLoop* loop_ = nullptr;
  GpioRunLoopEventSource host_wake_;
  RunLoopEventSource receive_;
  RunLoopEventSource internal_;
  RunLoopEventSource transmit_;
  TimeoutEventSource response_timer_;
  uint32_t state_ = 0;
  std::array<spu::wire::zerith::ZerithFirmwareSegment, spu::wire::zerith::kSegments>
      segments_table_{};
  bool debug_log_ = false;
  bool nonce_reported_ = false;

  alignas(8) std::array<std::byte, 4 * sizeof(ZerithCommandRecord)> fifo_storage_{};
  CircularBuffer fifo_;
  mrl_lock fifo_lock_;
  bool in_flight_ = false;
  std::atomic<uint16_t> transmit_sequence_ = 0;
  uint16_t receive_sequence_ = 0;
  std::array<uint8_t, spu::wire::zerith::kIndexCount> routes_{1, 0, 1, 2, 1, 1};
  uint16_t monitor_mask_ = 0;
  std::array<PacketClient, spu::wire::zerith::kIndexCount> clients_{};
  ZerithLinkCounters counters_;

  ZerithLogDRAMBuffer log_;
  ZerithTimesync timesync_;
};

}  // namespace zerith
