// Blocks of data that the graph keeps for its hardware: the co-processor's firmware image and the
// PCM waveforms that the host loads for the amplifiers. A resource has a descriptor header, its
// memory, the size of the valid data, a checksum and a write lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "zizov/audio/core/check.h"
#include "zizov/audio/core/fourcc.h"

namespace audio {

struct ResourceHeader {
  uint32_t type;  ///< A four-character code.
  uint16_t version;
  uint16_t assetIndex;
};
static_assert(sizeof(ResourceHeader) == 8);

/// A resource record as the host sends it (version 2 PCM); the payload follows.
struct PcmResourceRecord {
  base::Le<uint32_t> type;
  base::Le<uint16_t> version;
  base::Le<uint16_t> assetIndex;
  base::Le<uint16_t> sampleRate;   ///< +8
  uint8_t sampleDepth;             ///< +10
  uint8_t loopCount;               ///< +11
  base::Le<uint16_t> preSilence;   ///< +12
  base::Le<uint16_t> postSilence;  ///< +14
  base::Le<uint16_t> payloadSize;  ///< +16, bytes
};
static_assert(sizeof(PcmResourceRecord) == 18);

inline constexpr FourCC kFirmwareDataType = Code("FWdt");

class VelmoAOPAudioResource {
 public:
  VelmoAOPAudioResource(uint32_t type, void* memory, uint64_t allocatedSize);
  virtual ~VelmoAOPAudioResource() = default;

  virtual Status relocate(uint64_t size, void* memory);
  Status updateWithResource(const ResourceHeader* header);
  virtual Status updateWithResource(size_t size, const void* data);
  virtual const void* dataPointer() const { return memory_; }
  virtual uint64_t dataSize() const { return dataSize_; }

  uint64_t getMemoryAllocationSize() const { return mAllocatedMemoryDataSize; }
  uint64_t getBufferSize() const { return dataSize_; }
  void* memory() const { return memory_; }
  const ResourceHeader& header() const { return header_; }
  uint32_t checksum() const { return checksum_; }
  bool isWriteAccessLocked() const { return mLockRefCount > 0; }
  void lockWriteAccess(bool lock);

 protected:
  void setDataSize(uint64_t size) { dataSize_ = size; }

 private:
  uint64_t mAllocatedMemoryDataSize;
  void* memory_;
  uint64_t dataSize_ = 0;
  ResourceHeader header_;
  int32_t mLockRefCount = 0;
  uint32_t checksum_ = 0;
};

class VelmoAOPAudioPCMResource : public VelmoAOPAudioResource {
 public:
  struct Fields {
    uint16_t sampleRate = 0;
    uint8_t sampleDepth = 0;
    uint8_t loopCount = 0;
    uint64_t preSilence = 0;
    uint64_t postSilence = 0;
  };

  VelmoAOPAudioPCMResource() : VelmoAOPAudioResource(0, nullptr, 0) {}
  Status updateWithResource(size_t size, const void* data) override;
  const void* dataPointer() const override { return memory() != nullptr ? memory() : external_; }
  const Fields& fields() const { return fields_; }
  void setFields(const Fields& fields) { fields_ = fields; }
  /// Copies `size` bytes in; the caller has checked the room.
  void storeData(const void* data, uint64_t size);

 private:
  Fields fields_;
  const void* external_ = nullptr;
};

}  // namespace audio
