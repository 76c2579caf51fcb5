// The register-write list of an engine request.
#include "q6isp/IspEngine/driver/CISPRegAction.h"

#include <span>

#include "q6isp/IspEngine/CPIODMA.h"
#include "q6isp/IspEngine/wire/register_banks.h"
#include "vrn/link/CBundle.h"
#include "vrn/os/heap.h"

namespace {
/// Bundle file kind of an action dump.
constexpr uint32_t kActionFileKind = 6;
}  // namespace

CISPRegAction::CISPRegAction(const char* name, CObject* parent, uint32_t capacity,
                             uint32_t windowSize, uint32_t* pioBuffer, uint32_t pioBytes,
                             bool pioMode)
    : CObject(name, parent),
      actions_(static_cast<_sRegActionPair*>(_vrnCalloc(capacity, sizeof(_sRegActionPair)))),
      capacity_(actions_ != nullptr ? capacity : 0),
      windowSize_(windowSize),
      pioBuffer_(pioBuffer),
      pioCapacity_(pioBytes / 4),
      pioMode_(pioMode) {}

CISPRegAction::~CISPRegAction() { _vrnFree(actions_); }

bool CISPRegAction::AddPairs(uint32_t offset, const uint32_t* words, uint32_t count) {
  if (count_ + count > capacity_) return false;
  for (uint32_t k = 0; k < count; ++k) actions_[count_++] = {offset + 4 * k, words[k]};
  return true;
}

int CISPRegAction::AddContentsUisngPio(unsigned int offset, unsigned int* values,
                                       unsigned int count) {
  // A write packet reaches only the first 256 KiB of a bank (every DMA block lies above): such a
  // run goes into the pair list, which the server writes to the same bank.
  if (!CPIODMA::WritePacketReaches(offset, count, true)) {
    (void)AddPairs(offset, values, count);
    return 0;
  }
  // Each packet of up to 4096 words has one header: room for the data and the headers.
  const uint32_t needed = count + (count + pio_dma::kMaxPacketWords - 1) / pio_dma::kMaxPacketWords;
  if (pioBuffer_ == nullptr || pioUsed_ + needed > pioCapacity_) return 0;
  pioUsed_ += CPIODMA::GenPIOOneWrite(pioBuffer_ + pioUsed_, pioCapacity_ - pioUsed_, values, count,
                                      q6isp::wire::PioAddress(offset));
  return 0;
}

int CISPRegAction::AddPioPacketForATable(unsigned int* table, unsigned int a, unsigned int b,
                                         unsigned int c) {
  if (pioBuffer_ == nullptr) return 0;
  pioUsed_ +=
      CPIODMA::GenPIOOneCompOfTableWrite(pioBuffer_ + pioUsed_, pioCapacity_ - pioUsed_, table, a,
                                         CPIODMA::kElement2, b, c, 0, tableWriteState_);
  return 0;
}

void CISPRegAction::DumpAction(CBundle* bundle, unsigned int directory) {
  if (bundle == nullptr) return;
  const uint32_t bytes = count_ * sizeof(_sRegActionPair);
  const uint32_t file = bundle->CreateFile("Action", bytes, directory, kActionFileKind);
  (void)bundle->WriteFile(file, std::as_bytes(std::span(actions_, count_)));
}
