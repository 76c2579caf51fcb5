// The Q8 hardware resource service: users, bank and section reservations, source owners and the
// delivery of source-done interrupts to them.
#include "q6isp/IspEngine/CIspHwResourceServiceQ8.h"

#include "base/bits.h"
#include "q6isp/drivers/FE/CConfigDrv.h"
#include "vrn/core/CInterruptBuffer.h"
#include "vrn/core/CPipe.h"
#include "vrn/os/os.h"
#include "vrn/os/pools.h"

namespace {

// Shares the register banks, sections and data sources of the ISP among registered users and tells
// a source's owner when it finishes. A user registers first, since reservations, releases and
// source starts from an unknown index are turned away. Reservations go through Acquire into the
// tables of the hardware state; a caller that cannot have its sections gets false or sleeps until
// Release wakes it to try again. Starting a source records its owner; the interrupt handler queues
// the status and signals the task, whose Deliver informs that owner and clears the record. One
// lock guards the shared tables, while the handlers only queue and signal.
constexpr char kLogSource[] = "q6isp/IspEngine/CIspHwResourceServiceQ8";
using namespace isp_engine;

/// The second bank argument of the configuration driver's go that means "the same bank".
constexpr eRegisterBank kSameBank = 255;
constexpr int kInputPipeDepth = 10;
/// An entry that nobody holds.
constexpr CIspHWState::sEntry kFree = {0, CIspHWState::kUnknown};
/// Indices of the two interrupt buffers: back end first, front end second.
enum DoneBuffer : uint32_t { kBackEnd = 0, kFrontEnd = 1 };

os::Semaphore SemaphoreWithSignal() {
  const os::Semaphore semaphore = os::AcquireSemaphore();
  VRN_ASSERT(semaphore != 0);
  VRN_ASSERT(CSignalPool::instance == nullptr || CSignalPool::instance->Acquire());
  return semaphore;
}

}  // namespace

CIspHwResourceService::CIspHwResourceService(const char* name, CObject* parent, int priority)
    : CFilter(name, parent, priority, /*inputs=*/1, /*outputs=*/0, /*pools=*/0) {
  // The base class owns the lock, so it exists before the derived constructor body runs and is
  // returned only after the derived destructor has finished.
  lock = CResourcePool::instance->Acquire();
  KS_defres(lock, 1);
  state = 0;
  instance = this;
}

CIspHwResourceService::~CIspHwResourceService() {
  instance = nullptr;
  CResourcePool::instance->Return(lock);
}

/// Holds the service lock for a scope and counts the caller as inside.
class CIspHwResourceServiceQ8::Guard {
 public:
  // The counter is a plain integer because it changes only while the lock is held.
  explicit Guard(CIspHwResourceServiceQ8& service) : service_(service) {
    KS_lockw(service_.lock);
    ++service_.callersInside_;
  }
  ~Guard() {
    --service_.callersInside_;
    KS_unlock(service_.lock);
  }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  CIspHwResourceServiceQ8& service_;
};

CIspHwResourceServiceQ8::CIspHwResourceServiceQ8(const char* name, CObject* parent, int priority,
                                                 bool twoBanks)
    : CIspHwResourceService(name, parent, priority) {
  hwState_ = new CIspHWStateQ8("Q8Qelt", this, twoBanks ? 2 : 1, kSections);
  for (uint32_t i = 0; i < kUsers; ++i) {
    users_[i] = {};
    users_[i].wait = os::AcquireSemaphore();
    VRN_ASSERT(users_[i].wait != 0);
  }
  for (uint64_t& owner : sourceOwner_) owner = kNoOwner;
  done_[kBackEnd] = new CInterruptBuffer(NameAppend("BE"), this, kInterruptDepth);
  done_[kFrontEnd] = new CInterruptBuffer(NameAppend("FE"), this, kInterruptDepth);
  doneSignal_[kBackEnd] = SemaphoreWithSignal();
  doneSignal_[kFrontEnd] = SemaphoreWithSignal();
  const os::Semaphore waits[] = {doneSignal_[kBackEnd], doneSignal_[kFrontEnd]};
  Spawn(kStackSize, waits);
  // Attaching unmasks both interrupts, so the buffers and signals that the handlers use must
  // already exist.
  InterruptsAttach();
  Setup();
  inputPipe_ = new CPipe("CIspEngineExeLoopQ8Pipe", this, kInputPipeDepth);
  BindInput(0, inputPipe_);
  Start();
}

