// A UART of the always-on domain: polled transfers, and callbacks for its interrupts.
//
// Callbacks run in interrupt context. The UART's line is disabled while an interrupt enable
// changes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "base/time.h"
#include "kernel/dev/interrupt.h"
#include "kernel/dev/wire/uart.h"

/// Or-ed to a write or a fill: wait for room, where it would otherwise stop at a full FIFO.
inline constexpr mrl_transfer_kind MRL_UART_XFER_WAIT = 1 << 15;

/// Control operations. Callbacks are given as (function, argument).
enum mrl_uart_operation : mrl_dev_operation {
  MRL_UART_READ_EXTRA_STATUS = 11,  ///< (uint32_t* out)
  MRL_UART_SET_BAUD_RATE = 20,
  MRL_UART_SET_RECEIVE_CALLBACK = 21,
  MRL_UART_SET_TRANSMIT_CALLBACK = 22,
  MRL_UART_ENABLE_RECEIVE = 23,
  MRL_UART_ENABLE_TRANSMIT = 24,
  MRL_UART_SET_STOP_BITS = 25,
  MRL_UART_SEND_BREAK = 26,
  MRL_UART_SET_RECEIVE_DMA = 27,  ///< (a kernel::uart_dma word)
  MRL_UART_SET_TRANSMIT_DMA = 28,
  MRL_UART_SET_LOOP_BACK = 29,
  MRL_UART_SET_LINE_OPTION = 30,
  MRL_UART_SET_ERROR_CALLBACK = 31,
  MRL_UART_SET_TRANSMIT_TRIGGER = 32,  ///< (bytes); answers the previous level in bytes
  MRL_UART_SET_RECEIVE_TRIGGER = 33,
  MRL_UART_SET_MODEM_CALLBACK = 34,
  MRL_UART_SET_ERROR_CODE_CALLBACK = 35,
  MRL_UART_DRAIN = 36,  ///< (const base::Micros* time-out)
  MRL_UART_ENABLE_FIFOS = 37,
  MRL_UART_SET_FLOW_CONTROL = 38,
  MRL_UART_GET_RECEIVE_COUNT = 39,  ///< (uint32_t* out)
  MRL_UART_GET_TRANSMIT_COUNT = 40,
};

/// The DMA set-up of one direction.
namespace kernel::uart_dma {
inline constexpr base::Field kMode{.shift = 0, .width = 2};
inline constexpr base::Bit kOption{2};
inline constexpr base::Field kTriggerBytes{.shift = 8, .width = 8};
}  // namespace kernel::uart_dma

enum class mrl_uart_error : uint32_t { kOverrun = 1, kParity = 2, kFraming = 4 };

struct mrl_uart_config {
  hal::BusAddress base;
  mrl_interrupt_id interrupt;
  uint32_t source_clock_hertz = 24'000'000;
  uint16_t clock_selection = 0;  ///< The oversampling below 1 Mbaud; 0 means 13.
  bool option = true;
};

class mrl_uart final : public mrl_device {
 public:
  enum class Direction { kReceive, kTransmit };

  constexpr explicit mrl_uart(const mrl_uart_config& config)
      : mrl_device({config.base, kernel::wire::uart::kWindowSize}), config_(config) {}

  MRL_status Transfer(mrl_transfer_kind kind, std::span<std::byte> buffer, size_t& moved) override;
  /// Both answer how many bytes they moved.
  size_t Read(std::span<std::byte> buffer);
  size_t Write(std::span<const std::byte> data, bool wait);
  /// Waits until the last bit has left. A time-out of zero waits without limit.
  MRL_status Drain(base::Micros timeout);
  /// MRL_ST_NOT_READY while a break is being sent.
  MRL_status SendBreak();

  MRL_status SetBaudRate(uint32_t rate);
  void SetStopBits(uint32_t count);
  void Enable(Direction direction, bool on);
  void SetLoopBack(bool on);
  void SetFlowControl(bool automatic);
  void EnableFifos(bool on);
  /// 4, 8, 12 or 16 bytes.
  MRL_status SetTrigger(Direction direction, uint32_t bytes, uint32_t* previous = nullptr);
  MRL_status SetDma(Direction direction, uint32_t setup);
  uint32_t FifoCount(Direction direction) const;

  /// An empty callback switches its interrupt off.
  void SetReceiveCallback(mrl_callback<> callback);
  void SetTransmitCallback(mrl_callback<> callback);
  void SetModemCallback(mrl_callback<> callback);
  /// For a break on the line.
  void SetErrorCallback(mrl_callback<> callback);
  void SetErrorCodeCallback(mrl_callback<mrl_uart_error> callback);

 private:
  static constexpr size_t kSavedRegisterCount = 7;

  MRL_status OnControl(mrl_dev_operation operation, mrl_argument argument,
                       mrl_argument out) override;
  MRL_status OnCallbackControl(mrl_dev_operation operation, mrl_argument function,
                               mrl_argument argument);
  MRL_status OnLineControl(mrl_dev_operation operation, mrl_argument argument, mrl_argument out);
  mrl_method_table methods() const override;

  MRL_status ExchangeTrigger(Direction direction, uint32_t bytes);
  MRL_status Start();
  MRL_status Sleep();
  MRL_status Wake();
  bool fifos_enabled() const;
  bool HasData() const;
  bool HasRoom() const;
  bool TransmitterEmpty() const;
  bool Put(std::byte byte, bool wait);
  MRL_status AwaitTransmitInterrupt(base::Micros timeout);
  void SetInterruptEnables(uint32_t bits, bool on);
  void OnInterrupt();
  void OnError();

  const mrl_uart_config config_;
  mrl_callback<> on_receive_;
  mrl_callback<> on_transmit_;
  mrl_callback<> on_modem_;
  mrl_callback<> on_error_;
  mrl_callback<mrl_uart_error> on_error_code_;
  std::optional<std::array<uint32_t, kSavedRegisterCount>> saved_;
};
