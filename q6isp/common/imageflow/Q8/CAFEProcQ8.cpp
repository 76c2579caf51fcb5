/*
 * Answers per-unit queries for two interrupt sources and a DMA client from one constant two-row
 * table, so unit 1 yields 61, 62 and 44.
 */
#include "q6isp/common/imageflow/Q8/CAFEProcQ8.h"

#include <array>

#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "CAFEProcQ8";

/// What each of the two AFE-processing units uses.
struct AFEBank {
  uint32_t pipeInterrupt;
  uint32_t processorInterrupt;
  uint32_t rtDma;
};
constexpr std::array<AFEBank, 2> kBanks = {{{59, 60, 43}, {61, 62, 44}}};

const AFEBank& BankOf(uint32_t bank) {
  VRN_ASSERT_TEXT(bank < kBanks.size(), "false");
  // Indexing repeats the range test, so even if the assertion returned, the read would stay inside
  // the table.
  return kBanks[bank < kBanks.size() ? bank : 0];
}
}  // namespace

eQeltInterruptSource CAFEProcQ8::PipeIRQSourceGet(uint32_t unit) const {
  return BankOf(unit).pipeInterrupt;
}

eQeltInterruptSource CAFEProcQ8::ProcIRQSourceGet(uint32_t unit) const {
  return BankOf(unit).processorInterrupt;
}

uint32_t CAFEProcQ8::RTDmaClientGet(uint32_t unit) const { return BankOf(unit).rtDma; }
