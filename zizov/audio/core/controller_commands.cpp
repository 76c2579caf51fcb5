// The controller's command set: sub-packets (0x20) for node attach, detach, query, properties and
// registers; the haptic signal; client power and play requests.
#include <algorithm>
#include <cstring>

#include "zizov/audio/core/AudioController.h"
#include "zizov/wire/audio.h"

namespace audio {

namespace sc = spu::audio::sub_command;
using spu::audio::SubPacket;

/// One sub-packet: its payload, as far as both the size field and what came allow.
class ControllerCommands {
 public:
  // Borrows the controller and the reply by reference and reads the packet through payload, so an
  // object must not outlive the handleCommand call that builds it.
  ControllerCommands(VelmoAOPAudioController& controller, spu::Bytes payload, spu::Reply& reply,
                     spu::Context context)
      : c_(controller), payload_(payload), reply_(reply), context_(context) {}

  // handleCommand has already refused codes outside kPing to kDebug, so the default case takes
  // kDebug and any code in that range without a case of its own.
  Status _processSPUCommand(uint32_t code) {
    switch (code) {
      case sc::kPing:
        return _commandPing();
      case sc::kGetDeviceId:
        return _commandGetDeviceId();
      case sc::kDeviceAttach:
        return _commandDeviceAttach();
      case sc::kDeviceDetach:
        return _commandDeviceDetach();
      case sc::kDeviceGetProperty:
        return _commandDeviceGetProperty();
      case sc::kDeviceSetProperty:
        return _commandDeviceSetProperty();
      case sc::kRegisterAccess:
        return _commandRegisterAccess();
      default:
        return _commandDebug();
    }
  }

 private:
  // Copies the word because a payload offset need not be aligned. Nothing here checks the bounds:
  // each command first requires a payload that covers the words it reads.
  uint32_t Word(size_t offset) const {
    uint32_t word;
    std::memcpy(&word, payload_.data() + offset, sizeof word);
    return word;
  }

  Status _commandPing() {
    reply_.SetLength(0);
    return kOk;
  }

  // An ordinal at or past the node count is not an error: it answers kDetached with kOk, so a host
  // can count up from 0 until that value appears. With three nodes, ordinals 0 to 2 give
  // identifiers and 3 gives kDetached.
  Status _commandGetDeviceId() {
    AUDIO_REQUIRE(payload_.size() >= 4, kBadArgument);
    AUDIO_REQUIRE(reply_.capacity() >= 4, kBadArgument);
    const uint32_t ordinal = Word(0);
    uint32_t id = kDetached;
    if (ordinal < c_.table_.value(controller_property::kNodeCount)) {
      VelmoAOPAudioNodeBase* node = c_.mNodes.at(ordinal);
      AUDIO_REQUIRE_PTR(node, kInternal);
      id = node->getIdentifier();
    }
    return reply_.Set(id);
  }

  Status _commandDeviceAttach() {
    AUDIO_REQUIRE(payload_.size() >= 8, kBadArgument);
    const FourCC nodeId = Word(0);
    // The checks return from the lambda, not from the command, so a missing node, one already
    // attached and a failed attach() all reach the log line below that names the node.
    const Status status = [&]() -> Status {
      VelmoAOPAudioNodeBase* pDevice = c_.mNodes.findByIdentifier(nodeId);
      AUDIO_REQUIRE_PTR(pDevice, kNoDevice);
      AUDIO_REFUSE(pDevice->isAttached(), kBusy);
      return pDevice->attach(Word(4));
    }();
    if (status != kOk) AUDIO_LOG("Failed to attach node '%c%c%c%c'", AUDIO_FCC(nodeId));
    return status;
  }

  Status _commandDeviceDetach() {
    AUDIO_REQUIRE(payload_.size() >= 8, kBadArgument);
    const FourCC nodeId = Word(0);
    const Status status = [&]() -> Status {
      VelmoAOPAudioNodeBase* pDevice = c_.mNodes.findByIdentifier(nodeId);
      AUDIO_REQUIRE_PTR(pDevice, kNoDevice);
      return pDevice->detach(Word(4));
    }();
    if (status != kOk) AUDIO_LOG("Failed to detach node '%c%c%c%c'", AUDIO_FCC(nodeId));
    return status;
  }

  Status _commandDeviceGetProperty() {
    AUDIO_REQUIRE(payload_.size() >= 12, kBadArgument);
    const spu::MutableBytes out = reply_.buffer();
    AUDIO_REQUIRE(out.size() >= 4, kBadArgument);
    std::memset(out.data(), 0, out.size());  // A size left unchanged shows no stale bytes.
    // The reply is a 4-byte size followed by the value. n goes in as the room after the size field
    // and is then taken as the value's length: with a 64-byte buffer it starts at 60, and a 4-byte
    // value makes a reply of 8 bytes.
    size_t n = out.size() - 4;
    SPU_TRY(c_.getDeviceProperty(Word(0), Word(4), out.data() + 4, &n));
    const auto size = static_cast<uint32_t>(n);
    std::memcpy(out.data(), &size, sizeof size);
    reply_.SetLength(n + 4);
    return kOk;
  }

