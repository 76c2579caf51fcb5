#include "vrn/link/CIPSynchro.h"

#include "vrn/link/scratch.h"
#include "vrn/wire/startup.h"

using vrn::wire::kTokenPresent;
using vrn::wire::scratch::kToken;

CIPSynchro::CIPSynchro(const char* name, CObject* parent, bool signalled) : CObject(name, parent) {
  if (signalled) os::Signal(semaphore_);
  instance = this;
}

CIPSynchro::~CIPSynchro() {
  os::Wait(semaphore_);
  instance = nullptr;
}

int CIPSynchro::Info() const {
  const int printed = CObject::Info();
  return printed + InfoPrint("  semaphore = %#08x\n", static_cast<unsigned>(semaphore_));
}

CIPSynchroReal::CIPSynchroReal(const char* name, CObject* parent) : CIPSynchro(name, parent, true) {
  CGPIOManager::instance->Write(kToken, 0);
}

void CIPSynchroReal::TokenGet() {
  vrn::AwaitScratch(kToken, kTokenPresent);
  CGPIOManager::instance->Write(kToken, 0);
}

void CIPSynchroReal::TokenGive() {
  vrn::AwaitScratch(kToken, 0);
  CGPIOManager::instance->Write(kToken, kTokenPresent);
}

int CIPSynchroFake::Info() const {
  const int printed = CIPSynchro::Info();
  return printed + InfoPrint("  token semaphore = %#08x\n", static_cast<unsigned>(token_));
}
