// The ISP engine's global objects (register statics, the server, the clients' shared lists and
// the two saved shadows that bracket a power-down) and the multi-scale back end's one-time set-up.
#include "base/bits.h"
#include "hal/registers.h"
#include "q6isp/IspEngine/CIspEngineClientQ8.h"
#include "q6isp/IspEngine/CIspEngineServerQ8.h"
#include "q6isp/IspEngine/CIspFDRegConfigQ8.h"
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/misc/Q8/CSystemConfiguratorQ8.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {

constexpr char kLogSource[] = "./q6isp/common/misc/Q8/CSystemConfiguratorQ8";

// The engine server's priority and sizes: users, queue lanes, levels and depth.
constexpr PRIORITY kServerPriority = 46;
constexpr uint32_t kServerUsers = 20, kServerLanes = 2, kServerLevels = 4, kServerDepth = 10;
/// The pools that the clients' shared request shadows leave to the default, save and channel
/// shadows.
constexpr uint32_t kPoolsNotShared = 8;

/// The debug register's marks of a restore, per bank, plus the section.
constexpr uint32_t kRestoreMarks[2] = {0x5A06'0300, 0x5A06'0380};
constexpr size_t kDebugRegister = 6;

/// The multi-scale back end's registers.
namespace msbe {
/// The main buffer's DMA block; each plane's block follows at kPlaneBlocks.
inline constexpr uint64_t kDma = 0x2'2B89'41E8;
inline constexpr uint32_t kMainAddress = 0x10, kMainSize = 0x14;
inline constexpr uint32_t kPlaneBlocks[4] = {0, 64, 124, 184};
inline constexpr uint32_t kPlaneEnable = 0x3C, kPlaneAddress = 0x4C, kPlaneSize = 0x50;
/// The five channel words whose three low bits are cleared.
inline constexpr uint32_t kChannelWords[5] = {0x1C, 0x5C, 0x98, 0xD4, 0x110};
inline constexpr uint32_t kChannelModeMask = 0x7;
inline constexpr base::Bit kEnable{0};
/// Addresses are in 64-byte units.
inline constexpr uint32_t kAddressMask = ~uint32_t{0x3F};

inline constexpr uint64_t kFrameSize = 0x2'2B85'8000;
inline constexpr uint64_t kPlaneCount = 0x2'2B85'8004;
inline constexpr uint64_t kFrameWord = 0x2'2B85'8020;
inline constexpr base::Field kWidth{.shift = 0, .width = 13}, kHeight{.shift = 16, .width = 13};
inline constexpr uint32_t kPlaneCountMask = 0x3;

inline constexpr uint64_t kTop0 = 0x2'2B80'0190, kTop1 = 0x2'2B80'0220, kTop2 = 0x2'2B80'0340;
inline constexpr uint32_t kTop0Value = 0x80, kTop1Value = 0, kTop2Value = 1;

inline constexpr uint64_t kStatus0 = 0x2'2B80'0518, kStatus1 = 0x2'2B80'0520;
inline constexpr base::Bit kBusy0{5}, kBusy1{7};
inline constexpr uint32_t kMaxWaits = 20;
}  // namespace msbe

hal::Window At(uint64_t address) { return hal::Window(hal::Address(address)); }

void OrBits(hal::Window window, uint32_t offset, uint32_t bits) {
  window.write32(offset, window.read32(offset) | bits);
}

bool BackEndBusy() {
  return msbe::kBusy0.in(At(msbe::kStatus0).read32(0)) ||
         msbe::kBusy1.in(At(msbe::kStatus1).read32(0));
}

}  // namespace

void CSystemConfiguratorQ8::CreateISPEngine(uint32_t n) {
  CIspHWRegConfigQ8::Init(n, n);
  CIspFDRegConfigQ8::Init(n);
  if (CIspEngineServer::pGlobalInstance == nullptr) {
    CIspEngineServer::pGlobalInstance =
        new CIspEngineServerQ8("IspEngServerQ8", CRoot::Instance(), kServerPriority, kServerUsers,
                               kServerLanes, kServerLevels, kServerDepth);
  }
  CIspEngineClientQ8::InitShared(n - kPoolsNotShared);
  KTraceMarker(KTRACE_EVENT_ISPENGINE_CREATED);
  if (savedShadows[0] == nullptr) savedShadows[0] = new CIspHWRegConfigQ8("STS0", nullptr, 0, 0);
  if (savedShadows[1] == nullptr) savedShadows[1] = new CIspHWRegConfigQ8("STS1", nullptr, 1, 0);
}

