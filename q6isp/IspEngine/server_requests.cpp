// The engine server's request path: new requests wait in their queue until a bank is free for
// every section they use, are loaded into that bank and handed to the execution loop; a bank
// release frees the banks, starts what waited and powers the idle back-end domain down.
#include <algorithm>

#include "q6isp/IspEngine/CIspEngineExeLoopQ8.h"
#include "q6isp/IspEngine/CIspEngineServerQ8.h"
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/CIspHwResourceServiceQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAManagerQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalFDDMAQ8.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"
#include "vrn/os/owned.h"

namespace {

constexpr char kLogSource[] = "q6isp/IspEngine/server_requests";

/// Queue 1 (lane 1, level 0) carries grouped requests: a whole group is started in a row.
constexpr uint32_t kGroupQueue = 1;
// This count applies when queue 1 is empty or its head belongs to no group; otherwise TriesOf
// takes the number of tries from the head's group.
constexpr uint32_t kGroupQueueDefaultTries = 2;
constexpr uint32_t kLanes = 4;
/// The section whose request also writes the face-detection DMAs.
constexpr uint8_t kFaceDetectionSection = 43;
constexpr unsigned kFaceDetectionDmas = 7;

// A config without memory of its own has nothing to copy from, so Load runs it straight on the
// bank instead of copying sections. The unchecked cast requires that each config given to this
// server be a CIspHWRegConfigQ8.
bool IsOperation(CIspHWRegConfig* config) {
  return !static_cast<CIspHWRegConfigQ8*>(config)->HasMemory();
}

}  // namespace

// Copies the caller's request into a pool record and posts only the record's address, which
// DataProcessor turns back into a pointer. The caller may reuse its own struct after the call, but
// regConfig and actionOwner are copied as pointers and must stay valid until the request has been
// loaded and handed over.
int CIspEngineServerQ8::SendUserRequest(_sISPEngineUserRequestCmd* request) {
  void* record = nullptr;
  {
    // The lock covers only the pool access. Post may block without limit, and DataProcessor needs
    // the same lock, so holding it across the post could stop the queue from draining.
    CScopedLock held(lock);
    record = requestPool_->Get();
  }
  if (record == nullptr) {
    VRN_ERROR("%s: no request record is free\n", NameGet());
    return -1;
  }
  auto* copy = static_cast<_sISPEngineUserRequestCmd*>(record);
  *copy = *request;
  const uint64_t address = reinterpret_cast<uintptr_t>(copy);
  return pipes_[0]->Post(vrnMsg::Data(NextMessageSequence(), vrn::BytesOf(address)), os::kForever);
}

// Sends the update by value, so the caller's arrays are free again on return. A count above
// kSections is cut to kSections and the entries beyond it are dropped.
int CIspEngineServerQ8::SendRegisterBankUpdate(uint8_t* sections, uint32_t count, uint8_t* banks) {
  sBankUpdate update{};
  update.count = count < isp_engine::kSections ? count : isp_engine::kSections;
  std::copy_n(sections, update.count, update.sections);
  std::copy_n(banks, update.count, update.banks);
  return pipes_[1]->Post(vrnMsg::Data(NextMessageSequence(), vrn::BytesOf(update)), os::kForever);
}

void CIspEngineServerQ8::DataProcessor(size_t input, std::span<std::byte> payload) {
  // Held for the whole message, because the handlers below share the queues, the record pool and
  // banks_.
  CScopedLock held(lock);
  if (input == 0 && payload.size() >= sizeof(uint64_t)) {
    NewRequest(
        reinterpret_cast<_sISPEngineUserRequestCmd*>(vrn::RecordAt<uint64_t>(payload.data())));
  } else if (input == 1 && payload.size() >= sizeof(sBankUpdate)) {
    BankRelease(vrn::RecordAt<sBankUpdate>(payload.data()));
  }
}

// Lanes vary fastest: lane 1 of level 0 is queue 1, lane 2 of level 1 is queue 2 + 4 x 1 = 6.
uint32_t CIspEngineServerQ8::QueueOf(const _sISPEngineUserRequestCmd& request) const {
  return request.lane + kLanes * request.level;
}

