// One serial line, with counted references to its power and its two sides (named as in
// SerialPortController.h). While a side is on, the processor is held awake. For its owner's thread.
#pragma once

#include <cstdint>

#include "zizov/SPU/serial/SerialPortController.h"
#include "zizov/SPU/service/RunLoop.h"

namespace spu::serial_trace {
/// The first argument of a line's profile records.
inline constexpr uint32_t kReceivedData = 51, kTransmitter = 60, kReceiver = 61, kPower = 62;
}  // namespace spu::serial_trace

class SerialLink {
 public:
  static constexpr uint32_t kBaudRate = 0x2000000, kNoPowerHold = 0x2000001;

  SerialLink(uint32_t line_id, SerialPortController& controller, uint32_t baud_rate)
      : line_id_(line_id), controller_(controller), baud_rate_(baud_rate) {}

  spu::Status start();
  spu::Status setProperty(uint32_t key, uint32_t value);
  spu::Status getProperty(uint32_t key, uint32_t& value) const;
  /// The controller's handler of that index will signal `source`.
  void setHandler(SerialPortController::Handler index, RunLoopEventSource& source);

  void powerOn();
  void powerOff();
  /// The side on which bytes come in.
  void transmitterOn();
  void transmitterOff();
  /// The side on which bytes go out.
  void receiverOn();
  void receiverOff();

  size_t write(spu::Bytes data, bool byte_wise) { return controller_.write(data, byte_wise); }
  size_t read(spu::MutableBytes buffer) { return controller_.read(buffer); }
  SerialPortController& controller() const { return controller_; }

 private:
  struct Side {
    void (SerialPortController::*start)();
    void (SerialPortController::*stop)();
    uint32_t trace;
    uint8_t references = 0;
    bool holds_power = false;
  };

  void TurnOn(Side& side);
  void TurnOff(Side& side);
  void ApplyConfiguration(uint32_t baud_rate, uint32_t format);
  void Trace(uint32_t what, bool on) const;

  const uint32_t line_id_;
  SerialPortController& controller_;
  uint32_t baud_rate_;
  uint32_t format_ = 1;  ///< Stop bits.
  uint32_t power_references_ = 0;
  bool no_power_hold_ = false;
  Side receiver_{&SerialPortController::receiverStart, &SerialPortController::receiverStop,
                 spu::serial_trace::kReceiver};
  Side transmitter_{&SerialPortController::transmitterStart, &SerialPortController::transmitterStop,
                    spu::serial_trace::kTransmitter};
};
