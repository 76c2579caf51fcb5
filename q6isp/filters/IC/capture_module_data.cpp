// The module description a sensor probe is handed, copied out of the host window, the calibration
// memory's section layout, and the display ambient-light section.
#include <cstring>

#include "hal/memory.h"
#include "q6isp/filters/IC/capture_discovery.h"
#include "vrn/os/environment.h"
#include "vrn/os/mmu.h"

// ---- The display ambient-light section ----

CNVStorageDispAlsCal::CNVStorageDispAlsCal(const char* name, CObject* parent, CNVStorage* memory,
                                           uint32_t size)
    : CNVStorage(name, parent, kDeviceId), memory_(memory), size_(size) {}

bool CNVStorageDispAlsCal::Inside(int offset, uint32_t length) const {
  // The sum is formed in 64 bits, so a large length cannot wrap round to a small end. With a size
  // of 128, offset 100 and length 28 pass, while length 29 is refused. A negative offset is
  // rejected before the cast.
  return offset >= 0 && uint64_t{static_cast<uint32_t>(offset)} + length <= size_;
}

uint32_t CNVStorageDispAlsCal::Read(int offset, uint8_t* buffer, uint32_t length) {
  // A request that does not fit is refused whole with 0 bytes; it is never shortened.
  if (!Inside(offset, length) || memory_ == nullptr) return 0;
  return memory_->Read(kStart + offset, buffer, length);
}

uint32_t CNVStorageDispAlsCal::Write(int offset, const uint8_t* buffer, uint32_t length) {
  if (!Inside(offset, length) || memory_ == nullptr) return 0;
  return memory_->Write(kStart + offset, buffer, length);
}

namespace capture_discovery {
namespace {

bool InsideHostWindow(uint64_t address, uint64_t bytes) {
  if (CEnvironment::instance == nullptr) return false;
  const vrn::MemoryRange window = CEnvironment::instance->SharedWindow();
  return InsideWindow(window.base.value(), window.size, address, bytes);
}

/// Copies host bytes that lie inside the host window; false otherwise.
bool CopyFromHost(uint64_t address, uint32_t bytes, void* out) {
  if (!InsideHostWindow(address, bytes)) return false;
  CMMU* mmu = CMMU::instance;
  const hal::Address host(address);
  // The pages are wired before the address is resolved and stay wired during the copy. If wiring
  // fails there is nothing to undo; past this point the unwiring below runs even when the resolve
  // fails.
  if (mmu != nullptr && mmu->WireShared(host, bytes, 0, __LINE__) != 0) return false;
  const auto span = hal::Resolve(host, bytes, hal::Access::kRead);
  if (span) std::memcpy(out, span->data(), bytes);
  if (mmu != nullptr) static_cast<void>(mmu->UnwireShared(host, bytes, 0, __LINE__));
  return span.has_value();
}

}  // namespace

// ---- The host's module description ----

bool CModuleDeviceData::Load(uint64_t hostAddress) {
  // The old state is dropped first, so a load that fails at any later step leaves an empty record
  // and not the previous module's.
  loaded_ = false;
  payload_.reset();
  record_ = {};
  if (hostAddress == 0) return false;
  sHostModuleHeader header{};
  if (!CopyFromHost(hostAddress, sizeof(header), &header)) return false;
  // Taken from the local copy of the header, so the check, the allocation and the second copy use
  // one and the same size even if the host changes its memory meanwhile.
  const uint32_t payload = header.payloadBytes;
  // The instance is known to exist here, because CopyFromHost fails without it.
  const vrn::MemoryRange window = CEnvironment::instance->SharedWindow();
  if (ModuleBlockBytes(window.base.value(), window.size, hostAddress, payload) == 0) return false;
  if (payload != 0) {
    payload_ = std::make_unique<uint8_t[]>(payload);
    if (!CopyFromHost(hostAddress + sizeof(header), payload, payload_.get())) {
      payload_.reset();
      return false;
    }
  }
  record_.expectedSensorId = header.expectedSensorId;
  // Limited to the bytes really copied: a claim of 300 with a payload of 100 gives 100, and an
  // empty payload gives 0 with a null image.
  record_.nvmImageBytes = header.nvmImageBytes < payload ? header.nvmImageBytes : payload;
  // Points into payload_, which keeps ownership, so the pointer ends with the next Load.
  record_.nvmImage = payload_.get();
  loaded_ = true;
  return true;
}

// ---- Calibration memory layout and the display ambient-light section ----

sNVLayout NVLayoutOf(uint32_t format) {
  // The pairs fit together as start and length: 49 + 477 is 526, where the fifth section begins.
  // In formats 1 to 3 that one ends at 558, in format 4 at 654, and the fourth section starts
  // there and ends at 1023 in both. An unknown format yields empty sections.
  switch (format) {
    case 1:
    case 2:
    case 3:
      return {{0, 30}, {31, 18}, {49, 477}, {558, 465}, {526, 32}};
    case 4:
      return {{0, 30}, {31, 18}, {49, 477}, {654, 369}, {526, 128}};
    default:
      return {};
  }
}

}  // namespace capture_discovery
