// The Bluetooth radio's link: header, then body, read from the start of the radio's window, and
// register 0 tells the radio that its message was taken.
#include "zizov/SPU/bus/bus_devices.h"
#include "zizov/SPU/links/SpmiTransport.h"
#include "zizov/SPU/service/log.h"

namespace {

namespace wire = spu::wire::spmi_link;

// The radio has no ready interrupt, doorbell or link state values here; the one value written to
// register 0 is the acknowledgement.
constexpr SpmiTransportConfig kBluetooth{.rx_interrupt = wire::kBluetoothReceiveInterrupt,
                                         .ready_interrupt = wire::kNoInterrupt,
                                         .rx_ack_value = wire::kMessageTaken,
                                         .tx_doorbell_value = wire::kNoValue,
                                         .link_idle_value = wire::kNoValue,
                                         .link_active_value = wire::kNoValue,
                                         .tx_window_base = 0,
                                         .rx_window_base = wire::kBluetoothTransmitWindow,
                                         .pad = 0,
                                         .rx_timeout_ms = 20,
                                         .tx_timeout_ms = 20};

}  // namespace

BluetoothSpmiTransport::BluetoothSpmiTransport()
    : SpmiTransport(1, "BT", kBluetooth, SpmiDevice(spu::bus::Spmi(), wire::kBluetoothSlave, 1),
                    assembler_) {}

// Reads one whole message per call, in as many pieces as the packet asks for. The result is false
// on every path, because nothing is kept in the window for a further call.
bool BluetoothSpmiTransport::receive(Receive& status) {
  PacketLoad load = PacketLoad::kMore;
  while (load == PacketLoad::kMore) {
    const uint32_t wanted = packet().bytesNeeded();
    // A packet that wants more but asks for zero bytes would keep this loop running forever.
    if (wanted == 0) {
      SPU_ERROR("%s: nothing to read", name());
      status = Receive::kError;
      return false;
    }
    std::array<std::byte, wire::kBluetoothBufferBytes> bytes;
    // A body longer than the local buffer is not cut off: the packet still reports kMore, and the
    // next pass reads on.
    const spu::MutableBytes chunk =
        spu::MutableBytes(bytes).first(std::min<size_t>(wanted, bytes.size()));
    // The bytes already loaded give the position in the window: once the packet holds 8, the next
    // read starts at base + 8. No separate offset has to be kept in step.
    if (device().regRead(static_cast<uint16_t>(config().rx_window_base + packet().size()), chunk) !=
        spu::kOk) {
      SPU_ERROR("%s: window read failed", name());
      status = Receive::kError;
      return false;
    }
    load = packet().load(chunk);
  }
  // Acknowledged only after the last read, because the radio may reuse its window once told that
  // the message was taken. A message that failed is not acknowledged.
  if (load == PacketLoad::kComplete) {
    (void)device().reg0Write(config().rx_ack_value);
    status = Receive::kComplete;
  } else {
    status = Receive::kError;
  }
  return false;
}
