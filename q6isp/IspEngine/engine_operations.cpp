// The engine's side of the offline operations: a client submits one as a request of its own data
// source and sections, and the server installs it into its bank with the operation's own PIO
// packets, since an operation has no register image to copy sections from.
#include "q6isp/IspEngine/CIspEngineClientQ8.h"
#include "q6isp/IspEngine/CIspEngineServerQ8.h"
#include "q6isp/IspEngine/Q8/CIspOperationQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAManagerQ8.h"
#include "q6isp/IspEngine/isp_engine_requests.h"

void CIspEngineServerQ8::LoadOperation(CIspHWRegConfig& operation, uint32_t bank) {
  static_cast<CIspOperationQ8&>(operation).WriteRegisterFromPIO(bank);
}

uint32_t CIspEngineClientQ8::StartAnOperatoin(CIspOperationQ8* operation, uint32_t slot,
                                              uint32_t userWord, void* context, uint32_t level,
                                              uint32_t lane, bool) {
  CISPLogicalDMAManagerQ8* manager = slot == kNoManager ? nullptr : ManagerGet(slot);
  _sISPEngineUserRequestCmd request{};
  request.connection = connection_;
  request.index = 0xFFFF'FFFF;
  request.userWord = userWord;
  request.lane = lane;
  request.level = level;
  request.group = isp_engine::kNoGroup;
  request.regConfig = operation;
  request.actionOwner = manager;
  request.context = context;
  request.one = 1;
  request.source = operation->DataSourceGet();
  const uint32_t count = std::min<uint32_t>(operation->SectionCountGet(), isp_engine::kSections);
  const uint32_t* sections = operation->SectionListGet();
  for (uint32_t i = 0; i < count; ++i) {
    request.sections[request.sectionCount++] = static_cast<uint8_t>(sections[i]);
    if (manager != nullptr) manager->Convert2HWActionForSection(sections[i]);
  }
  (void)static_cast<CIspEngineServerQ8*>(CIspEngineServer::pGlobalInstance)
      ->SendUserRequest(&request);
  return 0;
}
