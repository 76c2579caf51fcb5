#include "cendro2/pipe/CCENDROPipeMcpuController.h"

#include <cstring>
#include <span>

#include "vrn/core/CLogger.h"

namespace cendro {
namespace {

using wire::McpuUnit;

constexpr McpuUnit kAvcOnly[] = {McpuUnit::kIntraEst, McpuUnit::kModeDecision, McpuUnit::kReconLuma,
                                 McpuUnit::kReconChroma, McpuUnit::kCavlc};
constexpr McpuUnit kHevcOnly[] = {McpuUnit::kMd5, McpuUnit::kRcr5, McpuUnit::kBef5,
                                  McpuUnit::kSeb5};

std::span<const McpuUnit> SetOf(bool is_h264) {
  if (is_h264) return wire::kAvcUnits;
  return wire::kHevcUnits;
}

int TaskId() { return static_cast<int>(os::CurrentTask()); }

}  // namespace

CCENDROPipeMcpuControllerBase::CCENDROPipeMcpuControllerBase(const char* name, CObject* parent,
                                                             int priority, bool verbose)
    : CCENDROFilterBase(name, parent, priority, verbose, 1, 1) {
  Print("CCENDROPipeMcpuControllerBase::CCENDROPipeMcpuControllerBase\n");
  Spawn(kStackSize);
}

CCENDROPipeMcpuController::CCENDROPipeMcpuController(const char* name, CObject* parent,
                                                     int priority, bool verbose)
    : CCENDROPipeMcpuControllerBase(name, parent, priority, verbose) {}

CCENDROPipeMcpuController::~CCENDROPipeMcpuController() {
  EndTask();
  for (CCendroPipeMcpu*& unit : units_) {
    delete unit;
    unit = nullptr;
  }
}

void CCENDROPipeMcpuController::Create(McpuUnit unit) {
  auto*& slot = units_[static_cast<uint32_t>(unit)];
  slot = new CCendroPipeMcpu(wire::LayoutOf(unit).object_name, this, unit);
  slot->Init();
}

void CCENDROPipeMcpuController::Delete(McpuUnit unit) {
  auto*& slot = units_[static_cast<uint32_t>(unit)];
  delete slot;
  slot = nullptr;
}

int CCENDROPipeMcpuController::Init(int is_h264) {
  Print("+ CCENDROPipeMcpuController::Init: thread id:%d\n", TaskId());
  McpuInit(is_h264 != 0);
  Print("- CCENDROPipeMcpuController::Init\n");
  return 0;
}

void CCENDROPipeMcpuController::McpuInit(bool is_h264) {
  Print("+ CCENDROPipeMcpuController::McpuInit start: thread id:%d\n", TaskId());
  if (!is_h264 && !hevc_created_) {
    if (!h264_created_) {
      Create(McpuUnit::kMbInput);
      Create(McpuUnit::kMotionEst);
    }
    for (const McpuUnit unit : kHevcOnly) Create(unit);
    hevc_created_ = true;
  }
  if (is_h264 && !h264_created_) {
    if (!hevc_created_) Create(McpuUnit::kMbInput);
    Create(McpuUnit::kIntraEst);
    if (!hevc_created_) Create(McpuUnit::kMotionEst);
    for (const McpuUnit unit : std::span(kAvcOnly).subspan(1)) Create(unit);
    h264_created_ = true;
  }
  Print("- CCENDROPipeMcpuController::McpuInit done\n");
}

int CCENDROPipeMcpuController::Start(int is_h264, int alternate_mode, int force_reload) {
  Print("+ CCENDROPipeMcpuController::Start: thread id:%d\n", TaskId());
  StartCendroPipe(is_h264 != 0, alternate_mode != 0, force_reload != 0);
  return 0;
}

void CCENDROPipeMcpuController::StartCendroPipe(bool is_h264, bool alternate_mode,
                                                bool force_reload) {
  Print("+ CCENDROPipeMcpuController::Start Cendro Pipe: thread id:%d\n", TaskId());
  for (const McpuUnit unit : SetOf(is_h264)) {
    if (CCendroPipeMcpu* driver = this->unit(unit))
      driver->StartUnit(is_h264, alternate_mode, force_reload);
  }
  Print("- CCENDROPipeMcpuController::Start done\n");
}

void CCENDROPipeMcpuController::WriteMCPUCtrl(bool is_h264, uint32_t value) {
  for (const McpuUnit unit : SetOf(is_h264)) {
    if (CCendroPipeMcpu* driver = this->unit(unit)) driver->WriteMCPUCtrl(value);
  }
}

void CCENDROPipeMcpuController::ResetStatePerActiveClients(unsigned h264_clients,
                                                           unsigned hevc_clients) {
  if (h264_clients == 0 && hevc_clients == 0) {
    Delete(McpuUnit::kMbInput);
    Delete(McpuUnit::kMotionEst);
  }
  if (h264_clients == 0) {
    for (const McpuUnit unit : kAvcOnly) Delete(unit);
    h264_created_ = false;
  }
  if (hevc_clients == 0) {
    for (const McpuUnit unit : kHevcOnly) Delete(unit);
    hevc_created_ = false;
  }
  Print("ResetStatePerActiveClients called with numAvcCLients = %d and numHevcClients = %d\n",
        h264_clients, hevc_clients);
}

int CCENDROPipeMcpuController::CmdProcessor(int kind, size_t length, size_t, void* arguments) {
  Print(" CCENDROPipeMcpuController:: command received id=0x%08x\n", static_cast<unsigned>(kind));
  uint32_t words[4] = {};
  if (arguments != nullptr) std::memcpy(words, arguments, std::min(length, sizeof words));
  switch (kind) {
    case kInit:
      McpuInit(words[1] != 0);
      break;
    case kStartPipe:
      StartCendroPipe(words[1] != 0, words[2] != 0, words[3] != 0);
      break;
    default:
      CLogger::Log("invalid cendro pipe mcpu command\n");
  }
  return 0;
}

}  // namespace cendro
