// The Q8 engine client: the shared request shadows and their section flags, the client's slots,
// and the requests that SourceGo builds.
#include "q6isp/IspEngine/CIspEngineClientQ8.h"

#include <cstdio>

#include "q6isp/IspEngine/CIspEngineServerQ8.h"
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/CPoolSecured.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAManagerQ8.h"
#include "q6isp/IspEngine/isp_engine_requests.h"
#include "q6isp/IspEngine/source_sections.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/CBundle.h"

namespace {

constexpr char kLogSource[] = "q6isp/IspEngine/CIspEngineClientQ8";

constexpr unsigned kDataSources = isp_engine::kDataSources;
constexpr unsigned kSections = isp_engine::kSections;
constexpr uint32_t kNoIndex = 0xFFFF'FFFF;
constexpr uint32_t kGroupLane = 1;

CIspEngineServerQ8* Server() {
  return static_cast<CIspEngineServerQ8*>(CIspEngineServer::pGlobalInstance);
}

}  // namespace

void CIspEngineClientQ8::InitShared(uint32_t n) {
  nbrOfReq = n;
  ppReqList = new CIspHWRegConfigQ8*[n];
  char name[vrn::kNameSize];
  for (uint32_t i = 0; i < n; ++i) {
    std::snprintf(name, sizeof(name), "IEC_Reg%d", static_cast<int>(i));
    ppReqList[i] = new CIspHWRegConfigQ8(name, nullptr, 0, 0);
  }
  ppFDReqList = new void*[n]();
  pReqIndexPool = new CPoolSecured(n, sizeof(uint32_t), alignof(uint32_t));
  pReqInfo = new sReqInfo[n];
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t source = 0; source < kDataSources; ++source)
      RestoreHomeSections(pReqInfo[i], source);
  }
  staticInit = true;
}

void CIspEngineClientQ8::DestroyShared() {
  for (uint32_t i = 0; i < nbrOfReq; ++i) delete ppReqList[i];
  delete[] ppReqList;
  delete[] ppFDReqList;
  delete pReqIndexPool;
  delete[] pReqInfo;
  ppReqList = nullptr;
  ppFDReqList = nullptr;
  pReqIndexPool = nullptr;
  pReqInfo = nullptr;
  nbrOfReq = 0;
  staticInit = false;
}

void CIspEngineClientQ8::RestoreHomeSections(sReqInfo& info, uint32_t source) {
  uint32_t* flags = info.sections[source];
  std::fill_n(flags, kSections, 0u);
  for (const uint8_t section : isp_engine::HomeSections(source)) flags[section] = 1;
}

CIspEngineClientQ8::CIspEngineClientQ8(const char* name, CObject* parent, uint32_t count,
                                       bool ownShadow)
    : CIspEngineClient(name, parent), slotCount_(count + kExtraSlots) {
  managers_ = new CISPLogicalDMAManagerQ8*[slotCount_];
  char slotName[vrn::kNameSize];
  for (uint32_t slot = 0; slot < slotCount_; ++slot) {
    std::snprintf(slotName, sizeof(slotName), "%s_Reg%d", name, static_cast<int>(slot));
    managers_[slot] = new CISPLogicalDMAManagerQ8(slotName, this);
  }
  slotPool_ = new CPoolSecured(slotCount_, sizeof(uint32_t), alignof(uint32_t));
  if (ownShadow) ownShadow_ = new CIspHWRegConfigQ8(slotName, this, 0, 0);
  connection_ = Server()->CreateUserConnection(this, nullptr, &CompletionThunk);
}

CIspEngineClientQ8::~CIspEngineClientQ8() {
  Server()->DeleteUserConnection(static_cast<int>(connection_));
  delete ownShadow_;
  for (uint32_t slot = 0; slot < slotCount_; ++slot) delete managers_[slot];
  delete[] managers_;
  delete slotPool_;
  delete aux_;
  delete lastBundle_;
}

CObject* CIspEngineClientQ8::ClientRegConfigGet() { return ownShadow_; }

CISPLogicalDMAManagerQ8* CIspEngineClientQ8::ManagerGet(uint32_t slot) const {
  return slot < slotCount_ ? managers_[slot] : nullptr;
}

uint32_t CIspEngineClientQ8::SourceGo(eDataSource source, uint32_t index, uint32_t slot,
                                      uint32_t userWord, uint32_t level, uint32_t lane, bool dump) {
  return Submit(source, isp_engine::kNoGroup, index, slot, userWord, level, lane, dump);
}

uint32_t CIspEngineClientQ8::SourceGo(eDataSource source, _sGroupID group, uint32_t index,
                                      uint32_t slot, uint32_t userWord, uint32_t level,
                                      uint32_t lane, bool dump) {
  return Submit(source, isp_engine::GroupWord(group.index, group.count, group.member), index, slot,
                userWord, level, lane, dump);
}

