#include "ombrelfw/bryx/Service/PowerControlService/CPowerControlServiceOmbrelQ8.h"

#include "ombrelfw/bryx/common/Debug/CTraceBuffer.h"
#include "ombrelfw/bryx/common/misc/SysUtil.h"
#include "ombrelfw/wire/engine_model.h"
#include "ombrelfw/wire/task_descriptor.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/mmu.h"

namespace {

constexpr char kLogSource[] = "./bryx/Service/PowerControlService/CPowerControlServiceOmbrelQ8";

namespace dpe = ombrel::dpe;
namespace wire = ombrel::wire;

constexpr uint64_t kPmuWindow = 0x4000;
/// The engine's control group: its enable word, then the four saved words.
constexpr uint32_t kControlEnable = 0x5054, kControlWordsAt = 0x5058;
/// Queue group k: its enable word, then the ten saved words.
constexpr uint32_t kQueueEnable = 0x9050, kQueueWordsAt = 0x9054, kQueueStride = 0x300;
constexpr uint32_t kGroupEnabled = 5;
constexpr uint32_t kDpeOn = 0x11, kDpeOff = 16, kPptOn = 1, kLeeEnable = 1 << 0;
constexpr ePowerDomainId kEngineDomains[] = {
    PowerDomain_Id_Q8_OMBREL_BASE, PowerDomain_Id_Q8_OMBREL_SET1, PowerDomain_Id_Q8_OMBREL_SET2,
    PowerDomain_Id_Q8_OMBREL_SET3};

uint32_t EstimatorOffset(uint64_t address) {
  return static_cast<uint32_t>(address - dpe::kEstimatorBase);
}

uint32_t DomainWord(ePowerDomainId powerDomain) { return wire::kDomainStride * powerDomain; }

}  // namespace

CPowerControlServiceOmbrelQ8::CPowerControlServiceOmbrelQ8(const char* name, CObject* parent)
    : CPowerControlService(name, parent, true) {
  domainOn_.fill(true);
  mDPECounter_table = new uint32_t[dpe::kTotalCounters]();
  VRN_ASSERT_TEXT(mDPECounter_table, "mDPECounter_table");
  engine_ = hal::Window(
      CMMU::instance->MapDevice(hal::BusAddress(wire::kTaskManagerBase), wire::kTaskManagerWindow));
  estimator_ = hal::Window(
      CMMU::instance->MapDevice(hal::BusAddress(dpe::kEstimatorBase), wire::kEstimatorSize));
}

CPowerControlServiceOmbrelQ8::~CPowerControlServiceOmbrelQ8() { delete[] mDPECounter_table; }

hal::Window& CPowerControlServiceOmbrelQ8::Pmu() {
  if (pmuMapped_ != PMUBase()) {
    pmu_ = hal::Window(CMMU::instance->MapDevice(hal::BusAddress(PMUBase()), kPmuWindow));
    pmuMapped_ = PMUBase();
  }
  return pmu_;
}

void CPowerControlServiceOmbrelQ8::CheckDomain(ePowerDomainId powerDomain,
                                               uint32_t powerstatus) const {
  if (domainOn_[powerDomain]) {
    VRN_ASSERT_TEXT(wire::kDomainStateOn == (powerstatus & wire::kDomainStateMask),
                    "0xFF == (powerstatus & 0xFF)");
  } else {
    VRN_ASSERT_TEXT(wire::kDomainStateOff == (powerstatus & wire::kDomainStateMask),
                    "0x00 == (powerstatus & 0xFF)");
  }
}

bool CPowerControlServiceOmbrelQ8::GetPowerStatus(ePowerDomainId powerDomain) {
  VRN_ASSERT_TEXT(Implemented(), "mPowerControlServiceCreated");
  if (PMUBase() == 0) return false;
  VRN_ASSERT(powerDomain >= PowerDomain_Id_Q8_OMBREL_START &&
             powerDomain < PowerDomain_Id_Q8_OMBREL_END);
  CheckDomain(powerDomain, Pmu().read32(DomainWord(powerDomain)));
  TraceLine(*this, "PowerControlGet: Domain: %d status %s", powerDomain,
            domainOn_[powerDomain] ? "on" : "off");
  return domainOn_[powerDomain];
}

