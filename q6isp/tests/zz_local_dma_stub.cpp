/*
 * Gives the engine agents, the engine client and the logical DMA manager bodies that link but do
 * no engine work: commands are accepted and dropped, numeric results are 0 and pointer results are
 * null. The two agents still behave as filters, since their constructors spawn and set up the
 * CMultiFilter base, their buffers go to its processor and their destructors end the task. A
 * caller that takes a DMA, a register configuration or a manager from here has to cope with null.
 */
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAManagerQ8.h"
void CISPLogicalDMAManagerQ8::DisableAllDMABySource(unsigned int) {}
void CISPLogicalDMAManagerQ8::DisableAllDMABySection(unsigned int) {}
CISPLogicalDMAQ8* CISPLogicalDMAManagerQ8::GetDma(unsigned int, unsigned char) { return nullptr; }
#include "q6isp/IspEngine/agent/Q8/CIspEngineAgentBesQ8.h"
#include "q6isp/IspEngine/agent/Q8/CIspEngineAgentVisionQ8.h"
#include "vrn/core/CLogger.h"
// The unnamed int is ignored, and c is passed on twice, for two separate base arguments. Setup's
// result is discarded, so a failure there does not reach whoever constructs the agent.
CIspEngineAgentBesQ8::CIspEngineAgentBesQ8(const char* n, CObject* p, int pr, int, size_t c)
    : CMultiFilter(n, p, pr, c, c, 1, 1, 1, 1, 0) {
  Spawn(16384);
  (void)Setup();
}
// Ending the task here, not later, matters: once this body returns, virtual calls no longer reach
// this class's overrides.
CIspEngineAgentBesQ8::~CIspEngineAgentBesQ8() { EndTask(); }
void CIspEngineAgentBesQ8::CompressConfigSet(q6isp::wire::sCIspCmdChGeneralProcessCompressConfig*) {
}
uint32_t CIspEngineAgentBesQ8::StripFrameCountGet() const { return 0; }
int CIspEngineAgentBesQ8::FilterStarted() { return 0; }
int CIspEngineAgentBesQ8::FilterStopped() { return 0; }
void CIspEngineAgentBesQ8::Started() {}
void CIspEngineAgentBesQ8::Stopped() {}
void CIspEngineAgentBesQ8::BufferProcessor(size_t i, std::span<CBuffer*> b,
                                           std::span<std::byte> e) {
  CMultiFilter::BufferProcessor(i, b, e);
}
CIspEngineAgentVisionQ8::CIspEngineAgentVisionQ8(const char* n, CObject* p, int pr, int, size_t c)
    : CMultiFilter(n, p, pr, c, c, 1, 1, 1, 1, 0) {
  Spawn(16384);
  (void)Setup();
}
CIspEngineAgentVisionQ8::~CIspEngineAgentVisionQ8() { EndTask(); }
// Only logs the request; no state changes, so nothing can read the setting back.
void CIspEngineAgentVisionQ8::SetDualBank(bool on) {
  CLogger::Print("GPVis: dual bank %s\n", on ? "On" : "Off");
}
int CIspEngineAgentVisionQ8::FilterStarted() { return 0; }
int CIspEngineAgentVisionQ8::FilterStopped() { return 0; }
void CIspEngineAgentVisionQ8::Started() {}
void CIspEngineAgentVisionQ8::Stopped() {}
int CIspEngineAgentVisionQ8::SignalProcessor(os::Semaphore) { return 0; }
void CIspEngineAgentVisionQ8::BufferProcessor(size_t i, std::span<CBuffer*> b,
                                              std::span<std::byte> e) {
  CMultiFilter::BufferProcessor(i, b, e);
}
#include "q6isp/IspEngine/CIspEngineClientQ8.h"
// Keeps the slot count but ignores the bool.
CIspEngineClientQ8::CIspEngineClientQ8(const char* n, CObject* p, uint32_t c, bool)
    : CIspEngineClient(n, p), slotCount_(c) {}
CIspEngineClientQ8::~CIspEngineClientQ8() {}
uint32_t CIspEngineClientQ8::SourceGo(eDataSource, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                      bool) {
  return 0;
}
uint32_t CIspEngineClientQ8::SourceGoGroup(eDataSource*, uint32_t*, uint32_t*, uint32_t*, uint32_t,
                                           uint32_t) {
  return 0;
}
uint32_t CIspEngineClientQ8::DataDestinationConfig(eDataSource, eDataDestination, uint32_t) {
  return 0;
}
CObject* CIspEngineClientQ8::ClientRegConfigGet() { return nullptr; }
uint32_t CIspEngineClientQ8::StartAnOperatoin(CIspOperationQ8*, uint32_t, uint32_t, void*, uint32_t,
                                              uint32_t, bool) {
  return 0;
}
CISPLogicalDMAManagerQ8* CIspEngineClientQ8::ManagerGet(uint32_t) const { return nullptr; }
