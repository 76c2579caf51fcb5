#include "q6isp/filters/Vision/Ombrel/COmbrelClient.h"

COmbrelClient* COmbrelClient::instance = nullptr;
bool COmbrelClient::inited = false;

COmbrelClient::COmbrelClient() : CFilter("OmbrelClient", nullptr, kPriority, 0, 0, 0) {}
COmbrelClient::COmbrelClient(const char* name, CObject* parent, int priority)
    : CFilter(name, parent, priority, 1, 0, 1) {}
COmbrelClient::~COmbrelClient() = default;

int COmbrelClient::PropertyWrite(unsigned int, unsigned int) { return -1; }
int COmbrelClient::PropertyRead(unsigned int, unsigned int&) { return -1; }
int COmbrelClient::IpcEndpointSet(unsigned int, unsigned long, unsigned int, unsigned long,
                                  unsigned int, unsigned long, unsigned int, unsigned int,
                                  unsigned long, unsigned int) {
  return -1;
}
int COmbrelClient::IpcEndpointUnset(unsigned int) { return -1; }
int COmbrelClient::CallProcedure(unsigned int, unsigned int, unsigned int,
                                 sOmbrelIpcProgramCallParam*) {
  return -1;
}
int COmbrelClient::RegisterProgram(uint32_t, uint32_t, Completion, LinkDown, void*) { return -1; }
int COmbrelClient::ProgramRequest(ombrel::wire::ProgramRequest, uint32_t, uint32_t) { return -1; }
ombrel::wire::ProgramBlock* COmbrelClient::ProgramBlockOf(uint32_t) const { return nullptr; }
int COmbrelClient::SharedMemoryMalloc(uint64_t, vrn::BusBlock&) { return -1; }
int COmbrelClient::SharedMemoryFree(const vrn::BusBlock&) { return -1; }
int COmbrelClient::Info() const { return CFilter::Info(); }
void COmbrelClient::BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                                    std::span<std::byte> extra) {
  CFilter::BufferProcessor(input, buffers, extra);
}
int COmbrelClient::CmdProcessor(int, size_t, size_t, void*) { return -1; }
int COmbrelClient::SapReceive(const sCDMediaBusManagerRecvBufMsg&, std::span<const std::byte>,
                              void*) {
  return 0;
}