uint32_t CIspEngineClientQ8::Submit(eDataSource source, uint32_t group, uint32_t index,
                                    uint32_t slot, uint32_t userWord, uint32_t level, uint32_t lane,
                                    bool dump) {
  if (index >= nbrOfReq || source >= kDataSources) {
    VRN_ERROR("%s: SourceGo refused: source %u, index %u\n", NameGet(),
              static_cast<uint32_t>(source), index);
    return kNoIndex;
  }
  CISPLogicalDMAManagerQ8* manager = slot == kNoManager ? nullptr : ManagerGet(slot);
  _sISPEngineUserRequestCmd request{};
  request.connection = connection_;
  request.index = index;
  request.userWord = userWord;
  request.lane = lane;
  request.level = level;
  request.group = group;
  request.regConfig = ppReqList[index];
  request.fdConfig = nullptr;
  request.actionOwner = manager;
  request.context = nullptr;
  request.one = 1;
  request.source = source;
  const uint32_t* flags = pReqInfo[index].sections[source];
  for (uint32_t section = 0; section < kSections; ++section) {
    if (flags[section] == 0) continue;
    request.sections[request.sectionCount++] = static_cast<uint8_t>(section);
    if (manager != nullptr) manager->Convert2HWActionForSection(section);
  }
  if (dump) DumpRequest(request, manager);
  (void)Server()->SendUserRequest(&request);
  return 0;
}

uint32_t CIspEngineClientQ8::SourceGoGroup(eDataSource* sources, uint32_t* indices, uint32_t* slots,
                                           uint32_t* userWords, uint32_t count, uint32_t level) {
  const uint32_t word = Server()->AllocateGroupId(count, 0);
  _sGroupID group{.index = isp_engine::GroupIndex(word), .count = count, .member = 0};
  CIspEngineServer::lockCmpnReq();
  for (uint32_t i = 0; i < count; ++i, ++group.member)
    (void)SourceGo(sources[i], group, indices[i], slots[i], userWords[i], level, kGroupLane, false);
  CIspEngineServer::unlockCmpnReq();
  return 0;
}

uint32_t CIspEngineClientQ8::DataDestinationConfig(eDataSource source, eDataDestination destination,
                                                   uint32_t index) {
  if (source >= kDataSources || index >= nbrOfReq) return kNoIndex;
  sReqInfo& info = pReqInfo[index];
  if (destination == 0) {
    RestoreHomeSections(info, source);
    return 0;
  }
  for (const uint8_t section : isp_engine::DestinationSections(destination))
    info.sections[source][section] = 1;
  return 0;
}

void CIspEngineClientQ8::DumpRequest(const _sISPEngineUserRequestCmd& request,
                                     CISPLogicalDMAManagerQ8* manager) {
  delete lastBundle_;
  lastBundle_ = nullptr;
  if (manager == nullptr) return;
  constexpr uint32_t kDirectories = 6, kFiles = 500, kSpare = 1 << 20;
  uint64_t bytes = kSpare;
  for (uint32_t i = 0; i < request.sectionCount; ++i)
    bytes += manager->GetWholeDMASizeBySection(request.sections[i]);
  lastBundle_ = new CBundle(kDirectories, kFiles, static_cast<uint32_t>(bytes), "PipeDump");
  CBundle& bundle = *lastBundle_;
  const uint32_t dmaDirectory = bundle.CreateDir("Q8Dma", CBundle::kNone);
  for (uint32_t i = 0; i < request.sectionCount; ++i)
    manager->DumpDMABySection(request.sections[i], &bundle, dmaDirectory);
  manager->DumpAction(&bundle, dmaDirectory);
  request.regConfig->DumpConfig(&bundle);
  const uint32_t sourceDirectory = bundle.CreateDir("Q8Source", CBundle::kNone);
  DumpSourceText(bundle, sourceDirectory, request);
  DumpSourceWords(bundle, sourceDirectory, request);
  (void)bundle.FlushAll();
}

void CIspEngineClientQ8::DumpSourceText(CBundle& bundle, uint32_t directory,
                                        const _sISPEngineUserRequestCmd& request) {
  int used =
      std::snprintf(text_, sizeof(text_), "source = %d\ndst = [", static_cast<int>(request.source));
  for (uint32_t i = 0; i < request.sectionCount && used < static_cast<int>(sizeof(text_)); ++i)
    used += std::snprintf(text_ + used, sizeof(text_) - used, "%d, ",
                          static_cast<int>(request.sections[i]));
  if (used < static_cast<int>(sizeof(text_)))
    used += std::snprintf(text_ + used, sizeof(text_) - used, "]\n");
  const size_t length = std::min(static_cast<size_t>(used), sizeof(text_) - 1);
  const uint32_t file =
      bundle.CreateFile("SourceGo.py", static_cast<uint32_t>(length), directory, 0);
  (void)bundle.WriteFile(file, std::as_bytes(std::span(text_, length)));
}

void CIspEngineClientQ8::DumpSourceWords(CBundle& bundle, uint32_t directory,
                                         const _sISPEngineUserRequestCmd& request) {
  // The source, then each distinct destination bit of the sections, in increasing order.
  uint32_t bits = 0;
  for (uint32_t i = 0; i < request.sectionCount; ++i) {
    const eDataDestination destination = isp_engine::SectionDestination(request.sections[i]);
    if (destination != 0) bits |= 1u << ((destination - isp_engine::kDestinationBitBase) & 31);
  }
  uint32_t words[1 + 32];
  uint32_t count = 0;
  words[count++] = request.source;
  for (uint32_t bit = 0; bit < 32; ++bit) {
    if ((bits >> bit & 1) != 0) words[count++] = bit;
  }
  const uint32_t file = bundle.CreateFile("SourceGo.bin", count * 4, directory, 0);
  (void)bundle.WriteFile(file, std::as_bytes(std::span(words, count)));
}
