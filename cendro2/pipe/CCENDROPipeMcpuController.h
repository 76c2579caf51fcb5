// Owns the drivers of the micro-processor units that the configured clients need, by codec set:
// units 0 and 2 serve both codecs, 1 and 3 to 6 H.264 alone, 7 to 10 HEVC alone. A set is created
// once and deleted when its last client has gone.
#pragma once

#include <array>
#include <cstdint>

#include "cendro2/pipe/CCENDROFilterBase.h"
#include "cendro2/pipe/CCendroPipeMcpu.h"

namespace cendro {

class CCENDROPipeMcpuControllerBase : public CCENDROFilterBase {
 public:
  static constexpr size_t kStackSize = 4096;

  using CIOObject::Start;
  virtual int Init(int is_h264) = 0;
  virtual int Start(int is_h264, int alternate_mode, int force_reload) = 0;
  virtual void ResetStatePerActiveClients(unsigned h264_clients, unsigned hevc_clients) = 0;

 protected:
  CCENDROPipeMcpuControllerBase(const char* name, CObject* parent, int priority, bool verbose);
};

class CCENDROPipeMcpuController final : public CCENDROPipeMcpuControllerBase {
 public:
  enum Command : int { kInit = 0x20000000, kStartPipe = 0x20000001 };

  CCENDROPipeMcpuController(const char* name, CObject* parent, int priority, bool verbose);
  ~CCENDROPipeMcpuController() override;

  using CCENDROPipeMcpuControllerBase::Start;
  int Init(int is_h264) override;
  int Start(int is_h264, int alternate_mode, int force_reload) override;
  void ResetStatePerActiveClients(unsigned h264_clients, unsigned hevc_clients) override;
  /// The control value to every unit of the pipe's set of that codec.
  void WriteMCPUCtrl(bool is_h264, uint32_t value);

  /// Null while the unit's set is not created.
  CCendroPipeMcpu* unit(wire::McpuUnit unit) const { return units_[static_cast<uint32_t>(unit)]; }

 protected:
  int CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) override;

 private:
  void McpuInit(bool is_h264);
  void StartCendroPipe(bool is_h264, bool alternate_mode, bool force_reload);
  void Create(wire::McpuUnit unit);
  void Delete(wire::McpuUnit unit);

  bool h264_created_ = false;
  bool hevc_created_ = false;
  std::array<CCendroPipeMcpu*, wire::kMcpuUnits> units_{};
};

}  // namespace cendro
