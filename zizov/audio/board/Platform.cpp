// The board's audio graph: the hardware nodes, the asset holders and the low-power input path
// (the microphones on MCA 0 through their DMA shim, the timer-driven I/O node and its sinks,
// driven by the chain "lpai"). Every object is static and made once, at the controller's init.
#include "zizov/audio/core/Platform.h"

#include <cstdlib>

#include "kernel/dev/wire/interrupt_id.h"
#include "zizov/SPU/board/AOPTarget.h"
#include "zizov/SPU/service/spu.h"
#include "zizov/audio/board/LPAudioInput.h"
#include "zizov/audio/board/SpeakerAmps.h"
#include "zizov/audio/board/devices.h"
#include "zizov/audio/board/trelk_firmware.h"
#include "zizov/audio/codec/AD5860.h"
#include "zizov/audio/codec/CS42L77Nodes.h"
#include "zizov/audio/core/Assets.h"
#include "zizov/audio/core/Chain.h"
#include "zizov/audio/io/EventIO.h"
#include "zizov/audio/io/Sinks.h"
#include "zizov/audio/soc/MCANodes.h"
#include "zizov/audio/soc/ShimDevice.h"
#include "zizov/audio/trelk/TrelkDevice.h"
#include "zizov/audio/trelk/TrelkParkingDevice.h"
#include "zizov/audio/trelk/TrelkThreads.h"
#include "zizov/wire/audio_soc.h"
#include "zizov/wire/trelk.h"