CIspHwResourceServiceQ8::~CIspHwResourceServiceQ8() {
  Stop();
  BindInput(0, nullptr);
  delete inputPipe_;
  inputPipe_ = nullptr;
  // The interrupts go first, then the task, and only then the buffers, because the handlers put
  // nodes into them and the task takes nodes out.
  InterruptsDetach();
  EndTask();
  for (CInterruptBuffer*& buffer : done_) {
    delete buffer;
    buffer = nullptr;
  }
  for (sUser& user : users_) os::ReturnSemaphore(user.wait);
  delete hwState_;
  hwState_ = nullptr;
}

void CIspHwResourceServiceQ8::InterruptsAttach() {
  CConfigDrv* driver = CConfigDrv::Instance();
  interruptHandles_[kBackEnd] = driver->InterruptRegister(kBackEndDone, SourceDoneISR2Be, this);
  interruptHandles_[kFrontEnd] = driver->InterruptRegister(kFrontEndDone, SourceDoneISR2Fe, this);
  driver->Unmask(kBackEndDone);
  driver->Unmask(kFrontEndDone);
}

void CIspHwResourceServiceQ8::InterruptsDetach() {
  CConfigDrv* driver = CConfigDrv::Instance();
  for (int& handle : interruptHandles_) {
    driver->InterruptUnregister(handle);
    handle = 0;
  }
  driver->Mask(kBackEndDone);
  driver->Mask(kFrontEndDone);
}

// Callers hold the lock. The range test also covers kNoOwner, which is far above 15, so a source
// without an owner yields null instead of indexing the array.
CIspHwResourceServiceQ8::sUser* CIspHwResourceServiceQ8::RegisteredUser(uint64_t user) {
  if (user >= kUsers || !users_[user].registered) return nullptr;
  return &users_[user];
}

uint64_t CIspHwResourceServiceQ8::RegisterOneUser(_sUserRegInfo& info) {
  Guard guard(*this);
  const size_t index = userPool_.Get();
  // With all 16 places taken, the pool's answer goes back as it is; being out of range, it is
  // refused by later calls.
  if (index >= kUsers) return index;
  sUser& user = users_[index];
  user.registered = 1;
  // Requests left over from the previous holder of this index are dropped. The `wait` semaphore is
  // not touched, as it belongs to the slot for the life of the service.
  user.waiting = 0;
  user.wakeUpAsked = 0;
  user.index = static_cast<uint32_t>(index);
  user.tag = info.tag;
  user.wakeUp = info.wakeUp;
  user.notification = info.notification;
  user.buffer = info.buffer;
  return index;
}

uint64_t CIspHwResourceServiceQ8::UnRegisterOneUser(uint64_t index) {
  Guard guard(*this);
  // The index goes back to the pool only if it was registered, so a repeated call does not return
  // it twice.
  if (sUser* user = RegisteredUser(index)) {
    user->registered = 0;
    (void)userPool_.Return(index);
  }
  return index;
}

// Reserves all the sections or none: one pass looks and a second one writes, so a failure leaves
// the tables untouched. The caller holds the lock and has checked the user and the section
// numbers. An empty list succeeds.
bool CIspHwResourceServiceQ8::TryReserve(Table table, const uint8_t* sections, uint32_t count,
                                         uint8_t* banks, uint64_t user) {
  const auto owner = static_cast<uint32_t>(user);
  if (table == Table::kSections) {
    for (uint32_t i = 0; i < count; ++i) {
      if (hwState_->SectionEntry(sections[i]).state != 0) return false;
    }
    for (uint32_t i = 0; i < count; ++i) hwState_->SectionEntry(sections[i]) = {1, owner};
    return true;
  }
  // One bank has to be free for every section in the list. With sections 24 and 30, and bank 0 of
  // section 30 taken, bank 0 is passed over although 24 is free there; if bank 1 is free for both,
  // it is reserved and `banks` becomes {1, 1}.
  for (uint32_t bank = 0; bank < hwState_->BankCountGet(); ++bank) {
    bool free = true;
    for (uint32_t i = 0; i < count && free; ++i)
      free = hwState_->BankEntry(sections[i], bank).state == 0;
    if (!free) continue;
    for (uint32_t i = 0; i < count; ++i) {
      hwState_->BankEntry(sections[i], bank) = {1, owner};
      banks[i] = static_cast<uint8_t>(bank);
    }
    return true;
  }
  return false;
}

