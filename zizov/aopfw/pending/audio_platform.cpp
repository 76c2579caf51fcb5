// The audio graph's board set-up until the hardware nodes are in the tree: the "audio" run loop
// and the graph objects that need no hardware, the firmware asset and the PCM asset manager.
#include "zizov/SPU/service/spu.h"
#include "zizov/audio/core/Assets.h"
#include "zizov/audio/core/Platform.h"

namespace audio {
namespace {

constexpr size_t kAudioStackBytes = 4096;
constexpr unsigned kAudioPriority = 17;
constexpr uint32_t kAssetMemoryBytes = 2048;

RunLoop* audio_loop = nullptr;
std::byte sAudioAssetMemoryBuffer[kAssetMemoryBytes];

uint32_t PcmResourceIndex(uint32_t type) { return type <= 1 ? type : 0xFFFF; }

}  // namespace

Status Platform::init(NodeList& nodes, NodeList& clientManagers) {
  (void)clientManagers;
  audio_loop = RunLoop::create("audio", nullptr, kAudioStackBytes, kAudioPriority);
  AUDIO_REQUIRE_PTR(audio_loop, kNoResources);
  auto* firmware =
      spu::MakeStatic<VelmoAOPAudioFirmwareAsset>(*spu::MakeStatic<StaticPropertyTable<7>>());
  auto* pcm = spu::MakeStatic<VelmoAOPAudioPCMAssetManager>(
      *spu::MakeStatic<StaticPropertyTable<11>>(spu::MakeStatic<NotificationEntryPool<4>>()),
      PcmResourceIndex);
  SPU_TRY(pcm->setAssetMemory(sAudioAssetMemoryBuffer, kAssetMemoryBytes));
  SPU_TRY(nodes.add(firmware));
  SPU_TRY(nodes.add(pcm));
  return kOk;
}

RunLoop* Platform::workLoop() { return audio_loop; }

}  // namespace audio
