// The chip's 4 KB shared memory: the PAC firmware (calibration of the current monitor, then the
// amplifier's program), the PAC's enable and brown-out threshold, and the memory-playback clip
// placed behind the program, described to the chip and triggered.
#include <algorithm>
#include <cstring>

#include "zizov/audio/amp/CS35L27Amp.h"
#include "zizov/audio/soc/SoCComponent.h"
#include "zizov/wire/speaker_amp.h"

namespace audio {
namespace {

namespace amp = VelmoAOPAudioAmpDeviceProperties;
namespace chip = spu::speaker_amp;

constexpr uint32_t kCalibrationMillis = 40;
constexpr uint32_t kCalibrationAttempts = 1;
constexpr uint32_t CS35L27_4KB_SHARED_MEMORY_COUNT = chip::kSharedMemoryWords;
constexpr uint32_t kRegisterSizeInBytes = 4;
constexpr uint32_t kVelmoAOPAudioBitDepth_8 = 8;
/// Words of silence written at a time.
constexpr uint32_t kSilenceRunWords = 50;
constexpr uint32_t kLoadStateWriting = 4, kLoadStateLoaded = 7, kLoadStateFailed = 0xFFFFFFFF;
constexpr uint32_t kPacControlBits = 0x5;  // Enable and reset.
// Width code in bits 0 to 2, sample count less one in bits 8 to 19. The field ends at 4,096
// samples, which is also what 4 KB holds at one byte a sample.
constexpr uint32_t kSampleDataMask = 0xFFF07;

// A rate that is not listed takes 0x0C without an error, so a new rate needs its own case.
uint32_t RateCode(uint32_t hertz) {
  switch (hertz) {
    case 16'000:
      return 0x48;
    case 12'000:
      return 0x04;
    case 8'000:
      return 0x44;
    default:
      return 0x0C;
  }
}

uint32_t WidthCode(uint32_t bits) {
  switch (bits) {
    case 8:
      return 1;
    case 12:
      return 2;
    case 24:
      return 5;
    default:  // 16 bits and any other depth.
      return 3;
  }
}

// Word source for writeEach(), which hands its context over untyped: it must point to a
// PACFirmwareSection.
uint32_t SectionWord(const void* section, uint32_t index) {
  return static_cast<const PACFirmwareSection*>(section)->mData(index);
}

uint32_t Zero(const void*, uint32_t) { return 0; }

}  // namespace

// Calibration comes first because both images are loaded into the same shared memory and the
// amplifier's program has to be the one left there. A failed calibration is logged and does not
// stop the program from being loaded.
Status CS35L27Amp::_calibrateAndLoadFirmware() {
  const Status calibration = _calibrateIMON();
  if (calibration != kOk)
    AUDIO_LOG("%s::%s() failed to do calibration after %d retries [errorCode: 0x%x]", getName(),
              __func__, kCalibrationAttempts, calibration);
  const std::span<const PACFirmwareSection> firmware = AmplifierFirmware(getIdentifier());
  AUDIO_EXPECT_AS(_loadPACFirmware(firmware.data(), static_cast<uint32_t>(firmware.size())),
                  "_loadPACFirmware(fwSections, fwSectionCount)");
  AUDIO_EXPECT(_configPACFirmware());
  SPU_TRY(read(chip::kPacRevision, &mCurrentFW));
  // The calibration's error is returned only now, with the program loaded and its revision read,
  // but before the PAC is started on it. The caller sees a failure and can repeat the whole
  // sequence.
  if (calibration != kOk) return calibration;
  AUDIO_EXPECT(_enablePAC(true));
  return kOk;
}

Status CS35L27Amp::_calibrateIMON() {
  const std::span<const PACFirmwareSection> firmware = CalibrationFirmware();
  AUDIO_EXPECT_AS(_loadPACFirmware(firmware.data(), static_cast<uint32_t>(firmware.size())),
                  "_loadPACFirmware(sWendleIMONFirmware, 1)");
  AUDIO_EXPECT(_enablePAC(true, false));
  // The status is read once, without polling, so a calibration that takes longer than this wait
  // counts as failed.
  SleepMillis(kCalibrationMillis);
  uint32_t status = 0;
  SPU_TRY(read(chip::kVpbrPacInt6, &status));
  // The two bits are independent and can both be set, so completion alone does not mean success.
  const bool calibrationComplete = chip::kCalibrationComplete.in(status);
  const bool calibrationFailed = chip::kCalibrationFailed.in(status);
  AUDIO_REQUIRE(calibrationComplete, kError);
  AUDIO_REQUIRE(!(calibrationFailed), kError);
  AUDIO_EXPECT(_enablePAC(false, false));
  return kOk;
}

Status CS35L27Amp::_loadPACFirmware(const PACFirmwareSection* inFirmwareSections,
                                    uint32_t inFirmwareSectionCount) {
  AUDIO_REQUIRE_PTR(inFirmwareSections, kBadArgument);
  AUDIO_REFUSE(inFirmwareSectionCount == 0, kBadArgument);
  bool programSeen = false;
  for (uint32_t i = 0; i < inFirmwareSectionCount; ++i) {
    const PACFirmwareSection* fwSection = &inFirmwareSections[i];
    // Only the first section of this name sets the clip's position; further ones are written like
    // the rest.
    if (!programSeen && std::strcmp(fwSection->mSectionName, "PAC_PRAM") == 0) {
      programSeen = true;
      // Keeps the free-space subtraction in _configureGPIMemoryPlayback() from wrapping below
      // zero. A program of exactly this size leaves no room for a clip.
      AUDIO_REQUIRE(fwSection->mSectionSizeWords <= CS35L27_4KB_SHARED_MEMORY_COUNT, kBadArgument);
      // The clip starts at the first word behind the program: 683 words put it at byte offset
      // 2,732 and leave 341 words, or 1,364 bytes.
      mMpbStartWord = fwSection->mSectionSizeWords;
      setValue(amp::kPacProgramBytes, fwSection->mSectionSizeWords * kRegisterSizeInBytes);
    }
    AUDIO_EXPECT_AS(registers().writeEach(fwSection->mSectionStartAddress, fwSection, SectionWord,
                                          fwSection->mSectionSizeWords, false),
                    "_writeMultipleRegisters(fwSection->mSectionStartAddress, fwSection->mData, "
                    "fwSection->mSectionSizeWords)");
  }
  return kOk;
}

Status CS35L27Amp::_enablePAC(bool enable, bool reset) {
  const uint32_t enabled = chip::kPacEnable.of(enable);
  SPU_TRY(maskWrite(chip::kPacControl1, kPacControlBits, enabled, false));
  // The write above has cleared the reset bit, so this one takes it from 0 to 1: enabling moves
  // the two bits through 0x1 to 0x5. Without the reset argument the bit stays 0.
  if (reset)
    SPU_TRY(
        maskWrite(chip::kPacControl1, kPacControlBits, enabled | chip::kPacReset.mask(), false));
  // The stall bit is the inverse of enable; when enabling, it is released only after the control
  // bits are set.
  SPU_TRY(maskWrite(chip::kPacControl3, chip::kPacStall.mask(), chip::kPacStall.of(!enable)));
  return kOk;
}

Status CS35L27Amp::_configPACFirmware() {
  // Until a threshold has been written, the chip's own setting is left untouched.
  if (thresholdWritten_ == 0) return kOk;
  // Updates are switched off while the threshold changes and on again once it is written.
  SPU_TRY(maskWrite(chip::kVpbrPacUpdateEnable, 1, 0));
  SPU_TRY(write(chip::kVpbrPacThreshold, value(amp::kVpbrPacThld)));
  SPU_TRY(maskWrite(chip::kVpbrPacUpdateEnable, 1, 1));
  return kOk;
}

Status CS35L27Amp::_triggerMemoryPlayback() {
  // The flag is set at the end of _enableGPIMemoryPlayback(); before that a trigger is refused and
  // no register is written.
  AUDIO_REQUIRE(mMemoryPlaybackEnabled, kUnsupported);
  SPU_TRY(
      maskWrite(chip::kMpbTriggerControl2, chip::kTrigger.mask(), chip::kTrigger.mask(), false));
  return kOk;
}

Status CS35L27Amp::_configureGPIMemoryPlayback(const VelmoAOPAudioPCMResource* inPCMResource,
                                               bool configureOnly) {
  // The lambda gathers the early returns, so that a failure at any step reaches the failed load
  // state below, even when only configuring.
  const Status status = [&]() -> Status {
    AUDIO_REQUIRE_PTR(inPCMResource, kBadArgument);
    const VelmoAOPAudioPCMResource::Fields& fields = inPCMResource->fields();
    // A depth under 8 bits gives 0 here, hence the guard against dividing by it. An incomplete
    // last sample is not counted: 11 bytes at 16 bits are 5 samples.
    const uint32_t bytesPerSample = fields.sampleDepth / kVelmoAOPAudioBitDepth_8;
    const uint64_t dataSamples =
        bytesPerSample == 0 ? 0 : inPCMResource->getBufferSize() / bytesPerSample;
    const uint64_t mpNumberOfTotalSamples = dataSamples + fields.postSilence;
    if (fields.preSilence != 0)
      AUDIO_LOG("%s PreSilenceFrameCnt(%zu) will be ignored", getName(),
                static_cast<size_t>(fields.preSilence));
    AUDIO_REQUIRE(mpNumberOfTotalSamples > 0, kBadArgument);
    const uint64_t availableSharedMemorySize = CS35L27_4KB_SHARED_MEMORY_COUNT - mMpbStartWord;
    AUDIO_REQUIRE_AS((availableSharedMemorySize * kRegisterSizeInBytes) >=
                         (mpNumberOfTotalSamples * bytesPerSample),
                     "(availableSharedMemorySize * kRegisterSizeInBytes) >= "
                     "(mpNumberOfTotalSamples * (inPCMResource->getBitDepth() / "
                     "kVelmoAOPAudioBitDepth_8))",
                     kBadArgument);
    // The clip's last word holds its last 1 to 3 bytes whole: it must lie inside the memory too.
    const uint64_t writtenBytes =
        (inPCMResource->getBufferSize() + 3) / 4 * 4 + fields.postSilence * bytesPerSample;
    // Stricter than the check above. With 1,364 bytes free, a 16-bit clip of 1,361 bytes and one
    // silent frame passes there as 681 samples, 1,362 bytes, but is refused here, as it needs
    // 1,364 + 2 = 1,366.
    AUDIO_REQUIRE(availableSharedMemorySize * kRegisterSizeInBytes >= writtenBytes, kBadArgument);
    const uint32_t location = chip::kSharedMemory + kRegisterSizeInBytes * mMpbStartWord;
    SPU_TRY(maskWrite(chip::kMpbCount, chip::kMpbCountField.mask(), fields.loopCount));
    SPU_TRY(
        maskWrite(chip::kMpbSampleRate, chip::kMpbRateCode.mask(), RateCode(fields.sampleRate)));
    // The chip takes the count less one, so a total of zero has to be refused earlier. 10 bytes at
    // 16 bits and 3 silent frames make 8 samples: 7 << 8 | 3.
    const uint32_t sampleData =
        static_cast<uint32_t>(chip::kMpbWidthCode.of(WidthCode(fields.sampleDepth)) |
                              chip::kMpbSamplesLessOne.of(mpNumberOfTotalSamples - 1));
    SPU_TRY(maskWrite(chip::kMpbSampleData, kSampleDataMask, sampleData));
    SPU_TRY(maskWrite(chip::kMpbSampleLocation, 0xFFFFFFFF, location));
    setValue(amp::kPlaybackDataSize,
             static_cast<uint32_t>(mpNumberOfTotalSamples * bytesPerSample));
    // Here the chip knows the clip's place and format, but no data has been written and the load
    // state is unchanged.
    if (configureOnly) return kOk;
    setValue(amp::kPlaybackLoadState, kLoadStateWriting);
    AUDIO_EXPECT(_writeClip(*inPCMResource, bytesPerSample));
    setValue(amp::kPlaybackLoadState, kLoadStateLoaded);
    return kOk;
  }();
  if (status != kOk) setValue(amp::kPlaybackLoadState, kLoadStateFailed);
  return status;
}

// Does no bounds check of its own: the caller must have checked that data and silence fit behind
// the program.
Status CS35L27Amp::_writeClip(const VelmoAOPAudioPCMResource& resource, uint32_t bytesPerSample) {
  const auto* data = static_cast<const std::byte*>(resource.dataPointer());
  const auto size = static_cast<uint32_t>(resource.getBufferSize());
  const uint32_t wholeWords = size / kRegisterSizeInBytes;
  const uint32_t remainder = size % kRegisterSizeInBytes;
  uint32_t at = chip::kSharedMemory + kRegisterSizeInBytes * mMpbStartWord;
  for (uint32_t done = 0; done < wholeWords;) {
    uint32_t words[kSilenceRunWords];
    // The stack buffer limits a run to 50 words: a clip of 1,000 bytes is 250 words and goes out
    // in five runs.
    const uint32_t n = std::min(wholeWords - done, kSilenceRunWords);
    std::memcpy(words, data + kRegisterSizeInBytes * done, kRegisterSizeInBytes * n);
    SPU_TRY(writeWords(at, words, n, true));
    at += kRegisterSizeInBytes * n;
    done += n;
  }
  if (remainder != 0) {
    // Starting from zero pads the tail: of 10 bytes, the last 2 fill the low half of this word and
    // the upper half is silence.
    uint32_t last = 0;
    std::memcpy(&last, data + kRegisterSizeInBytes * wholeWords, remainder);
    SPU_TRY(write(at, last));
    at += kRegisterSizeInBytes;
  }
  const uint64_t postSilence = resource.fields().postSilence;
  uint64_t silenceWords = postSilence * bytesPerSample / kRegisterSizeInBytes;
  if (postSilence % 4 > 4 - remainder) ++silenceWords;
  // The address has already moved past the last data word, padded or not, so the silence follows
  // without a gap.
  while (silenceWords > 0) {
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(silenceWords, kSilenceRunWords));
    AUDIO_EXPECT_AS(registers().writeEach(at, this, Zero, n, true),
                    "_writeMultipleRegisters(startAddress, silenceBuffer, numberOfWords, true)");
    at += kRegisterSizeInBytes * n;
    silenceWords -= n;
  }
  return kOk;
}

Status CS35L27Amp::_enableGPIMemoryPlayback() {
  if (mMemoryPlaybackEnabled != 0) return kOk;
  SPU_TRY(maskWrite(chip::kMpbTriggerControl1, chip::kGpiTriggerEnable.mask(),
                    chip::kGpiTriggerEnable.mask()));
  SPU_TRY(maskWrite(chip::kGpiStandbyConfig, chip::kStandbyGpiEnable.mask(),
                    chip::kStandbyGpiEnable.mask()));
  AUDIO_EXPECT_AS(_enablePowerBlock(chip::block::kMemoryPlayback, true),
                  "_enablePowerBlock(PowerBlock::MemorPlayback, true)");
  SPU_TRY(maskWrite(chip::kGlobalOverrides, chip::kPlaybackOverride.mask(),
                    chip::kPlaybackOverride.mask()));
  // Set last, so that an attempt which fails part way leaves it at 0 and the next call repeats
  // every step; once set, further calls return at once.
  mMemoryPlaybackEnabled = 1;
  return kOk;
}

}  // namespace audio
