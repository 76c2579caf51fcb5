// The service table's life cycle. A row that fails a phase is only marked, and gets no more.
#include "zizov/SPU/service/startup.h"

#include <array>
#include <cstring>

#include "kernel/arch/power.h"
#include "kernel/patchbay.h"
#include "zizov/SPU/service/DRAMRunLoopEventSource.h"
#include "zizov/SPU/service/MailboxSharedMemoryEndpoint.h"
#include "zizov/SPU/service/SPUEndpoint.h"
#include "zizov/SPU/service/spu.h"

namespace {

using Row = SPUServiceDescriptor;

constexpr kernel::Patch<uint32_t> kNapEnable{"napE", 1};
constexpr kernel::Patch<uint32_t> kAccelBatchSize{"aclH"};
constexpr kernel::Patch<uint8_t> kCalibrate{"nCal"};

/// Public services, then internal ones: the order in which lookups search.
constinit std::array<Row*, 64> listed{};
constinit size_t listed_count = 0;
constinit bool calibration_requested = false;

bool Send(Row& row, uint32_t opcode, RunLoop& loop) {
  const spu::Status status =
      spu::RunCommand(&row, opcode, spu::operand::LifeCycle{.loop = &loop, .descriptor = &row});
  if (status != spu::kOk) row.flags |= Row::kFailed;
  return status == spu::kOk;
}

void InitPass(RunLoop& loop) {
  uint32_t assigned = 0;
  for (Row& row : spu::ServiceTable()) {
    if (row.has(Row::kFailed)) continue;
    if (row.index == Row::kNoIndex) row.index = spu::wire::kFirstServiceIndex + assigned++;
    Send(row, spu::opcode::kInit, loop);
  }
}

void ProbePass(RunLoop& loop) {
  for (Row& row : spu::ServiceTable()) {
    if (!row.has(Row::kFailed)) Send(row, spu::opcode::kProbe, loop);
  }
}

/// Of rows with one name, those that scored lower than another do not start.
bool LostProbe(const Row& row) {
  for (const Row& other : spu::ServiceTable()) {
    if (!other.has(Row::kFailed) && std::strcmp(other.name, row.name) == 0 &&
        row.probe_score < other.probe_score)
      return true;
  }
  return false;
}

void StartPass(RunLoop& loop) {
  for (Row& row : spu::ServiceTable()) {
    if (row.has(Row::kFailed)) continue;
    if (LostProbe(row)) {
      row.flags |= Row::kFailed;
      continue;
    }
    if (Send(row, spu::opcode::kStart, loop)) row.flags |= Row::kStarted;
  }
  for (const bool internal : {false, true}) {
    for (Row& row : spu::ServiceTable()) {
      if (!row.has(Row::kFailed) && row.has(Row::kInternal) == internal)
        listed.at(listed_count++) = &row;
    }
  }
}

/// The key under which `endpoint` serves `service`, if it does.
std::optional<uint32_t> BindingOf(const SPUEndpoint& endpoint, const Row& service) {
  bool has_bindings = false;
  for (const SPUEndpointBinding& binding : spu::EndpointBindings()) {
    if (binding.key != endpoint.key() || std::strcmp(binding.endpoint, endpoint.name()) != 0)
      continue;
    has_bindings = true;
    if (std::strcmp(binding.service, service.name) == 0) return binding.value;
  }
  if (!has_bindings && std::strcmp(endpoint.name(), service.name) == 0) return service.index;
  return std::nullopt;
}

void Bind(SPUEndpoint& endpoint, Row& service) {
  const std::optional<uint32_t> value = BindingOf(endpoint, service);
  if (!value) return;
  endpoint.adapter().add(service, *value);
  spu::RunCommand(&service, spu::opcode::kEndpointAttached,
                  spu::operand::Endpoint{.endpoint = &endpoint, .value = endpoint.key()});
}

void EndpointPass(RunLoop& loop) {
  for (SPUEndpoint* endpoint = SPUEndpoint::first(); endpoint; endpoint = endpoint->next())
    endpoint->init();
  for (SPUEndpoint* endpoint = SPUEndpoint::first(); endpoint; endpoint = endpoint->next()) {
    for (Row* service : spu::ListedServices()) {
      if (!service->has(Row::kNoEndpoint)) Bind(*endpoint, *service);
    }
    if (endpoint->has(SPUEndpoint::kStartedByOwner)) continue;
    if (endpoint->has(SPUEndpoint::kStartsWithoutWaiting)) {
      endpoint->start(loop);
    } else {
      endpoint->startAndWait(loop);
    }
  }
}

void ReadyPasses(RunLoop& loop) {
  for (Row* service : spu::ListedServices()) Send(*service, spu::opcode::kSystemReady, loop);
  for (Row* service : spu::ListedServices()) {
    if (!service->has(Row::kNoEndpoint)) Send(*service, spu::opcode::kAnnounce, loop);
  }
}

}  // namespace

namespace spu {

std::span<SPUServiceDescriptor* const> ListedServices() { return {listed.data(), listed_count}; }

bool CalibrationRequested() { return calibration_requested; }

void ConstructServices() {
  for (Row& row : ServiceTable()) {
    if (row.create != nullptr) row.object = row.create();
  }
}

}  // namespace spu

void SPU_init(RunLoop& main_loop) {
  spu::dram::AttachSharedSource(main_loop);
  spu::SetEndpointBatchSize("accel", kAccelBatchSize.Read());
  calibration_requested = kCalibrate.Read() != 0;

  InitPass(main_loop);
  ProbePass(main_loop);
  StartPass(main_loop);
  EndpointPass(main_loop);
  ReadyPasses(main_loop);
  SPU_log(spu::kLogInfo, "SPU_init", 305, "===( VUZ IS READY )===");
  if (kNapEnable.Read() != 0) _mrl_power_hold_update(false);
}
