/*
 * Loads firmware and PCM data into resources and records their header, valid size and, for
 * firmware, a checksum. The base class takes either a bare header or a raw image. The PCM class
 * parses a host record, passes its header through the base class, and then copies the payload or
 * points at it. Memory is supplied from outside and is never allocated or freed here.
 */
#include "zizov/audio/core/Resource.h"

#include <cstring>

namespace audio {

VelmoAOPAudioResource::VelmoAOPAudioResource(uint32_t type, void* memory, uint64_t allocatedSize)
    : mAllocatedMemoryDataSize(allocatedSize),
      memory_(memory),
      header_{.type = type, .version = 0, .assetIndex = 0} {}

// Only the pointer and the capacity change: no contents are copied and the old memory is not
// freed.
Status VelmoAOPAudioResource::relocate(uint64_t size, void* memory) {
  AUDIO_REFUSE(isWriteAccessLocked(), kWriteLocked);
  mAllocatedMemoryDataSize = size;
  memory_ = memory;
  return kOk;
}

Status VelmoAOPAudioResource::updateWithResource(const ResourceHeader* resourceDescriptor) {
  AUDIO_REQUIRE_PTR(resourceDescriptor, kBadArgument);
  AUDIO_REFUSE(isWriteAccessLocked(), kWriteLocked);
  // Only the descriptor header is replaced; memory, data size and checksum stay as they are.
  header_ = *resourceDescriptor;
  return kOk;
}

namespace {
Status CheckFailed(const char* text) {
  SPU_LOG(3, "CheckMacros: (%s) %s", "failed", text);
  return kBadArgument;
}
}  // namespace

Status VelmoAOPAudioResource::updateWithResource(size_t inResourceDataSize,
                                                 const void* inResourceData) {
  header_ = {.type = kFirmwareDataType, .version = 0, .assetIndex = 0};
  if (inResourceData == nullptr) return CheckFailed("inResourceData != nullptr");
  if (inResourceDataSize == 0) return CheckFailed("inResourceDataSize > 0");
  if (getMemoryAllocationSize() < inResourceDataSize)
    return CheckFailed("getMemoryAllocationSize() >= inResourceDataSize");
  // An image that already lies in the resource's memory is used in place; memcpy must not be given
  // overlapping ranges.
  if (memory_ != inResourceData) std::memcpy(memory_, inResourceData, inResourceDataSize);
  dataSize_ = inResourceDataSize;
  uint32_t sum = 0;
  // The checksum is the XOR of the whole 32-bit words, so words 1 and 3 give 2. For 10 bytes, the
  // words at 0 and 4 count and the last two bytes do not. Copying each word out avoids any need
  // for alignment.
  for (size_t i = 0; i + 4 <= inResourceDataSize; i += 4) {
    uint32_t word;
    std::memcpy(&word, static_cast<const std::byte*>(memory_) + i, sizeof word);
    sum ^= word;
  }
  checksum_ = sum;
  return kOk;
}

void VelmoAOPAudioResource::lockWriteAccess(bool lock) {
  // Locks nest: two calls with true need two with false before writes are accepted again.
  mLockRefCount += lock ? 1 : -1;
  if (mLockRefCount < 0)
    (void)CondFailed(__FILE_NAME__, __LINE__, __func__, "!(mLockRefCount < 0)", kOk);
}

Status VelmoAOPAudioPCMResource::updateWithResource(size_t inResourceDataSize,
                                                    const void* inResourceData) {
  // The lambda gives every early return one exit, so each failure is also logged below with the
  // call's arguments.
  const Status status = [&]() -> Status {
    AUDIO_REQUIRE_PTR(inResourceData, kBadArgument);
    AUDIO_REQUIRE(sizeof(ResourceHeader) <= inResourceDataSize, kBadArgument);
    ResourceHeader header;
    std::memcpy(&header, inResourceData, sizeof header);
    // This call also checks the write lock, so a locked resource is refused before its fields or
    // payload change.
    const Status result = VelmoAOPAudioResource::updateWithResource(&header);
    AUDIO_REQUIRE_AS(result == 0, "result == 0 ", result);
    // Any other version updates the header alone and still succeeds.
    if (header.version != 2) return kOk;
    AUDIO_REQUIRE_AS(
        sizeof(PcmResourceRecord) <= inResourceDataSize,
        "sizeof(VelmoAOPAudioResource_t<VelmoAOPAudioPCMResourceV2_t>) <= inResourceDataSize",
        kBadArgument);
    PcmResourceRecord record;
    // The size check above keeps the subtraction below from wrapping. A record of 118 bytes leaves
    // 100 after the 18-byte head, so a payloadSize of 101 is refused.
    std::memcpy(&record, inResourceData, sizeof record);
    // The payload that the record announces must have come with it.
    AUDIO_REQUIRE(record.payloadSize <= inResourceDataSize - sizeof record, kBadArgument);
    fields_ = {.sampleRate = record.sampleRate,
               .sampleDepth = record.sampleDepth,
               .loopCount = record.loopCount,
               .preSilence = record.preSilence,
               .postSilence = record.postSilence};
    setDataSize(record.payloadSize);
    if (record.payloadSize == 0) return kOk;
    const auto* payload = static_cast<const std::byte*>(inResourceData) + sizeof record;
    if (memory() != nullptr && getMemoryAllocationSize() >= record.payloadSize) {
      std::memcpy(memory(), payload, record.payloadSize);
    } else {
      // The payload is not copied here, so this pointer is good only while the caller's buffer
      // exists.
      external_ = payload;
    }
    return kOk;
  }();
  if (status != kOk) {
    AUDIO_LOG(
        "VelmoAOPAudioPCMResource::%s(inResourceDataSize=%lu, inResourceData=%p) failed "
        "[errorCode: 0x%x]",
        __func__, static_cast<unsigned long>(inResourceDataSize), inResourceData, status);
  }
  return status;
}

void VelmoAOPAudioPCMResource::storeData(const void* data, uint64_t size) {
  std::memcpy(memory(), data, size);
  setDataSize(size);
}

}  // namespace audio