namespace audio {
namespace {

namespace ap = audio_property;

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
constexpr FourCC kCodecClockRequiredState = AudioNodeStates::kStatePowered;

RunLoop* audio_loop = nullptr;
alignas(4) std::byte sAudioBuffer[kAudioBufferBytes];
std::byte live_record[kRecordBytes];
std::byte packet_ring[kSlotBytes * kSlots];
std::byte history_storage[kHistoryElementBytes * kHistoryElements];
std::byte sAudioAssetMemoryBuffer[kAssetMemoryBytes];

/// A node's table, with room for every property that its set-up and the audio path give it and
/// two more: only ids that a host invents take blocks from the heap.
template <int kInstance, size_t kDescriptors>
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
  return *spu::MakeStatic<MCAInputDevice>(Code("mca0"), Table<10, 20>(), &driver, kMicClockTree,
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
      spu::MakeStatic<VelmoAOPAudioMailbox>(Code("mbx0"), Table<11, 20>(), to_sinks, live_record,
                                            kRecordBytes, kAudioBufferBytes, Code("in0 "), history);
  auto* kesl =
      spu::MakeStatic<VelmoAOPDataCallback>(Code("kesl"), Table<12, 21>(), to_sinks, packet_ring,
                                            sizeof packet_ring, kSlotBytes, trigger_packer);
  auto* rms = spu::MakeStatic<VelmoAOPAudioRMSDevice>(Code("rms "), Table<13, 23>(), to_sinks);
  AudioNodeList& sinks = List<3, 2>({kesl, rms, mbx0});
  auto* io0 =
      spu::MakeStatic<VelmoAOPAudioTimerEventIO>(Code("in0 "), Table<14, 19>(), sinks, from_mic,
                                                 sAudioBuffer, kAudioBufferBytes, 1, kPeriodMs);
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

  AUDIO_ADD_NODES(clientManagers, "inChains", {{"sInputController", sInputController}});
  AUDIO_ADD_NODES(nodes, "inNodes",
                  {{"sMicInputMCA", &mic},
                   {"io0", io0},
                   {"mbx0", mbx0},
                   {"kesl", kesl},
                   {"rms", rms},
                   {"sInputController", sInputController}});
  return kOk;
}

/// The co-processor's memories per core, in words: {-, C and D, B, A, -}.
constexpr TrelkCoreMemory kTrelkCores[] = {{0x20, 0x80, 0x80, 0, 1},
                                           {0x20, 0x1800, 0xC00, 0x1000, 3}};
/// The co-processor node's identifier and class.
constexpr FourCC kTrelkId = Code("trlk");
/// Trelk-W misc: the frame generator's set-up and two mux entries, this board's choice.
constexpr uint32_t kFrameGenMuxNum[] = {0, 1};
constexpr uint32_t kFrameGenMuxVal[] = {1, 2};
constexpr TrelkWMiscConfig kTrelkWMiscConfig{.frameGenConfig = 0x10,
                                             .frameGenTiming16 = 0x100,
                                             .frameGenTiming8 = 0x10,
                                             .numFrameGenMuxWrites = 2,
                                             .FrameGenMuxNum = kFrameGenMuxNum,
                                             .FrameGenMuxVal = kFrameGenMuxVal};
constexpr TrelkFrameParameters kTrelkFrame{.a = 0x40, .b = 0x20, .c = 2, .d = 0x10};
constexpr TrelkManagerDeviceK4417::ReleaseWrite kTrelkRelease{
    .enabled = true, .index = 24, .value = 0};
constexpr uint32_t kTrelkFifoInterrupt = kernel::wire::ExternalInterrupt(spu::trelk::kFifoLine);
constexpr DMAFIFOConfig kDataFifoConfig{.mode = 2, .level = 0};
constexpr TrelkFIFOConfig kHapticsTrelkFifo{.depth = 1}, kDebugTrelkFifo{.depth = 8};
constexpr TrelkParkingDevice::Config kParking{
    .port = spu::trelk::kParkingPort,
    .statusIndex = spu::trelk::kParkingStatusPort,
    .mTimeOutTimeUs = base::Micros(77'000),
    .interrupt = kernel::wire::ExternalInterrupt(spu::trelk::kParkingLine)};

/// The data threads' DMA FIFOs, made once: haptics on side 1, its debug copy on side 0. Their
/// windows are known once the set-up has mapped them.
VelmoAOPAudioDMAComponentFIFOK4417* MakeDataFifo(uint32_t index) {
  if (index == 0)
    return spu::MakeStatic<VelmoAOPAudioDMAComponentFIFOK4417, 1>(hal::Window{}, true, 2);
  return spu::MakeStatic<VelmoAOPAudioDMAComponentFIFOK4417, 2>(hal::Window{}, false, 0);
}

/// The nodes that the haptics' chains share with other uses.
struct HapticsShared {
  VelmoAOPAudioNode* shim;
  VelmoAOPAudioFirmwareAsset* firmware;
  VelmoAOPAudioNode* codecMclkMca;
  VelmoAOPAudioNode* hapticsMclkMca;
  VelmoAOPAudioNode* codecMclk;
  VelmoAOPAudioNode* codecAsp2;
  VelmoAOPAudioNode* hall;
  VelmoAOPAudioNode* actuatorAmp;
};

struct HapticsGraph {
  VelmoAOPAudioNodeBase* edtConfig;
  TrelkManagerDeviceK4417* trelk;
  MCALumet12Device* mca;
  TrelkThreadDevice* controller;
  TrelkDataThreadDevice* dataThread;
  TrelkDataThreadDevice* debugDataThread;
  TrelkParkingDevice* parking;
  VelmoAOPAudioDMAComponentFIFOK4417* dataFifo;
  VelmoAOPAudioDMAComponentFIFOK4417* debugDataFifo;
  VelmoAOPAudioSequenceChain* transport;
  VelmoAOPAudioSequenceChain* control;
  VelmoAOPAudioSequenceChain* debugTransport;
  VelmoAOPAudioSequenceChain* debugControl;
  VelmoAOPAudioSequenceChain* parkingClient;
};

template <size_t kCapacity, int kInstance>
VelmoAOPAudioSequenceChain* Chain(FourCC id, std::initializer_list<VelmoAOPAudioNode*> up) {
  AudioNodeList& nodes = List<kCapacity, kInstance>(up);
  auto* down = spu::MakeStatic<FixedNodeVector<VelmoAOPAudioNode, kCapacity>, kInstance + 1>();
  for (size_t i = up.size(); i > 0; --i) AUDIO_PANIC_IF(down->add(up.begin()[i - 1]) != kOk);
  return spu::MakeStatic<VelmoAOPAudioSequenceChain, kInstance>(id, Table<kInstance, 9>(), nodes,
                                                                down);
}

TrelkDataThreadDevice* DataThread(FourCC id, int table, uint32_t port, uint32_t fifo, uint8_t side,
                                  const TrelkFIFOConfig& trelkFifo, uint32_t index,
                                  VelmoAOPAudioDMAComponentFIFOK4417* dmaFifo) {
  auto& misc = board::TrelkWMisc();
  const TrelkDataThreadDevice::Fifos fifos{
      .fifoConfig = &kDataFifoConfig,
      .fifoDriver = dmaFifo,
      .trelkFifoConfig = &trelkFifo,
      .trelkFifoDriver = index == 0 ? spu::MakeStatic<VelmoAOPAudioTrelkFIFOComponent, 0>(
                                          &misc, side, fifo, kTrelkFifoInterrupt)
                                    : spu::MakeStatic<VelmoAOPAudioTrelkFIFOComponent, 1>(
                                          &misc, side, fifo, kTrelkFifoInterrupt)};
  VelmoAOPAudioPropertyTable& t = table == 0 ? Table<40, 18>() : Table<41, 18>();
  return index == 0 ? spu::MakeStatic<TrelkDataThreadDevice, 0>(id, t, &board::TrelkWindow(), port,
                                                                fifo, side, fifos)
                    : spu::MakeStatic<TrelkDataThreadDevice, 1>(id, t, &board::TrelkWindow(), port,
                                                                fifo, side, fifos);
}

/// Rows 0, 2, 4, 7 and 15 to 21 and 24 of the graph.
HapticsGraph MakeHaptics(VelmoAOPAudioMCABase& driver, const HapticsShared& s) {
  HapticsGraph g{};
  g.edtConfig =
      spu::MakeStatic<VelmoAOPAudioNodeBase>(Code("edtC"), Code("edt "), Table<42, 7>(), false);
  auto* misc = spu::MakeStatic<VelmoAOPAudioTrelkWMiscComponent>(&board::TrelkWMisc(), kTrelkFrame);
  g.trelk = spu::MakeStatic<TrelkManagerDeviceK4417>(kTrelkId, Table<43, 24>(), s.firmware,
                                                     &board::TrelkWindow(), kTrelkCores,
                                                     &kTrelkWMiscConfig, misc, kTrelkRelease);
  g.mca =
      spu::MakeStatic<MCALumet12Device>(Code("mca1"), Table<44, 20>(), &driver, kHapticsClockTree,
                                        std::span<const uint32_t>{}, std::span<const uint32_t>{});
  g.controller =
      spu::MakeStatic<TrelkThreadDevice>(Code("hptc"), Table<45, 18>(), &board::TrelkWindow(), 92);
  g.dataFifo = MakeDataFifo(0);
  g.debugDataFifo = MakeDataFifo(1);
  g.dataThread = DataThread(Code("hpdt"), 0, 91, 2, 1, kHapticsTrelkFifo, 0, g.dataFifo);
  g.debugDataThread = DataThread(Code("hddt"), 1, 89, 0, 0, kDebugTrelkFifo, 1, g.debugDataFifo);
  // The actuator's amplifier joins "prkC" and "aphc" after the hall sensor.
  g.parkingClient =
      Chain<11, 50>(Code("prkC"), {s.hapticsMclkMca, s.codecMclkMca, s.codecMclk, s.codecAsp2,
                                   s.hall, s.actuatorAmp, g.controller, g.trelk, s.shim, g.mca});
  g.parking = spu::MakeStatic<TrelkParkingDevice>(Code("prkN"), Table<46, 19>(),
                                                  &board::TrelkWindow(), g.parkingClient, kParking);
  g.transport = Chain<8, 52>(Code("aph "), {g.dataThread, s.hapticsMclkMca, s.codecMclkMca,
                                            s.codecMclk, s.codecAsp2, g.trelk, s.shim, g.mca});
  g.debugTransport =
      Chain<9, 54>(Code("aphd"), {g.debugDataThread, s.hapticsMclkMca, s.codecMclkMca, s.codecMclk,
                                  s.codecAsp2, g.trelk, s.shim, g.mca});
  g.control = Chain<12, 56>(Code("aphc"),
                            {s.hapticsMclkMca, s.codecMclkMca, s.codecMclk, s.codecAsp2, s.hall,
                             s.actuatorAmp, g.controller, g.trelk, s.shim, g.mca, g.parking});
  g.debugControl = Chain<6, 58>(
      Code("ahdc"), {s.hapticsMclkMca, s.codecMclkMca, s.codecMclk, g.trelk, s.shim, g.mca});
  return g;
}

/// The image is built straight into the asset's own storage, which the store then takes as it
/// stands: the heap never holds a copy of it.
Status StoreTrelkFirmware(VelmoAOPAudioFirmwareAsset& sTrelkFirmwareAsset) {
  const std::span image = sTrelkFirmwareAsset.storage().first<board::kTrelkFirmwareBytes>();
  board::WriteTrelkFirmware(image);
  const Status status =
      sTrelkFirmwareAsset.setProperty(firmware_property::kFirmware, image.data(), image.size());
  AUDIO_REFUSE_AS(status != kOk,
                  "sTrelkFirmwareAsset.setProperty(FirmwareAssetProperties::kFirmware, "
                  "Z7v_SunmirFWm9_SunmirFWm9_mrlbin, Z7v_SunmirFWm9_SunmirFWm9_mrlbin_len)",
                  status);
  return kOk;
}

}  // namespace

Status Platform::init(NodeList& nodes, NodeList& clientManagers) {
  audio_loop = RunLoop::create("audio", nullptr, kAudioStackBytes, kAudioPriority);
  AUDIO_REQUIRE_PTR(audio_loop, kNoResources);
  VelmoAOPAudioMCABase& driver = MCADriver();

  static constinit const std::byte kNoConfig{};
  auto* shimDriver = spu::MakeStatic<VelmoAOPAudioDMAComponentShim>(&board::AudioShim());
  auto* sShim = spu::MakeStatic<ShimDevice>(Code("shim"), Table<1, 18>(), shimDriver, &kNoConfig);
  auto* sTrelkFirmwareAsset =
      spu::MakeStatic<VelmoAOPAudioFirmwareAsset>(*spu::MakeStatic<StaticPropertyTable<11>, 1>());
  auto* sCarvishMCLKMCA = spu::MakeStatic<MCALumet12MCLKDevice, 0>(Code("mck0"), Table<2, 20>(),
                                                                   &driver, kCodecClockTree);
  auto* sHapticsMCLKMCA = spu::MakeStatic<MCALumet12MCLKDevice, 1>(Code("mck1"), Table<3, 20>(),
                                                                   &driver, kHapticsClockTree);
  auto* sPCMAssetManager = spu::MakeStatic<VelmoAOPAudioPCMAssetManager>(
      *spu::MakeStatic<StaticPropertyTable<11>>(spu::MakeStatic<NotificationEntryPool<4>>()),
      PcmResourceIndex);
  auto* sActuatorHall = spu::MakeStatic<AD5860Device>(Code("sknt"), Code("hall"), Table<4, 19>(),
                                                      spu::io_device::kHaptics);
  auto* sCodecBus = spu::MakeStatic<CS42L77Bus>(
      spu::MakeStatic<SpuIODevicePeripheralBus>(spu::io_device::kCodec));
  auto* sCodec = spu::MakeStatic<CS42L77>(Code("codc"), Table<5, 20>(), *sCodecBus);
  AUDIO_EXPECT(sCodec->setConfig(&kCodecTransferConfig, sizeof kCodecTransferConfig));
  auto* sCarvishMclkIntNode = spu::MakeStatic<CS42L77MclkIntNode>(
      Code("cmck"), Table<6, 18>(), *sCodec, CS42L77RefClockSource::kExternal2,
      kCodecClockRequiredState);
  auto* sCarvishASP2Clock =
      spu::MakeStatic<CS42L77ASPClockNode>(Code("asp2"), Table<7, 18>(), *sCodec, kCodecASPBus,
                                           kCodecASPClock, kCodecClockRequiredState);
  // The codec's master clock alone: its MCA clock, then the codec's reference.
  AudioNodeList& codecClockNodes = List<2, 5>({sCarvishMCLKMCA, sCarvishMclkIntNode});
  AudioNodeList& codecClockDown = List<2, 6>({sCarvishMclkIntNode, sCarvishMCLKMCA});
  auto* sAPCodecMclkIntManager = spu::MakeStatic<VelmoAOPAudioSequenceChain>(
      Code("acmm"), Table<8, 9>(), codecClockNodes, &codecClockDown);
  // The bottom speaker: the codec's clocks and its serial port, the haptics master clock, then the
  // amplifier; the clips of both amplifiers come from the PCM asset manager.
  const board::SpeakerAmps amps = board::MakeSpeakerAmps(*sPCMAssetManager);
  AudioNodeList& speakerNodes = List<5, 20>(
      {sCarvishMCLKMCA, sCarvishMclkIntNode, sCarvishASP2Clock, sHapticsMCLKMCA, amps.btm});
  AudioNodeList& speakerDown = List<5, 21>(
      {amps.btm, sHapticsMCLKMCA, sCarvishASP2Clock, sCarvishMclkIntNode, sCarvishMCLKMCA});
  auto* sBtmSpeakerMgr = spu::MakeStatic<VelmoAOPAudioSequenceChain, 22>(
      Code("apac"), Table<20, 9>(), speakerNodes, &speakerDown);

  // The haptics: the co-processor, its threads and parking, and the chains that drive them.
  const HapticsShared shared{.shim = sShim,
                             .firmware = sTrelkFirmwareAsset,
                             .codecMclkMca = sCarvishMCLKMCA,
                             .hapticsMclkMca = sHapticsMCLKMCA,
                             .codecMclk = sCarvishMclkIntNode,
                             .codecAsp2 = sCarvishASP2Clock,
                             .hall = sActuatorHall,
                             .actuatorAmp = amps.arc};
  const HapticsGraph haptics = MakeHaptics(driver, shared);

  AUDIO_ADD_NODES(nodes, "sGlobalNodeList",
                  {{"sEdtConfigNode", haptics.edtConfig},
                   {"sShim", sShim},
                   {"sTrelk", haptics.trelk},
                   {"sTrelkFirmwareAsset", sTrelkFirmwareAsset},
                   {"sHapticsMCA", haptics.mca},
                   {"sCarvishMCLKMCA", sCarvishMCLKMCA},
                   {"sHapticsMCLKMCA", sHapticsMCLKMCA},
                   {"sHapticsController", haptics.controller},
                   {"sPCMAssetManager", sPCMAssetManager},
                   {"sBtmSpeakerAmp", amps.btm},
                   {"sActuatorAmp", amps.arc},
                   {"sActuatorHall", sActuatorHall},
                   {"sCodec", sCodec},
                   {"sCarvishMclkIntNode", sCarvishMclkIntNode},
                   {"sCarvishASP2Clock", sCarvishASP2Clock},
                   {"sHapticsDataThread", haptics.dataThread},
                   {"sHapticDebugDataThread", haptics.debugDataThread},
                   {"sTrelkParking", haptics.parking},
                   {"sHapticsTransportManager", haptics.transport},
                   {"sHapticsControlManager", haptics.control},
                   {"sHapticDebugTransportManager", haptics.debugTransport},
                   {"sHapticDebugControlManager", haptics.debugControl},
                   {"sBtmSpeakerMgr", sBtmSpeakerMgr},
                   {"sAPCodecMclkIntManager", sAPCodecMclkIntManager},
                   {"sParkingClientManager", haptics.parkingClient}});
  AUDIO_ADD_NODES(clientManagers, "mClientManagers",
                  {{"sAPCodecMclkIntManager", sAPCodecMclkIntManager},
                   {"sBtmSpeakerMgr", sBtmSpeakerMgr},
                   {"sHapticsTransportManager", haptics.transport},
                   {"sHapticsControlManager", haptics.control},
                   {"sHapticDebugTransportManager", haptics.debugTransport},
                   {"sHapticDebugControlManager", haptics.debugControl},
                   {"sParkingClientManager", haptics.parkingClient}});
  for (VelmoAOPAudioNode* amp : {amps.arc, amps.btm})
    (void)sPCMAssetManager->registerPropertyChangeNotificationFor(amp->getIdentifier(),
                                                                  pcm_property::kAssetLoad);

  AUDIO_PANIC_IF(!(0 == (reinterpret_cast<uint64_t>(sAudioBuffer) & 0x3)));
  SPU_TRY(AddInputPath(nodes, clientManagers, driver));
  SPU_TRY(StoreTrelkFirmware(*sTrelkFirmwareAsset));
  AUDIO_EXPECT_AS(
      sPCMAssetManager->setAssetMemory(sAudioAssetMemoryBuffer, kAssetMemoryBytes),
      "sPCMAssetMemoryManager.init(sAudioAssetMemoryBuffer, kAudioAssetMemoryBufferSize)");
  AUDIO_REFUSE_AS(board::device_init() != kOk, "device_init()", kInternal);
  MicFifo().setRegisters(board::MicFifoRegisters().registers());
  for (VelmoAOPAudioDMAComponentFIFOK4417* fifo : {haptics.dataFifo, haptics.debugDataFifo}) {
    const uint32_t i = fifo == haptics.dataFifo ? 0 : 1;
    fifo->setRegisters(board::TrelkDataFifo(i).registers());
    fifo->setCoprocessorWindow(board::TrelkWindow().registers());
  }
  return kOk;
}

RunLoop* Platform::workLoop() { return audio_loop; }

}  // namespace audio
