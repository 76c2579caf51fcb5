// The DMA check before a source starts: the DMAs that the source reads, in its bank, and those
// of every destination it writes, in the destinations' bank. Switched on by a debug boot argument.
#include "q6isp/IspEngine/driver/Q8/CIspEngineSanityCheckQ8.h"

#include "base/bits.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAQ8.h"
#include "q6isp/IspEngine/wire/dma_map.h"
#include "q6isp/drivers/FE/wire/config_block.h"
#include "vrn/os/environment.h"
#include "vrn/os/mmu.h"

namespace {

namespace wire = q6isp::wire;
namespace block = wire::config_block;

/// The go word's destinations that the check follows, and the secondary word's.
constexpr unsigned kCheckedDestinationBits = 16;
bool CheckSection(uint32_t section, bool outputs, eRegisterBank bank, hal::Window banks) {
  if (section >= wire::kSectionCount) return true;
  bool passed = true;
  const wire::SectionDmas& row = wire::kSectionDmas[section];
  for (uint32_t i = 0; i < row.count; ++i)
    passed &= CISPLogicalDMAQ8::CheckDMAAddrAndLengthById(row.ids[i], outputs ? 1 : 0, bank, banks);
  return passed;
}

/// The DMAs of a destination's sections.
bool CheckDestination(uint32_t destination, eRegisterBank bank, hal::Window banks) {
  bool passed = true;
  for (uint8_t section : wire::SectionsOfDestination(destination))
    passed &= CheckSection(section, true, bank, banks);
  return passed;
}

bool Enabled() {
  uint32_t argument = 0;
  return CEnvironment::instance != nullptr &&
         CEnvironment::instance->BootArg(CIspEngineSanityCheckQ8::kDebugBootArgument, &argument) ==
             0 &&
         (argument & CIspEngineSanityCheckQ8::kCheckEnabled) != 0;
}

}  // namespace

bool CIspEngineSanityCheck::CheckAgainstCMMU(hal::Address address, int length,
                                             hal::Address* mapping, size_t* attributes) {
  if (CMMU::instance == nullptr || length < 0) return false;
  return CMMU::instance->IfWired(address, static_cast<size_t>(length), mapping, attributes) == 1;
}

uint32_t CIspEngineSanityCheckQ8::DMASanityCheck(eDataSource source, eRegisterBank bank,
                                                 eRegisterBank destinationBank,
                                                 unsigned int destinations, hal::Window banks) {
  if (source >= wire::kDataSourceCount) return 0;
  if (!Enabled()) return 1;
  bool passed = true;
  for (uint8_t section : wire::kSourceSections[source]) {
    if (section != wire::kNoSection) passed &= CheckSection(section, false, bank, banks);
  }
  const uint32_t primary = static_cast<uint32_t>(block::kGoDestinations.in(destinations));
  for (unsigned k = 0; k < kCheckedDestinationBits; ++k) {
    if (primary >> k & 1)
      passed &= CheckDestination(wire::kFirstPrimaryDestination + k, destinationBank, banks);
  }
  const uint32_t secondaryWord = (destinationBank & 1) != 0
                                     ? block::SecondaryDestinationsBank1(source)
                                     : block::SecondaryDestinationsBank0(source);
  const uint32_t secondary = banks.read32(secondaryWord);
  for (unsigned k = 0; k < kCheckedDestinationBits; ++k) {
    if (secondary >> k & 1)
      passed &= CheckDestination(wire::kFirstSecondaryDestination + k, destinationBank, banks);
  }
  return passed ? 1 : 0;
}
