// The modem's link. Out: the message in 64-byte windows, each followed by the doorbell value and a
// wait for the modem's ready interrupt. In: the first read of the modem's window gives the bytes
// waiting in it, and the assembler takes them as far as its message needs.
#include <algorithm>

#include "zizov/SPU/bus/bus_devices.h"
#include "zizov/SPU/links/SpmiTransport.h"
#include "zizov/SPU/profile/profile.h"
#include "zizov/SPU/service/log.h"

namespace {

namespace wire = spu::wire::spmi_link;

// No acknowledge value is set for received windows. Register 0 carries the link's idle and active
// values as well as the transmit doorbell.
constexpr SpmiTransportConfig kBaseband{.rx_interrupt = wire::kBasebandReceiveInterrupt,
                                        .ready_interrupt = wire::kBasebandReadyInterrupt,
                                        .rx_ack_value = wire::kNoValue,
                                        .tx_doorbell_value = wire::kWindowFull,
                                        .link_idle_value = wire::kLinkIdle,
                                        .link_active_value = wire::kLinkActive,
                                        .tx_window_base = wire::kBasebandReceiveWindow,
                                        .rx_window_base = wire::kBasebandTransmitWindow,
                                        .pad = 0,
                                        .rx_timeout_ms = 100,
                                        .tx_timeout_ms = 100};

constexpr uint32_t kTraceDoorbell = 23;

}  // namespace

BasebandSpmiTransport::BasebandSpmiTransport()
    : SpmiTransport(0, "BB", kBaseband, SpmiDevice(spu::bus::Spmi(), wire::kBasebandSlave, 0),
                    assembler_) {}

// Writes the same register as the doorbell in transmit, with a different value.
spu::Status BasebandSpmiTransport::linkActive() {
  return device().reg0Write(config().link_active_value);
}

spu::Status BasebandSpmiTransport::linkIdle() {
  return device().reg0Write(config().link_idle_value);
}

/// Pieces that do not fit in what is left of the buffer are left out.
spu::Status BasebandSpmiTransport::loadTx(spu::Pieces pieces) {
  // Drops whatever was left of the previous message, so a transmission that failed part way is not
  // resumed.
  tx_sent_ = tx_total_ = 0;
  for (const spu::Bytes piece : pieces) {
    // Only the piece that is too long is skipped; a shorter one after it can still be loaded.
    if (piece.size() + tx_total_ > tx_buffer_.size()) continue;
    std::ranges::copy(piece, tx_buffer_.begin() + tx_total_);
    tx_total_ += static_cast<uint32_t>(piece.size());
  }
  tx_window_offset_ = 0;
  return spu::kOk;
}

// Sends one window per call and is called again once the modem is ready. A message of 150 bytes
// goes out as 64, 64 and 22, each with its doorbell, and the fourth call finds nothing left and
// returns kDone.
SpmiTransport::Transmit BasebandSpmiTransport::transmit() {
  if (tx_sent_ == tx_total_) return Transmit::kDone;
  do {
    const uint32_t chunk =
        std::min<uint32_t>(wire::kWindowBytes - tx_window_offset_, tx_total_ - tx_sent_);
    // Holds because the offset is below the window size and bytes remain, both on entry and
    // whenever the loop repeats.
    SPU_ASSERT(chunk != 0);
    const spu::Status status =
        device().regWrite(static_cast<uint16_t>(config().tx_window_base + tx_window_offset_),
                          spu::Bytes(tx_buffer_).subspan(tx_sent_, chunk));
    if (status != spu::kOk) {
      SPU_ERROR("%s: window write failed %#x", name(), status);
      return Transmit::kError;
    }
    // Advanced only after a successful write, so tx_sent_ counts bytes that are in the modem's
    // window.
    tx_sent_ += chunk;
    tx_window_offset_ = static_cast<uint8_t>(tx_window_offset_ + chunk);
  } while (tx_window_offset_ < wire::kWindowBytes && tx_sent_ < tx_total_);
  spu::profile::RecordSpmiEvent(kTraceDoorbell, index(), tx_window_offset_, tx_total_ - tx_sent_);
  // Set before the doorbell rings, since the modem's ready interrupt may follow at once and must
  // find the transport waiting.
  setTxState(kTxWaiting);
  if (const spu::Status status = device().reg0Write(config().tx_doorbell_value);
      status != spu::kOk) {
    SPU_ERROR("%s: doorbell failed %#x", name(), status);
    return Transmit::kError;
  }
  // The next call fills the window from its start again.
  tx_window_offset_ = 0;
  return Transmit::kWaiting;
}

// The result says whether bytes are still waiting in the window, while status says how the message
// fared. After a complete message, true means that the window also holds the start of another one,
// to be taken by a further call.
bool BasebandSpmiTransport::receive(Receive& status) {
  // A count left from the last call is used up first; reading the base again at that point would
  // give message bytes, not a count.
  if (rx_window_available_ == 0) {
    std::byte count{};
    if (device().regRead(config().rx_window_base, {&count, 1}) != spu::kOk) {
      SPU_ERROR("%s: window count not read", name());
      status = Receive::kError;
      return false;
    }
    rx_window_available_ = std::to_integer<uint8_t>(count);
    rx_window_offset_ = 0;
  }
  for (;;) {
    // Never reads past the end of the current message. With 40 bytes waiting and 8 needed, 8 are
    // read and 32 stay for the next pass, when the packet may ask for more.
    const uint32_t wanted = std::min<uint32_t>(rx_window_available_, packet().bytesNeeded());
    // Reached when the modem announced an empty window or the packet asks for nothing; going on
    // would loop without progress.
    if (wanted == 0) {
      SPU_ERROR("%s: nothing to read (%u waiting)", name(), rx_window_available_);
      status = Receive::kError;
      break;
    }
    std::array<std::byte, wire::kMostBasebandBytes> bytes;
    const spu::MutableBytes chunk = spu::MutableBytes(bytes).first(wanted);
    if (device().regRead(static_cast<uint16_t>(config().rx_window_base + rx_window_offset_),
                         chunk) != spu::kOk) {
      SPU_ERROR("%s: window read failed", name());
      status = Receive::kError;
      break;
    }
    rx_window_offset_ = static_cast<uint8_t>(rx_window_offset_ + wanted);
    rx_window_available_ = static_cast<uint8_t>(rx_window_available_ - wanted);
    const PacketLoad load = packet().load(chunk);
    // Tested before the window is found empty, so a message that ends exactly with its window
    // counts as complete. The cast needs the other PacketLoad values to equal their Receive
    // counterparts.
    if (load != PacketLoad::kMore) {
      status = static_cast<Receive>(load);
      break;
    }
    // The message goes on in the modem's next window, and the packet keeps what it has so far.
    if (rx_window_available_ == 0) {
      status = Receive::kWindowUsed;
      break;
    }
  }
  return rx_window_available_ != 0;
}
