#include "zizov/touch/TouchWakeLink.h"

#include <algorithm>

#include "zizov/SPU/board/gpio.h"
#include "zizov/SPU/service/log.h"
#include "zizov/SPU/service/spu.h"
#include "zizov/wire/touch.h"

namespace touch {
namespace {

namespace frame = spu::touch::frame;
namespace board = spu::touch::board;

constexpr base::Micros kRetransmitWait{10'000};
constexpr uint8_t kRetries = 2;
constexpr size_t kChunk = 16;
constexpr uint32_t kBitsPerByte = 10;
constexpr base::Micros kLineSlack{500};
/// A disarmed receive line goes back to this.
constexpr uint32_t kIdleReceiveLine = 0x807;
constexpr std::array<uint8_t, 3> kOrientationBits{0x00, 0x08, 0x10};
constexpr uint8_t kProximityMask = 0x06, kProximityNear = 0x06, kProximityFar = 0x04;
constexpr uint8_t kOrientationMask = 0x18, kOrientationUpdated = 0x20;

/// Payload bytes behind a header, by its class.
size_t PayloadLength(uint8_t header) {
  const uint8_t kind = header & frame::kClassMask;
  return kind == frame::kEvent || kind == frame::kReserved ? 4 : 0;
}

/// Interrupts stay masked for the length of a scope.
class Masked {
 public:
  Masked() : previous_(SPU_interrupts_disable()) {}
  ~Masked() { SPU_interrupts_restore(previous_); }
  Masked(const Masked&) = delete;
  Masked& operator=(const Masked&) = delete;

 private:
  bool previous_;
};

}  // namespace

TouchWakeLink::TouchWakeLink(SerialPortController& port)
    : link_(board::kUart, port, board::kBaud) {}

bool TouchWakeLink::start(RunLoop& loop, const LinkCallbacks& callbacks) {
  callbacks_ = callbacks;
  if (link_.start() != spu::kOk) return false;
  transmit_done_.init<&TouchWakeLink::OnTransmitDone>(this);
  transmit_done_.attach(loop);
  transmit_wake_.init<&TouchWakeLink::OnTransmitReady>(this);
  transmit_wake_.setGpio(board::kTransmitWakePin);
  transmit_wake_.setActiveLevel(true);
  transmit_wake_.setDisableAfterEdge(true);
  transmit_wake_.attach(loop);
  receive_wake_.init<&TouchWakeLink::OnReceiveWake>(this);
  receive_wake_.setGpio(board::kReceiveWakePin);
  receive_wake_.setActiveLevel(true);
  receive_wake_.setDisableAfterEdge(true);
  receive_wake_.attach(loop);
  ArmReceive();
  received_.init<&TouchWakeLink::OnReceivedData>(this);
  received_.attach(loop);
  reception_end_.init<&TouchWakeLink::OnReceptionEnd>(this);
  reception_end_.attach(loop);
  link_.setHandler(SerialPortController::kReceivedData, received_);
  link_.setHandler(SerialPortController::kTransmitSide, reception_end_);
  retransmit_.init<&TouchWakeLink::OnRetransmitTimer>(this);
  retransmit_.attach(loop);
  return true;
}

// The state frame.

void TouchWakeLink::setProximityBit(bool on) {
  bool send = false;
  {
    const Masked masked;
    const uint8_t bits = on ? kProximityNear : kProximityFar;
    state_frame_ = frame::WithParity(static_cast<uint8_t>((state_frame_ & ~kProximityMask) | bits));
    send = automatic_;
  }
  if (send) Send();
}

void TouchWakeLink::setOrientationClass(uint8_t orientation) {
  bool send = false;
  {
    const Masked masked;
    const uint8_t bits = kOrientationBits[std::min<size_t>(orientation, 2)] | kOrientationUpdated;
    state_frame_ =
        frame::WithParity(static_cast<uint8_t>((state_frame_ & ~kOrientationMask) | bits));
    send = automatic_;
  }
  if (send) Send();
}

void TouchWakeLink::setAutomaticSend(bool on) {
  {
    const Masked masked;
    automatic_ = on;
  }
  if (on) Send();
}

// Transmission.

void TouchWakeLink::Send() {
  {
    const Masked masked;
    frame_pending_ = true;
  }
  ArmTransmit();
}

void TouchWakeLink::ArmTransmit() {
  if (!transmit_wake_.armed()) transmit_wake_.enableInterrupt();
}

void TouchWakeLink::OnTransmitReady() { RunTransmitter(); }

bool TouchWakeLink::MoreToSend() const {
  return acknowledge_pending_ || retransmission_ == Retransmission::kResendDue || frame_pending_;
}

void TouchWakeLink::RunTransmitter() {
  // What is on the line goes first; the end of its transmission runs this again.
  if (busy_) return;
  if (acknowledge_pending_) {
    const std::byte ack[] = {std::byte{frame::kAcknowledge}};
    if (Write(ack) == spu::kOk) acknowledge_pending_ = false;
  } else if (retransmission_ == Retransmission::kIdle && frame_pending_) {
    {
      const Masked masked;
      record_[0] = std::byte{state_frame_};
      record_length_ = 1;
      frame_pending_ = false;
    }
    if (Write(std::span(record_).first(record_length_)) == spu::kOk && retransmit_enabled_) {
      retransmission_ = Retransmission::kWaiting;
      retries_ = kRetries;
      retransmit_.arm(kRetransmitWait);
    }
  } else if (retransmission_ == Retransmission::kResendDue) {
    if (Write(std::span(record_).first(record_length_)) == spu::kOk) {
      retransmission_ = Retransmission::kWaiting;
      --retries_;
      retransmit_.arm(kRetransmitWait);
    }
  }
  if (MoreToSend()) ArmTransmit();
}

spu::Status TouchWakeLink::Write(std::span<const std::byte> bytes) {
  if (busy_) return spu::kNotReady;
  link_.receiverOn();
  const size_t written = link_.write(bytes, false);
  busy_ = true;
  const uint64_t micros = bytes.size() * kBitsPerByte * 1'000'000 / board::kBaud;
  transmit_done_.arm(base::Micros(micros) + kLineSlack);
  return written < bytes.size() ? spu::kNoSpace : spu::kOk;
}

void TouchWakeLink::OnTransmitDone() {
  link_.receiverOff();
  busy_ = false;
  if (MoreToSend()) ArmTransmit();
}

void TouchWakeLink::OnRetransmitTimer() {
  if (retransmission_ == Retransmission::kWaiting) {
    if (retries_ > 0) {
      retransmission_ = Retransmission::kResendDue;
      ArmTransmit();
    } else {
      retransmission_ = Retransmission::kIdle;
      record_length_ = 0;
    }
  } else if (retransmission_ == Retransmission::kResendDue) {
    ArmTransmit();
  }
}

// Reception.

void TouchWakeLink::ArmReceive() { receive_wake_.enableInterrupt(); }

void TouchWakeLink::OnReceiveWake() {
  if (!receiving_) {
    receiving_ = true;
    link_.transmitterOn();
  }
  (void)SPU_gpio_controller(board::kReceiveWakePin)
      .Configure(spu::PinNumber(board::kReceiveWakePin), kIdleReceiveLine);
}

void TouchWakeLink::OnReceivedData() {
  std::array<std::byte, kChunk> chunk;
  for (;;) {
    const size_t count = link_.read(chunk);
    if (count == 0) return;
    for (size_t i = 0; i < count; ++i) Receive(std::to_integer<uint8_t>(chunk[i]));
  }
}

void TouchWakeLink::OnReceptionEnd() {
  if (receiving_) {
    receiving_ = false;
    link_.transmitterOff();
  }
  ArmReceive();
  bool level = false;
  (void)SPU_gpio_controller(board::kReceiveWakePin)
      .GetLevel(spu::PinNumber(board::kReceiveWakePin), level);
  if (level) OnReceiveWake();
  ResetReceiver();
}

void TouchWakeLink::ResetReceiver() {
  receiver_state_ = 0;
  received_count_ = 0;
  remaining_ = 0;
}

void TouchWakeLink::Receive(uint8_t byte) {
  enum : uint8_t { kHeader, kPayload, kCheck, kComplete };
  if (received_count_ >= frame::kLongLength) return;  // Ignored until the next reset.
  frame_[received_count_++] = byte;
  switch (receiver_state_) {
    case kHeader:
      remaining_ = PayloadLength(byte);
      if (remaining_ != 0) {
        receiver_state_ = kPayload;
        return;
      }
      if (!frame::HasOddParity(byte)) return ResetReceiver();
      break;
    case kPayload:
      if (--remaining_ != 0) return;
      receiver_state_ = kCheck;
      return;
    case kCheck: {
      unsigned sum = 0;
      for (size_t i = 0; i < frame::kLongLength; ++i) sum += frame_[i];
      if (!frame::HasOddParity(frame_[0]) || sum % 256 != 0) return ResetReceiver();
      break;
    }
    default:
      return;
  }
  receiver_state_ = kComplete;
  HandleFrame();
  ResetReceiver();
}

void TouchWakeLink::HandleFrame() {
  const uint8_t header = frame_[0];
  const uint8_t kind = header & frame::kClassMask;
  if (kind == frame::kEvent && received_count_ == frame::kLongLength) {
    {
      const Masked masked;
      acknowledge_pending_ = true;
    }
    ArmTransmit();
    const auto first = static_cast<uint16_t>(frame_[1] | frame_[2] << 8);
    const auto second = static_cast<uint16_t>(frame_[3] | frame_[4] << 8);
    if ((header & frame::event_bit::kTap) != 0) {
      callbacks_.tap(callbacks_.context, first, second);
    } else if ((header & frame::event_bit::kSecondTouch) != 0) {
      callbacks_.second_touch(callbacks_.context, first, second);
    }
    return;
  }
  if (kind != frame::kStatus || received_count_ != 1) return;
  if ((header & frame::status_bit::kAcknowledge) != 0) {
    if (retransmission_ == Retransmission::kWaiting) {
      retransmit_.cancel();
      retransmission_ = Retransmission::kIdle;
      retries_ = 0;
    }
    if ((header & frame::status_bit::kResend) != 0) callbacks_.resend(callbacks_.context);
  }
  const uint8_t state = (header & frame::status_bit::kControllerState) != 0 ? 1 : 0;
  if (state != controller_state_) {
    controller_state_ = state;
    callbacks_.controller_state(callbacks_.context, state);
  }
}

}  // namespace touch
