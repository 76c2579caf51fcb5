// The board's audio graph: the hardware nodes, the asset holders and the low-power input path
// (the microphones on MCA 0 through their DMA shim, the timer-driven I/O node and its sinks,
// driven by the chain "lpai"). Every object is static and made once, at the controller's init.
#include "zizov/audio/core/Platform.h"

#include "zizov/SPU/board/AOPTarget.h"
#include "zizov/SPU/service/spu.h"
#include "zizov/audio/board/LPAudioInput.h"
#include "zizov/audio/board/SpeakerAmps.h"
#include "zizov/audio/board/devices.h"
#include "zizov/audio/codec/AD5860.h"
#include "zizov/audio/codec/CS42L77Nodes.h"
#include "zizov/audio/core/Assets.h"
#include "zizov/audio/core/Chain.h"
#include "zizov/audio/io/EventIO.h"
#include "zizov/audio/io/Sinks.h"
#include "zizov/audio/soc/MCANodes.h"
#include "zizov/audio/soc/ShimDevice.h"
#include "zizov/wire/audio_soc.h"

namespace audio {
namespace {

namespace ap = audio_property;
namespace soc = spu::audio_soc;

constexpr size_t kAudioStackBytes = 4096;
constexpr unsigned kAudioPriority = 17;
constexpr uint32_t kAssetMemoryBytes = 2048;

constexpr uint32_t kInputRate = 16'000, kInputChannels = 4, kBytesPerChannel = 2;
constexpr StreamDescription kInputFormat{.formatCode = kFormatPcmLinear,
                                         .sampleRate = kInputRate,
                                         .channelCount = kInputChannels,
                                         .mBytesPerChannel = kBytesPerChannel};
constexpr uint32_t kAudioBufferBytes = 3584;
constexpr uint32_t kRecordBytes = kAudioBufferBytes + 56;
constexpr uint32_t kSlotBytes = 3620, kSlots = 4;
constexpr uint32_t kHistoryElementBytes = 128, kHistoryElements = 512;
constexpr uint32_t kPeriodMs = 20;

/// Clock trees: MCA 0 (the codec's master clock and the microphones) and MCA 1 (haptics), each
/// with a 12 MHz master clock from the crystal and frame sync from it.
constexpr MCAClockTreeConfig kClockTrees[] = {MCAClockTreeConfig(0), MCAClockTreeConfig(1)};
constexpr uint32_t kMicClockTree = 0;
constexpr uint32_t kCodecClockTree = 0, kHapticsClockTree = 1;
/// Data trees: the four microphones on MCA 0's receiver A.
constexpr MCADataTreeConfig kDataTrees[] = {{.slotCount = kInputChannels}};
constexpr uint32_t kMicDataTree = 0;

/// All four microphones, the third for the voice trigger and the first for the history.
constexpr AOPChannelControl kInitialChannelControl{.availableChannels = 0x0F,
                                                   .requestedChannels = 0x0F,
                                                   .voiceTriggerChannels = 4,
                                                   .historyChannels = 1};

constexpr ShimChannelConfig kMicChannelConfig{.mode = 0, .channelSelector = 0};
constexpr DMAFIFOConfig kMicFifoConfig{.mode = 0, .level = 8};

/// The codec's bus: 32-bit registers four addresses apart, eight words a write, sent most
/// significant byte first.
constexpr CS42L77BusDataTransferConfig kCodecTransferConfig{
    .addressStep = 4, .maxWordsPerWrite = 8, .byteSwap = 1, .unused = {}};
/// The codec's ASP 2 clocks the speaker path at 48 kHz, driving its bus clock.
constexpr uint32_t kCodecASPBus = 2;
constexpr CS42L77ASPBusClockConfig kCodecASPClock{.sampleRate = 48'000,
                                                  .mSRDivideN = 1,
                                                  .mSRDivideM = 250,
                                                  .carried = 0,
                                                  .busClock = 1,
                                                  .config2LowBit = 0,
                                                  .dataControl = 0,
                                                  .dataWordCode = 3};
/// Both clock nodes act from "pwrd" up; below it the codec runs on its RCO.
constexpr FourCC kCodecClockRequiredState = state::kPowered;

RunLoop* audio_loop = nullptr;
alignas(4) std::byte sAudioBuffer[kAudioBufferBytes];
std::byte live_record[kRecordBytes];
std::byte packet_ring[kSlotBytes * kSlots];
std::byte history_storage[kHistoryElementBytes * kHistoryElements];
std::byte sAudioAssetMemoryBuffer[kAssetMemoryBytes];

template <int kInstance, size_t kDescriptors = 30>
VelmoAOPAudioPropertyTable& Table() {
  return *spu::MakeStatic<StaticPropertyTable<kDescriptors>, kInstance>(
      spu::MakeStatic<NotificationEntryPool<4>, kInstance>());
}

template <size_t kCapacity, int kInstance>
AudioNodeList& List(std::initializer_list<VelmoAOPAudioNode*> nodes) {
  auto* list = spu::MakeStatic<FixedNodeVector<VelmoAOPAudioNode, kCapacity>, kInstance>();
  for (VelmoAOPAudioNode* node : nodes) AUDIO_PANIC_IF(list->add(node) != kOk);
  return *list;
}

uint32_t PcmResourceIndex(uint32_t type) { return type <= 1 ? type : 0xFFFF; }

Status SetFormat(VelmoAOPAudioNode& node, uint32_t id) {
  return node.setProperty(id, &kInputFormat, sizeof kInputFormat);
}

VelmoAOPAudioTrelkMCA& MCADriver() {
  mrl_register_window* const handles[] = {&board::Mca(0), &board::Mca(1)};
  return *spu::MakeStatic<VelmoAOPAudioTrelkMCA>(&AudioClockGenWindow(), handles,
                                                 std::span<mrl_register_window* const>{},
                                                 kClockTrees, kDataTrees);
}

/// Its window is known once the set-up has mapped the block.
VelmoAOPAudioDMAComponentFIFOK4417& MicFifo() {
  return *spu::MakeStatic<VelmoAOPAudioDMAComponentFIFOK4417>(hal::Window{}, false, 0);
}

MCAInputDevice& MicInput(VelmoAOPAudioMCABase& driver) {
  auto* channel = spu::MakeStatic<VelmoAOPAudioDMAComponentShimChannel>(&board::MicChannel(), 0);
  auto* fifo = &MicFifo();
  const MCAInputDevice::Path path{.shimChannel = channel,
                                  .shimChannelConfig = &kMicChannelConfig,
                                  .shimFifo = fifo,
                                  .shimFifoConfig = &kMicFifoConfig};
  return *spu::MakeStatic<MCAInputDevice>(Code("mca0"), Table<10, 24>(), &driver, kMicClockTree,
                                          kMicDataTree, path, kBytesPerChannel, kInputChannels);
}

/// Rows 25 to 30: the input path, linked and configured.
Status AddInputPath(NodeList& nodes, NodeList& clientManagers, VelmoAOPAudioMCABase& driver) {
  MCAInputDevice& mic = MicInput(driver);
  auto* history_packer = spu::MakeStatic<DataPacker, 0>(8, 2, 1, 2);
  auto* trigger_packer = spu::MakeStatic<DataPacker, 1>(8, 2, 4, 2);
  auto* history = spu::MakeStatic<VelmoAOPAudioLocalCircularBuffer>(
      history_storage, kHistoryElementBytes, kHistoryElements, history_packer);
  AudioNodeList& to_sinks = List<1, 0>({});
  AudioNodeList& from_mic = List<1, 1>({&mic});
  auto* mbx0 =
      spu::MakeStatic<VelmoAOPAudioMailbox>(Code("mbx0"), Table<11>(), to_sinks, live_record,
                                            kRecordBytes, kAudioBufferBytes, Code("in0 "), history);
  auto* kesl =
      spu::MakeStatic<VelmoAOPDataCallback>(Code("kesl"), Table<12>(), to_sinks, packet_ring,
                                            sizeof packet_ring, kSlotBytes, trigger_packer);
  auto* rms = spu::MakeStatic<VelmoAOPAudioRMSDevice>(Code("rms "), Table<13>(), to_sinks);
  AudioNodeList& sinks = List<3, 2>({kesl, rms, mbx0});
  auto* io0 = spu::MakeStatic<VelmoAOPAudioTimerEventIO>(
      Code("in0 "), Table<14>(), sinks, from_mic, sAudioBuffer, kAudioBufferBytes, 1, kPeriodMs);
  SPU_TRY(to_sinks.add(io0));
  AudioNodeList& up = List<5, 3>({&mic, io0, mbx0, kesl, rms});
  AudioNodeList& down = List<5, 4>({io0, &mic, mbx0, kesl, rms});
  const LPAudioInput::Path path{.micInput = &mic,
                                .io = io0,
                                .mailbox = mbx0,
                                .callback = kesl,
                                .rms = rms,
                                .historyPacker = history_packer,
                                .voiceTriggerPacker = trigger_packer};
  auto* sInputController = spu::MakeStatic<LPAudioInput>(Table<15, 15>(), up, &down, path,
                                                         kInputFormat, kInitialChannelControl);
  io0->setChain(sInputController);
  io0->setForwardsChannelControl(true);

  SPU_TRY(SetFormat(mic, ap::kDownstreamFormatProperty));
  SPU_TRY(SetFormat(*io0, ap::kDownstreamFormatProperty));
  for (VelmoAOPAudioNode* node :
       {static_cast<VelmoAOPAudioNode*>(io0), static_cast<VelmoAOPAudioNode*>(mbx0),
        static_cast<VelmoAOPAudioNode*>(kesl), static_cast<VelmoAOPAudioNode*>(rms)})
    SPU_TRY(SetFormat(*node, ap::kUpstreamFormatProperty));
  SPU_TRY(io0->setProperty32(io_property::kSupportsListeningOnGestureProp, 1));

  AUDIO_PANIC_IF(clientManagers.add(sInputController) != kOk);
  for (VelmoAOPAudioNodeBase* node :
       std::initializer_list<VelmoAOPAudioNodeBase*>{&mic, io0, mbx0, kesl, rms, sInputController})
    AUDIO_PANIC_IF(nodes.add(node) != kOk);
  return kOk;
}

}  // namespace

Status Platform::init(NodeList& nodes, NodeList& clientManagers) {
  audio_loop = RunLoop::create("audio", nullptr, kAudioStackBytes, kAudioPriority);
  AUDIO_REQUIRE_PTR(audio_loop, kNoResources);
  VelmoAOPAudioMCABase& driver = MCADriver();

  static constinit const std::byte kNoConfig{};
  auto* shimDriver = spu::MakeStatic<VelmoAOPAudioDMAComponentShim>(&board::AudioShim());
  auto* sShim = spu::MakeStatic<ShimDevice>(Code("shim"), Table<1>(), shimDriver, &kNoConfig);
  auto* sTrelkFirmwareAsset =
      spu::MakeStatic<VelmoAOPAudioFirmwareAsset>(*spu::MakeStatic<StaticPropertyTable<7>>());
  auto* sCarvishMCLKMCA =
      spu::MakeStatic<MCALumet12MCLKDevice, 0>(Code("mck0"), Table<2>(), &driver, kCodecClockTree);
  auto* sHapticsMCLKMCA = spu::MakeStatic<MCALumet12MCLKDevice, 1>(Code("mck1"), Table<3>(),
                                                                   &driver, kHapticsClockTree);
  auto* sPCMAssetManager = spu::MakeStatic<VelmoAOPAudioPCMAssetManager>(
      *spu::MakeStatic<StaticPropertyTable<11>>(spu::MakeStatic<NotificationEntryPool<4>>()),
      PcmResourceIndex);
  auto* sActuatorHall = spu::MakeStatic<AD5860Device>(Code("sknt"), Code("hall"), Table<4>(),
                                                      spu::io_device::kHaptics);
  auto* sCodecBus = spu::MakeStatic<CS42L77Bus>(
      spu::MakeStatic<SpuIODevicePeripheralBus>(spu::io_device::kCodec));
  auto* sCodec = spu::MakeStatic<CS42L77>(Code("codc"), Table<5>(), *sCodecBus);
  AUDIO_EXPECT(sCodec->setConfig(&kCodecTransferConfig, sizeof kCodecTransferConfig));
  auto* sCarvishMclkIntNode = spu::MakeStatic<CS42L77MclkIntNode>(Code("cmck"), Table<6>(), *sCodec,
                                                                  CS42L77RefClockSource::kExternal2,
                                                                  kCodecClockRequiredState);
  auto* sCarvishASP2Clock = spu::MakeStatic<CS42L77ASPClockNode>(
      Code("asp2"), Table<7>(), *sCodec, kCodecASPBus, kCodecASPClock, kCodecClockRequiredState);
  const board::SpeakerAmps amps = board::MakeSpeakerAmps(*sPCMAssetManager);
  for (VelmoAOPAudioNodeBase* node : std::initializer_list<VelmoAOPAudioNodeBase*>{
           sShim, sTrelkFirmwareAsset, sCarvishMCLKMCA, sHapticsMCLKMCA, sPCMAssetManager, amps.btm,
           amps.arc, sActuatorHall, sCodec, sCarvishMclkIntNode, sCarvishASP2Clock})
    AUDIO_PANIC_IF(nodes.add(node) != kOk);
  // The codec's master clock alone: its MCA clock, then the codec's reference.
  AudioNodeList& codecClockNodes = List<2, 5>({sCarvishMCLKMCA, sCarvishMclkIntNode});
  AudioNodeList& codecClockDown = List<2, 6>({sCarvishMclkIntNode, sCarvishMCLKMCA});
  auto* sAPCodecMclkIntManager = spu::MakeStatic<VelmoAOPAudioSequenceChain>(
      Code("acmm"), Table<8, 15>(), codecClockNodes, &codecClockDown);
  AUDIO_PANIC_IF(nodes.add(sAPCodecMclkIntManager) != kOk);
  AUDIO_PANIC_IF(clientManagers.add(sAPCodecMclkIntManager) != kOk);
  // The bottom speaker: the codec's clocks and its serial port, the haptics master clock, then the
  // amplifier; the clips of both amplifiers come from the PCM asset manager.
  AudioNodeList& speakerNodes = List<5, 20>(
      {sCarvishMCLKMCA, sCarvishMclkIntNode, sCarvishASP2Clock, sHapticsMCLKMCA, amps.btm});
  AudioNodeList& speakerDown = List<5, 21>(
      {amps.btm, sHapticsMCLKMCA, sCarvishASP2Clock, sCarvishMclkIntNode, sCarvishMCLKMCA});
  auto* sBtmSpeakerMgr = spu::MakeStatic<VelmoAOPAudioSequenceChain, 22>(
      Code("apac"), Table<20, 15>(), speakerNodes, &speakerDown);
  AUDIO_PANIC_IF(nodes.add(sBtmSpeakerMgr) != kOk);
  AUDIO_PANIC_IF(clientManagers.add(sBtmSpeakerMgr) != kOk);
  for (VelmoAOPAudioNode* amp : {amps.arc, amps.btm})
    (void)sPCMAssetManager->registerPropertyChangeNotificationFor(amp->getIdentifier(),
                                                                  pcm_property::kAssetLoad);

  AUDIO_PANIC_IF(!(0 == (reinterpret_cast<uint64_t>(sAudioBuffer) & 0x3)));
  SPU_TRY(AddInputPath(nodes, clientManagers, driver));
  AUDIO_EXPECT(sPCMAssetManager->setAssetMemory(sAudioAssetMemoryBuffer, kAssetMemoryBytes));
  if (board::device_init() != kOk) return AUDIO_FAIL(kInternal);
  MicFifo().setRegisters(board::MicFifoRegisters().registers());
  return kOk;
}

RunLoop* Platform::workLoop() { return audio_loop; }

}  // namespace audio
