// The offline operation base: its packets and their installation into a hardware bank.
#include "q6isp/IspEngine/Q8/CIspOperationQ8.h"

#include <atomic>
#include <cstring>

#include "base/bits.h"
#include "hal/memory.h"
#include "q6isp/IspEngine/CPIODMA.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAManagerQ8.h"
#include "vrn/os/heap.h"
#include "vrn/os/os.h"

namespace {

constexpr char kLogSource[] = "q6isp/IspEngine/Q8/CIspOperationQ8";

/// The bank field of a generic packet's first word: its destination window.
constexpr base::Field kGenericBank{.shift = 21, .width = 3};
/// A classic packet is (header bits 18-29) + 2 words: its header and that count + 1 of data.
constexpr base::Field kClassicCountMinusOne{.shift = 18, .width = 12};

/// The device address of memory that the PIO engine reads, with bit 32 cleared.
uint64_t PioAddressOf(const void* pointer) {
  const auto bus = hal::BusAddressOf(pointer);
  VRN_ASSERT(bus.has_value());
  return bus->value() & ~(uint64_t{1} << 32);
}

}  // namespace

CIspOperationQ8::CIspOperationQ8(const char* name, CObject* parent)
    : CIspHWRegConfigQ8(name, parent, 0, 0, true) {}

CIspOperationQ8::~CIspOperationQ8() { _vrnFree(kindRecord); }

void CIspOperationQ8::ReadAllResultFromHW(uint32_t, void*) {}

void CIspOperationQ8::SignalDone(unsigned int semaphore) {
  if (os::InInterrupt()) {
    KS_ISRsignal(static_cast<SEMA>(semaphore));
  } else {
    KS_signal(static_cast<SEMA>(semaphore));
  }
}

namespace {
/// The kind record's head: the packet area's address, then the DMA rows.
struct KindRecordHead {
  void* packetArea;
  uint64_t reserved;
};
}  // namespace

void CIspOperationQ8::AllocateKindRecord(const sDmaRow* rows, uint32_t count) {
  kindRecord = _vrnCalloc(1, sizeof(KindRecordHead) + count * sizeof(sDmaRow));
  VRN_ASSERT(kindRecord != nullptr);
  static_cast<KindRecordHead*>(kindRecord)->packetArea = pioBuffer;
  std::memcpy(static_cast<std::byte*>(kindRecord) + sizeof(KindRecordHead), rows,
              count * sizeof(sDmaRow));
  dmaRowCount = count;
}

const CIspOperationQ8::sDmaRow* CIspOperationQ8::DmaRows() const {
  return reinterpret_cast<const sDmaRow*>(static_cast<const std::byte*>(kindRecord) +
                                          sizeof(KindRecordHead));
}

int CIspOperationQ8::ConfigureDMAs(CISPLogicalDMAManagerQ8* manager, _sBufferInfo** slots,
                                   unsigned int count, DmaProgram program) {
  if (manager == nullptr) return 0;
  manager->DisableAllDMABySource(dataSource);
  for (uint32_t i = 0; i < sectionCount; ++i) manager->DisableAllDMABySection(sectionList[i]);
  int refused = 0;
  for (uint32_t r = 0; r < dmaRowCount; ++r) {
    const sDmaRow& row = DmaRows()[r];
    CISPLogicalDMAQ8* dma = manager->GetDma(row.dma, 0);
    if (dma == nullptr) continue;
    const _sBufferInfo* buffer = row.slot < count ? slots[row.slot] : nullptr;
    if (buffer == nullptr) {
      dma->SetEnable(false);
    } else if (!program(*dma, *buffer, row.dma)) {
      dma->SetEnable(false);
      VRN_ERROR("%s: slot %u refused (format %u, address 0x%llx)", NameGet(), row.slot,
                buffer->pixelFormat, static_cast<unsigned long long>(buffer->address));
      refused = 1;
    }
  }
  return refused;
}

std::optional<std::span<std::byte>> CIspOperationQ8::ResultDestination(uint32_t bank,
                                                                       const void* context,
                                                                       size_t bytes) {
  if (bank >= kHardwareBanks || pHWBank[bank] == nullptr) {
    VRN_ERROR("%s: bank %u has no hardware shadow", NameGet(), bank);
    return std::nullopt;
  }
  q6isp::wire::sCIspBuffer buffer;
  std::memcpy(&buffer, context, sizeof(buffer));
  const auto destination = hal::Resolve(hal::Address(buffer.address), bytes);
  if (!destination.has_value()) {
    VRN_ERROR("%s: result buffer 0x%llx is not reachable", NameGet(),
              static_cast<unsigned long long>(buffer.address));
  }
  return destination;
}

