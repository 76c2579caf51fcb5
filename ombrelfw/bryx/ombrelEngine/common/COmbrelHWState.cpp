#include "ombrelfw/bryx/ombrelEngine/common/COmbrelHWState.h"

#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "./bryx/ombrelEngine/common/COmbrelHWState";
}  // namespace

COmbrelHWState::COmbrelHWState(const char* name, CObject* parent, uint32_t nbrOfBanksIn,
                               uint32_t nbrOfSectionsIn)
    : CObject(name, parent), nbrOfBanks(nbrOfBanksIn), nbrOfSections(nbrOfSectionsIn) {
  VRN_ASSERT(nbrOfBanksIn);
  VRN_ASSERT(nbrOfSectionsIn);
  constexpr Entry kUnknown{.state = 0, .tag = Entry::kUnknownTag};
  sectionState = new Entry[nbrOfSections];
  VRN_ASSERT_TEXT(nullptr != sectionState, "__null != sectionState");
  for (uint32_t i = 0; i < nbrOfSections; ++i) sectionState[i] = kUnknown;
  bankState = new Entry[nbrOfSections * nbrOfBanks];
  VRN_ASSERT_TEXT(nullptr != bankState, "__null != bankState");
  for (uint32_t i = 0; i < nbrOfSections * nbrOfBanks; ++i) bankState[i] = kUnknown;
  VRN_ASSERT_TEXT(mutex != (os::Mutex)0, "mutex != (VRNMUTEX) 0");
}

COmbrelHWState::~COmbrelHWState() {
  delete[] sectionState;
  delete[] bankState;
}

int COmbrelHWState::Info() const {
  int printed = CObject::Info();
  CScopedLock lock(mutex);
  for (uint32_t s = 0; s < nbrOfSections; ++s) {
    printed += InfoPrint("sectionState[%d] = %d\n", static_cast<int>(s),
                         static_cast<int>(sectionState[s].state));
  }
  for (uint32_t s = 0; s < nbrOfSections; ++s) {
    for (uint32_t b = 0; b < nbrOfBanks; ++b) {
      printed += InfoPrint("bankState[%d][%d] = %d\n", static_cast<int>(s), static_cast<int>(b),
                           static_cast<int>(bankState[s * nbrOfBanks + b].state));
    }
  }
  return printed;
}
