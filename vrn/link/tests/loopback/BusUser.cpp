/*
 * Puts two access points on the media bus: one inverts the bytes of the host's buffers in place
 * and sends the message back, the other checks a payload against the shared pattern and notes what
 * came. The bus callback only queues a copy of the message, and ServeOne handles it later on the
 * caller's task. The Run methods pass host commands on to the bus and write their results into the
 * command itself.
 */
#include "vrn/link/tests/loopback/BusUser.h"

#include <algorithm>

#include "base/bits.h"
#include "vrn/link/host_memory.h"
#include "vrn/link/tests/loopback/loopback.h"

namespace loopback {
namespace {
constexpr size_t kCommandDepth = 4;
}

BusUser::BusUser(CObject* parent, int priority, os::Semaphore arrival)
    : bus_("DMBusManager", parent, priority, kCommandDepth, /*initialize_rings=*/false,
           /*mask_handles=*/true) {
  // The watch is set before the bus starts and the access points are registered, so that the first
  // message already raises the signal.
  os::Watch(received_, os::QueueEvent::kNotEmpty, arrival);
  bus_.Start();
  bus_.RegSAP(0, kInvertSap, OnMessage, this);
  bus_.RegSAP(0, kReportSap, OnMessage, this);
}

int BusUser::OnMessage(const sCDMediaBusManagerRecvBufMsg& record,
                       std::span<const std::byte> payload, void* user) {
  // The bus's payload is copied, because the message is handled after this callback has returned.
  // It must fit the kBusMaxPayload bytes of the array. Put does not wait, and its result goes back
  // to the bus.
  Received message{record, payload.size()};
  std::ranges::copy(payload, message.payload.begin());
  return static_cast<BusUser*>(user)->received_.Put(message, os::kNoWait);
}

void BusUser::ServeOne() {
  Received message;
  if (!received_.Take(message, os::kNoWait)) return;
  message.record.sapId == kInvertSap ? Invert(message) : Remember(message);
}

void BusUser::Invert(const Received& message) {
  std::array<vrn::BusBuffer, vrn::wire::kBusMaxBuffers> buffers;
  for (size_t i = 0; i < message.record.bufNbr; ++i) {
    buffers[i] = message.record.Buffer(i);
    const auto bytes = vrn::ResolveHostMemory(buffers[i].address, buffers[i].size);
    // A buffer that does not resolve to host memory becomes an empty span: it is left as it is but
    // still goes back with the others. A byte of 0x0F turns into 0xF0.
    for (std::byte& byte : bytes.value_or(std::span<std::byte>())) byte = ~byte;
  }
  bus_.SendBufMsg(message.record.endpoint, kReportSap,
                  std::span(message.payload).first(message.length),
                  std::span(buffers).first(message.record.bufNbr));
}

void BusUser::Remember(const Received& message) {
  bool is_pattern = true;
  for (size_t i = 0; i < message.length; ++i) {
    // The length is the pattern's seed, as in Run(BusSend&), so a shortened message does not match
    // even where its first bytes arrived intact. An empty payload counts as a match.
    is_pattern &= message.payload[i] == Pattern(message.length, i);
  }
  const vrn::BusBuffer buffer = message.record.Buffer(0);
  report_ = {report_.messages + 1,
             base::Low32(message.length),
             is_pattern,
             {base::Low32(buffer.address.value()), base::Low32(buffer.size), buffer.index}};
}

int BusUser::Run(BusOpen& command) {
  return bus_.IpcEndpointSet(
      command.endpoint, {.readRingBufferAddr = hal::Address(command.in_ring),
                         .readRingBufferLen = command.in_size,
                         .writeRingBufferAddr = hal::Address(command.out_ring),
                         .writeRingBufferLen = command.out_size,
                         .peer_doorbell = {hal::Address(command.doorbell), 1},
                         .interrupt = command.interrupt,
                         .acknowledge = {MapRegister(hal::BusAddress(command.acknowledge)), 1}});
}

int BusUser::Run(BusMalloc& command) {
  vrn::BusBlock block;
  const int result = bus_.IpcSharedMemoryMalloc(0, command.size, block);
  // The whole command is rewritten even when the call fails, so the host must look at the result
  // before it uses the block.
  command = {command.size, block.index, block.handle, base::Low32(block.address.value())};
  return result;
}

int BusUser::Run(BusFree& command) {
  return bus_.IpcSharedMemoryFree(0, hal::Address(command.address), command.index);
}

int BusUser::Run(BusSend& command) {
  std::array<std::byte, vrn::wire::kBusMaxMessageSize> room;
  const auto payload = std::span(room).first(command.payload_length);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = Pattern(payload.size(), i);
  const vrn::BusBuffer buffer{hal::Address(command.buffer.address), command.buffer.size,
                              command.buffer.index};
  return bus_.SendBufMsg(0, command.sap, payload, {&buffer, 1});
}

int BusUser::Run(BusReport& command) {
  command = report_;
  return 0;
}

}  // namespace loopback
