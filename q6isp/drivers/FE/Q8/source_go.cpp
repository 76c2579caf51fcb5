// Starting a data source: the pending go word and secondary destinations that its callers build
// up destination by destination, the input that each selecting destination takes from the
// source, and the go itself. Nothing but SourceGo and the input words touches a register; the
// secondary destinations are used up by each go and must be given again before the next.
#include <array>

#include "q6isp/IspEngine/driver/Q8/CIspEngineSanityCheckQ8.h"
#include "q6isp/common/misc/CIspRTResourceManagerQ8.h"
#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/drivers/FE/wire/config_block.h"

namespace {

namespace block = q6isp::wire::config_block;
using q6isp::wire::kDataSourceCount;

/// SourceGo's second bank that stands for "the same as the first".
constexpr uint32_t kSameBank = 255;
/// The bits of a pending go word that destination 0 keeps: the bank and the unnamed top bits.
constexpr uint32_t kKeptWithoutDestinations = 0xE000'000E;

/// One destination's bits in the go word's destination field or the secondary word.
struct DestinationBits {
  uint32_t primary;    ///< Bits of the go word's 25-bit field.
  uint32_t secondary;  ///< Bits of the 16-bit secondary word.
};

DestinationBits BitsOf(eDataDestination destination) {
  if (destination == q6isp::wire::kDestinationPairA) return {q6isp::wire::kDestinationPairABits, 0};
  if (destination == q6isp::wire::kDestinationPairB) return {q6isp::wire::kDestinationPairBBits, 0};
  const uint32_t primary = destination - q6isp::wire::kFirstPrimaryDestination;
  if (destination >= q6isp::wire::kFirstPrimaryDestination &&
      primary < q6isp::wire::kPrimaryDestinationCount) {
    return {1u << primary, 0};
  }
  const uint32_t secondary = destination - q6isp::wire::kFirstSecondaryDestination;
  if (destination >= q6isp::wire::kFirstSecondaryDestination &&
      secondary < q6isp::wire::kSecondaryDestinationCount) {
    return {0, 1u << secondary};
  }
  return {0, 0};
}

/// The input word of each destination that takes its input from the configured source.
constexpr uint32_t kStatisticsInputA = 0x4E4, kStatisticsInputB = 0x4EC;
constexpr uint32_t kSecondaryInputA = 0x4D8, kSecondaryInputB = 0x4DC;
constexpr uint32_t kDestination572Input = 0x8F4;

constexpr uint32_t kFirstFrontEndProcessorInput = 9, kInputMask = 63;

/// Sources 5-8 read the SIF input DMAs; their inputs are numbered from 4.
constexpr bool ReadsInputDma(eDataSource source) { return source >= 5 && source <= 8; }

/// A sensor interface gives the input of the front-end processor that the runtime resource
/// manager assigned it, numbered from 9.
uint32_t FrontEndProcessorInput(eDataSource source) {
  CIspRTResourceManagerQ8* manager = CIspRTResourceManagerQ8::q8Instance;
  const uint32_t fep =
      manager != nullptr ? manager->GetFEPIndex(source) : CIspRTResourceManagerQ8::kNoFEP;
  return (fep + kFirstFrontEndProcessorInput) & kInputMask;
}

uint32_t StatisticsInput(eDataSource source) {
  if (source < q6isp::wire::kSensorInterfaceCount) return FrontEndProcessorInput(source);
  if (ReadsInputDma(source)) return source - 1;
  if (source == 9) return 59;
  if (source == 11) return 4;
  return 0;
}

uint32_t SecondaryInput(eDataSource source, bool second) {
  if (ReadsInputDma(source)) return source - 1;
  if (source == 9) return 59;
  if (source == 10) return 8;
  if (source == 11) return second ? 5 : 4;
  return 0;
}

uint32_t Destination572Input(eDataSource source) {
  switch (source) {
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 11:
    case 25:
    case 27:
      return 26;
    case 31:
      return 27;
    case 32:
      return 38;
    case 33:
      return 28;
    default:
      return 0;
  }
}

}  // namespace

void CConfigDrvQ8::AddDestination(eDataSource source, eDataDestination destination, bool enable) {
  const DestinationBits bits = BitsOf(destination);
  const uint32_t primary = bits.primary << block::kGoDestinations.shift;
  uint32_t& go = dataSourceStates[source];
  uint32_t& secondary = secondaryDestinations[source];
  go = enable ? go | primary : go & ~primary;
  secondary = enable ? secondary | bits.secondary : secondary & ~bits.secondary;
}

void CConfigDrvQ8::DataDestinationSet(eDataSource source, eDataDestination destination,
                                      bool enable) {
  if (source >= kDataSourceCount || destination == q6isp::wire::kDestinationNone) return;
  AddDestination(source, destination, enable);
}

void CConfigDrvQ8::SelectInputOf(eDataSource source, eDataDestination destination) {
  switch (static_cast<uint32_t>(destination)) {
    case 546:
    case 547: {
      const uint32_t word = destination == 546 ? kStatisticsInputA : kStatisticsInputB;
      registerBase.write32(word, StatisticsInput(source));
      return;
    }
    case 560:
    case 561: {
      const bool second = destination == 561;
      registerBase.write32(second ? kSecondaryInputB : kSecondaryInputA,
                           SecondaryInput(source, second));
      return;
    }
    case 572:
      registerBase.write32(kDestination572Input, Destination572Input(source));
      return;
    default:
      return;
  }
}

void CConfigDrvQ8::DataDestinationConfig(eDataSource source, eDataDestination destination,
                                         eRegisterBank bank) {
  if (source >= kDataSourceCount) return;
  uint32_t& go = dataSourceStates[source];
  if (destination == q6isp::wire::kDestinationNone) {
    secondaryDestinations[source] &= ~static_cast<uint32_t>(block::kSecondaryDestinations.mask());
    go &= kKeptWithoutDestinations;
  } else {
    go = block::kGo.with(go, false);
    AddDestination(source, destination, true);
    SelectInputOf(source, destination);
  }
  go = block::kGoBank.with(go, (bank & 1) != 0);
}

uint32_t CConfigDrvQ8::SourceGo(eDataSource source, eRegisterBank bank, eRegisterBank second) {
  if (source >= kDataSourceCount) return 0;
  const uint32_t secondBank = second == kSameBank ? bank : second;
  uint32_t go = dataSourceStates[source] & ~(block::kGo.mask() | block::kGoBank.mask());
  go = block::kGo.with(block::kGoBank.with(go, (bank & 1) != 0), true);
  const uint32_t secondary = secondaryDestinations[source];
  const uint32_t primary = block::kGoDestinations.as<uint32_t>(go);
  registerBase.write32(block::SecondaryDestinationsBank1(source), secondBank != 0 ? secondary : 0);
  registerBase.write32(block::PrimaryDestinationsBank1(source), secondBank != 0 ? primary : 0);
  registerBase.write32(block::SecondaryDestinationsBank0(source), secondary);
  // The check reports through its own lines; a go is never held back by it.
  (void)CIspEngineSanityCheckQ8::DMASanityCheck(source, bank, secondBank, go, registerBase);
  registerBase.write32(block::Go(source), go);
  secondaryDestinations[source] = 0;
  return block::kGo.in(registerBase.read32(block::Go(source))) ? 1 : 0;
}
