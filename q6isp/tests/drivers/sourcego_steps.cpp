// Steps over the configuration-block driver's go of a data source: its pending destinations, the
// inputs that the selecting destinations take from the source, and the go itself.
#include <cstdint>

#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/tests/drivers/DrvHarness.h"

namespace {

/// a: source, b: destination, c: 1 adds it, 0 removes it.
uint64_t SetStep(uint64_t source, uint64_t destination, uint64_t enable) {
  CConfigDrvQ8::Instance()->DataDestinationSet(
      static_cast<eDataSource>(source), static_cast<eDataDestination>(destination), enable != 0);
  return 0;
}

/// a: source, b: destination, c: bank.
uint64_t ConfigStep(uint64_t source, uint64_t destination, uint64_t bank) {
  CConfigDrvQ8::Instance()->DataDestinationConfig(static_cast<eDataSource>(source),
                                                  static_cast<eDataDestination>(destination),
                                                  static_cast<eRegisterBank>(bank));
  return 0;
}

/// a: source, b: bank, c: second bank. The go bit as read back.
uint64_t GoStep(uint64_t source, uint64_t bank, uint64_t second) {
  return CConfigDrvQ8::Instance()->SourceGo(static_cast<eDataSource>(source),
                                            static_cast<eRegisterBank>(bank),
                                            static_cast<eRegisterBank>(second));
}

constexpr DrvStep kRows[] = {
    {"cfgdset", &SetStep},
    {"cfgdconf", &ConfigStep},
    {"cfggo", &GoStep},
};

}  // namespace

DRV_STEPS(sourcego, kRows);
