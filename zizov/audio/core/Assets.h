// The two asset holders of the graph: the PCM asset manager "pcmM", which the host loads through
// property 201 and whose amplifier listeners hear of each load, and the firmware asset "tkfw",
// which holds the co-processor's image for its loader.
#pragma once

#include "zizov/audio/core/AssetMemoryManager.h"
#include "zizov/audio/core/NodeBase.h"
#include "zizov/audio/core/Resource.h"

namespace audio {

namespace pcm_property {
inline constexpr uint32_t kAssetCount = 200, kAssetLoad = 201, kFreeBytes = 202, kUsedBytes = 203;
}

/// Property 201: the checksum is the XOR of the payload's bytes.
struct PcmAssetLoad {
  base::Le<uint32_t> checksum;
  base::Le<uint32_t> reserved;
  base::Le<uint64_t> length;  ///< Of the payload, a resource record.
};
static_assert(sizeof(PcmAssetLoad) == 16);

class VelmoAOPAudioPCMAssetManager : public VelmoAOPAudioNodeBase {
 public:
  static constexpr uint32_t AssetCount = 2;
  using ResourceIndex = uint32_t (*)(uint32_t assetIndex);

  VelmoAOPAudioPCMAssetManager(VelmoAOPAudioPropertyTable& table, ResourceIndex index);

  Status ready(RunLoop* workLoop) override;
  /// Gives the manager its buffer; the set-up calls it once.
  Status setAssetMemory(std::byte* buffer, uint32_t size);
  VelmoAOPAudioPCMResource* getAsset(uint32_t type);
  Status lockWriteAccess(uint32_t type, bool lock);

 protected:
  Status _setProperty(uint32_t id, const void* data, size_t size) override;

 private:
  Status _updateResourceWithData(size_t inDataSize, const void* inData);
  Status MoveAsset(VelmoAOPAudioPCMResource& targetAsset, uint64_t size);
  void PublishMemory();

  VelmoAOPAudioPCMResource assets_[AssetCount];
  ResourceIndex index_;
  sPCMAssetMemoryManager memory_;
};

namespace firmware_property {
inline constexpr uint32_t kFirmware = 200, kAllocatedSize = 201, kDataSize = 202, kChecksum = 203;
}

class VelmoAOPAudioFirmwareAsset : public VelmoAOPAudioNodeBase {
 public:
  /// The storage the image may fill, all of it the asset's own.
  static constexpr uint32_t kStorageBytes = 65536;

  explicit VelmoAOPAudioFirmwareAsset(VelmoAOPAudioPropertyTable& table);

  const void* getFirmwareData() const { return mFirmwareResource.memory(); }
  uint64_t getFirmwareSize() const { return mFirmwareResource.getBufferSize(); }
  /// Where the board may build an image before storing it: property 200 with this memory as its
  /// data takes the image without a copy, so no second image-sized buffer is ever needed.
  std::span<std::byte, kStorageBytes> storage() { return storage_; }

 protected:
  Status _setProperty(uint32_t id, const void* data, size_t size) override;
  Status _readRegister(const void* address, size_t addressSize, void* out, size_t size) override;
  Status _writeRegister(const void* address, size_t addressSize, const void* data,
                        size_t size) override;

 private:
  Status CheckWindow(const void* address, size_t addressSize, const void* buffer, size_t size,
                     uint32_t& start);

  alignas(8) std::byte storage_[kStorageBytes]{};
  VelmoAOPAudioResource mFirmwareResource;
};

}  // namespace audio
