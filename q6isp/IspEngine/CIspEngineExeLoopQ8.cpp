// The execution loop: hardware requests wait per queue until their sections are free on the
// running hardware, start their data source, and finish on its done notice.
#include "q6isp/IspEngine/CIspEngineExeLoopQ8.h"

#include <algorithm>

#include "q6isp/IspEngine/CIspEngineServerQ8.h"
#include "q6isp/IspEngine/CIspFDRegConfigQ8.h"
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/CIspHwResourceServiceQ8.h"
#include "q6isp/IspEngine/source_sections.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/FE/CConfigDrv.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"
#include "vrn/os/owned.h"
#include "vrn/os/pools.h"

namespace {

constexpr char kLogSource[] = "q6isp/IspEngine/CIspEngineExeLoopQ8";

constexpr uint32_t kRequestType = 1;
constexpr uint32_t kLanes = 2;
/// Queue 1 (lane 1, level 0) carries grouped requests.
constexpr uint32_t kGroupQueue = 1;
constexpr uint32_t kGroupQueueDefaultTries = 3;
/// The data source whose done notice clears its stream id.
constexpr eDataSource kCmpnSource = 33;
constexpr uint32_t kCmpnClearBelow = 0xFFFF'FFFE;
constexpr eDataDestination kNoDestination = q6isp::wire::kDestinationNone;

os::Semaphore SemaphoreWithSignal() {
  const os::Semaphore semaphore = CSemaphorePool::instance->Acquire();
  VRN_ASSERT(semaphore != 0);
  VRN_ASSERT(CSignalPool::instance->Acquire());
  return semaphore;
}

bool IsOperation(CIspHWRegConfig* config) {
  return !static_cast<CIspHWRegConfigQ8*>(config)->HasMemory();
}

CIspHWRegConfigQ8& HardwareBank(uint32_t bank) {
  return *static_cast<CIspHWRegConfigQ8*>(CIspHWRegConfig::pHWBank[bank]);
}

}  // namespace

CIspEngineExeLoopQ8::CIspEngineExeLoopQ8(const char* name, CObject* parent, int priority,
                                         CIspEngineServerQ8* server, uint32_t a, uint32_t b,
                                         uint32_t c)
    : CIspEngineExeLoop(name, parent, priority, a, b, c),
      server_(server),
      service_(static_cast<CIspHwResourceServiceQ8*>(CIspHwResourceService::instance)) {
  recordPool_ = new CPool(static_cast<int>(abc), sizeof(sHWRequestRecord), 8);
  queueCount_ = ab;
  queues_ = new CFifo*[queueCount_];
  for (uint32_t q = 0; q < queueCount_; ++q) queues_[q] = new CFifo(abc);
  buffer_ = new CInterruptBuffer("CIspEngineExeLoopQ8Done", this, kBufferNodes);
  for (os::Semaphore& semaphore : semaphores_) semaphore = SemaphoreWithSignal();
  Spawn(kStackSize, semaphores_);
  active_.fill(false);
  handles_.fill(0);
  CIspHwResourceServiceQ8::_sUserRegInfo info{
      .tag = kExecTag, .wakeUp = 0, .notification = semaphores_.back(), .buffer = buffer_};
  user_ = service_->RegisterOneUser(info);
  Setup();
  Start();
  pipe_ = new CPipe("CIspEngineExeLoopQ8Pipe", this, static_cast<int>(abc));
  BindInput(0, pipe_);
}

CIspEngineExeLoopQ8::~CIspEngineExeLoopQ8() {
  (void)service_->UnRegisterOneUser(user_);
  BindInput(0, nullptr);
  EndTask();
  delete pipe_;
  for (int& handle : handles_) {
    if (handle != 0 && CConfigDrv::instance != nullptr)
      CConfigDrv::instance->InterruptUnregister(handle);
    handle = 0;
  }
  delete buffer_;
  for (uint32_t q = 0; q < queueCount_; ++q) delete queues_[q];
  delete[] queues_;
  delete recordPool_;
}

uint64_t CIspEngineExeLoopQ8::Now() const {
  if (CConfigDrv::instance == nullptr) return 0;
  uint32_t low = 0;
  uint32_t high = 0;
  CConfigDrv::instance->TimeCodeGet(&low, &high);
  return uint64_t{high} << 32 | low;
}

