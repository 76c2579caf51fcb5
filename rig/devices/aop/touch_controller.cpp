#include "rig/devices/aop/touch_controller.h"

#include "kernel/dev/wire/uart.h"
#include "zizov/wire/touch.h"

namespace rig {
namespace {

namespace frame = spu::touch::frame;
constexpr Duration kWakeLead = std::chrono::microseconds(300);
/// Ten bit times at 38,400 baud, a byte, and some room.
constexpr Duration kByteTime = std::chrono::microseconds(261);

}  // namespace

TouchController::TouchController(Board& board, Uart& uart)
    : uart_(uart),
      ready_(board, [this] { Ready(); }),
      send_(board, [this] { StartSending(); }),
      finish_(board, [this] { FinishSending(); }) {
  uart_.Listen([this](uint8_t byte) { OnByte(byte); });
  ready_.StartPeriodic(kReadyPeriod);
}

void TouchController::Ready() { transmit_wake_.Pulse(); }

void TouchController::OnByte(uint8_t byte) {
  received_.push_back(byte);
  if ((byte & frame::kClassMask) != frame::kState) return;
  if (drops_ > 0) {
    --drops_;
    return;
  }
  SendFrame({frame::WithParity(frame::status_bit::kAcknowledge)});
}

void TouchController::Tap(uint16_t first, uint16_t second) {
  std::vector<uint8_t> bytes{frame::WithParity(frame::kEvent | frame::event_bit::kTap),
                             static_cast<uint8_t>(first), static_cast<uint8_t>(first >> 8),
                             static_cast<uint8_t>(second), static_cast<uint8_t>(second >> 8)};
  unsigned sum = 0;
  for (const uint8_t b : bytes) sum += b;
  bytes.push_back(static_cast<uint8_t>(256 - sum % 256));
  SendFrame(bytes);
}

void TouchController::SendFrame(std::vector<uint8_t> bytes) {
  outbox_.push_back(std::move(bytes));
  if (!receive_wake_.level()) {
    receive_wake_.Set(true);
    send_.Start(kWakeLead);
  }
}

void TouchController::StartSending() {
  const std::vector<uint8_t>& bytes = outbox_.front();
  uart_.Send(bytes);
  // After the bytes, and after the line has been quiet long enough for the hub to take them.
  finish_.Start(kByteTime * static_cast<int64_t>(bytes.size() + 5));
}

/// The break ends the reception on the hub's side.
void TouchController::FinishSending() {
  outbox_.pop_front();
  uart_.InjectError(kernel::wire::uart::error_status::kBreak);
  if (!outbox_.empty()) {
    send_.Start(kWakeLead);
    return;
  }
  receive_wake_.Set(false);
}

}  // namespace rig
