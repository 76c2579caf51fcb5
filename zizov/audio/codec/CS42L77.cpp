/*
 * Drives the codec's 32-bit registers over its bus and keeps its clocks as the clock nodes ask.
 * Register access ends in two multi-register routines that handle byte order; single-register
 * helpers add retries, and masked writes read, merge and write back. Port setup, reference
 * switching and RCO control build on masked writes and run under the codec lock. The clock fields
 * mirror the chip: enableI2CPort loads them from its registers, and later calls use them to skip
 * work already done. A port must be configured before it is enabled, because enabling reads the
 * stored record.
 */
#include "zizov/audio/codec/CS42L77.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "zizov/audio/soc/SoCComponent.h"

namespace audio {
namespace {

namespace reg {
/// Clock config 1 and 2 of port b are at these plus 8 b.
inline constexpr uint32_t kASPClockConfig1 = 0x020004, kASPClockConfig2 = 0x020008;
// A table, since port 0's block lies apart from the others and no single stride reaches all four.
// For example, port 1's first frame-sync register is 0x4B0000 + 0x04 = 0x4B0004.
inline constexpr uint32_t kASPBase[CS42L77ASPBus::kCount] = {0x060000, 0x4B0000, 0x4C0000,
                                                             0x4D0000};
inline constexpr uint32_t kASPControl = 0x00, kASPFsyncControl1 = 0x04, kASPFsyncControl2 = 0x08,
                          kASPDataControl = 0x18;
}  // namespace reg

inline constexpr uint32_t CS42L77_CHIP_DEVID = 0, CS42L77_GLOBAL_BLOCK_EN1 = 0x010000,
                          CS42L77_CCM_MCLK_SRC_SEL = 0x020000, CS42L77_INTC_CODEC_INT = 0x040014;

inline constexpr uint32_t kDeviceId = 0x42A77;
inline constexpr uint32_t CS42L77_GLOBAL_BLOCK_EN1_RCO_EN_Mask = 1u << 6,
                          CS42L77_GLOBAL_BLOCK_EN1_RCO_EN_ENABLED = 1u << 6,
                          CS42L77_GLOBAL_BLOCK_EN1_RCO_EN_DISABLED = 0;
inline constexpr uint32_t kRcoNotReady = 1u << 3;
inline constexpr uint32_t kSelectRco = 1u << 5, kSelectExternalMask = 0x31;
inline constexpr uint32_t kASPEnableMask = 3;
inline constexpr uint32_t kDataControlMask = 0x3F, kDataControlPlain = 0x38,
                          kDataControlSwitched = 0x30, kMostWordCode = 4;
inline constexpr uint32_t kClockConfig1Mask = 0x3FFF3FFF, kDividerNLimit = 0x3FFFFFFF,
                          kDividerMMask = 0x3FFF;
inline constexpr uint32_t kClockConfig2Mask = 7, kClockConfig2LowBit = 1, kClockConfig2BusClock = 6;
inline constexpr uint32_t CS42L77_ASP1_FSYNC_CTRL1_FSYNC_M_Mask = 0x7FFFF,
                          CS42L77_ASP1_FSYNC_CTRL2_FSYNC_N_Mask = 0xFFF;
inline constexpr uint32_t kSupportedRate = 48'000, kFsyncDenominator = 250, kFsyncNumerator = 1;
inline constexpr uint32_t kRcoReadyReads = 100, kRcoReadyPollMicros = 1000;

using AddressType = uint32_t;
using DataType = uint32_t;

/// The reference source that the select register shows.
CS42L77RefClockSource DecodeSource(uint32_t select) {
  // The highest set bit among 5, 4 and 0 decides, and bits 3 to 1 count only under bit 4. So 0x20
  // gives 1 whatever the lower bits hold, 0x18 gives 6, 0x12 gives 5 and 0 gives 2.
  uint32_t source = 2;
  if ((select & (1u << 5)) != 0) {
    source = 1;
  } else if ((select & (1u << 4)) != 0) {
    if ((select & (1u << 3)) != 0) {
      source = (select & (1u << 2)) != 0 ? 7 : 6;
    } else {
      source = (select & (1u << 1)) != 0 ? 5 : 4;
    }
  } else if ((select & 1u) != 0) {
    source = 3;
  }
  // Values 4 to 7 have no enumerator but are valid in an enum with a fixed uint32_t base. They
  // equal none of the sources that can be selected, so a later selection still writes the
  // register.
  return static_cast<CS42L77RefClockSource>(source);
}

}  // namespace

Status CS42L77Bus::setDeviceReady(bool ready) {
  // This is the bus's own lock. BringUpPort already holds the codec lock when it gets here, so the
  // order is codec lock first, bus lock second.
  kernel::LockGuard guard(lock());
  device_ready_ = ready;
  return kOk;
}

bool CS42L77Bus::deviceReady() {
  kernel::LockGuard guard(lock());
  return device_ready_;
}

CS42L77::CS42L77(FourCC identifier, VelmoAOPAudioPropertyTable& table, CS42L77Bus& bus)
    : Peripheral(identifier, identifier, table, bus), bus_(bus) {}

Status CS42L77::setConfig(const void* inConfigData, size_t inConfigDataSize) {
  // The record is taken whole, so the size must be exactly 12 bytes. Until this is called the
  // zeroed record sends words unswapped, one to a write transfer.
  AUDIO_REQUIRE_PTR(inConfigData, kBadArgument);
  AUDIO_REQUIRE(sizeof(mBusDataTransferConfig) == inConfigDataSize, kBadArgument);
  std::memcpy(&mBusDataTransferConfig, inConfigData, sizeof mBusDataTransferConfig);
  return kOk;
}

// Register access.

Status CS42L77::_readRegister(const void* address, size_t addressSize, void* out, size_t size) {
  return _readMultipleRegisters(address, addressSize, out, size);
}

Status CS42L77::_writeRegister(const void* address, size_t addressSize, const void* data,
                               size_t size) {
  return _writeMultipleRegisters(address, addressSize, data, size);
}

Status CS42L77::_readMultipleRegisters(const void* inAddressBuffer, size_t inAddressSize,
                                       void* ioDataBuffer, size_t inDataSize) {
  AUDIO_REQUIRE_PTR(inAddressBuffer, kBadArgument);
  AUDIO_REQUIRE_PTR(ioDataBuffer, kBadArgument);
  // A read size is rounded down to whole words: 10 bytes read 2 words and leave the last 2 bytes
  // alone. Writes refuse such a size instead.
  const size_t inNumberOfWords = inDataSize / sizeof(DataType);
  AUDIO_REQUIRE(!(inNumberOfWords == 0), kBadArgument);
  AUDIO_REQUIRE(!(inAddressSize != sizeof(AddressType)), kBadArgument);
  const bool swap = mBusDataTransferConfig.byteSwap != 0;
  AddressType address;
  std::memcpy(&address, inAddressBuffer, sizeof address);
  if (swap) address = std::byteswap(address);
  const size_t bytes = inNumberOfWords * sizeof(DataType);
  SPU_TRY(transfer(bus_transfer::kRead, &address, sizeof address, ioDataBuffer, bytes));
  if (swap) {
    auto* words = static_cast<std::byte*>(ioDataBuffer);
    for (size_t at = 0; at < bytes; at += sizeof(DataType)) {
      DataType word;
      std::memcpy(&word, words + at, sizeof word);
      word = std::byteswap(word);
      std::memcpy(words + at, &word, sizeof word);
    }
  }
  return kOk;
}

Status CS42L77::_writeMultipleRegisters(const void* inAddressBuffer, size_t inAddressSize,
                                        const void* inDataBuffer, size_t inDataSize) {
  AUDIO_REQUIRE_PTR(inAddressBuffer, kBadArgument);
  AUDIO_REQUIRE_PTR(inDataBuffer, kBadArgument);
  AUDIO_REQUIRE(!(inDataSize == 0), kBadArgument);
  AUDIO_REQUIRE(!((inDataSize % sizeof(DataType)) != 0), kBadArgument);
  AUDIO_REQUIRE(!(inAddressSize != sizeof(AddressType)), kBadArgument);
  // The staging buffer bounds a transfer, whatever the configuration asks for.
  const uint32_t most =
      std::clamp<uint32_t>(mBusDataTransferConfig.maxWordsPerWrite, 1, kMostWordsPerWrite);
  const bool swap = mBusDataTransferConfig.byteSwap != 0;
  AddressType address;
  std::memcpy(&address, inAddressBuffer, sizeof address);
  const auto* source = static_cast<const std::byte*>(inDataBuffer);
  size_t words_left = inDataSize / sizeof(DataType);
  // Splits the data into transfers of at most `most` words. With 20 words, a limit of 16 and a
  // step of 4, it sends 16 words, then 4 words at the address plus 64. The lower clamp of 1
  // matters: a limit of 0 would never reduce words_left.
  while (words_left != 0) {
    const size_t words = std::min<size_t>(words_left, most);
    std::array<DataType, kMostWordsPerWrite> staged;
    std::memcpy(staged.data(), source, words * sizeof(DataType));
    // Swapping is done on copies: the caller's data is const, and address must stay in host order
    // for the step to be added to it.
    AddressType sent = address;
    if (swap) {
      sent = std::byteswap(sent);
      for (size_t i = 0; i < words; ++i) staged[i] = std::byteswap(staged[i]);
    }
    SPU_TRY(transfer(bus_transfer::kWrite, &sent, sizeof sent, staged.data(),
                     words * sizeof(DataType)));
    source += words * sizeof(DataType);
    words_left -= words;
    address += static_cast<AddressType>(words * mBusDataTransferConfig.addressStep);
  }
  return kOk;
}

Status CS42L77::_read32Reg(uint32_t inAddress, uint32_t& ioData, uint32_t inRetryCount) {
  constexpr size_t inDataCount = 1;
  // A retry count of 0 makes no attempt and returns kError. Each failed attempt is logged,
  // including those that a later attempt makes good.
  Status status = kError;
  for (uint32_t attempt = 0; attempt < inRetryCount; ++attempt) {
    status = _readMultipleRegisters(&inAddress, sizeof(AddressType), &ioData,
                                    sizeof(DataType) * inDataCount);
    if (status == kOk) break;
    ExpFailed(__FILE_NAME__, __LINE__, __func__,
              "_transferData(kIODirectionIn, &inAddress, sizeof(AddressType), ioData, "
              "sizeof(DataType) * inDataCount)",
              status);
  }
  return status;
}

Status CS42L77::_write32Reg(uint32_t inAddress, uint32_t inData, uint32_t inRetryCount) {
  constexpr size_t inDataCount = 1;
  Status status = kError;
  for (uint32_t attempt = 0; attempt < inRetryCount; ++attempt) {
    status = _writeMultipleRegisters(&inAddress, sizeof(AddressType), &inData,
                                     sizeof(DataType) * inDataCount);
    if (status == kOk) break;
    ExpFailed(__FILE_NAME__, __LINE__, __func__,
              "_transferData(kIODirectionOut, &inAddress, sizeof(AddressType), inData, "
              "sizeof(DataType) * inDataCount)",
              status);
  }
  return status;
}

// Changes just the masked bits: with 0x35 in the register, mask 7 and value 6, it writes 0x36. The
// read and the write are separate transfers, so callers hold the codec lock to stop another clock
// change from slipping in between and being overwritten.
Status CS42L77::_maskWrite32Reg(uint32_t inAddress, uint32_t inMask, uint32_t inValue) {
  const uint32_t inRetryCount = kRetries;
  uint32_t dataRead = 0;
  AUDIO_EXPECT(_read32Reg(inAddress, dataRead, inRetryCount));
  const uint32_t dataToWrite = (inValue & inMask) | (dataRead & ~inMask);
  AUDIO_EXPECT_AS(_write32Reg(inAddress, dataToWrite, inRetryCount),
                  "_write32Reg(inAddress, dataToWrite, inVerifyWrite, inRetryCount)");
  return kOk;
}

// Serial ports.

Status CS42L77::enableASPBus(uint32_t inASPBus, bool enable) {
  kernel::LockGuard guard(codec_lock_);
  AUDIO_REQUIRE(inASPBus < CS42L77ASPBus::kCount, kBadArgument);
  const uint32_t aspControlRegister = reg::kASPBase[inASPBus] + reg::kASPControl;
  const uint32_t aspControlRegisterMask = kASPEnableMask;
  // Both enable bits are set only if the stored record says the port drives its bus clock.
  // Otherwise, also for a port not yet configured, enabling writes 0 and still returns kOk.
  const uint32_t aspControlRegisterValue =
      enable && mASPBusClockConfig[inASPBus].busClock == 1 ? kASPEnableMask : 0;
  AUDIO_EXPECT(
      _maskWrite32Reg(aspControlRegister, aspControlRegisterMask, aspControlRegisterValue));
  return kOk;
}

Status CS42L77::configureASPBusClock(uint32_t inASPBus,
                                     const CS42L77ASPBusClockConfig& inASPBusClockConfig) {
  kernel::LockGuard guard(codec_lock_);
  AUDIO_REQUIRE(inASPBus < CS42L77ASPBus::kCount, kBadArgument);
  // Stored because enableASPBus later reads busClock from this copy, not from the caller's record.
  mASPBusClockConfig[inASPBus] = inASPBusClockConfig;
  const CS42L77ASPBusClockConfig& config = inASPBusClockConfig;
  if (config.dataWordCode > kMostWordCode) return AUDIO_FAIL(kUnsupported);

  const uint32_t base = reg::kASPBase[inASPBus];
  const uint32_t aspDataControlRegister = base + reg::kASPDataControl;
  const uint32_t aspDataControlRegisterMask = kDataControlMask;
  // The word code is at most 4, so it stays below bit 3. Code 2 gives 0x3A when dataControl is 0
  // and 0x32 otherwise.
  const uint32_t aspDataControlRegisterValue =
      config.dataWordCode | (config.dataControl != 0 ? kDataControlSwitched : kDataControlPlain);
  AUDIO_EXPECT(_maskWrite32Reg(aspDataControlRegister, aspDataControlRegisterMask,
                               aspDataControlRegisterValue));

  // A zero divider is refused before either clock register of the port is written.
  AUDIO_REQUIRE(!(inASPBusClockConfig.mSRDivideN == 0), kBadArgument);
  AUDIO_REQUIRE(!(inASPBusClockConfig.mSRDivideM == 0), kBadArgument);
  const uint32_t aspClockConfig1Register = reg::kASPClockConfig1 + 8 * inASPBus;
  const uint32_t aspClockConfig1RegisterMask = kClockConfig1Mask;
  // N goes to bits 16 to 29 and M to bits 0 to 13, so each keeps 14 bits: N = 1 and M = 2 give
  // 0x00010002.
  const uint32_t aspClockConfig1RegisterValue =
      ((config.mSRDivideN << 16) & kDividerNLimit) | (config.mSRDivideM & kDividerMMask);
  AUDIO_EXPECT(_maskWrite32Reg(aspClockConfig1Register, aspClockConfig1RegisterMask,
                               aspClockConfig1RegisterValue));

  const uint32_t aspClockConfig2Register = reg::kASPClockConfig2 + 8 * inASPBus;
  const uint32_t aspClockConfig2RegisterMask = kClockConfig2Mask;
  // The two parts share no bits, so the sum acts as an OR: both give 7, the bus clock alone 6.
  const uint32_t aspClockConfig2RegisterValue =
      (config.config2LowBit == 1 ? kClockConfig2LowBit : 0) +
      (config.busClock == 1 ? kClockConfig2BusClock : 0);
  AUDIO_EXPECT(_maskWrite32Reg(aspClockConfig2Register, aspClockConfig2RegisterMask,
                               aspClockConfig2RegisterValue));

  // The frame-sync pair written below is constant rather than worked out from the rate, so one
  // rate alone is accepted.
  if (config.sampleRate != kSupportedRate) return AUDIO_FAIL(kUnsupported);
  const uint32_t aspFsyncControl1Register = base + reg::kASPFsyncControl1;
  const uint32_t aspFsyncControl2Register = base + reg::kASPFsyncControl2;
  const uint32_t fsyncDivDenominator = kFsyncDenominator;
  const uint32_t fsyncDivNumerator = kFsyncNumerator;
  AUDIO_EXPECT(_maskWrite32Reg(aspFsyncControl1Register, CS42L77_ASP1_FSYNC_CTRL1_FSYNC_M_Mask,
                               fsyncDivDenominator));
  AUDIO_EXPECT(_maskWrite32Reg(aspFsyncControl2Register, CS42L77_ASP1_FSYNC_CTRL2_FSYNC_N_Mask,
                               fsyncDivNumerator));
  return kOk;
}

// Reference clock.

Status CS42L77::selectRefClockSource(CS42L77RefClockSource source) {
  kernel::LockGuard guard(codec_lock_);
  // The current source may have been read from the chip at bring-up, so a chip already on the
  // wanted source is left untouched.
  if (source == current_source_) return kOk;
  uint32_t mclkSourceSelectionRegisterMask = 0;
  uint32_t mclkSourceSelectionRegisterValue = 0;
  switch (source) {
    case CS42L77RefClockSource::kRCO:
      // The RCO must be running and ready before the codec is switched to it. In the other
      // direction it is stopped only after the switch, so the codec does not lose its reference
      // midway.
      AUDIO_EXPECT(_enableRCO(true));
      mclkSourceSelectionRegisterMask = kSelectRco;
      mclkSourceSelectionRegisterValue = kSelectRco;
      break;
    case CS42L77RefClockSource::kExternal2:
    case CS42L77RefClockSource::kExternal3:
      mclkSourceSelectionRegisterMask = kSelectExternalMask;
      mclkSourceSelectionRegisterValue = 0;
      break;
    default:
      return AUDIO_FAIL(kUnsupported);
  }
  if (const Status status =
          _maskWrite32Reg(CS42L77_CCM_MCLK_SRC_SEL, mclkSourceSelectionRegisterMask,
                          mclkSourceSelectionRegisterValue);
      status != kOk) {
    ExpFailed(__FILE_NAME__, __LINE__, __func__,
              "_maskWrite32Reg(CS42L77_CCM_MCLK_SRC_SEL, mclkSourceSelectionRegisterMask, "
              "mclkSourceSelectionRegisterValue)",
              status);
    if (source == CS42L77RefClockSource::kRCO) (void)_enableRCO(false);
    return status;
  }
  current_source_ = source;
  // The switch has happened: a failure to stop the RCO is logged where it occurs.
  if (source != CS42L77RefClockSource::kRCO && rco_kept_on_ == 0) (void)_enableRCO(false);
  return kOk;
}

Status CS42L77::_enableRCO(bool inEnableRCO) {
  if ((rco_enabled_ != 0) == inEnableRCO) return kOk;
  AUDIO_EXPECT(_maskWrite32Reg(CS42L77_GLOBAL_BLOCK_EN1, CS42L77_GLOBAL_BLOCK_EN1_RCO_EN_Mask,
                               inEnableRCO ? CS42L77_GLOBAL_BLOCK_EN1_RCO_EN_ENABLED
                                           : CS42L77_GLOBAL_BLOCK_EN1_RCO_EN_DISABLED));
  AUDIO_EXPECT(_waitForRCOReady());
  // Recorded last, so after a failed write or a timeout the flag keeps its old value and the next
  // call with the same request tries again.
  rco_enabled_ = inEnableRCO ? 1 : 0;
  return kOk;
}

Status CS42L77::_waitForRCOReady() {
  // The first read is immediate and the other 99 each follow a 1,000 microsecond sleep, so the
  // wait gives up after roughly 99 ms plus bus time. A failed read ends it at once.
  for (uint32_t read = 0; read < kRcoReadyReads; ++read) {
    if (read != 0) SleepMicros(kRcoReadyPollMicros);
    uint32_t codecIntRegisterValue = 0;
    AUDIO_EXPECT(_read32Reg(CS42L77_INTC_CODEC_INT, codecIntRegisterValue));
    if ((codecIntRegisterValue & kRcoNotReady) == 0) return kOk;
  }
  return AUDIO_FAIL(kNotReady);
}

void CS42L77::keepRCOOn() {
  kernel::LockGuard guard(codec_lock_);
  if (rco_kept_on_ != 0) return;
  // The RCO needs starting here because selectRefClockSource may just have stopped it while
  // rco_kept_on_ was 0. Once the flag is set, switching to an external source no longer stops it.
  if (current_source_ != CS42L77RefClockSource::kRCO && rco_enabled_ == 0) (void)_enableRCO(true);
  rco_kept_on_ = 1;
}

// Bringing the port up.

Status CS42L77::_ping() {
  uint32_t deviceID = 0;
  AUDIO_EXPECT(_read32Reg(CS42L77_CHIP_DEVID, deviceID));
  // All of the identity's bits must be there; others may be set too.
  const Status ret = (deviceID & kDeviceId) == kDeviceId ? kOk : kNotReady;
  AUDIO_EXPECT(ret);
  return kOk;
}

// Each field is updated only if its own read succeeds, and a failure is logged without stopping
// the other read. An unread source stays kNone at first, so the next selection does not take it
// for already done.
void CS42L77::_determineCurrentClockSource() {
  uint32_t mclkSrcSelValue = 0;
  if (const Status status = _read32Reg(CS42L77_CCM_MCLK_SRC_SEL, mclkSrcSelValue); status == kOk) {
    current_source_ = DecodeSource(mclkSrcSelValue);
  } else {
    ExpFailed(__FILE_NAME__, __LINE__, __func__,
              "_read32Reg(CS42L77_CCM_MCLK_SRC_SEL, mclkSrcSelValue)", status);
  }
  uint32_t powerBlockState = 0;
  if (const Status status = _read32Reg(CS42L77_GLOBAL_BLOCK_EN1, powerBlockState); status == kOk) {
    rco_enabled_ = (powerBlockState & CS42L77_GLOBAL_BLOCK_EN1_RCO_EN_Mask) != 0 ? 1 : 0;
  } else {
    ExpFailed(__FILE_NAME__, __LINE__, __func__,
              "_read32Reg(CS42L77_GLOBAL_BLOCK_EN1, powerBlockState)", status);
  }
}

// Takes no codec lock itself though it rewrites the clock fields; BringUpPort holds the lock
// around the call. The ready flag is set last, so a chip that does not answer stays not ready and
// the next bring-up tries again.
Status CS42L77::enableI2CPort(bool inEnable) {
  AUDIO_EXPECT(_ping());
  _determineCurrentClockSource();
  AUDIO_EXPECT_AS(bus_.setDeviceReady(inEnable), "_setDeviceReady(inEnable)");
  return kOk;
}

}  // namespace audio
