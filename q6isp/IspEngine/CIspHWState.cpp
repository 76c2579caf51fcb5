// The hardware state's tables: every entry starts unknown and unowned, every section powered.
#include "q6isp/IspEngine/CIspEngineServer.h"
#include "vrn/os/heap.h"
#include "vrn/os/pools.h"

namespace {

// Each call allocates a separate block, which the destructor has to free.
CIspHWState::sEntry* Entries(uint32_t count, CIspHWState::sEntry initial) {
  auto* entries = static_cast<CIspHWState::sEntry*>(_vrnCalloc(count, sizeof(CIspHWState::sEntry)));
  for (uint32_t i = 0; i < count; ++i) entries[i] = initial;
  return entries;
}

}  // namespace

// bankState is laid out section by section: with 2 banks, bank 1 of section 3 is entry 3 * 2 + 1 =
// 7. In sectionPowerState 0 stands for powered.
CIspHWState::CIspHWState(const char* name, CObject* parent, uint32_t banks, uint32_t sections)
    : CObject(name, parent),
      bankCount(banks),
      sectionCount(sections),
      sectionState(Entries(sections, {0, kUnknown})),
      bankState(Entries(sections * banks, {0, kUnknown})),
      sectionPowerState(Entries(sections, {0, 0})) {
  lock = CResourcePool::instance->Acquire();
  KS_defres(lock, 1);
}

// The lock belongs to the resource pool, so it is returned and not deleted.
CIspHWState::~CIspHWState() {
  vrn::Deallocate(sectionState);
  vrn::Deallocate(bankState);
  vrn::Deallocate(sectionPowerState);
  CResourcePool::instance->Return(lock);
}

// Reads the tables without taking the lock, so a dump made during a change can mix old and new
// states.
int CIspHWState::Info() const {
  int printed = CObject::Info();
  for (uint32_t s = 0; s < sectionCount; ++s) {
    printed += InfoPrint("sectionState[%d] = %d\n", s, sectionState[s].state);
    printed += InfoPrint("sectionPowerState[%d] = %d\n", s, sectionPowerState[s].state);
  }
  for (uint32_t s = 0; s < sectionCount; ++s) {
    for (uint32_t b = 0; b < bankCount; ++b)
      printed += InfoPrint("bankState[%d][%d] = %d\n", s, b, bankState[s * bankCount + b].state);
  }
  return printed;
}
