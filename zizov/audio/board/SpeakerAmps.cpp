// The amplifiers' board data. "btm " drives the bottom speaker from the first amplifier power
// level up; "arc " is enabled only when powered. The brown-out record of "arc " is this board's
// choice.
#include "zizov/audio/board/SpeakerAmps.h"

#include "zizov/SPU/board/AOPTarget.h"
#include "zizov/SPU/service/spu.h"
#include "zizov/audio/amp/CS35L27Lumet12Device.h"
#include "zizov/audio/core/states.h"

namespace audio::board {
namespace {

using Row = CS35L27Lumet12Device::StateMapRow;

// Both directions use this width, and the second numbers of the transmit entries are multiples of
// it: 0 and 16 for "arc ", 96 = 6 * 16 and 112 = 7 * 16 for "btm ". A change here means working
// those positions out again.
constexpr uint8_t kSlotBits = 16;
constexpr uint8_t kSenseVoltage = 24, kSenseCurrent = 25;

// Its receive entry starts at 0 where that of "btm " starts at 16, so the two records can't be
// swapped or shared.
constexpr CS35L27AmpConfig kArcConfig{.identifier = Code("arc "),
                                      .mDefaultAudioInputSource = 0,
                                      .pcmAnalogGain = 15,
                                      .pcmVolume = 0,
                                      .pcmControl = {0, 0, 0},
                                      .dreGain = 0,
                                      .pdmVolume = 0,
                                      .pdmControl = {0, 0, 1},
                                      .multiDeviceSync = 0,
                                      .rxSlotWidth = kSlotBits,
                                      .txSlotWidth = kSlotBits,
                                      .mRxChannelConfig = {{0}, {0}},
                                      .mTxChannelConfig = {{kSenseVoltage, 0}, {kSenseCurrent, 16}},
                                      .tempWarnVolumeSelect = 0};
// With 16-bit slots the transmit entries cover 96 to 111 and 112 to 127, clear of the 0 to 31 that
// "arc " takes. Keep the four ranges apart when moving one.
constexpr CS35L27AmpConfig kBtmConfig{
    .identifier = Code("btm "),
    .mDefaultAudioInputSource = 0,
    .pcmAnalogGain = 15,
    .pcmVolume = 2045,
    .pcmControl = {0, 0, 1},
    .dreGain = 0,
    .pdmVolume = 0,
    .pdmControl = {0, 0, 1},
    .multiDeviceSync = 0x19,
    .rxSlotWidth = kSlotBits,
    .txSlotWidth = kSlotBits,
    .mRxChannelConfig = {{16}, {0}},
    .mTxChannelConfig = {{kSenseVoltage, 96}, {kSenseCurrent, 112}},
    .tempWarnVolumeSelect = 1};
constexpr CS35L27AmpClassGConfig kArcClassG{
    .identifier = Code("arc "), .a = 10, .b = 9, .c = 0, .d = 7};
// Holds the same four values as the record of "arc "; it is separate because each record carries
// its amplifier's identifier.
constexpr CS35L27AmpClassGConfig kBtmClassG{
    .identifier = Code("btm "), .a = 10, .b = 9, .c = 0, .d = 7};
constexpr CS35L27AmpVpbrConfig kArcBrownOut{.identifier = Code("arc "),
                                            .threshold = 0x0C0A,
                                            .thresholdHigh = 0x06,
                                            .fields = {2, 3, 1, 0x10, 2, 1}};

// There is no row for kUpToPreWarm1 or kDownToPreWarm0, so the levels run 1, 3 on the way up and
// 1, 0 on the way down; level 2 never occurs.
constexpr Row kArcStateMap[] = {{change::kUpToPreWarm0, 1},
                                {change::kUpToPowered, 3},
                                {change::kDownToPreWarm1, 1},
                                {change::kDownToIdle, 0}};
// Has a row for each step, so the levels run 1, 2, 3 and back 2, 1, 0.
constexpr Row kBtmStateMap[] = {{change::kUpToPreWarm0, 1},   {change::kUpToPreWarm1, 2},
                                {change::kUpToPowered, 3},    {change::kDownToPreWarm1, 2},
                                {change::kDownToPreWarm0, 1}, {change::kDownToIdle, 0}};

/// An amplifier's table: what its set-up and playback give it, and two more.
template <int kInstance, size_t kDescriptors>
VelmoAOPAudioPropertyTable& AmpTable() {
  // Both amplifiers use the pool type NotificationEntryPool<2>, so kInstance alone tells their
  // pools apart; the table types already differ by kDescriptors. Give each amplifier its own
  // number.
  return *spu::MakeStatic<StaticPropertyTable<kDescriptors>, kInstance>(
      spu::MakeStatic<NotificationEntryPool<2>, kInstance>());
}

}  // namespace

// The two Setup records are locals, but the configuration records they point to have static
// storage, so those pointers stay valid after the return. Keep the records at namespace scope.
SpeakerAmps MakeSpeakerAmps(VelmoAOPAudioPCMAssetManager& pcmAssets) {
  const CS35L27Lumet12Device::Setup btm{.identifier = Code("btm "),
                                        .ampConfig = &kBtmConfig,
                                        .classGConfig = &kBtmClassG,
                                        .vpbrConfig = nullptr,
                                        .stateMap = kBtmStateMap,
                                        .aspBusNumber = spu::io_device::kSecondAmplifier,
                                        .memoryPlaybackResourceId = 1};
  // The numbering runs two ways: "arc " is the first amplifier with playback resource 0, yet it is
  // made below as instance 1, while "btm " is the second with resource 1 and instance 0.
  const CS35L27Lumet12Device::Setup arc{.identifier = Code("arc "),
                                        .ampConfig = &kArcConfig,
                                        .classGConfig = &kArcClassG,
                                        .vpbrConfig = &kArcBrownOut,
                                        .stateMap = kArcStateMap,
                                        .aspBusNumber = spu::io_device::kFirstAmplifier,
                                        .memoryPlaybackResourceId = 0};
  return {.btm = spu::MakeStatic<CS35L27Lumet12Device, 0>(btm, AmpTable<0, 28>(), pcmAssets),
          .arc = spu::MakeStatic<CS35L27Lumet12Device, 1>(arc, AmpTable<1, 27>(), pcmAssets)};
}

}  // namespace audio::board
