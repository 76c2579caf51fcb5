// Property 0x5203: a captured resize and key-point operation replayed from host files. The
// operation file holds the configuration record, the action file the buffer descriptors, and
// three I/O files the buffers; the working copies go back to the host under "ref/". Everything
// named by the host files is checked against the files' sizes before the run.
#include <algorithm>
#include <cstring>

#include "hal/memory.h"
#include "q6isp/IspEngine/Q8/CIspOperationResKeyQ8.h"
#include "q6isp/IspEngine/agent/Q8/CIspEngineAgentQ8.h"
#include "q6isp/common/misc/CDebugUtility.h"
#include "q6isp/wire/vision_lists.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/link/host_memory.h"
#include "vrn/os/heap.h"

namespace {

constexpr char kLogSource[] = "q6isp/IspEngine/agent/Q8/CIspEngineAgentQ8";

constexpr uint32_t kMiscTag = 0x4D49'5343;
constexpr const char* kFileNames[] = {"operationbuf.bin", "actionbuf.bin", "iobuf0.bin",
                                      "iobuf1.bin", "iobuf2.bin"};
constexpr unsigned kFiles = 5, kOperationFile = 0, kActionFile = 1, kFirstIoFile = 2;
constexpr unsigned kInputFiles = 3;  ///< Copied into their working copies.
constexpr uint64_t kRecordOffset = 16, kDescriptorOffset = 152;
constexpr unsigned kDescriptors = q6isp::wire::sCIspVisionRunEntry::kMaxDescriptors;
static_assert(kDescriptorOffset == offsetof(q6isp::wire::sCIspVisionRunEntry, descriptors));
/// The descriptors are those of a vision run entry; bits 0-30 of `buffer` name the I/O file.
using sDescriptor = q6isp::wire::sCIspVisionBufferDescriptor;
constexpr uint32_t kIndexMask = ~sDescriptor::kOwnGeometry;

/// A host file's two copies in shared memory.
struct File {
  unsigned long size = 0;
  hal::Address reference{};
  hal::Address working{};
  std::byte* referenceBytes = nullptr;
  std::byte* workingBytes = nullptr;
};

std::byte* BytesOf(hal::Address block, unsigned long size) {
  const auto bytes = vrn::ResolveHostMemory(block, size);
  return bytes.has_value() ? bytes->data() : nullptr;
}

/// Whether [offset, offset + length) lies in a file of `size` bytes.
bool Inside(uint64_t offset, uint64_t length, uint64_t size) {
  return offset <= size && length <= size - offset;
}

class ReplayRun {
 public:
  explicit ReplayRun(CObject& owner) : owner_(owner) {}
  ~ReplayRun() { Free(); }

  void Run();

 private:
  int DbgLevelGet() const { return owner_.DbgLevelGet(); }
  bool Load(unsigned index);
  bool BuildBuffers(uint32_t word1);
  void Free();

