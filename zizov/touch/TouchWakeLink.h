// The serial link to the touch controller: the one-byte state frame that tells the controller what
// may wake the device, with its acknowledgement and retransmission, and the controller's status
// and touch event frames, checked by parity and sum. Two wake lines pace it: the controller raises
// one when it can take a frame and the other before it sends.
//
// The state frame and the pending flags change with interrupts masked: other services' callbacks
// and the transmitter must not interleave.
#pragma once

#include <array>
#include <cstdint>

#include "base/time.h"
#include "zizov/SPU/serial/SerialLink.h"
#include "zizov/SPU/service/GpioRunLoopEventSource.h"
#include "zizov/SPU/service/RunLoop.h"
#include "zizov/wire/status.h"

namespace touch {

/// What the link calls, in this order; all with the service's context.
struct LinkCallbacks {
  void* context;
  void (*resend)(void* context);
  void (*status_event)(void* context);
  void (*tap)(void* context, uint16_t x, uint16_t y);
  void (*second_touch)(void* context, uint16_t x, uint16_t y);
  void (*spare_four)(void* context);
  void (*spare_five)(void* context);
  void (*controller_state)(void* context, uint8_t bit);
};

class TouchWakeLink {
 public:
  enum class Retransmission : uint8_t { kIdle, kWaiting, kResendDue };

  explicit TouchWakeLink(SerialPortController& port);

  // In slot order.
  virtual void setProximityBit(bool on);
  virtual void setOrientationClass(uint8_t orientation);
  virtual void noOperation() {}
  /// Has no effect: the one-byte state frame is always the one sent.
  virtual void setStatePayload(const std::array<uint8_t, 4>&) {}
  virtual void setAutomaticSend(bool on);
  /// Answers true once the link is set up.
  virtual bool start(RunLoop& loop, const LinkCallbacks& callbacks);

  /// Written bytes, or kNotReady while the last ones are still on the line.
  [[nodiscard]] spu::Status Write(std::span<const std::byte> bytes);
  /// Takes one received byte.
  void Receive(uint8_t byte);

 protected:
  ~TouchWakeLink() = default;

 private:
  void Send();
  void ArmTransmit();
  void OnTransmitReady();
  void RunTransmitter();
  bool MoreToSend() const;
  void OnTransmitDone();
  void OnRetransmitTimer();
  void OnReceiveWake();
  void OnReceivedData();
  void OnReceptionEnd();
  void ArmReceive();
  void ResetReceiver();
  void HandleFrame();

  SerialLink link_;
  LinkCallbacks callbacks_{};
  GpioRunLoopEventSource transmit_wake_, receive_wake_;
  TimeoutEventSource transmit_done_, retransmit_;
  RunLoopEventSource received_, reception_end_;
  bool busy_ = false;
  uint8_t state_frame_ = 0x40;
  bool frame_pending_ = false, acknowledge_pending_ = false, automatic_ = false;
  uint8_t controller_state_ = 1;
  std::array<std::byte, 8> record_{};
  size_t record_length_ = 0;
  Retransmission retransmission_ = Retransmission::kIdle;
  uint8_t retries_ = 0;
  bool retransmit_enabled_ = true;
  uint8_t receiver_state_ = 0;
  size_t received_count_ = 0, remaining_ = 0;
  std::array<uint8_t, 8> frame_{};
  bool receiving_ = false;
};

}  // namespace touch