uint32_t CIspEngineExeLoopQ8::SendHWRequest(eDataSource source, _sIspRequest* request,
                                            uint8_t* sections, uint8_t* banks, uint32_t count,
                                            uint8_t* fdArgs, uint32_t fdCount,
                                            uint32_t* cmpnIndices, uint32_t cmpnCount) {
  sHWRequestRecord* record = nullptr;
  {
    CScopedLock held(lock);
    record = static_cast<sHWRequestRecord*>(recordPool_->Get());
  }
  if (record == nullptr) return 0xFFFF'FFFF;
  record->type = kRequestType;
  record->request = *request;
  record->source = source;
  record->sectionCount = std::min<uint32_t>(count, isp_engine::kSections);
  record->bank = record->sectionCount != 0 ? banks[0] : 0;
  std::copy_n(sections, record->sectionCount, record->sections);
  std::copy_n(banks, record->sectionCount, record->banks);
  record->fdCount = std::min<uint32_t>(fdCount, isp_engine::kMaxFdArgs);
  std::copy_n(fdArgs, record->fdCount, record->fdArgs);
  record->cmpnCount = std::min<uint32_t>(cmpnCount, isp_engine::kMaxCmpnDmas);
  std::copy_n(cmpnIndices, record->cmpnCount, record->cmpnIndices);
  record->queued = record->started = record->done = record->completed = 0;
  const sHandOver message{.type = kRequestType, .record = record};
  (void)pipe_->Post(vrnMsg::Data(NextMessageSequence(), vrn::BytesOf(message)), os::kForever);
  return 0;
}

void CIspEngineExeLoopQ8::DataProcessor(size_t input, std::span<std::byte> payload) {
  if (input != 0 || payload.size() < sizeof(sHandOver)) return;
  const sHandOver& message = vrn::RecordAt<sHandOver>(payload.data());
  if (message.type != kRequestType) return;
  NewRecord(message.record);
}

void CIspEngineExeLoopQ8::ReturnRecord(sHWRequestRecord* record) {
  CScopedLock held(lock);
  (void)recordPool_->Return(record);
}

void CIspEngineExeLoopQ8::NewRecord(sHWRequestRecord* record) {
  record->queued = Now();
  const uint32_t queue = record->request.lane + kLanes * record->request.level;
  if (record->source >= kMaxSource || queue >= queueCount_ ||
      std::any_of(record->sections, record->sections + record->sectionCount,
                  [](uint8_t section) { return section >= kMaxSection; })) {
    VRN_ERROR("%s: refused request of source %u\n", NameGet(),
              static_cast<uint32_t>(record->source));
    return ReturnRecord(record);
  }
  if (queues_[queue]->IsEmpty() && TryStart(record)) return;
  if (queues_[queue]->Put(record) == 0) ++waiting_;
}

bool CIspEngineExeLoopQ8::TryStart(sHWRequestRecord* record) {
  if (!service_->AcquireSections(record->sections, record->sectionCount, 0, user_,
                                 /*wait=*/false, /*wakeUp=*/true))
    return false;
  record->started = Now();
  if (record->request.regConfig == nullptr) {
    service_->ReleaseSections(record->sections, record->sectionCount, 0, user_);
    ReturnRecord(record);
    return true;
  }
  StartRequest(*record);
  return true;
}

void CIspEngineExeLoopQ8::StartRequest(sHWRequestRecord& record) {
  service_->DataDestinationConfig(user_, record.source, kNoDestination, record.bank);
  StartSections(record);
  StartCmpnDmas(record);
  service_->SourceGo(user_, record.source, record.bank);
  running_[record.source] = record;
  active_[record.source] = true;
  ReturnRecord(&record);
}

void CIspEngineExeLoopQ8::StartSections(const sHWRequestRecord& record) {
  CIspHWRegConfigQ8& bank = HardwareBank(record.bank);
  CIspHWRegConfig& config = *record.request.regConfig;
  for (uint32_t i = 0; i < record.sectionCount; ++i) {
    const uint8_t section = record.sections[i];
    bank.HWCriticalPathCopy(&config, section);
    config.WritePipeSelToHW(section, record.banks[i]);
    if (isp_engine::SectionDestination(section) != kNoDestination)
      service_->DataDestinationConfig(user_, record.source, isp_engine::SectionDestination(section),
                                      record.bank);
    // Section 43 would also load the face-detection bank of banks[i]; this generation has
    // none.
  }
}

void CIspEngineExeLoopQ8::StartCmpnDmas(sHWRequestRecord& record) {
  CIspHWRegConfigQ8& bank = HardwareBank(record.bank);
  for (uint32_t i = 0; i < record.cmpnCount; ++i)
    bank.cmpnDmaCntxtReset(record.cmpnIndices[i], record.bank);
  uint32_t& word = record.request.cmpnConfig;
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  if (word == isp_engine::kNoCmpnConfig || configurator == nullptr ||
      configurator->DsIdClrRegCheck(word & 0xFF) == 0)
    return;
  for (uint32_t i = 0; i < record.cmpnCount; ++i)
    bank.cmpnDmaDsidReset(record.cmpnIndices[i], record.bank, word);
  word = isp_engine::kNoCmpnConfig;
}

