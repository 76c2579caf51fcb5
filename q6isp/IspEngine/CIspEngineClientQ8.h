// The Q8 engine client: shared request shadows ("IEC_Reg%d") indexed by a small number, one
// logical DMA manager per slot whose register action travels with the request, and the request
// built for each SourceGo. InitShared runs once at engine creation, before any client.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/CIspEngineClient.h"

class CBundle;
class CIspHWRegConfigQ8;
class CISPLogicalDMAManagerQ8;
class CIspOperationQ8;
class CPoolSecured;
struct _sISPEngineUserRequestCmd;

/// A group of requests: index, member count and member number, as the group word packs them.
struct _sGroupID {
  uint32_t index;
  uint32_t count;
  uint32_t member;
};

class CIspEngineClientQ8 : public CIspEngineClient {
 public:
  static constexpr uint32_t kNoManager = 0xFFFF'FFFF;
  static constexpr unsigned kExtraSlots = 8;
  static constexpr unsigned maxSectionPerSource = isp_engine::kSections;

  /// `count` + 8 slots; an own shadow when `ownShadow`.
  CIspEngineClientQ8(const char* name, CObject* parent, uint32_t count, bool ownShadow);
  ~CIspEngineClientQ8() override;

  static void InitShared(uint32_t n);
  static void DestroyShared();

  /// Prints nothing.
  int Info() const override { return 0; }
  uint32_t SourceGo(eDataSource source, uint32_t index, uint32_t slot, uint32_t userWord,
                    uint32_t level, uint32_t lane, bool dump) override;
  uint32_t SourceGoGroup(eDataSource* sources, uint32_t* indices, uint32_t* slots,
                         uint32_t* userWords, uint32_t count, uint32_t level) override;
  uint32_t DataDestinationConfig(eDataSource source, eDataDestination destination,
                                 uint32_t index) override;
  uint32_t CheckProcessingDestinations() override { return 0; }
  uint32_t DataDestinationsGet() override { return 0xFFFF'FFFF; }
  CObject* ClientRegConfigGet() override;
  virtual uint32_t StartAnOperatoin(CIspOperationQ8* operation, uint32_t slot, uint32_t userWord,
                                    void* context, uint32_t level, uint32_t lane,
                                    bool dump);           // 16
  virtual CObject* ClientAuxObjectGet() { return aux_; }  // 17

  uint32_t SourceGo(eDataSource source, _sGroupID group, uint32_t index, uint32_t slot,
                    uint32_t userWord, uint32_t level, uint32_t lane, bool dump);
  CISPLogicalDMAManagerQ8* ManagerGet(uint32_t slot) const;
  CPoolSecured* SlotPoolGet() const { return slotPool_; }

  /// The section flags of one shared entry: [source][section].
  struct sReqInfo {
    uint32_t sections[isp_engine::kDataSources][isp_engine::kSections];
  };

  static inline uint32_t nbrOfReq = 0;
  static inline CIspHWRegConfigQ8** ppReqList = nullptr;
  static inline void** ppFDReqList = nullptr;
  static inline CPoolSecured* pReqIndexPool = nullptr;
  static inline sReqInfo* pReqInfo = nullptr;
  static inline bool staticInit = false;

 private:
  /// Builds one request and posts it to the server.
  uint32_t Submit(eDataSource source, uint32_t group, uint32_t index, uint32_t slot,
                  uint32_t userWord, uint32_t level, uint32_t lane, bool dump);
  static void RestoreHomeSections(sReqInfo& info, uint32_t source);
  /// The "PipeDump" bundle of one request, replacing the last one.
  void DumpRequest(const _sISPEngineUserRequestCmd& request, CISPLogicalDMAManagerQ8* manager);
  void DumpSourceText(CBundle& bundle, uint32_t directory,
                      const _sISPEngineUserRequestCmd& request);
  void DumpSourceWords(CBundle& bundle, uint32_t directory,
                       const _sISPEngineUserRequestCmd& request);

  uint32_t slotCount_;
  CISPLogicalDMAManagerQ8** managers_ = nullptr;
  CPoolSecured* slotPool_ = nullptr;
  CIspHWRegConfigQ8* ownShadow_ = nullptr;
  CObject* aux_ = nullptr;
  uint32_t connection_ = 0xFFFF'FFFF;
  CBundle* lastBundle_ = nullptr;
  char text_[256] = {};
};
