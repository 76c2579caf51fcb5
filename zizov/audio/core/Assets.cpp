/*
 * Takes data in through property writes, checks it, and stores it for the rest of the graph. A PCM
 * load passes from _setProperty to _updateResourceWithData, which calls MoveAsset when the asset's
 * block is too small; until setAssetMemory has run, there is no memory to move to. The firmware
 * asset instead keeps one image in fixed storage, and its register reads and writes are windows
 * onto that image.
 */
#include "zizov/audio/core/Assets.h"

#include <algorithm>
#include <cstring>

namespace audio {

namespace pp = pcm_property;
namespace fp = firmware_property;

VelmoAOPAudioPCMAssetManager::VelmoAOPAudioPCMAssetManager(VelmoAOPAudioPropertyTable& table,
                                                           ResourceIndex index)
    : VelmoAOPAudioNodeBase(Code("pcmM"), Code("gRMn"), table, false), index_(index) {
  setValue(pp::kAssetCount, AssetCount);
}

Status VelmoAOPAudioPCMAssetManager::setAssetMemory(std::byte* buffer, uint32_t size) {
  SPU_TRY(memory_.init(buffer, size));
  PublishMemory();
  return kOk;
}

Status VelmoAOPAudioPCMAssetManager::ready(RunLoop* /*workLoop*/) {
  PublishMemory();
  return kOk;
}

// The property values are copies of the allocator's counts, so this has to follow whatever changes
// them.
void VelmoAOPAudioPCMAssetManager::PublishMemory() {
  setValue(pp::kFreeBytes, memory_.freeBytes());
  setValue(pp::kUsedBytes, memory_.usedBytes());
}

VelmoAOPAudioPCMResource* VelmoAOPAudioPCMAssetManager::getAsset(uint32_t type) {
  // Without an index function the type is the index itself, so 0 and 1 name assets and 2 gives
  // null.
  const uint32_t index = index_ != nullptr ? index_(type) : type;
  return index < AssetCount ? &assets_[index] : nullptr;
}

Status VelmoAOPAudioPCMAssetManager::lockWriteAccess(uint32_t type, bool lock) {
  // The parameter named lock hides the method of that name, hence this->.
  kernel::RecursiveLockGuard guard(this->lock());
  VelmoAOPAudioPCMResource* asset = getAsset(type);
  AUDIO_REQUIRE_PTR(asset, kBadArgument);
  asset->lockWriteAccess(lock);
  return kOk;
}

Status VelmoAOPAudioPCMAssetManager::_setProperty(uint32_t id, const void* data, size_t size) {
  AUDIO_REQUIRE_PTR(data, kBadArgument);
  if (id == pp::kAssetCount) AUDIO_REFUSE(true, kUnsupported);
  if (id != pp::kAssetLoad) return VelmoAOPAudioNodeBase::_setProperty(id, data, size);
  AUDIO_REQUIRE(size >= sizeof(PcmAssetLoad), kBadArgument);
  PcmAssetLoad head;
  std::memcpy(&head, data, sizeof head);
  // The size check above keeps this subtraction from wrapping, and no sum is formed with the
  // 64-bit length, which could overflow. A write of 48 bytes allows a length of up to 32; bytes
  // past the length are ignored.
  AUDIO_REQUIRE(head.length <= size - sizeof head, kBadArgument);
  const auto* payload = static_cast<const std::byte*>(data) + sizeof head;
  uint32_t sum = 0;
  // Bytes 0x12, 0x34 and 0x01 give 0x27. The result never exceeds 0xFF, so a checksum with higher
  // bits set is refused.
  for (uint64_t i = 0; i < head.length; ++i) sum ^= static_cast<uint8_t>(payload[i]);
  if (sum != head.checksum) AUDIO_REFUSE(true, kBadArgument);
  // A load that fails is refused, so that the amplifiers do not hear of it.
  AUDIO_EXPECT(_updateResourceWithData(static_cast<size_t>(head.length), payload));
  return kOk;
}

Status VelmoAOPAudioPCMAssetManager::_updateResourceWithData(size_t inDataSize,
                                                             const void* inData) {
  // The record is parsed into a local resource first, so a refused record or index leaves the
  // stored asset unchanged.
  VelmoAOPAudioPCMResource resource;
  AUDIO_EXPECT(resource.updateWithResource(inDataSize, inData));
  const uint32_t resourceIndex =
      index_ != nullptr ? index_(resource.header().assetIndex) : resource.header().assetIndex;
  AUDIO_REFUSE(resourceIndex >= AssetCount, kBadArgument);
  VelmoAOPAudioPCMResource* targetAsset = &assets_[resourceIndex];
  AUDIO_REFUSE(targetAsset->isWriteAccessLocked(), kWriteLocked);
  // An asset keeps its block while new data fits: with 256 bytes allocated, 200 bytes reuse it and
  // 300 force a move. The move precedes setFields, so running out of memory leaves the old fields
  // and data in place.
  if (targetAsset->getMemoryAllocationSize() < resource.getBufferSize())
    SPU_TRY(MoveAsset(*targetAsset, resource.getBufferSize()));
  targetAsset->setFields(resource.fields());
  // Having no memory is not an error here: the fields stay, the data is dropped and the load
  // reports success.
  if (targetAsset->memory() == nullptr) {
    AUDIO_LOG(
        "VelmoAOPAudioPCMResource::%s(..) unable to copy resource. No memory resource available",
        __func__);
    return kOk;
  }
  uint64_t bufferSizeToCopy = resource.getBufferSize();
  if (bufferSizeToCopy > targetAsset->getMemoryAllocationSize()) {
    AUDIO_LOG(
        "VelmoAOPAudioPCMResource::%s(..) bufferSizeToCopy(%lu) > "
        "mAllocatedMemoryDataSize(%lu)",
        __func__, static_cast<unsigned long>(bufferSizeToCopy),
        static_cast<unsigned long>(targetAsset->getMemoryAllocationSize()));
    bufferSizeToCopy = targetAsset->getMemoryAllocationSize();
  }
  targetAsset->storeData(resource.dataPointer(), bufferSizeToCopy);
  return kOk;
}

Status VelmoAOPAudioPCMAssetManager::MoveAsset(VelmoAOPAudioPCMResource& targetAsset,
                                               uint64_t size) {
  // Compared at 64 bits before the cast below, which would turn 0x100000080 into 128.
  AUDIO_REQUIRE(size <= memory_.size(), kNoMemory);
  // The old block is still held, so both must fit at once: in a buffer of 1024 bytes, an asset of
  // 600 cannot grow to 700.
  const sPCMAssetMemoryManager::Block newMemoryDescription =
      memory_.allocate(static_cast<uint32_t>(size));
  AUDIO_REQUIRE_PTR(newMemoryDescription.mMemoryAddress, kNoMemory);
  AUDIO_REFUSE_AS(newMemoryDescription.mMemorySize < size,
                  "!(newMemoryDescription.mMemorySize < resource.getBufferSize())", kNoMemory);
  // Read before relocate, which points the asset at its new block.
  auto* old = static_cast<std::byte*>(targetAsset.memory());
  const auto oldSize = static_cast<uint32_t>(targetAsset.getMemoryAllocationSize());
  AUDIO_EXPECT_AS(
      targetAsset.relocate(newMemoryDescription.mMemorySize, newMemoryDescription.mMemoryAddress),
      "targetAsset->relocate(newMemoryDescription.mMemorySize, "
      "newMemoryDescription.mMemoryAddress)");
  if (old != nullptr) (void)memory_.free(old, oldSize);
  PublishMemory();
  return kOk;
}

VelmoAOPAudioFirmwareAsset::VelmoAOPAudioFirmwareAsset(VelmoAOPAudioPropertyTable& table)
    : VelmoAOPAudioNodeBase(Code("tkfw"), Code("FWAt"), table, false),
      mFirmwareResource(Code("enon"), storage_, kStorageBytes) {
  setValue(fp::kAllocatedSize, kStorageBytes);
  setValue(fp::kDataSize, 0);
  setValue(fp::kChecksum, 0);
}

Status VelmoAOPAudioFirmwareAsset::_setProperty(uint32_t id, const void* inPropertyData,
                                                size_t inPropertyDataSize) {
  AUDIO_REQUIRE_PTR(inPropertyData, kBadArgument);
  AUDIO_REFUSE(id >= fp::kAllocatedSize && id <= 204, kNotWritable);
  if (id != fp::kFirmware) return kOk;  // Any other id is taken and ignored.
  AUDIO_REFUSE(inPropertyDataSize > mFirmwareResource.getMemoryAllocationSize(), kOverrun);
  AUDIO_EXPECT(mFirmwareResource.updateWithResource(inPropertyDataSize, inPropertyData));
  // Reached only once the image has been accepted, so a refused one leaves both values as they
  // were.
  setValue(fp::kDataSize, static_cast<uint32_t>(mFirmwareResource.getBufferSize()));
  setValue(fp::kChecksum, mFirmwareResource.checksum());
  return kOk;
}

Status VelmoAOPAudioFirmwareAsset::CheckWindow(const void* address, size_t addressSize,
                                               const void* buffer, size_t inDataSize,
                                               uint32_t& start) {
  AUDIO_REQUIRE_PTR(address, kBadArgument);
  AUDIO_REQUIRE_PTR(buffer, kBadArgument);
  AUDIO_REQUIRE(addressSize == sizeof(uint32_t), kBadArgument);
  AUDIO_REQUIRE(inDataSize % 4 == 0, kBadArgument);
  std::memcpy(&start, address, sizeof start);
  const uint64_t startAddress = start;
  // The limit is the stored image, not the storage: with an image of 100 bytes, start 96 allows 4
  // bytes but not 8. The sum is 64-bit, so a start near the top of the 32-bit range cannot wrap to
  // a small value.
  AUDIO_REFUSE((startAddress + inDataSize) > mFirmwareResource.getBufferSize(), kBadArgument);
  return kOk;
}

Status VelmoAOPAudioFirmwareAsset::_readRegister(const void* address, size_t addressSize, void* out,
                                                 size_t size) {
  uint32_t start = 0;
  SPU_TRY(CheckWindow(address, addressSize, out, size, start));
  std::memcpy(out, storage_ + start, size);
  return kOk;
}

Status VelmoAOPAudioFirmwareAsset::_writeRegister(const void* address, size_t addressSize,
                                                  const void* data, size_t size) {
  uint32_t start = 0;
  SPU_TRY(CheckWindow(address, addressSize, data, size, start));
  std::memcpy(storage_ + start, data, size);
  return kOk;
}

}  // namespace audio