int CIspEngineExeLoopQ8::SignalProcessor(os::Semaphore semaphore) {
  if (semaphore == semaphores_.back()) DrainDoneNotices();
  return 0;
}

void CIspEngineExeLoopQ8::DrainDoneNotices() {
  while (const std::optional<CInterruptBuffer::Node> node = buffer_->Take()) {
    if (FinishSources(*node)) ScanQueues();
  }
}

bool CIspEngineExeLoopQ8::FinishSources(const CInterruptBuffer::Node& node) {
  uint32_t first = 0;
  uint32_t count = 0;
  if (node.word0 == isp_engine::kFrontEndDone) {
    count = isp_engine::kFrontEndSources;
  } else if (node.word0 == isp_engine::kBackEndDone) {
    first = isp_engine::kFrontEndSources;
    count = isp_engine::kBackEndSources;
  }
  bool finished = false;
  for (uint32_t bit = 0; bit < count; ++bit) {
    if ((node.word1 >> bit & 1) != 0) finished |= Finish(first + bit, node);
  }
  return finished;
}

bool CIspEngineExeLoopQ8::Finish(uint32_t source, const CInterruptBuffer::Node& node) {
  if (source >= kSources || !active_[source]) return false;
  sHWRequestRecord& record = running_[source];
  record.done = Now();
  service_->ReleaseSections(record.sections, record.sectionCount, 0, user_);
  ReadResults(record);
  const _sIspRequest& request = record.request;
  if (request.completion != nullptr) {
    request.completion(request.userContext, node.word0, node.word1, request.index,
                       request.userWord);
  }
  active_[source] = false;
  record.completed = Now();
  server_->SendRegisterBankUpdate(record.sections, record.sectionCount, record.banks);
  if (request.group != 0 &&
      isp_engine::GroupMember(request.group) + 1 == isp_engine::GroupMembers(request.group))
    server_->FreeGroupId(isp_engine::GroupIndex(request.group));
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  if (source == kCmpnSource && request.cmpnConfig < kCmpnClearBelow && configurator != nullptr)
    configurator->DsIdClrRegClear(request.cmpnConfig & 0xFF, 1);
  return true;
}

void CIspEngineExeLoopQ8::ReadResults(const sHWRequestRecord& record) {
  CIspHWRegConfig& config = *record.request.regConfig;
  if (IsOperation(&config)) return config.ReadAllResultFromHW(record.bank, record.request.context);
  auto& shadow = static_cast<CIspHWRegConfigQ8&>(config);
  for (uint32_t i = 0; i < record.sectionCount; ++i) {
    shadow.ReadResultFromHW(record.sections[i], record.bank);
    if (record.sections[i] == 43) CIspFDRegConfigQ8::ReadResultFromHW(record.bank, 0);
  }
}

uint32_t CIspEngineExeLoopQ8::TriesOf(uint32_t queue) const {
  if (queue != kGroupQueue) return 1;
  const auto* head = static_cast<const sHWRequestRecord*>(queues_[queue]->PeekByIndex(0));
  if (head == nullptr || head->request.group == isp_engine::kNoGroup)
    return kGroupQueueDefaultTries;
  return isp_engine::GroupMembers(head->request.group);
}

void CIspEngineExeLoopQ8::ScanQueues() {
  for (uint32_t queue = 0; queue < queueCount_ && waiting_ != 0; ++queue) {
    const uint32_t tries = TriesOf(queue);
    for (uint32_t t = 0; t < tries; ++t) {
      auto* head = static_cast<sHWRequestRecord*>(queues_[queue]->PeekByIndex(0));
      if (head == nullptr || !service_->AcquireSections(head->sections, head->sectionCount, 0,
                                                        user_, /*wait=*/false, /*wakeUp=*/true))
        break;
      (void)queues_[queue]->Get();
      --waiting_;
      head->started = Now();
      if (head->request.regConfig == nullptr) {
        service_->ReleaseSections(head->sections, head->sectionCount, 0, user_);
        ReturnRecord(head);
      } else {
        StartRequest(*head);
      }
    }
  }
}

int CIspEngineExeLoopQ8::Info() const {
  int printed = CIspEngineExeLoop::Info();
  printed +=
      InfoPrint("  out = %zu, avail = %zu\n", recordPool_->InUseGet(), recordPool_->AvailableGet());
  for (uint32_t source = 0; source < kSources; ++source) {
    if (!active_[source]) continue;
    const sHWRequestRecord& record = running_[source];
    printed += InfoPrint("  No %u source, bank = %u %u \n", source, record.bank,
                         record.sectionCount != 0 ? uint32_t{record.banks[0]} : 0u);
  }
  return printed;
}