// Tries once and, with `wait` set, again after each wake-up, until the reservation succeeds or the
// user is found unregistered.
bool CIspHwResourceServiceQ8::Acquire(Table table, uint8_t* sections, uint32_t count,
                                      uint8_t* banks, uint64_t user, bool wait, bool wakeUp) {
  // The table accessors index without a range check, so one bad section refuses the whole request
  // before anything is powered or reserved.
  for (uint32_t i = 0; i < count; ++i) {
    if (sections[i] >= kSections) return false;
  }
  for (bool first = true;; first = false) {
    sUser* record = nullptr;
    {
      Guard guard(*this);
      record = RegisteredUser(user);
      // A user has a single `wait` semaphore, so a new call is refused while another call of that
      // user sleeps on it. After a wake-up the flag is ignored, since a different call may have
      // set it in the meantime.
      if (record == nullptr || (first && record->waiting)) return false;
      for (uint32_t i = 0; i < count; ++i) {
        // Power-up and reservation share one hold of the lock, which PowerOffOneDomain also takes,
        // so the domain cannot be switched off between them.
        if (hwState_->SectionPoweredOff(sections[i])) hwState_->PowerOnSection(sections[i]);
      }
      if (TryReserve(table, sections, count, banks, user)) return true;
      if (!wait) {
        // Instead of sleeping, the caller asks for one signal on its registered `wakeUp` at the
        // next release. Nothing is held for it, so it has to call again.
        if (wakeUp) record->wakeUpAsked = 1;
        return false;
      }
      // Set while the lock is still held, so that a release that follows sees the waiter. The
      // guard's scope must end before the wait, or nobody could enter Release to wake this user.
      record->waiting = 1;
    }
    os::Wait(record->wait);
  }
}

// Wakes everyone who asked, because no record says which sections a user is after; those still
// blocked ask again. Clearing both flags makes each request good for one round. The caller holds
// the lock.
void CIspHwResourceServiceQ8::WakeWaiters() {
  for (sUser& user : users_) {
    if (!user.registered) continue;
    if (user.waiting) os::Signal(user.wait);
    if (user.wakeUpAsked && user.wakeUp != 0) os::Signal(user.wakeUp);
    user.waiting = 0;
    user.wakeUpAsked = 0;
  }
}

void CIspHwResourceServiceQ8::Release(Table table, const uint8_t* sections, uint32_t count,
                                      const uint8_t* banks, uint64_t user) {
  Guard guard(*this);
  if (RegisteredUser(user) == nullptr) return;
  for (uint32_t i = 0; i < count; ++i) {
    // Entries out of range are skipped one by one, so the rest of the list is still freed.
    if (sections[i] >= kSections) continue;
    if (table == Table::kSections) {
      hwState_->SectionEntry(sections[i]) = kFree;
    } else if (banks[i] < hwState_->BankCountGet()) {
      hwState_->BankEntry(sections[i], banks[i]) = kFree;
    }
  }
  WakeWaiters();
}

bool CIspHwResourceServiceQ8::AcquireBanks(uint8_t* sections, uint32_t count, uint8_t* banks,
                                           uint32_t, uint64_t user, bool wait, bool wakeUp) {
  return Acquire(Table::kBanks, sections, count, banks, user, wait, wakeUp);
}

void CIspHwResourceServiceQ8::ReleaseBanks(uint8_t* sections, uint32_t count, uint8_t* banks,
                                           uint32_t, uint64_t user) {
  Release(Table::kBanks, sections, count, banks, user);
}

bool CIspHwResourceServiceQ8::AcquireSections(uint8_t* sections, uint32_t count, uint32_t,
                                              uint64_t user, bool wait, bool wakeUp) {
  // `banks` may be null here, because the section paths of TryReserve and Release never touch it.
  return Acquire(Table::kSections, sections, count, nullptr, user, wait, wakeUp);
}