  Status _commandDeviceSetProperty() {
    AUDIO_REQUIRE(payload_.size() >= 12, kBadArgument);
    // Comparing the size with what is left after the 12 header bytes avoids a wrapping sum:
    // 0xFFFFFFFC plus 12 would be 8 in 32 bits and pass.
    const uint32_t size = Word(8);
    // The data must have come with the packet.
    AUDIO_REQUIRE(size <= payload_.size() - 12, kBadArgument);
    return c_.SetDevicePropertyFor(context_, Word(0), Word(4), payload_.data() + 12, size);
  }

  Status _commandRegisterAccess() {
    using Record = spu::audio::RegisterAccess;
    AUDIO_REQUIRE(payload_.size() >= sizeof(Record), kBadArgument);
    Record record;
    std::memcpy(&record, payload_.data(), sizeof record);
    const size_t a = record.address_size;
    if (a != 1 && a != 2 && a != 4 && a != 8) return AUDIO_FAIL(kUnsupported);
    // After the record come the address, a 4-byte data size and, for a write, the data. With a
    // 4-byte address the size sits 4 bytes past the record and the data 8 bytes past it.
    AUDIO_REQUIRE(payload_.size() >= sizeof(Record) + a + 4, kBadArgument);
    const std::byte* address = payload_.data() + sizeof(Record);
    uint32_t dataSize;
    std::memcpy(&dataSize, address + a, sizeof dataSize);
    const std::byte* data = address + a + 4;
    if (record.direction != 0) {
      AUDIO_REQUIRE(dataSize <= payload_.size() - (sizeof(Record) + a + 4), kBadArgument);
      return c_.writeRegister(record.node, a, address, dataSize, data);
    }
    const spu::MutableBytes out = reply_.buffer();
    std::memset(out.data(), 0, out.size());
    // A read is cut to the reply's room, so 64 bytes asked of a 16-byte buffer becomes 16; a write
    // whose data did not all arrive is refused instead.
    const size_t n = std::min<size_t>(dataSize, out.size());
    SPU_TRY(c_.readRegister(record.node, a, address, n, out.data()));
    reply_.SetLength(n);
    return kOk;
  }

  Status _commandDebug() {
    AUDIO_REFUSE_AS(4 > payload_.size(), "!(1 > inArgc)", kBadArgument);
    return AUDIO_FAIL(kBadArgument);  // No debug operation exists.
  }

  VelmoAOPAudioController& c_;
  spu::Bytes payload_;
  spu::Reply& reply_;
  spu::Context context_;
};

// Fails for every input: kBadArgument when it is empty, otherwise kUnsupported from the null
// pointer check.
Status VelmoAOPAudioController::_processCommandSignalPollet(Bytes in) {
  AUDIO_REQUIRE(!in.empty(), kBadArgument);
  const void* hapticsMgr = nullptr;  // This system has no haptics manager.
  AUDIO_REQUIRE_PTR(hapticsMgr, kUnsupported);
  return kUnsupported;
}

Status VelmoAOPAudioController::handleCommand(uint32_t opcode, Bytes in, Reply& reply,
                                              Context context) {
  namespace command = spu::audio::command;
  switch (opcode) {
    case command::kSubPacket: {
      const size_t inBufferSize = in.size();
      AUDIO_REFUSE(sizeof(struct SubPacket) > inBufferSize, kBadArgument);
      SubPacket packet;
      std::memcpy(&packet, in.data(), sizeof packet);
      const uint32_t code = packet.code;
      if (code < sc::kPing || code > sc::kDebug) {
        AUDIO_LOG("bad command code: 0x%x", code);
        return kBadArgument;
      }
      // The size field counts the header too, so a smaller value would wrap the subtraction below.
      // Input beyond the stated size is left out of the payload, and the commands measure their
      // arguments against that shorter length.
      AUDIO_REQUIRE(packet.size >= sizeof packet && packet.size <= in.size(), kBadArgument);
      const Bytes payload = in.subspan(sizeof packet, packet.size - sizeof packet);
      return ControllerCommands(*this, payload, reply, context)._processSPUCommand(code);
    }
    case command::kSignalPollet:
      return _processCommandSignalPollet(in);
    // These are refused without a log line, and do not reach the base service as unknown opcodes
    // do.
    case 0x22:
    case 0x23:
    case 0x24:
      return kUnsupported;
    case command::kClientPowerRequest:
      return _processCommandClientPowerRequest(in, context);
    case command::kClientPlayHapticRequest:
      return _processCommandClientPlayHapticRequest(in, context);
    default:
      AUDIO_LOG("unknown command code: 0x%x\n", opcode);
      return SPUService::handleCommand(opcode, in, reply, context);
  }
}

}  // namespace audio
