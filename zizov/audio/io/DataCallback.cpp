#include <algorithm>
#include <cstring>

#include "zizov/audio/io/Sinks.h"
#include "zizov/audio/io/audio_packet.h"

namespace audio {

namespace ap = audio_property;
namespace cp = callback_property;
using spu::audio::AudioPacketHeader;

VelmoAOPDataCallback::VelmoAOPDataCallback(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                                           AudioNodeList& upstream, std::byte* ring,
                                           uint32_t ringBytes, uint32_t slotBytes,
                                           DataPacker* packer)
    : VelmoAOPAudioNode(identifier, Code("call"), table, false, nullptr, nullptr, &upstream),
      ring_(ring),
      ringBytes_(ringBytes),
      slotBytes_(slotBytes),
      packer_(packer) {
  setValue(cp::kRingBytes, ringBytes);
  setValue(cp::kSlotCount, slotBytes != 0 ? ringBytes / slotBytes : 0);
  table.bindData(cp::kClientCallback, &client_, sizeof client_, PropertyAccess::kReadWrite);
}

Status VelmoAOPDataCallback::_setProperty(uint32_t id, const void* data, size_t size) {
  if (id == cp::kSlotCount && data != nullptr && size == sizeof(uint32_t)) {
    // Every slot must lie in the ring.
    uint32_t slots;
    std::memcpy(&slots, data, sizeof slots);
    AUDIO_REQUIRE(slots != 0 && static_cast<uint64_t>(slots) * slotBytes_ <= ringBytes_,
                  kBadArgument);
  }
  AUDIO_REFUSE(id == cp::kRingBytes, kNotWritable);
  return VelmoAOPAudioNode::_setProperty(id, data, size);
}

Status VelmoAOPDataCallback::_performStateChange(uint32_t type, bool* outPending) {
  if (type == change::kUpToRunning) nextSlot_ = 0;
  return VelmoAOPAudioNode::_performStateChange(type, outPending);
}

uint32_t VelmoAOPDataCallback::_outputFrameCapacity() {
  const uint32_t frame = upstreamFormat().frameSize();
  return frame != 0 && slotBytes_ > sizeof(AudioPacketHeader)
             ? (slotBytes_ - static_cast<uint32_t>(sizeof(AudioPacketHeader))) / frame
             : 0;
}

Status VelmoAOPDataCallback::_writeOutputFrames(const void* frames, uint32_t n,
                                                base::Micros timeStamp, uint64_t sampleTime,
                                                bool /*end*/) {
  setValue(ap::kIOCycleCount, value(ap::kIOCycleCount) + 1);
  if (client_.callback == nullptr) return kOk;
  const uint32_t bytes = n * upstreamFormat().frameSize();
  std::byte* outBuffer = ring_ != nullptr && nextSlot_ < value(cp::kSlotCount)
                             ? ring_ + nextSlot_ * slotBytes_
                             : nullptr;
  AUDIO_REQUIRE_PTR(outBuffer, kNoResources);
  std::byte* payload = outBuffer + sizeof(AudioPacketHeader);
  const uint32_t room = slotBytes_ - static_cast<uint32_t>(sizeof(AudioPacketHeader));
  uint32_t produced;
  if (packer_ != nullptr) {
    uint32_t taken = bytes;
    produced = std::min(bytes, room);
    packer_->pack(static_cast<const std::byte*>(frames), &taken, payload, &produced);
  } else {
    produced = std::min(bytes, room);
    std::memcpy(payload, frames, produced);
  }
  const AudioPacketHeader* outPacket =
      BuildAudioPacket(outBuffer, slotBytes_, getIdentifier(), 0, timeStamp, produced);
  AUDIO_REQUIRE_PTR(outPacket, kInternal);
  (void)client_.callback(client_.refcon, outBuffer, outPacket->length, timeStamp, sampleTime);
  setValue(ap::kBytesOut, value(ap::kBytesOut) + produced);
  if (++nextSlot_ >= value(cp::kSlotCount)) nextSlot_ = 0;
  return kOk;
}

}  // namespace audio
