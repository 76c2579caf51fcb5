// An endpoint's life, and the requests that this side makes on it.
#include "vrn/link/BusEndpoint.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "base/wire.h"
#include "vrn/link/host_memory.h"

namespace vrn {
namespace {

constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CDMediaBusManager";

/// Turns the host's address of a peer's register into this processor's.
constexpr uint64_t kPeerRegisterBits = 0xF0000000;

bool IsPeerRegister(hal::Address address) {
  // The whole four-byte register must lie in the range and start on a multiple of four.
  return kLinkParameters.peer_registers.Contains(address, sizeof(uint32_t)) &&
         base::IsAligned<uint64_t>(address.value(), sizeof(uint32_t));
}

}  // namespace

BusEndpoint::BusEndpoint(BusContext& bus, uint32_t id, os::Semaphore new_message)
    : bus_(bus),
      id_(id),
      new_message_(new_message),
      tags_(bus.command_depth),
      blocks_(bus.mask_handles) {}

/// The host decides what is set and when, so a broken condition refuses the command and no more.
bool BusEndpoint::Require(bool holds, const char* condition) const {
  // The condition is passed as an argument and not as the format, so a percent sign in it would be
  // printed as it stands.
  if (!holds) VRN_ERROR("%s", condition);
  return holds;
}

// Checks everything before it changes anything, so a refused command leaves the state and the
// rings as they were. The chain stops at the first condition that fails and logs only that one. A
// draining endpoint is refused too, because only the idle state passes.
void BusEndpoint::CmdIpcEndpointSet(const BusEndpointConfig& config) {
  // The bits are added before the check, so the address that is tested is the one handed to the
  // out ring. For example, 0x01234560 becomes 0xF1234560.
  const hal::Address doorbell(config.peer_doorbell.address.value() | kPeerRegisterBits);
  const bool acceptable =
      Require(
          curState == ECDMEDIABUSMANGER_ENDPOINT_CB_STATE_IDLE,
          "ECDMEDIABUSMANGER_ENDPOINT_CB_STATE_IDLE == endPointCb[pCmd->endPointId].curState") &&
      Require(!ringBufferCfgDone, "false == ringBufferCfgDone[pCmd->endPointId]") &&
      Require(config.readRingBufferAddr && config.readRingBufferLen != 0,
              "(0 != pCmd->readRingBufferAddr) && (0 != pCmd->readRingBufferLen)") &&
      Require(config.writeRingBufferAddr && config.writeRingBufferLen != 0,
              "(0 != pCmd->writeRingBufferAddr) && (0 != pCmd->writeRingBufferLen)") &&
      Require(InHostWindow(config.readRingBufferAddr, config.readRingBufferLen) &&
                  InHostWindow(config.writeRingBufferAddr, config.writeRingBufferLen),
              "the rings must lie in host memory") &&
      Require(IsPeerRegister(doorbell), "the door-bell must be a peer's register");
  if (!acceptable) return;

  in_.emplace("IpcRingBufferIn", bus_.owner,
              CIOPRingBuffer::Config{.memory = config.readRingBufferAddr,
                                     .size = config.readRingBufferLen,
                                     .reader = true,
                                     .interrupt = config.interrupt,
                                     .semaphore = new_message_,
                                     .doorbell = config.acknowledge,
                                     .initialize = bus_.initialize_rings});
  // Messages already waiting in the ring are dropped before the state becomes running.
  in_->DiscardAllMessage();
  out_.emplace("IpcRingBufferOut", bus_.owner,
               CIOPRingBuffer::Config{.memory = config.writeRingBufferAddr,
                                      .size = config.writeRingBufferLen,
                                      .doorbell = {doorbell, config.peer_doorbell.value},
                                      .initialize = bus_.initialize_rings});
  ringBufferCfgDone = true;
  curState = ECDMEDIABUSMANGER_ENDPOINT_CB_STATE_RUNNING;
}

void BusEndpoint::CmdIpcEndpointUnset() {
  if (!Require(IsRunning(),
               "ECDMEDIABUSMANGER_ENDPOINT_CB_STATE_RUNNING == "
               "endPointCb[pCmd->endPointId].curState") ||
      !Require(ringBufferCfgDone, "true == ringBufferCfgDone[pCmd->endPointId]")) {
    return;
  }
  // Own blocks are freed without a kUnmap request to the peer. Blocks of the peer that are still
  // held are only reported here; they stay mapped until their buffers have gone back.
  for (uint32_t slot = 0; slot < BusBlocks::kSlots; ++slot) blocks_.FreeOwn(slot);
  for (const BusBlocks::ShareMemInfoItem& block : blocks_.peers()) {
    if (block.refCount == 0) continue;
    VRN_WARNING("EndPointUnset remap not by local %llu\n",
                static_cast<unsigned long long>(block.refCount));
  }
  CloseRings();
  // The rings are closed first: with no ring left to read, no answer can return a tag that the
  // reset has already taken back.
  tags_.Reset();
  Drain();
}

// Runs at the unset, and again after each CmdSendBufMsg that finds the endpoint not running. If
// one peer block has two buffers out, the unset leaves the endpoint draining. Sending back the
// first lowers the count to 1 and changes nothing; the second lowers it to 0, so the block is
// unmapped and the endpoint becomes idle.
void BusEndpoint::Drain() {
  blocks_.DropUnheldPeers();
  curState = blocks_.HasPeers() ? ECDMEDIABUSMANGER_ENDPOINT_CB_STATE_DRAINING
                                : ECDMEDIABUSMANGER_ENDPOINT_CB_STATE_IDLE;
}

void BusEndpoint::CloseRings() {
  // The test allows a call when there are no rings. The state is left alone, so the caller has to
  // move it on from running.
  if (in_) in_->DiscardAllMessage();
  in_.reset();
  out_.reset();
  ringBufferCfgDone = false;
}

std::optional<wire::BusHeader> BusEndpoint::BeginRequest(wire::BusCommand command, size_t length) {
  // The number is shared by the endpoints of the bus and advances even if no tag is left. At 7
  // with no free tag, the call fails but leaves 8, and the next header carries 9.
  ++bus_.sequence;
  const size_t tag = tags_.Get();
  if (tag == CIndexPool::invalidIndex) {
    VRN_ERROR("Run out of cmdDepth !!!\n");
    return std::nullopt;
  }
  return wire::BusHeader{.command = command,
                         .length = static_cast<uint32_t>(length),
                         .sequence = bus_.sequence,
                         .marker = wire::kBusMarker,
                         .tag = static_cast<uint16_t>(tag)};
}

bool BusEndpoint::WriteRequest(const wire::BusHeader& header, std::span<const std::byte> message) {
  if (out_ && out_->WriteMessage(message) == 0) return true;
  // The tag goes back here, also when there is no out ring, so callers must not return it again
  // after a failed write.
  tags_.Return(header.tag);
  return false;
}

BusEndpoint::PingResult BusEndpoint::Ping() {
  if (!IsRunning()) return PingResult::kNotSent;
  const auto header = BeginRequest(wire::BusCommand::kHello, sizeof(wire::BusHello));
  if (!header) return PingResult::kNoTag;
  const wire::BusHello hello{*header, "hello DMBus\n"};
  return WriteRequest(*header, base::BytesOf(hello)) ? PingResult::kSent : PingResult::kNotSent;
}

BusBlock BusEndpoint::CmdIpcSharedMemoryMalloc(uint64_t size) {
  const auto header = BeginRequest(wire::BusCommand::kMap, sizeof(RemapMessage));
  if (!header) return {};

  const std::optional<uint32_t> slot = blocks_.FreeOwnSlot();
  // The order matters: the slot is dereferenced only once it is known to exist. On either failure
  // nothing has been written, so the tag must be returned by hand.
  if (!Require(slot.has_value(), "Run out of Shared Mem Info !!!\n") ||
      !Require(blocks_.AllocateOwn(*slot, size), "Run out of CSharedMemory !!!\n")) {
    tags_.Return(header->tag);
    return {};
  }

  const BusBlocks::ShareMemInfoItem& block = *blocks_.Own(*slot);
  // The block has to be allocated before the message is built, because the message carries its
  // handle. If the write fails, the peer has not heard of the block, and it can be freed at once.
  if (!WriteRequest(*header, base::BytesOf(RemapMessage{*header, block.handle, size}))) {
    blocks_.FreeOwn(*slot);
    return {};
  }
  return {.index = *slot, .handle = block.handle, .address = block.pBase};
}

void BusEndpoint::CmdIpcSharedMemoryFree(hal::Address address, uint32_t slot) {
  const auto header = BeginRequest(wire::BusCommand::kUnmap, sizeof(RemapMessage));
  if (!header) return;

  const BusBlocks::ShareMemInfoItem* const block = blocks_.Own(slot);
  // The address must match as well as the slot, since a slot can meanwhile have been given to
  // another block.
  if (!block || block->pBase != address) {
    VRN_ERROR("Couldn't find ShareMemInfoItem to free !!!\n");
    tags_.Return(header->tag);
  } else if (WriteRequest(*header,
                          base::BytesOf(RemapMessage{*header, block->handle, block->size}))) {
    blocks_.FreeOwn(slot);
  } else {
    // The block stays allocated and keeps its slot, because the peer was not told to unmap it. The
    // caller can try again.
    VRN_ERROR("unremap WriteMessage failed\n");
  }
}

void BusEndpoint::CmdSendBufMsg(uint32_t sap_id, std::span<const std::byte> payload,
                                std::span<const BusBuffer> buffers) {
  // Only idle is refused here. A draining endpoint must get through, because this command is how
  // held buffers are released.
  if (curState == ECDMEDIABUSMANGER_ENDPOINT_CB_STATE_IDLE) {
    VRN_ERROR("Recieved a SendBufMsg command during idle state %d\n", curState);
    return;
  }
  if (!Require(buffers.size() <= wire::kBusMaxBuffers && payload.size() <= wire::kBusMaxPayload,
               "too much for one buffer message")) {
    return;
  }

  BuffersMessage request{.sapId = sap_id, .bufNbr = static_cast<uint32_t>(buffers.size())};
  // Describing comes before the test of the state because it also releases the buffers. When the
  // endpoint is not running, that is its whole effect: nothing is sent, and Drain looks whether
  // the last block can go.
  const bool described = DescribeBuffers(buffers, request);
  if (!IsRunning()) return Drain();
  // Tested before BeginRequest, so that a refused message uses up neither a tag nor a sequence
  // number.
  if (!Require(described, "a buffer lies in no mapped block")) return;

  const size_t length = sizeof(request) + payload.size();
  const auto header = BeginRequest(wire::BusCommand::kBuffers, length);
  if (!header) return;
  request.header = *header;
  const auto behind = std::ranges::copy(base::BytesOf(request), bus_.message.begin()).out;
  std::ranges::copy(payload, behind);
  Require(WriteRequest(*header, std::span(bus_.message).first(length)), "the out ring is full");
}

bool BusEndpoint::DescribeBuffers(std::span<const BusBuffer> buffers, BuffersMessage& message) {
  // A failure is noted but does not end the loop. Stopping at the first bad buffer would leave the
  // later ones held, and their blocks could then keep a draining endpoint from becoming idle.
  bool all_described = true;
  for (size_t i = 0; i < buffers.size(); ++i) {
    const std::optional<BusBlocks::Reference> reference = blocks_.Describe(buffers[i]);
    all_described &= reference.has_value();
    if (!reference) continue;
    message.handle[i] = reference->handle;
    message.offset[i] = reference->offset;
    message.size[i] = reference->size;
  }
  return all_described;
}

void BusEndpoint::CmdRegSAP(uint32_t sap_id, SapCallback callback, void* context) {
  // An id that is registered twice takes two entries. FindSap returns the first of them, and each
  // CmdUnRegSAP clears one.
  const auto spare = std::ranges::find(saps_, false, &SapInfo::in_use);
  if (!Require(spare != saps_.end(), "Couldn't find spare SapInfo !!!\n")) return;
  *spare = {.sapId = sap_id, .in_use = true, .callback = callback, .context = context};
}

void BusEndpoint::CmdUnRegSAP(uint32_t sap_id) {
  if (SapInfo* const sap = FindSap(sap_id)) {
    *sap = {};
  } else {
    VRN_ERROR("Couldn't find SapId %d registered !!!\n", sap_id);
  }
}

BusEndpoint::SapInfo* BusEndpoint::FindSap(uint32_t sap_id) {
  for (SapInfo& sap : saps_) {
    // A cleared entry has sapId 0, so without the in_use test a search for id 0 would find an
    // empty entry.
    if (sap.in_use && sap.sapId == sap_id) return &sap;
  }
  return nullptr;
}

int BusEndpoint::RingInfo(Outputter print) const {
  if (!in_ || !out_) return 0;
  // Printed in a statement of its own, because the operands of + may be evaluated in either order
  // and the in ring is to come first.
  const int printed = in_->CObject::Info(print);
  return printed + out_->CObject::Info(print);
}

}  // namespace vrn