  CObject& owner_;
  File files_[kFiles];
  q6isp::wire::sCIspBuffer buffers_[kDescriptors] = {};
  q6isp::wire::sCIspBuffer* pointers_[kDescriptors] = {};
  unsigned short count_ = 0;
  void* pio_ = nullptr;
  CIspOperationResKeyQ8::RunTimeResource resource_;
  bool acquired_ = false;
  CIspOperationResKeyQ8* operation_ = nullptr;
};

bool ReplayRun::Load(unsigned index) {
  File& file = files_[index];
  const char* name = kFileNames[index];
  if (CDebugUtility::instance->getFileSize(name, strlen(name), file.size) == 0 || file.size == 0) {
    file.size = 0;
    return false;
  }
  file.reference = CSharedMemory::instance->Malloc(file.size, kMiscTag);
  file.working = CSharedMemory::instance->Malloc(file.size, kMiscTag);
  file.referenceBytes = BytesOf(file.reference, file.size);
  file.workingBytes = BytesOf(file.working, file.size);
  if (file.referenceBytes == nullptr || file.workingBytes == nullptr ||
      CDebugUtility::instance->loadDataFile(name, strlen(name) + 1, file.referenceBytes,
                                            file.size) == 0) {
    VRN_ERROR("%s: %s could not be loaded", owner_.NameGet(), name);
    file.size = 0;
    return false;
  }
  std::memset(file.workingBytes, 0, file.size);
  if (index < kInputFiles) std::memcpy(file.workingBytes, file.referenceBytes, file.size);
  return true;
}

void ReplayRun::Run() {
  if (CDebugUtility::instance == nullptr || CSharedMemory::instance == nullptr) {
    VRN_ERROR("%s: no debug utility, nothing to replay", owner_.NameGet());
    return;
  }
  for (unsigned i = 0; i < kFiles; ++i) (void)Load(i);
  const File& operation = files_[kOperationFile];
  const File& action = files_[kActionFile];
  if (operation.size == 0 || action.size == 0) {
    VRN_ERROR("%s: the replay needs %s and %s", owner_.NameGet(), kFileNames[kOperationFile],
              kFileNames[kActionFile]);
    return;
  }
  uint32_t operationWord1 = 0, actionWord1 = 0;
  if (operation.size >= 8) std::memcpy(&operationWord1, operation.workingBytes + 4, 4);
  if (action.size >= 8) std::memcpy(&actionWord1, action.workingBytes + 4, 4);
  const uint64_t recordAt = kRecordOffset + operationWord1;
  if (!Inside(recordAt, sizeof(CIspOperationResKeyQ8::Config), operation.size)) {
    VRN_ERROR("%s: the operation record at %llu is outside %s", owner_.NameGet(),
              static_cast<unsigned long long>(recordAt), kFileNames[kOperationFile]);
    return;
  }
  CIspOperationResKeyQ8::Config record;
  std::memcpy(&record, operation.workingBytes + recordAt, sizeof(record));
  pio_ = _vrnCalloc(1, CIspOperationResKeyQ8::sharedMemorySize());
  VRN_ASSERT(pio_ != nullptr);
  (void)resource_.Acquire(CIspOperationResKeyQ8::ISRKeyProcDone);
  acquired_ = true;
  operation_ = new CIspOperationResKeyQ8("KeyOp", CRoot::Instance(), &record, pio_,
                                         CIspOperationResKeyQ8::sharedMemorySize());
  operation_->setConfig(record);
  if (!BuildBuffers(actionWord1)) return;
  (void)operation_->Operate(resource_, pointers_, count_);
  for (unsigned i = 0; i < kFiles; ++i) {
    if (files_[i].size != 0)
      (void)CDebugUtility::saveDebugFile(files_[i].workingBytes, files_[i].size, "ref/%s",
                                         kFileNames[i]);
  }
}

bool ReplayRun::BuildBuffers(uint32_t word1) {
  const File& action = files_[kActionFile];
  const uint64_t first = kDescriptorOffset + word1;
  if (!Inside(first, uint64_t{kDescriptors} * sizeof(sDescriptor), action.size)) {
    VRN_ERROR("%s: the descriptors at %llu are outside %s", owner_.NameGet(),
              static_cast<unsigned long long>(first), kFileNames[kActionFile]);
    return false;
  }
  for (unsigned slot = 0; slot < kDescriptors; ++slot) {
    sDescriptor descriptor;
    std::memcpy(&descriptor, action.workingBytes + first + slot * sizeof(sDescriptor),
                sizeof(descriptor));
    const uint32_t index = descriptor.buffer & kIndexMask;
    if (index == kIndexMask) continue;
    if (index >= kFiles - kFirstIoFile) {
      VRN_ERROR("%s: descriptor %u names I/O file %u", owner_.NameGet(), slot, index);
      return false;
    }
    const unsigned number = kFirstIoFile + index;
    const File& file = files_[number];
    const uint64_t end = uint64_t{descriptor.height} * descriptor.stride;
    const uint64_t needed = slot == CIspOperationResKeyQ8::kResultSlot
                                ? std::max<uint64_t>(end, sizeof(CIspOperationResKeyQ8::sResult))
                                : end;
    if (!Inside(descriptor.offset, needed, file.size)) {
      VRN_ERROR("Insufficient buf. size: Action Buffer out of bound");
      VRN_ERROR("Buffer %d sz %zu", static_cast<int>(number), static_cast<size_t>(file.size));
      return false;
    }
    q6isp::wire::sCIspBuffer& buffer = buffers_[count_];
    buffer = {.address = file.working.value() + descriptor.offset,
              .reserved = 1,
              .width = descriptor.width,
              .height = descriptor.height,
              .stride = descriptor.stride,
              .pixelFormat = descriptor.pixelFormat,
              .slotIndex = static_cast<uint16_t>(slot),
              .tail = 0};
    pointers_[count_] = &buffer;
    ++count_;
  }
  return true;
}

void ReplayRun::Free() {
  if (acquired_) (void)resource_.Release();
  delete operation_;
  _vrnFree(pio_);
  for (File& file : files_) {
    CSharedMemory::instance->Free(file.reference);
    CSharedMemory::instance->Free(file.working);
  }
}

}  // namespace

void CIspEngineAgentQ8::Replay() {
  auto* replay = new ReplayRun(*this);
  replay->Run();
  delete replay;
}