void CIspEngineServerQ8::ReturnRecord(_sISPEngineUserRequestCmd* request) {
  (void)requestPool_->Return(request);
}

// Takes over the record: it is either returned to the pool here or by TryStart, or it stays in a
// queue until ScanQueues starts it.
void CIspEngineServerQ8::NewRequest(_sISPEngineUserRequestCmd* request) {
  if (request->regConfig == nullptr) return ReturnRecord(request);
  const uint32_t queue = QueueOf(*request);
  // These checks guard later indexing: queues_ by queue, connections_ in HandOver, and the section
  // and bank arrays by sectionCount. ScanQueues relies on them and does not check again.
  if (queue >= queueCount_ || request->connection >= users ||
      request->sectionCount > isp_engine::kSections) {
    VRN_ERROR("%s: refused request of source %u (lane %u, level %u, %u sections)\n", NameGet(),
              static_cast<uint32_t>(request->source), request->lane, request->level,
              request->sectionCount);
    return ReturnRecord(request);
  }
  // A request may start at once only if its queue is empty; otherwise it would overtake older ones
  // that still wait for banks.
  if (!queues_[queue]->IsEmpty() || !TryStart(request)) (void)queues_[queue]->Put(request);
}

// Returns false without blocking when the banks are not free; the record then still belongs to the
// caller. On true it is already back in the pool and must not be touched.
bool CIspEngineServerQ8::TryStart(_sISPEngineUserRequestCmd* request) {
  // banks_ is reused by every request, and Load reads entry 0 even when a request has no sections.
  // The reset keeps an earlier request's bank from being used then.
  banks_[0] = 0;
  if (!service_->AcquireBanks(request->sections, request->sectionCount, banks_.data(), 0, user_,
                              /*wait=*/false, /*wakeUp=*/true))
    return false;
  Load(*request);
  HandOver(*request);
  ReturnRecord(request);
  return true;
}

void CIspEngineServerQ8::Load(_sISPEngineUserRequestCmd& request) {
  if (IsOperation(request.regConfig)) {
    LoadOperation(*request.regConfig, banks_[0]);
  } else {
    LoadShadow(*request.regConfig, request);
  }
  // The actions come after the configuration, so their register writes override what was just
  // loaded.
  if (request.actionOwner != nullptr) ApplyActions(request);
}

void CIspEngineServerQ8::LoadShadow(CIspHWRegConfig& shadow,
                                    const _sISPEngineUserRequestCmd& request) {
  // Each section has its own bank: sections {18, 20} with banks {1, 0} copy section 18 into bank 1
  // and section 20 into bank 0.
  for (uint32_t i = 0; i < request.sectionCount; ++i) {
    CIspHWRegConfig::pHWBank[banks_[i]]->CopySectionFrom(&shadow, request.sections[i], true, true,
                                                         true);
    // Section 43 would also load the face-detection bank of banks_[i] with the request's
    // face-detection configuration; this generation creates no such bank.
  }
}

// Unlike LoadShadow, this writes everything to the bank of the first section, banks_[0].
void CIspEngineServerQ8::ApplyActions(_sISPEngineUserRequestCmd& request) {
  CIspHWRegConfig& bank = *CIspHWRegConfig::pHWBank[banks_[0]];
  CISPRegActionQ8& action = *request.actionOwner->ActionGet();
  const CISPRegAction::_sRegActionPair* pairs = action.PairsGet();
  for (uint32_t i = 0; i < action.CountGet(); ++i)
    bank.WriteRegValue(pairs[i].offset, pairs[i].value);
  bank.WriteRegisterFromPIOPackets(action.PioBufferGet(), action.PioUsedGet());
  action.Clear();
  action.TakeCmpnAction(&bank, cmpnStatusOffsets_.data(), request.cmpnIndices, request.cmpnCount);
  // Kept in a member because HandOver passes it on. A request without an action owner leaves it
  // unchanged and so hands over the previous value.
  lastCmpnConfig_ = action.TakeCmpnConfigAction(&bank);
  if (std::find(request.sections, request.sections + request.sectionCount, kFaceDetectionSection) ==
      request.sections + request.sectionCount)
    return;
  for (unsigned k = 0; k < kFaceDetectionDmas; ++k) {
    CISPLogicalFDDMAQ8* dma =
        request.actionOwner->AuxiliarySlot(CISPLogicalDMAManagerQ8::kFaceDetectionSlot0 + k);
    if (dma != nullptr) dma->WriteToHW(banks_[0]);
  }
}

