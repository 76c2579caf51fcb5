// A half-duplex message pump over the register windows of one SPMI slave. The slave's interrupts
// only count, move a state word and signal a work item; every transfer runs in the work items on
// the owning run loop. The baseband link sends and receives; the Bluetooth link only receives.
//
// txState: 0 idle, 1 send requested, 2 transmitting, 3 waiting for the slave's ready interrupt.
// rxState: 0 idle, 1 interrupt seen, 2 receiving.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "zizov/SPU/links/SpmiDevice.h"
#include "zizov/SPU/links/SpmiPacket.h"
#include "zizov/SPU/service/RunLoop.h"

/// A link's constants, as the transport copies them at construction.
struct SpmiTransportConfig {
  uint8_t rx_interrupt;     ///< The slave has data; kNoInterrupt for none.
  uint8_t ready_interrupt;  ///< The slave takes the next transmit window; kNoInterrupt for none.
  uint8_t rx_ack_value;     ///< Register 0 after a complete inbound message; kNoValue for none.
  uint8_t tx_doorbell_value;
  uint8_t link_idle_value;
  uint8_t link_active_value;
  uint16_t tx_window_base;  ///< The slave's receive window, which the hub writes.
  uint16_t rx_window_base;  ///< The slave's transmit window, which the hub reads.
  uint16_t pad;
  uint32_t rx_timeout_ms;
  uint32_t tx_timeout_ms;
};
static_assert(sizeof(SpmiTransportConfig) == 20);

/// Told of each message received and of each send's end, on the transport's run loop.
class SpmiTransportClient {
 public:
  virtual void packetReceived(spu::Bytes message) = 0;
  virtual void sendComplete() = 0;

 protected:
  ~SpmiTransportClient() = default;
};

class SpmiTransport {
 public:
  struct Counters {
    uint64_t sent = 0;
    uint64_t received = 0;
    uint64_t transmit_errors = 0;
    uint64_t receive_errors = 0;
  };

  void setClient(SpmiTransportClient& client) { client_ = &client; }
  /// Attaches the interrupts, adds the work items and timers to `loop`, adds the counters.
  spu::Status init(RunLoop& loop);
  /// kBusy while a send is under way.
  spu::Status send(spu::Pieces pieces);

  virtual spu::Status linkActive() = 0;
  virtual spu::Status linkIdle() = 0;

  const Counters& counters() const { return counters_; }
  const char* name() const { return name_; }
  /// 0 for the baseband, 1 for Bluetooth; it opens the link's trace records.
  uint32_t index() const { return index_; }

 protected:
  enum class Transmit : uint32_t { kDone = 0, kError = 1, kAgain = 2, kWaiting = 3 };
  enum class Receive : uint32_t { kComplete = 0, kError = 1, kAgain = 2, kWindowUsed = 3 };
  enum TxState : uint32_t { kTxIdle = 0, kTxRequested = 1, kTxSending = 2, kTxWaiting = 3 };

  SpmiTransport(uint32_t index, const char* name, const SpmiTransportConfig& config,
                SpmiDevice device, SpmiPacket& packet)
      : index_(index), config_(config), device_(device), name_(name), packet_(packet) {}
  ~SpmiTransport() = default;

  virtual spu::Status loadTx(spu::Pieces pieces) = 0;
  virtual Transmit transmit() = 0;
  virtual void resetRx() { packet_.reset(); }
  /// Whether bytes are left in the slave's window.
  virtual bool receive(Receive& status) = 0;

  const SpmiTransportConfig& config() const { return config_; }
  SpmiDevice& device() { return device_; }
  SpmiPacket& packet() const { return packet_; }
  void setTxState(TxState state) { tx_state_ = state; }

 private:
  void OnReceiveInterrupt();
  void OnReadyInterrupt();
  void TransmitWork();
  void ReceiveWork();
  void FinishReceive(bool more);
  void EndTransmit(bool ok);
  void ReceiveTimeout();
  void TransmitTimeout();
  void AddCounters();

  const uint32_t index_;
  const SpmiTransportConfig config_;
  SpmiDevice device_;
  SpmiTransportClient* client_ = nullptr;
  const char* const name_;
  Counters counters_;
  RunLoop* loop_ = nullptr;
  RunLoopEventSource transmit_work_;
  RunLoopEventSource receive_work_;
  TimerEventSource receive_timer_;
  TimerEventSource transmit_timer_;
  std::atomic<uint32_t> tx_state_ = kTxIdle;
  std::atomic<uint32_t> rx_state_ = 0;
  std::atomic<uint32_t> rx_pending_ = 0;
  SpmiPacket& packet_;
  std::array<char, 16> group_{};
};

/// The modem's link: 64-byte windows out, each rung and then waited for; a counted window in.
class BasebandSpmiTransport final : public SpmiTransport {
 public:
  BasebandSpmiTransport();

  spu::Status linkActive() override;
  spu::Status linkIdle() override;

 private:
  spu::Status loadTx(spu::Pieces pieces) override;
  Transmit transmit() override;
  bool receive(Receive& status) override;

  BasebandSpmiPacket assembler_;
  std::array<std::byte, spu::wire::spmi_link::kMostBasebandBytes> tx_buffer_{};
  uint32_t tx_sent_ = 0;
  uint32_t tx_total_ = 0;
  uint8_t rx_window_offset_ = 0;
  uint8_t tx_window_offset_ = 0;
  uint8_t rx_window_available_ = 0;
};

/// The Bluetooth radio's link: messages in only, each acknowledged through register 0.
class BluetoothSpmiTransport final : public SpmiTransport {
 public:
  BluetoothSpmiTransport();

  spu::Status linkActive() override { return spu::kOk; }
  spu::Status linkIdle() override { return spu::kOk; }

 private:
  spu::Status loadTx(spu::Pieces) override { return spu::kUnsupported; }
  Transmit transmit() override { return Transmit::kError; }
  bool receive(Receive& status) override;

  BluetoothSpmiPacket assembler_;
};