int CPowerControlServiceOmbrelQ8::PowerControl(ePowerDomainId powerDomain, bool on) {
  VRN_ASSERT_TEXT(Implemented(), "mPowerControlServiceCreated");
  if (PMUBase() == 0) return 0;
  VRN_ASSERT(powerDomain >= PowerDomain_Id_Q8_OMBREL_START &&
             powerDomain < PowerDomain_Id_Q8_OMBREL_END);
  hal::Window& pmu = Pmu();
  const uint32_t word = DomainWord(powerDomain);
  const uint32_t before = pmu.read32(word);
  TraceLine(*this, "PowerControlSet: Pre-set status: 0x%x, Target %s", before,
            on ? "True" : "False");
  CheckDomain(powerDomain, before);
  const uint64_t start = IspTimeCodeGet();
  if (domainOn_[powerDomain] != on) {
    CountSwitch(on);
    pmu.write32(word, on ? wire::kDomainOn : wire::kDomainOff);
    const uint32_t wanted = on ? wire::kDomainStateOn : wire::kDomainStateOff;
    while ((pmu.read32(word) & wire::kDomainStateMask) != wanted) {
    }
    domainOn_[powerDomain] = on;
  }
  const uint64_t ticksPerMs = uint64_t{IspTimestampFrequency()} * 1000;
  const auto used = static_cast<int>(ticksPerMs ? (IspTimeCodeGet() - start) / ticksPerMs : 0);
  TraceLine(*this, "PowerControlSet: Base %p index %d : 0x%x using %d ms",
            reinterpret_cast<void*>(PMUBase()), powerDomain, pmu.read32(word), used);
  if (on) {
    TraceLine(*this, "PowerControlSet: Domain: %d On %d times, Used %d", powerDomain, SwitchOns(),
              1);
  } else {
    TraceLine(*this, "PowerControlSet: Domain: %d Off %d times, Used %d", powerDomain, SwitchOffs(),
              1);
  }
  return 1;
}

void CPowerControlServiceOmbrelQ8::Reset() {
  domainOn_.fill(true);
  (void)PowerDown();
}

int CPowerControlServiceOmbrelQ8::PowerUp() {
  VRN_ASSERT_TEXT(Implemented(), "mPowerControlServiceCreated");
  if (PMUBase() == 0) {
    TraceLine(*this, "PMU address is not set");
    return 0;
  }
  VRN_ASSERT(false == GetPowerStatus(PowerDomain_Id_Q8_OMBREL_BASE));
  VRN_ASSERT(false == GetPowerStatus(PowerDomain_Id_Q8_OMBREL_SET1));
  VRN_ASSERT(false == GetPowerStatus(PowerDomain_Id_Q8_OMBREL_SET2));
  VRN_ASSERT(false == GetPowerStatus(PowerDomain_Id_Q8_OMBREL_SET3));
  for (const ePowerDomainId domain : kEngineDomains) (void)PowerControl(domain, true);
  RestoreEngineRegisters();
  RestoreCounters();
  return 1;
}

int CPowerControlServiceOmbrelQ8::PowerDown() {
  VRN_ASSERT_TEXT(Implemented(), "mPowerControlServiceCreated");
  if (PMUBase() == 0) {
    TraceLine(*this, "PMU address is not set");
    return 0;
  }
  VRN_ASSERT(true == GetPowerStatus(PowerDomain_Id_Q8_OMBREL_BASE));
  VRN_ASSERT(true == GetPowerStatus(PowerDomain_Id_Q8_OMBREL_SET1));
  VRN_ASSERT(true == GetPowerStatus(PowerDomain_Id_Q8_OMBREL_SET2));
  VRN_ASSERT(true == GetPowerStatus(PowerDomain_Id_Q8_OMBREL_SET3));
  SaveEngineRegisters();
  SaveCounters();
  estimator_.write32(EstimatorOffset(dpe::kDpeControl), kDpeOff);
  estimator_.write32(EstimatorOffset(dpe::kPptControl), 0);
  estimator_.write32(EstimatorOffset(dpe::kLeeControl), 0);
  for (const ePowerDomainId domain : kEngineDomains) (void)PowerControl(domain, false);
  return 1;
}

void CPowerControlServiceOmbrelQ8::SaveEngineRegisters() {
  engine_.write32(kControlEnable, 0);
  for (uint32_t i = 0; i < kControlWords; ++i)
    savedControl_[i] = engine_.read32(kControlWordsAt + 4 * i);
  for (uint32_t k = 0; k < kQueueGroups; ++k) {
    engine_.write32(kQueueEnable + kQueueStride * k, 0);
    for (uint32_t i = 0; i < kQueueWords; ++i)
      savedQueues_[k][i] = engine_.read32(kQueueWordsAt + kQueueStride * k + 4 * i);
  }
}