void CSystemConfiguratorQ8::DeleteISPEngine() {
  CIspEngineClientQ8::DestroyShared();
  delete CIspEngineServer::pGlobalInstance;
  CIspEngineServer::pGlobalInstance = nullptr;
  CIspFDRegConfigQ8::Destroy();
  for (CIspHWRegConfigQ8*& shadow : savedShadows) {
    delete shadow;
    shadow = nullptr;
  }
  CIspHWRegConfigQ8::Destroy();
}

void CSystemConfiguratorQ8::SaveHWRegConfigs() {
  for (uint32_t s = 0; s < CIspHWRegConfigQ8::kSections; ++s) {
    for (unsigned bank = 0; bank < CIspHWRegConfig::kHardwareBanks; ++bank)
      savedShadows[bank]->CopySectionFrom(CIspHWRegConfig::pHWBank[bank], s, true, true, true);
  }
}

void CSystemConfiguratorQ8::LoadHWRegConfigs() {
  for (uint32_t s = 0; s < CIspHWRegConfigQ8::kSections; ++s) {
    for (unsigned bank = 0; bank < CIspHWRegConfig::kHardwareBanks; ++bank) {
      CEnvironment::instance->LogToGPR(kRestoreMarks[bank] + s, kDebugRegister);
      CIspHWRegConfig::pHWBank[bank]->CopySectionFrom(savedShadows[bank], s, true, true, true);
    }
  }
}

void CSystemConfiguratorQ8::MsBEInit(const sMsBEInitParam* param) {
  if (msBEInitialised) return;
  const hal::Window dma = At(msbe::kDma);
  dma.write32(msbe::kMainAddress, param->mainAddress & msbe::kAddressMask);
  dma.write32(msbe::kMainSize, param->mainSize >> 3);
  OrBits(dma, 0, static_cast<uint32_t>(msbe::kEnable.mask()));
  const uint32_t planes = param->planeCount < 4 ? param->planeCount : 4;
  for (uint32_t i = 0; i < planes; ++i) {
    const hal::Window plane = dma.at(msbe::kPlaneBlocks[i]);
    // The plane registers take the low 32 bits of the bus address.
    plane.write32(msbe::kPlaneAddress,
                  static_cast<uint32_t>(param->planeAddresses[i]) & msbe::kAddressMask);
    plane.write32(msbe::kPlaneSize, param->planeSizes[i] >> (i == 0 ? 3 : 2));
    OrBits(plane, msbe::kPlaneEnable, static_cast<uint32_t>(msbe::kEnable.mask()));
  }
  for (const uint32_t word : msbe::kChannelWords)
    dma.write32(word, dma.read32(word) & ~msbe::kChannelModeMask);
  At(msbe::kFrameSize)
      .write32(0, static_cast<uint32_t>(msbe::kWidth.of(param->width) |
                                        msbe::kHeight.of(param->height)));
  At(msbe::kPlaneCount).write32(0, (param->planeCount - 1) & msbe::kPlaneCountMask);
  At(msbe::kFrameWord).write32(0, 0);
  At(msbe::kTop0).write32(0, msbe::kTop0Value);
  At(msbe::kTop1).write32(0, msbe::kTop1Value);
  At(msbe::kTop2).write32(0, msbe::kTop2Value);
  // One kernel tick a wait, at most twenty.
  bool busy = BackEndBusy();
  for (uint32_t waits = 0; busy && waits < msbe::kMaxWaits; ++waits) {
    KS_delay(0, 1);
    busy = BackEndBusy();
  }
  if (busy) {
    VRN_ERROR("MsBE initialization fail");
    VRN_ASSERT(false);
  }
  msBEInitialised = true;
}
