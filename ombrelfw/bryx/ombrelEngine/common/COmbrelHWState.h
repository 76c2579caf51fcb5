// The state of the engine's memory sections and their banks, as the controller keeps it for the
// execution loop: every entry starts as state 0 with the tag 'UNKN'.
#pragma once

#include <cstdint>

#include "vrn/core/CObject.h"
#include "vrn/os/owned.h"

class COmbrelHWState : public CObject {
 public:
  struct Entry {
    static constexpr uint32_t kUnknownTag = 0x554E4B4E;  ///< 'UNKN'

    uint32_t state;
    uint32_t tag;
  };

  COmbrelHWState(const char* name, CObject* parent, uint32_t nbrOfBanksIn,
                 uint32_t nbrOfSectionsIn);
  ~COmbrelHWState() override;

  int Info() const override;

  Entry section(uint32_t index) const { return sectionState[index]; }
  Entry bank(uint32_t section, uint32_t bank) const {
    return bankState[section * nbrOfBanks + bank];
  }

 private:
  uint32_t nbrOfBanks;
  uint32_t nbrOfSections;
  Entry* sectionState = nullptr;
  Entry* bankState = nullptr;  ///< Section by section.
  os::OwnedMutex mutex;
};