void CPowerControlServiceOmbrelQ8::RestoreEngineRegisters() {
  for (uint32_t i = 0; i < kControlWords; ++i)
    engine_.write32(kControlWordsAt + 4 * i, savedControl_[i]);
  engine_.write32(kControlEnable, kGroupEnabled);
  for (uint32_t k = 0; k < kQueueGroups; ++k) {
    for (uint32_t i = 0; i < kQueueWords; ++i)
      engine_.write32(kQueueWordsAt + kQueueStride * k + 4 * i, savedQueues_[k][i]);
    engine_.write32(kQueueEnable + kQueueStride * k, kGroupEnabled);
  }
}

template <typename Visit>
void CPowerControlServiceOmbrelQ8::VisitCounters(const dpe::Group& group, size_t& total,
                                                 Visit visit) {
  const uint32_t base = EstimatorOffset(group.base);
  TraceLine(*this, "\33[33m[%s] total_size %d\33[39m", group.name,
            static_cast<int>(group.blocks.size()));
  for (size_t b = 0; b < group.blocks.size(); ++b) {
    const dpe::Block& block = group.blocks[b];
    TraceLine(*this, "\33[35m[%d] size %d\33[39m", static_cast<int>(b), block.count);
    for (uint32_t i = 0; i < block.count; ++i) {
      const uint32_t offset = block.offset + sizeof(uint32_t) * i;
      VRN_ASSERT(total < dpe::kTotalCounters);
      visit(base + offset, mDPECounter_table[total]);
      TraceLine(*this, "[DPE counter][%d] (0x%x) 0x%x", i, offset, mDPECounter_table[total]);
      ++total;
    }
  }
}

void CPowerControlServiceOmbrelQ8::CheckCounterTotal(size_t total) {
  if (total != dpe::kTotalCounters) {
    CLogger::Print("MSG: total DPE counter # does not match!\n");
    VRN_ASSERT(0);
  }
}

void CPowerControlServiceOmbrelQ8::SaveCounters() {
  size_t total = 0;
  for (const dpe::Group& group : dpe::kGroups) {
    estimator_.write32(EstimatorOffset(group.base) + group.enableOffset, 0);
    VisitCounters(group, total, [this](uint32_t counter, uint32_t& saved) {
      saved = estimator_.read32(counter);
    });
  }
  CheckCounterTotal(total);
}

void CPowerControlServiceOmbrelQ8::RestoreCounters() {
  size_t total = 0;
  for (const dpe::Group& group : dpe::kGroups) {
    VisitCounters(group, total, [this](uint32_t counter, const uint32_t& saved) {
      estimator_.write32(counter, saved);
    });
    estimator_.write32(EstimatorOffset(group.base) + group.enableOffset, group.enableValue);
    TraceLine(*this, "\33[33m[%s] enable (0x%x) 0x%x\33[39m", group.name, group.enableOffset,
              group.enableValue);
  }
  CheckCounterTotal(total);
}

void CPowerControlServiceOmbrelQ8::TurnOnDPE() {
  estimator_.write32(EstimatorOffset(dpe::kDpeControl), kDpeOn);
  TraceLine(*this, "[DPE enabled] DPE (0x%lx) 0x%x", static_cast<unsigned long>(dpe::kDpeControl),
            estimator_.read32(EstimatorOffset(dpe::kDpeControl)));
  estimator_.write32(EstimatorOffset(dpe::kPptControl), kPptOn);
  TraceLine(*this, "[DPE enabled] PPT (0x%lx) 0x%x", static_cast<unsigned long>(dpe::kPptControl),
            estimator_.read32(EstimatorOffset(dpe::kPptControl)));
  const uint32_t lee = EstimatorOffset(dpe::kLeeControl);
  estimator_.write32(lee, estimator_.read32(lee) | kLeeEnable);
  TraceLine(*this, "[DPE enabled] LeeControl (0x%lx) 0x%x",
            static_cast<unsigned long>(dpe::kLeeControl), estimator_.read32(lee));
  const dpe::Group& estPerf = dpe::kGroups[dpe::kEstPerfGroup];
  const dpe::Group& pptPerf = dpe::kGroups[dpe::kPptPerfGroup];
  estimator_.write32(EstimatorOffset(estPerf.base) + estPerf.enableOffset, estPerf.enableValue);
  estimator_.write32(EstimatorOffset(pptPerf.base) + pptPerf.enableOffset, pptPerf.enableValue);
}
