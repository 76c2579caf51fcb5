// One UART with its two pins, power domain and interrupt, for a SerialLink.
//
// The two sides are named as the far end sees them: the "transmitter" is the side on which it
// transmits, so that bytes come in, and the "receiver" is the side on which it receives.
#pragma once

#include <array>
#include <cstdint>

#include "kernel/dev/gpio.h"
#include "kernel/dev/power_manager.h"
#include "kernel/dev/uart.h"
#include "zizov/SPU/service/bytes.h"

namespace spu {

struct SerialStatistics {
  /// Since init, and since the last start of the side that it belongs to.
  struct Counter {
    uint32_t total;
    uint32_t recent;

    void Add(uint32_t count = 1) {
      total += count;
      recent += count;
    }
  };

  uint32_t transmitter_starts;
  uint32_t receiver_starts;
  Counter bytes_taken;
  Counter receive_rounds;
  Counter bytes_received;  ///< Never cleared.
  Counter bytes_written;
  Counter full_ring_polls;
  Counter unused;
  Counter line_states;
  Counter transmit_side_events;
  Counter pin_edges;
};
static_assert(sizeof(SerialStatistics) == 80);

}  // namespace spu

class SerialPortController {
 public:
  /// All run in interrupt context.
  enum Handler : uint32_t {
    kLineState = 0,
    kTransmitSide = 1,  ///< The far end has sent a break.
    kReceivedData = 2,
    kReceiverStart = 3,  ///< There is room to write.
    kPinEdge = 4,
    kHandlerCount
  };
  enum class PinMode : uint32_t {
    kDisabled,
    kDirect,
    kRisingEdge,
    kFallingEdge,
    kOutputLow,
    kOutputHigh
  };
  enum class PinPull : uint32_t { kNone, kUp, kDown, kKeep, kDefault };

  struct Hardware {
    mrl_uart* uart;
    mrl_power_manager* power_manager;
    mrl_gpio_controller* gpio;
    std::array<uint16_t, 2> pins;
    uint32_t direct_config;  ///< The pins' configuration word while the UART has them.
    uint32_t power_domain;
    mrl_interrupt_id interrupt;
  };

  virtual void init() = 0;
  void installHandler(Handler index, mrl_callback<> handler) { handlers_[index] = handler; }
  void setLineId(uint32_t id) { line_id_ = id; }
  uint8_t lineStateOf() const { return line_state_; }
  spu::SerialStatistics getStatistics() const;

  /// Edge modes are for position 0 only; the interrupt is switched off at its first edge.
  void configurePin(size_t position, PinMode mode, PinPull pull = PinPull::kNone);
  void setBaudAndFormat(uint32_t baud, uint32_t stop_bits);
  void power(bool on);

  virtual void enableLineState(bool on) = 0;
  virtual void receiverStart() = 0;
  virtual void receiverStop() = 0;
  virtual void transmitterStart() = 0;
  virtual void transmitterStop() = 0;
  /// Both answer how many bytes they moved. Only a byte-wise write waits until all are out.
  virtual size_t write(spu::Bytes data, bool byte_wise) = 0;
  virtual size_t read(spu::MutableBytes buffer) = 0;

 protected:
  explicit SerialPortController(const Hardware& hardware) : hardware_(hardware) {}
  ~SerialPortController() = default;

  mrl_uart& uart() const { return *hardware_.uart; }
  uint32_t line_id() const { return line_id_; }
  const mrl_callback<>& handler(Handler index) const { return handlers_[index]; }
  void SetLineState(uint8_t state) { line_state_ = state; }
  void CountInto(spu::SerialStatistics& statistics) { statistics_ = &statistics; }

 private:
  void OnPinEdge();

  const Hardware hardware_;
  uint32_t line_id_ = 0;
  std::array<bool, 2> pin_interrupt_armed_{};
  uint8_t line_state_ = 0;
  std::array<mrl_callback<>, kHandlerCount> handlers_{};
  spu::SerialStatistics* statistics_ = nullptr;
};

/// The port of the touch controller's link: the second UART, with a small ring for what comes in.
class TouchSerialPort final : public SerialPortController {
 public:
  TouchSerialPort();

  void init() override;
  void enableLineState(bool on) override;
  void receiverStart() override;
  void receiverStop() override;
  void transmitterStart() override;
  void transmitterStop() override;
  size_t write(spu::Bytes data, bool byte_wise) override;
  /// Stops at the end of the ring: a second read gives the rest.
  size_t read(spu::MutableBytes buffer) override;

 private:
  void OnReceivedData();
  void OnTransmitSide();
  void OnLineState(mrl_uart_error state);
  void DiscardByte();
  size_t FreeRun() const;
  void Trace(uint32_t side, bool start) const;

  std::array<std::byte, 32> ring_{};
  uint32_t read_ = 0;
  uint32_t write_ = 0;
  spu::SerialStatistics statistics_{};
};