void CIspEngineServerQ8::HandOver(_sISPEngineUserRequestCmd& request) {
  const sConnection& connection = *connections_[request.connection];
  _sIspRequest hardware{
      .regConfig = request.regConfig,
      .fdConfig = request.fdConfig,
      .userContext = connection.context,
      .completion = connection.completion,
      .first = connection.first,
      .index = request.index,
      .userWord = request.userWord,
      .level = request.level,
      .lane = request.lane,
      .group = request.group,
      .cmpnConfig = lastCmpnConfig_,
      .context = request.context,
  };
  const uint32_t sent = loop_->SendHWRequest(
      request.source, &hardware, request.sections, banks_.data(), request.sectionCount,
      request.fdArgs, request.fdCount, request.cmpnIndices, request.cmpnCount);
  // By now the banks are acquired and loaded, and there is no path that takes them back, so a
  // refusal by the loop is treated as fatal to the assumption rather than retried.
  VRN_ASSERT_TEXT(sent == 0, "SendHWRequest");
}

// How many requests ScanQueues may start from a queue in one pass: one, except for the group
// queue, where a head whose group has three members gives three.
uint32_t CIspEngineServerQ8::TriesOf(uint32_t queue) const {
  if (queue != kGroupQueue) return 1;
  const auto* head = static_cast<const _sISPEngineUserRequestCmd*>(queues_[queue]->PeekByIndex(0));
  if (head == nullptr || head->group == isp_engine::kNoGroup) return kGroupQueueDefaultTries;
  return isp_engine::GroupMembers(head->group);
}

// Lower queue numbers get the freed banks first. A head that cannot start ends only its own
// queue's turn; the scan goes on with the next queue.
void CIspEngineServerQ8::ScanQueues() {
  for (uint32_t queue = 0; queue < queueCount_; ++queue) {
    const uint32_t tries = TriesOf(queue);
    for (uint32_t t = 0; t < tries; ++t) {
      // The head is only peeked at, so that it keeps its place if its banks are not free; it is
      // removed once they are acquired.
      auto* head = static_cast<_sISPEngineUserRequestCmd*>(queues_[queue]->PeekByIndex(0));
      if (head == nullptr) break;
      banks_[0] = 0;
      if (!service_->AcquireBanks(head->sections, head->sectionCount, banks_.data(), 0, user_,
                                  /*wait=*/false, /*wakeUp=*/true))
        break;
      (void)queues_[queue]->Get();
      Load(*head);
      HandOver(*head);
      ReturnRecord(head);
    }
  }
}

void CIspEngineServerQ8::BankRelease(const sBankUpdate& update) {
  if (update.count != 0) {
    // The update is const, so ReleaseBanks gets writable arrays from a local copy.
    sBankUpdate copy = update;
    service_->ReleaseBanks(copy.sections, copy.count, copy.banks, 0, user_);
    ScanQueues();
  }
  // Runs after the scan, so that waiting requests can claim their sections before the domain is
  // tested for idleness. An update with no sections still gets here.
  PowerDownIdleDomain();
}

void CIspEngineServerQ8::PowerDownIdleDomain() {
  uint32_t count = 0;
  const uint8_t* sections = service_->PowerOffOneDomain(CIspHWStateQ8::kBackEndDomain, count);
  if (sections == nullptr) return;
  // The sections are powered off in every bank's register configuration, not just in the bank that
  // was released.
  for (uint32_t i = 0; i < count; ++i) {
    for (CIspHWRegConfig* bank : CIspHWRegConfig::pHWBank) bank->PowerOffSection(sections[i]);
  }
}
