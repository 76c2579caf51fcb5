// Power control of the chips that switch the engine's domains themselves: domains 1 to 4 through
// the power manager's words (base + 8 d), with the engine registers and DPE counters that the
// domains lose saved before they go off and written back once they are on again. Only the
// execution loop's task powers the engine up and down; it is idle before a power-down.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "hal/registers.h"
#include "ombrelfw/bryx/Service/PowerControlService/CPowerControlService.h"
#include "ombrelfw/bryx/Service/PowerControlService/dpe_groups.h"

/// `ePowerDomainId`.
enum ePowerDomainId : uint32_t {
  PowerDomain_Id_Q8_OMBREL_START = 0,
  PowerDomain_Id_Q8_OMBREL_BASE = 1,
  PowerDomain_Id_Q8_OMBREL_SET1 = 2,
  PowerDomain_Id_Q8_OMBREL_SET2 = 3,
  PowerDomain_Id_Q8_OMBREL_SET3 = 4,
  PowerDomain_Id_Q8_OMBREL_END = 5,
};

class CPowerControlServiceOmbrelQ8 final : public CPowerControlService {
 public:
  static constexpr size_t kControlWords = 4, kQueueGroups = 8, kQueueWords = 10;

  CPowerControlServiceOmbrelQ8(const char* name, CObject* parent);
  ~CPowerControlServiceOmbrelQ8() override;

  void Reset() override;
  int PowerUp() override;
  int PowerDown() override;
  void TurnOnDPE() override;

  bool GetPowerStatus(ePowerDomainId powerDomain);
  /// 1 when the domain is in the target state, 0 without the power manager's address.
  int PowerControl(ePowerDomainId powerDomain, bool on);

 private:
  hal::Window& Pmu();
  void CheckDomain(ePowerDomainId powerDomain, uint32_t status) const;
  void SaveEngineRegisters();
  void RestoreEngineRegisters();
  void SaveCounters();
  void RestoreCounters();
  /// Traces the group and each of its blocks, and hands `visit` each counter's offset in the
  /// estimator's window with its place in the saved table, tracing it after the visit.
  template <typename Visit>
  void VisitCounters(const ombrel::dpe::Group& group, size_t& total, Visit visit);
  static void CheckCounterTotal(size_t total);

  uint32_t savedControl_[kControlWords] = {};
  uint32_t savedQueues_[kQueueGroups][kQueueWords] = {};
  std::array<bool, PowerDomain_Id_Q8_OMBREL_END> domainOn_;
  uint32_t* mDPECounter_table = nullptr;
  hal::Window engine_;
  hal::Window estimator_;
  hal::Window pmu_;
  uint64_t pmuMapped_ = 0;
};
