// The sequencer's store: start-up, the pools, frames, offset frames and preloads, the sorted lists,
// building a sequence set and resetting it.
#include <cstring>

#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/bases/CTOFSensor.h"
#include "q6isp/drivers/NVMParser/CNVStorage.h"
#include "q6isp/filters/IC/tof/CTofSequencer.h"
#include "q6isp/filters/IC/tof/tof_builtin_frames.h"
#include "q6isp/filters/IC/tof/tof_frame_math.h"
#include "q6isp/filters/IC/tof/tof_log.h"
#include "vrn/os/heap.h"

namespace q6isp::tof {
namespace {

constexpr char kLogSource[] = "q6isp/filters/IC/tof/tof_sequencer";

constexpr uint32_t kInitialFrameRate = 7680;  ///< 30 frames a second, 8.8.
constexpr uint32_t kInitialFrameCount = 32;
/// The calibration's layout byte from which frames carry their own laser intensity.
constexpr uint8_t kFrameIntensityLayout = 64;

template <typename Node>
Node* As(sCIspTofFrameSeqHeader* header) {
  return reinterpret_cast<Node*>(header);
}

}  // namespace

// ---- Start-up.

CTofSequencer::~CTofSequencer() { _vrnFree(calibrationBuffer_); }

void CTofSequencer::ChainPools() {
  freeFrames_ = nullptr;
  for (size_t i = kFrames; i-- > 0;) {
    frames_[i] = {};
    frames_[i].header.kind = kTofFullFrame;
    frames_[i].header.next = freeFrames_;
    freeFrames_ = &frames_[i].header;
  }
  freeOffsetFrames_ = nullptr;
  for (size_t i = kOffsetFrames; i-- > 0;) {
    offsetFrames_[i] = {};
    offsetFrames_[i].header.kind = kTofOffsetFrame;
    offsetFrames_[i].header.next = freeOffsetFrames_;
    freeOffsetFrames_ = &offsetFrames_[i].header;
  }
}

uint32_t CTofSequencer::TofFrameSeqInit(TofHost& host, CTofVbdCtrlLoop& loop) {
  host_ = &host;
  loop_ = &loop;
  (void)sequenceLock_.Create();
  (void)runtimeLock_.Create();
  ChainPools();
  newFrames_ = nullptr;
  runtimeUpdates_ = nullptr;
  sequenceCount_ = 0;
  for (SequenceEntry& entry : table_) entry = {};
  for (uint32_t b = 0; b < kTofBanks; ++b) {
    currentImage_[b] = {};
    nextImage_[b] = {};
    firstFrameOfBank_[b] = nullptr;
    bankUpdates_[b] = 0;
    preload_[b] = {};
    preload_[b].header.kind = kTofFullFrame;
  }
  ClearPlayback();
  tbc_ = 0;
  tbcCountdown_ = 0;
  useFrameLaserIntensity_ = 0;
  agileActive_ = 0;
  host.SetSequenceActive(false);
  preloadMask_ = 0;
  laserOverride_ = -1;
  agileUpdateState_ = 0;
  timeScale_ = kDefaultTimeScale;
  host.SetFrameRateWords(kInitialFrameRate, kInitialFrameCount);
  compliance_ = ComplianceTemplate();
  compliance_.mode = -1;
  CTOFSensor* sensor = host.TofSensor();
  hardwareLayout_ = sensor != nullptr ? sensor->ModuleRecordWordGet() : 0;
  return TofInitModuleNVM();
}

uint32_t CTofSequencer::TofInitModuleNVM() {
  CTOFSensor* sensor = host_->TofSensor();
  CNVStorage* storage = host_->CalibrationStorage();
  if (storage != nullptr && sensor != nullptr) {
    const uint32_t size = storage->NVMDataSizeGet();
    _vrnFree(calibrationBuffer_);
    calibrationBuffer_ = static_cast<uint8_t*>(_vrnCalloc(size, 1));
    if (calibrationBuffer_ != nullptr) {
      (void)storage->Read(0, calibrationBuffer_, size);
      (void)sensor->TofSetExternalNVM(calibrationBuffer_);
    }
    (void)sensor->TofCalDataGet(&calData_);
  }
  CStrobeDriver* laser = host_->Laser();
  if (laser == nullptr) return 0;
  (void)laser->TofSetLaserIntensityScale(calData_.scale);
  if (calData_.layout < kFrameIntensityLayout) {
    float value = 0;
    if (laser->MiscOutputParamGet(static_cast<eProjectorOutputParam>(0), &value) != 0) {
      host_->PowerOutputSet(kPowerOutputLaserCalibration, value);
    }
  } else {
    useFrameLaserIntensity_ = 1;
  }
  return 0;
}

// ---- Pools.

size_t CTofSequencer::CountOf(const sCIspTofFrameSeqHeader* list) {
  size_t count = 0;
  for (; list != nullptr; list = list->next) ++count;
  return count;
}

sCIspTofFrameSeqFrame* CTofSequencer::TakeFrame() {
  sCIspTofFrameSeqHeader* node = freeFrames_;
  if (node == nullptr) return nullptr;
  freeFrames_ = node->next;
  node->next = nullptr;
  return As<sCIspTofFrameSeqFrame>(node);
}

sCIspTofFrameSeqOffsetFrame* CTofSequencer::TakeOffsetFrame() {
  sCIspTofFrameSeqHeader* node = freeOffsetFrames_;
  if (node == nullptr) return nullptr;
  freeOffsetFrames_ = node->next;
  node->next = nullptr;
  return As<sCIspTofFrameSeqOffsetFrame>(node);
}

void CTofSequencer::ReturnNode(sCIspTofFrameSeqHeader* node) {
  if (node->kind == kTofFullFrame) {
    auto* frame = As<sCIspTofFrameSeqFrame>(node);
    *frame = {};
    frame->header.kind = kTofFullFrame;
    frame->header.next = freeFrames_;
    freeFrames_ = &frame->header;
  } else if (node->kind == kTofOffsetFrame) {
    auto* frame = As<sCIspTofFrameSeqOffsetFrame>(node);
    *frame = {};
    frame->header.kind = kTofOffsetFrame;
    frame->header.next = freeOffsetFrames_;
    freeOffsetFrames_ = &frame->header;
  }
}

void CTofSequencer::ReturnChain(sCIspTofFrameSeqHeader* head) {
  while (head != nullptr) {
    sCIspTofFrameSeqHeader* next = head->next;
    ReturnNode(head);
    head = next;
  }
}

// ---- Frames.

void CTofSequencer::BuildHwCopy(sCIspTofFrameSeqFrame& frame) const {
  if (HardwareLayoutCurrent()) {
    FrameToHw(frame.host, frame.hw.current);
  } else {
    FrameToHwES1(frame.host, frame.hw.es1);
  }
}

void CTofSequencer::BuildHwGlobal(sCIspTofFrameSeqOffsetFrame& frame) const {
  if (HardwareLayoutCurrent()) {
    GlobalToHw(frame.hostGlobal, frame.hwGlobal.current);
  } else {
    GlobalToHwES1(frame.hostGlobal, frame.hwGlobal.es1);
  }
}

uint32_t CTofSequencer::FindRunningSequence(uint32_t frameNumber) const {
  for (uint32_t i = 0; i < sequenceCount_; ++i) {
    if (table_[i].record.first <= frameNumber && frameNumber <= table_[i].record.last) return i;
  }
  return kMaxSequences;
}

uint32_t CTofSequencer::TofFrameSeqAddFrame(const sCIspTofBankCommandParams* params,
                                            const sCIspTofFrameConfig* config, uint32_t frameNumber,
                                            bool scale) {
  TofLockHold hold(sequenceLock_);
  sCIspTofFrameSeqFrame* frame = TakeFrame();
  if (frame == nullptr) {
    hold.Release();
    TOF_ERROR("No free frames for sequence\n");
    return 1;
  }
  frame->header.frameNumber = frameNumber;
  frame->header.params = *params;
  frame->host = *config;
  ValidateFrameConfig(frame, scale);
  BuildHwCopy(*frame);
  CTOFSensor* sensor = host_->TofSensor();
  const bool streaming = sensor != nullptr && sensor->IsStreamingGet() != 0;
  if (streaming && sequenceCount_ > 0 && FindRunningSequence(frameNumber) < kMaxSequences) {
    if (traits_.agileRuntimeFrames && agileActive_ != 0) TofUpdateFrameDuration(frame, &agile_);
    TofLockHold runtime(runtimeLock_);
    TofFrameSeqInsertSorted(&runtimeUpdates_, &frame->header);
    return 0;
  }
  TofFrameSeqInsertSorted(&newFrames_, &frame->header);
  return 0;
}

uint32_t CTofSequencer::TofFrameSeqAddOffsetFrame(const sCIspTofBankCommandParams* params,
                                                  const sCIspTofBankXyShiftParams* shift,
                                                  const uint8_t* bankBytes,
                                                  const sCIspTofGlobalConfig* global,
                                                  uint32_t frameNumber, uint32_t flags) {
  TofLockHold hold(sequenceLock_);
  sCIspTofFrameSeqOffsetFrame* frame = TakeOffsetFrame();
  if (frame == nullptr) {
    hold.Release();
    TOF_ERROR("No free offset frames for sequence\n");
    return 1;
  }
  frame->header.frameNumber = frameNumber;
  frame->header.params = *params;
  frame->flags = flags;
  frame->shift = *shift;
  frame->bankBytes[0] = bankBytes[0];
  frame->bankBytes[1] = bankBytes[1];
  frame->hostGlobal = *global;
  BuildHwGlobal(*frame);
  TofFrameSeqInsertSorted(&newFrames_, &frame->header);
  return 0;
}

uint32_t CTofSequencer::TofPreloadFrame(const sCIspTofBankCommandParams* params,
                                        const sCIspTofFrameConfig* config, bool scale) {
  const uint8_t bank = params->bank;
  // Four preload slots, one a bank: a fifth bank has none.
  if (bank >= kTofBanks) {
    TOF_ERROR("%s: preload bank %u out of range\n", host_->Name(), bank);
    return 1;
  }
  sCIspTofFrameSeqFrame& frame = preload_[bank];
  frame.header.params = *params;
  frame.host = *config;
  ValidateFrameConfig(&frame, scale);
  BuildHwCopy(frame);
  preloadMask_ |= 1u << bank;
  return 0;
}

// ---- Lists.

void CTofSequencer::TofFrameSeqInsertSorted(sCIspTofFrameSeqHeader** list,
                                            sCIspTofFrameSeqHeader* node) {
  sCIspTofFrameSeqHeader** link = list;
  while (*link != nullptr && (*link)->frameNumber < node->frameNumber) link = &(*link)->next;
  sCIspTofFrameSeqHeader* found = *link;
  if (found != nullptr && found->frameNumber == node->frameNumber) {
    node->next = found->next;
    *link = node;
    ReturnNode(found);
    return;
  }
  node->next = found;
  *link = node;
}

sCIspTofFrameSeqHeader* CTofSequencer::TofFrameSeqExtractSequence(
    sCIspTofFrameSeqHeader** list, const sCIspTofFrameSequence* sequence) {
  const uint32_t first = sequence->first;
  const uint32_t last = sequence->last;
  sCIspTofFrameSeqHeader** link = list;
  while (*link != nullptr && (*link)->frameNumber < first) link = &(*link)->next;
  sCIspTofFrameSeqHeader* head = *link;
  if (head == nullptr || head->frameNumber != first) {
    TOF_ERROR("Sequence error for [%u,%u]\n", first, last);
    return nullptr;
  }
  sCIspTofFrameSeqHeader* end = head;
  while (end->frameNumber < last && end->next != nullptr &&
         end->next->frameNumber == end->frameNumber + 1) {
    end = end->next;
  }
  if (end->frameNumber != last) {
    TOF_ERROR("Sequence error for [%u,%u]\n", first, last);
    return nullptr;
  }
  *link = end->next;
  end->next = nullptr;
  return head;
}

// ---- Sequence sets.

bool CTofSequencer::RangeOverlaps(const sCIspTofFrameSequences& sequences) const {
  for (uint32_t i = 0; i < sequences.N; ++i) {
    const sCIspTofFrameSequence& a = sequences.sequences[i];
    for (uint32_t j = i + 1; j < sequences.N; ++j) {
      const sCIspTofFrameSequence& b = sequences.sequences[j];
      if (b.first <= a.last && a.first <= b.last) {
        TOF_ERROR("Sequences overlap [%u,%u], [%u,%u]\n", a.first.get(), a.last.get(),
                  b.first.get(), b.last.get());
        return true;
      }
    }
  }
  return false;
}

void CTofSequencer::PutBackExtracted(uint32_t count) {
  // Chains taken before a failed extraction go back to the new frames, where they were.
  for (uint32_t i = 0; i < count; ++i) {
    sCIspTofFrameSeqHeader* node = table_[i].head;
    while (node != nullptr) {
      sCIspTofFrameSeqHeader* next = node->next;
      node->next = nullptr;
      TofFrameSeqInsertSorted(&newFrames_, node);
      node = next;
    }
    table_[i] = {};
  }
  for (sCIspTofFrameSeqHeader*& node : firstFrameOfBank_) node = nullptr;
}

void CTofSequencer::AdoptFirstFrames(bool rememberBanks) {
  sCIspTofFrameSeqHeader* head = table_[0].head;
  if (rememberBanks) {
    for (sCIspTofFrameSeqHeader* node = head; node != nullptr; node = node->next) {
      const uint8_t bank = node->params.bank;
      if (node->kind == kTofFullFrame && bank < kTofBanks && firstFrameOfBank_[bank] == nullptr) {
        firstFrameOfBank_[bank] = node;
      }
    }
  }
  // The first node of sequence 0 is also its bank's remembered frame.
  if (head->params.bank < kTofBanks) firstFrameOfBank_[head->params.bank] = head;
}

uint32_t CTofSequencer::TofFrameSeqCreateSequence(const sCIspTofFrameSequences* sequences) {
  const sCIspTofFrameSequence& s0 = sequences->sequences[0];
  const sCIspTofFrameSequence& s1 = sequences->sequences[1];
  CLogger::Print("TofFrameSeqCreateSequence N=%d TBC=%d 0=%d,%d,%d 1=%d,%d,%d\n", sequences->N,
                 sequences->TBC, s0.first.get(), s0.last.get(), s0.repeat.get(), s1.first.get(),
                 s1.last.get(), s1.repeat.get());
  // A set names 1 to 16 sequences: the table has no entry for a seventeenth, nothing for none.
  if (sequences->N == 0 || sequences->N > kMaxSequences) {
    TOF_ERROR("%s: %u sequences, 1 to %zu allowed\n", host_->Name(), sequences->N, kMaxSequences);
    return 1;
  }
  if (RangeOverlaps(*sequences)) return 1;
  TofFrameSeqReset(false);
  TofLockHold hold(sequenceLock_);
  for (uint32_t i = 0; i < sequences->N; ++i) {
    table_[i].record = sequences->sequences[i];
    table_[i].head = TofFrameSeqExtractSequence(&newFrames_, &sequences->sequences[i]);
    if (table_[i].head == nullptr) {
      PutBackExtracted(i);
      hold.Release();
      TOF_ERROR("TofFrameSeqExtractSequence failed for sequence: %u\n", i);
      return 1;
    }
  }
  AdoptFirstFrames(preloadMask_ == 0);
  sequenceCount_ = sequences->N;
  tbc_ = sequences->TBC;
  tbcCountdown_ = static_cast<uint8_t>(tbc_ - traits_.tbcCountdownLess);
  current_ = table_[0].head;
  previous_ = table_[0].head;
  currentSequence_ = 0;
  currentRepeat_ = 0;
  host_->SetSequenceActive(true);
  // Each bank's base for offset frames: its preload, unless sequence 0 has a frame for it.
  for (uint32_t b = 0; b < kTofBanks; ++b) {
    if ((preloadMask_ & (1u << b)) != 0) {
      lastApplied_[b] = preload_[b].host;
      bankTpSeconds_[b] = preload_[b].tpSeconds;
      bankTeSeconds_[b] = preload_[b].teSeconds;
    }
  }
  for (uint32_t b = 0; b < kTofBanks; ++b) {
    const sCIspTofFrameSeqHeader* node = firstFrameOfBank_[b];
    if (node != nullptr && node->kind == kTofFullFrame) {
      const auto* frame = reinterpret_cast<const sCIspTofFrameSeqFrame*>(node);
      lastApplied_[b] = frame->host;
      bankTpSeconds_[b] = frame->tpSeconds;
      bankTeSeconds_[b] = frame->teSeconds;
    }
  }
  if (Streaming()) {
    const uint32_t result = TofFrameSeqConfigureHW();
    if (result != 0) {
      host_->SetSequenceActive(false);
      return result;
    }
  }
  host_->SetBiasDebugWord(0);
  return 0;
}

// ---- Reset.

void CTofSequencer::ClearPlayback() {
  currentSequence_ = 0;
  currentRepeat_ = 0;
  current_ = nullptr;
  previous_ = nullptr;
}

void CTofSequencer::TofFrameSeqReset(bool all) {
  TofLockHold hold(sequenceLock_);
  // The walk stops at the list's end, or where it would come round to its first node again.
  sCIspTofFrameSeqHeader* const first = runtimeUpdates_;
  for (sCIspTofFrameSeqHeader* node = first; node != nullptr;) {
    sCIspTofFrameSeqHeader* next = node->next;
    CLogger::Print("TofFrameSeqReset free runtime update frame id=%d\n", node->frameNumber);
    ReturnNode(node);
    node = next == first ? nullptr : next;
  }
  runtimeUpdates_ = nullptr;
  for (uint32_t i = 0; i < sequenceCount_; ++i) {
    ReturnChain(table_[i].head);
    table_[i].head = nullptr;
  }
  if (all) {
    for (sCIspTofFrameSeqHeader* node = newFrames_; node != nullptr;) {
      sCIspTofFrameSeqHeader* next = node->next;
      CLogger::Print("TofFrameSeqReset free new frame id=%d\n", node->frameNumber);
      ReturnNode(node);
      node = next;
    }
    newFrames_ = nullptr;
  }
  for (SequenceEntry& entry : table_) entry = {};
  sequenceCount_ = 0;
  for (uint32_t b = 0; b < kTofBanks; ++b) {
    if (traits_.resetCopiesImages) {
      currentImage_[b] = lastApplied_[b];
      nextImage_[b] = lastApplied_[b];
    } else {
      currentImage_[b] = {};
      nextImage_[b] = {};
    }
    firstFrameOfBank_[b] = nullptr;
    bankUpdates_[b] = 0;
  }
  ClearPlayback();
  tbc_ = 0;
  tbcCountdown_ = 0;
  host_->SetSequenceActive(false);
  firstFrame_ = 1;
  metadataInSync_ = 1;
  laserOverride_ = -1;
  compliance_.mode = -1;
}

}  // namespace q6isp::tof
