// The pipes and pools that ChannelSetup made for a channel, deleted kind by kind in the order the
// set-up's consumers stop needing them. Kinds whose arrays the set-up allocated lose their arrays
// too; of the kinds that the common set-up owns (capture, phase detection, frame history) only the
// pins that the channel set-up added are deleted here.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "q6isp/common/imageflow/Q8/graph_members.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CPipe.h"

namespace {

/// One step of the deletion: a kind whose arrays the channel set-up allocated (and frees here),
/// with the number of pipes and the pool slots it created ("FEStatsAll" 0, "QVN" 5, "keyPool" 0,
/// the flows' HITH pools 8, "vHDRRegRaw" 3). Its other slots hold pools that belong
/// to the graph or to the host's pool manager, which stay.
struct OwnedKind {
  uint8_t kind;
  uint8_t pipes;
  std::initializer_list<uint8_t> createdPools;
};

const OwnedKind kBeforeBlurM[] = {{FILTER_FESTAT, 7, {0}},
                                  {FILTER_AFEPROC, 1, {}},
                                  {FILTER_USERAGENT, 3, {}},
                                  {FILTER_VIO, 1, {}}};
const OwnedKind kBeforeVideoFlow[] = {{FILTER_BEFDPROC, 3, {}},     {FILTER_PDEPROC, 7, {5}},
                                      {FILTER_PCEALGO, 2, {}},      {FILTER_KEY, 1, {0}},
                                      {FILTER_ALGOCONTROL, 18, {}}, {FILTER_ISPENGINE, 2, {}}};
const OwnedKind kAfterCommonPins[] = {{FILTER_FOD, 1, {}},   {FILTER_VISRESIZE, 3, {3}},
                                      {FILTER_NCC, 1, {}},   {FILTER_FDDCN, 2, {}},
                                      {FILTER_ADDCN, 2, {}}, {FILTER_QVNDCN, 1, {}}};
const OwnedKind kVideoFlow{FILTER_VIDEOFLOW, 7, {8}};
const OwnedKind kStillFlow{FILTER_STILLFLOW, 7, {8}};
const OwnedKind kBlurM{FILTER_BLURM, 1, {}};

/// Pins that the channel set-up added to the common set-up's arrays.
constexpr uint8_t kCapturePins[] = {5, 2, 1, 8, 9, 11, 12};
constexpr uint8_t kPhaseDetectionPins[] = {1};
constexpr uint8_t kFrameHistoryPins[] = {2, 3, 4, 6, 7};

void DeleteOwnedKind(sImageFlowChDescr& entry, const OwnedKind& owned) {
  if (CBufferPool** slots = entry.pool[owned.kind]; slots != nullptr) {
    for (const uint8_t s : owned.createdPools) delete slots[s];
    delete[] slots;
    entry.pool[owned.kind] = nullptr;
  }
  if (CPipe** pins = entry.pipe[owned.kind]; pins != nullptr) {
    for (size_t p = 0; p < owned.pipes; ++p) delete pins[p];
    delete[] pins;
    entry.pipe[owned.kind] = nullptr;
  }
}

void DeleteCommonPins(sImageFlowChDescr& entry, size_t kind, std::span<const uint8_t> pins) {
  CPipe** const table = entry.pipe[kind];
  if (table == nullptr) return;
  for (const uint8_t pin : pins) {
    delete table[pin];
    table[pin] = nullptr;
  }
}

}  // namespace

void CImageFlowQ8::DeleteChannelObjects(size_t ch) {
  sImageFlowChDescr& entry = chDescr[ch];
  for (const OwnedKind& k : kBeforeBlurM) DeleteOwnedKind(entry, k);
  if (chDescrQ8[ch].hBlurM != nullptr) {
    DeleteOwnedKind(entry, kBlurM);
    delete chDescrQ8[ch].hBlurM;
    chDescrQ8[ch].hBlurM = nullptr;
  }
  for (const OwnedKind& k : kBeforeVideoFlow) DeleteOwnedKind(entry, k);
  // The video flow's slot 9 is "AFECommonPool", which stays until the last channel goes.
  DeleteOwnedKind(entry, kVideoFlow);
  if (CImageFlow::channelSetupCnt == 0) DeleteLastChannelPools();
  DeleteOwnedKind(entry, kStillFlow);
  DeleteCommonPins(entry, FILTER_IC, kCapturePins);
  DeleteCommonPins(entry, FILTER_PDAF, kPhaseDetectionPins);
  DeleteCommonPins(entry, FILTER_CHRONEL, kFrameHistoryPins);
  for (const OwnedKind& k : kAfterCommonPins) DeleteOwnedKind(entry, k);
}

void CImageFlowQ8::DeleteLastChannelPools() {
  delete CImageFlow::fdMapPool;
  CImageFlow::fdMapPool = nullptr;
  delete icAFEBufferPool;
  icAFEBufferPool = nullptr;
}

void CImageFlowQ8::FreeChannelTables(size_t ch) {
  delete[] chDescr[ch].pool;
  chDescr[ch].pool = nullptr;
  delete[] chDescr[ch].pipe;
  chDescr[ch].pipe = nullptr;
}