void CIspHwResourceServiceQ8::ReleaseSections(uint8_t* sections, uint32_t count, uint32_t,
                                              uint64_t user) {
  Release(Table::kSections, sections, count, nullptr, user);
}

void CIspHwResourceServiceQ8::SourceGo(uint64_t user, eDataSource source, eRegisterBank bank) {
  Guard guard(*this);
  if (RegisteredUser(user) == nullptr || source >= kDataSources) return;
  // The owner is recorded before the start, so the done interrupt finds it however soon it
  // arrives.
  sourceOwner_[source] = user;
  (void)CConfigDrv::Instance()->SourceGo(source, bank, kSameBank);
}

void CIspHwResourceServiceQ8::DataDestinationConfig(uint64_t user, eDataSource source,
                                                    eDataDestination destination,
                                                    eRegisterBank bank) {
  Guard guard(*this);
  if (RegisteredUser(user) == nullptr || source >= kDataSources) return;
  sourceOwner_[source] = user;
  CConfigDrv::Instance()->DataDestinationConfig(source, destination, bank);
}

uint64_t CIspHwResourceServiceQ8::SourceOwnerGet(eDataSource source) {
  Guard guard(*this);
  return source < kDataSources ? sourceOwner_[source] : kNoOwner;
}

const uint8_t* CIspHwResourceServiceQ8::PowerOffOneDomain(uint8_t domain, uint32_t& count) {
  Guard guard(*this);
  return hwState_->PowerOffOneDomain(domain, count);
}

// Runs in interrupt context, so it takes no lock and leaves the owner lookup to the task. `buffer`
// picks the queue and its matching signal together.
int CIspHwResourceServiceQ8::QueueDone(CIspHwResourceServiceQ8* service, uint32_t buffer,
                                       uint32_t status, eQeltInterruptSource source) {
  (void)service->done_[buffer]->Put({source, status, 0, 0});
  os::SignalFromInterrupt(service->doneSignal_[buffer]);
  return 0;
}

int CIspHwResourceServiceQ8::SourceDoneISR2Fe(void* service, uint32_t status,
                                              eQeltInterruptSource source) {
  return QueueDone(static_cast<CIspHwResourceServiceQ8*>(service), kFrontEnd, status, source);
}

int CIspHwResourceServiceQ8::SourceDoneISR2Be(void* service, uint32_t status,
                                              eQeltInterruptSource source) {
  return QueueDone(static_cast<CIspHwResourceServiceQ8*>(service), kBackEnd, status, source);
}

int CIspHwResourceServiceQ8::SignalProcessor(os::Semaphore semaphore) {
  // The second argument is the source number that status bit 0 stands for; the back-end sources
  // are numbered after the front-end ones.
  if (semaphore == doneSignal_[kBackEnd]) Deliver(*done_[kBackEnd], kFrontEndSources);
  if (semaphore == doneSignal_[kFrontEnd]) Deliver(*done_[kFrontEnd], 0);
  return 0;
}

void CIspHwResourceServiceQ8::Deliver(CInterruptBuffer& buffer, uint32_t firstSource) {
  Guard guard(*this);
  const uint32_t sources = firstSource == 0 ? kFrontEndSources : kBackEndSources;
  // The buffer is drained completely, since several interrupts may have queued nodes by the time
  // the task runs.
  while (const auto node = buffer.Take()) {
    for (unsigned bit : base::SetBits(node->word1 & base::LowBits(sources))) {
      // Bit numbers start again at 0 in each half. Bit 3 of a back-end status is source
      // kFrontEndSources + 3, yet the owner receives the mask 1 << 3 = 8, with the interrupt
      // source in word0 to tell the halves apart.
      const eDataSource source = firstSource + bit;
      if (sUser* owner = RegisteredUser(sourceOwner_[source])) {
        if (owner->notification != 0 && owner->buffer != nullptr) {
          (void)owner->buffer->Put({node->word0, 1u << bit, node->value, 0});
          os::Signal(owner->notification);
        }
      }
      // Ownership covers one completion and ends even if the user has gone; SourceGo or
      // DataDestinationConfig must set it again before another is delivered.
      sourceOwner_[source] = kNoOwner;
    }
  }
}
