#include "zizov/audio/io/LocalCircularBuffer.h"

#include <cstring>

namespace audio {

namespace {
constexpr std::byte kFill{0xA0};
}

VelmoAOPAudioLocalCircularBuffer::VelmoAOPAudioLocalCircularBuffer(std::byte* storage,
                                                                   uint32_t elementSize,
                                                                   uint32_t elementCount,
                                                                   DataPacker* packer)
    : storage_(storage),
      capacity_((elementSize * elementCount) & ~1u),
      elementSize_(elementSize),
      elementCount_(elementCount),
      packer_(packer) {}

void VelmoAOPAudioLocalCircularBuffer::setUp(SPUServiceDescriptor* service) {
  service_ = service;
  std::byte* buf = storage_;
  const uint32_t elemSize = elementSize_;
  const uint32_t num_elems = elementCount_;
  if (buf == nullptr) (void)PtrFailed(__FILE_NAME__, __LINE__, __func__, "buf", kBadArgument);
  if (0 == elemSize)
    (void)ExpFailed(__FILE_NAME__, __LINE__, __func__, "!(0 == elemSize)", kBadArgument);
  if (0 == num_elems)
    (void)ExpFailed(__FILE_NAME__, __LINE__, __func__, "!(0 == num_elems)", kBadArgument);
  clear();
}

void VelmoAOPAudioLocalCircularBuffer::clear() {
  writePosition_ = 0;
  wrapped_ = false;
  if (storage_ != nullptr) std::memset(storage_, static_cast<int>(kFill), capacity_);
}

uint32_t VelmoAOPAudioLocalCircularBuffer::Usable() const {
  const uint32_t frame = packer_ != nullptr ? packer_->outFrameBytes() : 1;
  return frame != 0 ? capacity_ - capacity_ % frame : capacity_;
}

void VelmoAOPAudioLocalCircularBuffer::write(const std::byte* frames, uint32_t bytes,
                                             base::Micros timeStamp, uint64_t position) {
  timeStamp_ = timeStamp;
  position_ = position;
  const uint32_t usable = Usable();
  if (storage_ == nullptr || usable == 0 || packer_ == nullptr) return;
  if (writePosition_ >= usable) {  // The packed frame size has changed since the last write.
    writePosition_ = 0;
    wrapped_ = true;
  }
  const uint32_t begin = writePosition_;
  uint32_t offset = 0;
  while (offset < bytes) {
    uint32_t taken = bytes - offset;
    uint32_t produced = usable - writePosition_;
    packer_->pack(frames + offset, &taken, storage_ + writePosition_, &produced);
    // Less than one frame of input, or of room, left: the rest is not a whole frame.
    if (taken == 0) break;
    SPU_ASSERT(produced != 0);
    offset += taken;
    writePosition_ = (writePosition_ + produced) % usable;
    if (writePosition_ <= begin) wrapped_ = true;
  }
}

VelmoAOPAudioLocalCircularBuffer::Pieces VelmoAOPAudioLocalCircularBuffer::pieces() const {
  if (wrapped_) {
    const uint32_t usable = Usable();
    return {.first = storage_ + writePosition_,
            .firstBytes = usable - writePosition_,
            .second = storage_,
            .secondBytes = writePosition_};
  }
  return {.first = storage_, .firstBytes = writePosition_, .second = storage_, .secondBytes = 0};
}

}  // namespace audio