bool CIspOperationQ8::ResultBanksReady(const void* extra) {
  if (extra == nullptr) return true;
  for (uint32_t bank = 0; bank < kHardwareBanks; ++bank) {
    if (pHWBank[bank] == nullptr) {
      VRN_ERROR("%s: bank %u has no hardware shadow, run refused", NameGet(), bank);
      return false;
    }
  }
  return true;
}

void CIspOperationQ8::AttachPio(void* memory, uint32_t memoryBytes, uint32_t packetAreaBytes) {
  VRN_ASSERT(memory != nullptr && memoryBytes >= packetAreaBytes + kReservedAreaBytes);
  std::memset(memory, 0, memoryBytes);
  pioBuffer = memory;
  reservedArea = static_cast<std::byte*>(memory) + packetAreaBytes;
  genericPioFlag = 1;
}

void CIspOperationQ8::ClearConfig() {
  flags = 0;
  sectionCount = 0;
  classicPioLength = 0;
  reservedWords[0] = 0;
}

void CIspOperationQ8::SetSection(uint32_t section) {
  sectionList[0] = section;
  sectionCount = 1;
}

uint32_t* CIspOperationQ8::PacketData(uint32_t packets) const {
  return reinterpret_cast<uint32_t*>(static_cast<PIODMA_Generic_PacketHeader_u*>(pioBuffer) +
                                     packets);
}

void CIspOperationQ8::BuildGenericPacket(uint32_t index, const void* data, uint32_t offset,
                                         uint32_t bytes, bool increment) {
  auto* packet = static_cast<PIODMA_Generic_PacketHeader_u*>(pioBuffer) + index;
  CPIODMA::GeneratebackGenericPIO(packet, true, increment, false, true, PioAddressOf(data), offset,
                                  bytes, kPioBank);
}

void CIspOperationQ8::WriteRegisterFromPIO(uint32_t bank) {
  if (genericPioFlag != 0) {
    WriteRegisterFromGenericPIO(bank);
  } else {
    WriteRegisterFromClassicPIO(bank);
  }
}

void CIspOperationQ8::WriteRegisterFromGenericPIO(uint32_t bank) {
  if (bank >= kPioBanks) {
    VRN_ERROR("%s: bank %u has no PIO window", NameGet(), bank);
    return;
  }
  lastBank = bank;
  ++bankCount[bank];
  auto* packets = static_cast<PIODMA_Generic_PacketHeader_u*>(pioBuffer);
  if (bank != 0) {
    for (uint32_t i = 0; i < genericPacketCount; ++i)
      packets[i].words[0] = kGenericBank.with(packets[i].words[0], bank);
  }
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (pPioDma->UpdatePIO(PioAddressOf(pioBuffer), 4 * genericPacketCount, this, PIOCompleteNotify,
                         false) == pio_dma::kBusy) {
    VRN_ERROR("%s: no PIO slot", NameGet());
  } else {
    KS_wait(WriteDoneGet());
  }
  if (bank != 0) {
    for (uint32_t i = 0; i < genericPacketCount; ++i)
      packets[i].words[0] = kGenericBank.with(packets[i].words[0], 0);
  }
}

void CIspOperationQ8::WriteRegisterFromClassicPIO(uint32_t bank) {
  auto* words = static_cast<uint32_t*>(pioBuffer);
  const auto setBanks = [&](uint32_t to) {
    for (uint32_t at = 0; at < classicPioLength;) {
      auto& header = reinterpret_cast<PIODMA_PacketHeader_u&>(words[at]);
      CPIODMA::PacketPIOUpdateBank(to, header);
      at += kClassicCountMinusOne.in(header.word) + 2;
    }
  };
  if (bank != 0) setBanks(bank);
  if (pPioDma->UpdatePIO(PioAddressOf(pioBuffer), classicPioLength, this, PIOCompleteNotify,
                         true) == pio_dma::kBusy) {
    VRN_ERROR("%s: no PIO slot", NameGet());
  } else {
    KS_wait(WriteDoneGet());
  }
  if (bank != 0) setBanks(0);
}
