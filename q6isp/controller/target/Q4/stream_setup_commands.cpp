// The two-channel layer's set-up commands of a stream: data files, the slave and capture
// processing modes, manual control, VHDR and the vision resize paths. Each stores what the later
// configuration reads and hands the rest to its filter's setter, whose result it answers.
//
// A data file must lie wholly in the host window before it is wired; one that does not answers -1
// and moves nothing. A multiple load answers the OR of every entry's results.
#include <algorithm>

#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/common/imageflow/flow_line.h"
#include "q6isp/controller/target/Q4/CDSControllerQ4.h"
#include "q6isp/controller/target/Q4/q4_rows_stream.h"
#include "q6isp/controller/target/Q4/stream_math.h"
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/Algorithm/CAFilterBase.h"
#include "q6isp/wire/buffer_pool_commands.h"
#include "vrn/buffer/CBufferPoolDynamic.h"
#include "vrn/link/host_memory.h"
#include "vrn/os/mmu.h"

namespace q6isp::controller {
namespace {

/// The MMU's tags for a single and a multiple data-file load.
constexpr size_t kDataFileTag = 0x1662;
constexpr size_t kMultipleDataFileTag = 0x1678;
/// Cache attribute of a wired data file.
constexpr size_t kDataFileCache = 1;

/// Capture property of the manual controls' raw-mode bits.
constexpr unsigned kManualControlProperty = 0x573;
/// Local tone-mapping properties of controls 5 and 6.
constexpr unsigned kLtmManualProperty = 0x204;
// ManualControlConfig writes control 5's value under the first of these as 16 bits and control 6's
// under the second as 32 bits. ManualControlEnable writes 0x204 for control 5 and has no case for
// control 6.
constexpr unsigned kLtmConfigProperty5 = 0x205;
constexpr unsigned kLtmConfigProperty6 = 0x206;
constexpr int kWaitForever = -1;

bool InWindow(uint32_t address, uint32_t size) {
  return vrn::InHostWindow(hal::Address(address), size);
}

// Without an MMU instance nothing is wired and the answer is kFailed. The callers test the host
// window first, since this function does not.
int WireDataFile(uint32_t address, uint32_t size, size_t tag) {
  if (CMMU::instance == nullptr) return kFailed;
  return CMMU::instance->WireShared(hal::Address(address), size, kDataFileCache, tag, false);
}

// Takes the raw mode, not the normalised one: 1 suspends the filter's updates and every other
// value resumes them. A stream without the filter counts as done.
int LtmUpdate(CAFilterBase* ltm, uint32_t rawMode) {
  if (ltm == nullptr) return kDone;
  return rawMode == 1 ? ltm->UpdateSuspend(true) : ltm->UpdateResume(true);
}

}  // namespace

int Q4StreamCommands::DataFileLoad(CDSControllerQ4& self, CommandCall& call) {
  auto& command = call.As<wire::sCIspCmdChDataFileLoad>();
  // A file outside the host window is refused before anything is wired.
  if (!InWindow(command.address, command.size)) return kFailed;
  (void)WireDataFile(command.address, command.size, kDataFileTag);
  // The wiring's result is dropped above, so the answer is that of ProcessDataFile alone. The
  // multiple load ORs both in.
  return self.ProcessDataFile(call.channel, &command);
}

int Q4StreamCommands::DataFileMultipleLoad(CDSControllerQ4& self, CommandCall& call) {
  using Multiple = wire::sCIspCmdChDataFileMultipleLoad;
  // The count is read through the plain 32-bit value record, which relies on both records holding
  // that word at the same place after the channel header.
  const uint32_t count = call.Copy<wire::sCIspCmdChValue32>().value;
  // The entries are bounded by the record.
  const size_t room = (call.length() - offsetof(Multiple, entries)) / sizeof(Multiple::Entry);
  // The division rounds down, so an entry cut short at the end does not count: with three whole
  // entries and part of a fourth, a count of 3 passes and 4 is refused. The test comes before the
  // loop, so a refused list has wired none of its files.
  if (count > room) return kFailed;
  // ProcessDataFile takes the single load's record, so one is built here and reused. The header is
  // the same for the whole list; only the type, address and size change with each entry.
  wire::sCIspCmdChDataFileLoad single{};
  single.header = call.Copy<wire::sCIspControllerCmdHdrCh>();
  // A count of zero skips the loop and answers done.
  int result = kDone;
  for (size_t n = 0; n < count; ++n) {
    // The entry is copied by value, so the address and size that pass the window test are the very
    // ones wired and processed below.
    const auto entry = *base::Load<Multiple::Entry>(
        call.record.subspan(offsetof(Multiple, entries) + n * sizeof(Multiple::Entry)));
    single.fileType = entry.fileType;
    single.address = entry.address;
    single.size = entry.size;
    // Every entry runs; a file outside the host window fails alone, with nothing wired.
    if (!InWindow(entry.address, entry.size)) {
      // kFailed is -1, all bits set, so once it is ORed in no later entry's result can hide it.
      result |= kFailed;
      continue;
    }
    const int wired = WireDataFile(entry.address, entry.size, kMultipleDataFileTag);
    // A failed wiring does not hold back the processing of the file; it only joins the answer.
    result |= wired | self.ProcessDataFile(call.channel, &single);
  }
  return result;
}

int Q4StreamCommands::SbsEnable(CDSControllerQ4& self, CommandCall& call) {
  // Stores the request and calls no filter, so nothing changes until a later configuration reads
  // it. Any non-zero byte turns it on.
  self.RequestsOf(*call.info).sbsRequest = call.Copy<wire::sCIspCmdChValue8>().value != 0;
  return kDone;
}

int Q4StreamCommands::SlaveCameraProcessingConfig(CDSControllerQ4& self, CommandCall& call) {
  const uint32_t raw = call.Copy<wire::sCIspCmdChValue32>().value;
  // The filters get the normalised mode, while the trace below prints the value as the host sent
  // it.
  const uint32_t mode = NormalisedMode(raw);
  if (self.algoControl_ != nullptr) {
    (void)self.algoControl_->SlaveCameraProcessingConfig(call.channel, mode);
  }
  // Only this call decides the answer: the algorithm control's result is dropped, and without
  // chronel_ the command answers 0.
  const int result =
      self.chronel_ != nullptr ? self.chronel_->SlaveCameraProcessingConfig(call.channel, mode) : 0;
  self.Print("[%s] CH = 0x%x Slave Processing Config [%d]\n", self.NameGet(), call.channelWord,
             static_cast<int>(raw));
  return result;
}

int Q4StreamCommands::MultiBitEnableSet(CDSControllerQ4& self, CommandCall& call) {
  // The flag belongs to the controller and not to the channel the command names, so the last
  // command on any channel sets it for all of them.
  self.multiBitEnable = call.Copy<wire::sCIspCmdChValue8>().value != 0;
  return kDone;
}

int Q4StreamCommands::CaptureConfig(CDSControllerQ4& self, CommandCall& call) {
  const auto command = call.Copy<wire::sCIspCmdChCaptureConfig>();
  const uint32_t mode = NormalisedMode(command.mode);
  int result = self.chronel_ != nullptr ? self.chronel_->CaptureConfig(call.channel, mode) : 0;
  if (self.algoControl_ != nullptr) {
    // These are separate statements joined by OR, so both switches are handed on even when the
    // capture configuration or the first of them fails.
    result |= self.algoControl_->PDCRawEnable(call.channel, false, command.pdcRawEnable != 0);
    result |= self.algoControl_->FPCDataEnable(call.channel, false, command.fpcDataEnable != 0);
  }
  return result;
}

int Q4StreamCommands::CameraProcessingConfig(CDSControllerQ4& self, CommandCall& call) {
  // Unlike the slave's command, this one passes the mode on as it came, without NormalisedMode.
  const uint32_t mode = call.Copy<wire::sCIspCmdChValue32>().value;
  const int result = self.algoControl_ != nullptr
                         ? self.algoControl_->CameraProcessingConfig(call.channel, mode)
                         : 0;
  self.Print("[%s] CH = 0x%x Cam Processing Config [%d]\n", self.NameGet(), call.channelWord,
             static_cast<int>(mode));
  return result;
}

int Q4StreamCommands::ManualControlEnable(CDSControllerQ4& self, CommandCall& call) {
  const auto command = call.Copy<wire::sCIspCmdChManualControl>();
  const uint32_t control = command.control;
  const uint32_t raw = command.mode;
  // Both forms of the mode are needed below: the enable calls and the property of control 5 take
  // the normalised one, while the choice between suspend and resume and the capture bits test the
  // raw one.
  const uint32_t mode = NormalisedMode(raw);
  const uint32_t word = call.channelWord;
  sDSCChannelInfo& info = *call.info;
  CAlgoControl* algo = self.algoControl_;
  // The type is a parameter because it is not always the control's number: control 7 is passed on
  // as type 5.
  const auto enable = [&](unsigned type) {
    return algo != nullptr ? algo->ManualControlEnable(word, type, mode) : 0;
  };
  int result = kDone;
  switch (control) {
    case 0:
    case 1:
      result = enable(control);
      break;
    case 2: {
      result = enable(2);
      // reinterpret_cast adjusts no pointer, so this relies on the CAFilterBase part lying at the
      // very start of the object that toneCurveFilter points to.
      auto* tone = reinterpret_cast<CAFilterBase*>(info.toneCurveFilter);
      if (tone != nullptr)
        result |= raw == 1 ? tone->UpdateSuspend(true) : tone->UpdateResume(true);
      break;
    }
    case 3:
    case 4:
      // The single | runs both calls whatever either answers, but C++ does not fix which runs
      // first. Neither may come to depend on the other.
      result = enable(control) | LtmUpdate(info.ltmFilter, raw);
      break;
    case 5:
      // Control 5 bypasses the algorithm control and goes to the filter as a property. Its value
      // is written apart, by ManualControlConfig.
      result = info.ltmFilter != nullptr
                   ? info.ltmFilter->PropertyWrite(kLtmManualProperty, mode, kWaitForever)
                   : 0;
      break;
    case 7:
      result = enable(5);
      break;
    // The property is read, changed and written back because only bits 31 and 30 belong to the
    // mode, while bit 0 is set by ManualControlConfig. Both bits are cleared and bit 31 is set
    // again for raw mode 2 alone: 0xC0000005 becomes 0x80000005 with mode 2 and 0x00000005 with
    // any other.
    case 8: {
      CICBase* capture = info.captureFilter;
      if (capture == nullptr) break;
      unsigned value = 0;
      result = capture->PropertyRead(word, kManualControlProperty, &value);
      value &= ~(3u << 30);
      if (raw == 2) value |= 1u << 31;
      result |= capture->PropertyWrite(word, kManualControlProperty, value);
      break;
    }
    default:
      break;
  }
  // Control 6 and the controls past the table are always traced as done.
  const bool known = control <= 8 && control != 6;
  Line(self, call, known ? result : kDone, raw, control);
  return result;
}

int Q4StreamCommands::ManualControlConfig(CDSControllerQ4& self, CommandCall& call) {
  const uint32_t control = call.Copy<wire::sCIspCmdChValue32>().value;
  const uint32_t word = call.channelWord;
  sDSCChannelInfo& info = *call.info;
  CAlgoControl* algo = self.algoControl_;
  // The values start right behind the record that holds the control's number, so every length
  // below is counted from this offset.
  constexpr size_t kValues = sizeof(wire::sCIspCmdChValue32);
  // The least bytes of each control's values.
  const auto needs = [&](size_t bytes) { return call.length() >= kValues + bytes; };
  const std::byte* values = call.record.data() + kValues;
  switch (control) {
    // Controls 0 and 7 hand the same white-balance values to the same setter, which is not told
    // which of the two was sent.
    case 0:
    case 7:
      // The length is tested before the filter, so a record that is too short fails even on a
      // stream that has nothing to configure.
      if (!needs(sizeof(wire::sBTRGGB16))) return kFailed;
      return algo != nullptr ? algo->ManualControlConfigWB(word, values) : 0;
    case 1:
      if (!needs(kCcmBytes)) return kFailed;
      return algo != nullptr ? algo->ManualControlConfigCCM(word, values) : 0;
    case 2:
      return algo != nullptr ? algo->ManualControlConfigGTC(word, values) : 0;
    case 3:
      if (!needs(offsetof(wire::sCIspManualControlLTM, table))) return kFailed;
      return algo != nullptr ? algo->ManualControlConfigLTM(word, values) : 0;
    case 4:
      return algo != nullptr ? algo->ManualControlConfigLTMGTC(word, values) : 0;
    case 5: {
      if (!needs(sizeof(uint16_t))) return kFailed;
      // The value is loaded as little-endian bytes from the record, so neither the host's
      // alignment nor this processor's byte order matters.
      const uint16_t value = *base::Load<base::Le<uint16_t>>(call.record.subspan(kValues));
      return info.ltmFilter != nullptr
                 ? info.ltmFilter->PropertyWrite(kLtmConfigProperty5, value, kWaitForever)
                 : 0;
    }
    case 6: {
      if (!needs(sizeof(uint32_t))) return kFailed;
      const uint32_t value = *base::Load<base::Le<uint32_t>>(call.record.subspan(kValues));
      return info.ltmFilter != nullptr
                 ? info.ltmFilter->PropertyWrite(kLtmConfigProperty6, value, kWaitForever)
                 : 0;
    }
    case 8: {
      // Two cases share this line: a record without its one byte fails, whether or not there is a
      // capture filter, and a full record without a filter counts as done.
      if (!needs(1) || info.captureFilter == nullptr) return needs(1) ? kDone : kFailed;
      unsigned value = 0;
      int result = info.captureFilter->PropertyRead(word, kManualControlProperty, &value);
      // Only bit 0 of the byte is used and only bit 0 of the property changes, so the mode bits
      // that ManualControlEnable wrote survive. A property of 0x80000000 and a byte of 3 give
      // 0x80000001.
      value = (value & ~1u) | (std::to_integer<unsigned>(*values) & 1u);
      result |= info.captureFilter->PropertyWrite(word, kManualControlProperty, value);
      return result;
    }
    // An unknown control is accepted and ignored, as it is in ManualControlEnable.
    default:
      return kDone;
  }
}

int Q4StreamCommands::VhdrEnable(CDSControllerQ4& self, CommandCall& call) {
  sDSCChannelInfo& info = *call.info;
  const bool enable = call.Copy<wire::sCIspCmdChValue8>().value != 0;
  CICBase* capture = info.captureFilter;
  if (!enable) {
    // The two flags are switched together. Turning VHDR off clears them and tells the capture
    // filter; the noise-reduction modes and buffers of the enable path are not touched here.
    self.RequestsOf(info).vhdrFlags[0] = self.RequestsOf(info).vhdrFlags[1] = false;
    return capture != nullptr ? capture->VHDREnable(call.channel, false) : 0;
  }
  self.RequestsOf(info).vhdrFlags[0] = self.RequestsOf(info).vhdrFlags[1] = true;
  int result = kDone;
  // The buffers are requested for the current FSCL output size and before the noise reduction that
  // follows is switched on. The size must therefore have been planned by the time this command
  // arrives.
  if (self.imageFlow_ != nullptr) {
    result |= self.imageFlow_->RequestMBNRBuffers(call.channel, info.zoom.fsclOutputSize[0],
                                                  info.zoom.fsclOutputSize[1]);
  }
  if (self.algoControl_ != nullptr) {
    // The VHDR mode is set once for preview and once for capture, as each use case holds its own.
    result |= self.algoControl_->MBNREnable(
        call.channel, static_cast<eCIspMBNRMode>(kMBNRModeVhdrValue), true,
        static_cast<eCIspNoiseReductionUseCase>(kUseCasePreviewValue));
    result |= self.algoControl_->MBNREnable(
        call.channel, static_cast<eCIspMBNRMode>(kMBNRModeVhdrValue), true,
        static_cast<eCIspNoiseReductionUseCase>(kUseCaseCaptureValue));
  }
  // The capture filter is told last, after the buffers and both modes. A step that fails does not
  // stop the later ones; it only shows in the answer.
  if (capture != nullptr) result |= capture->VHDREnable(call.channel, true);
  return result;
}

int Q4StreamCommands::VisionResEnable(CDSControllerQ4& self, CommandCall& call) {
  const auto command = call.Copy<wire::sCIspCmdChVisionResEnable>();
  if (self.algoControl_ == nullptr) return kDone;
  return self.algoControl_->VisionResEnable(call.channel, command.enable != 0,
                                            VisionResizeId(command.id));
}

int Q4StreamCommands::VisionResCropSet(CDSControllerQ4& self, CommandCall& call) {
  const auto command = call.Copy<wire::sCIspCmdChVisionResCropSet>();
  if (self.algoControl_ == nullptr) return kDone;
  return self.algoControl_->VisionResCropSet(call.channel, command.rect,
                                             VisionResizeId(command.id));
}

int Q4StreamCommands::VisionResSizeSet(CDSControllerQ4& self, CommandCall& call) {
  const auto command = call.Copy<wire::sCIspCmdChVisionSizeSet>();
  if (self.algoControl_ == nullptr) return kDone;
  // In this command the record's last word names the resize path; VisionRawResizeOutputSet uses
  // the same record but reads that word as a format.
  return self.algoControl_->VisionResSizeSet(call.channel, command.width, command.height,
                                             VisionResizeId(command.word));
}

int Q4StreamCommands::VisionRawResizeEnable(CDSControllerQ4& self, CommandCall& call) {
  const bool enable = call.Copy<wire::sCIspCmdChValue8>().value != 0;
  CICBase* capture = call.info->captureFilter;
  const int result = capture != nullptr ? capture->VisionRawResizeEnable(call.channel, enable) : 0;
  // The flag is stored whatever the filter answered, and for the whole controller rather than for
  // this channel.
  self.visionRawResizeEnable = enable;
  return result;
}

int Q4StreamCommands::VisionRawResizeCropSet(CDSControllerQ4& self, CommandCall& call) {
  const wire::sBTRect rect = call.Copy<wire::sCIspCmdChRect>().rect;
  sDSCChannelInfoQ4& q4 = *self.ChannelInfoQ4Get(call.channel);
  // The crop is stored before the filter is looked for, so it is kept even when the channel has no
  // resize filter yet.
  q4.visionRawCrop = rect;
  return q4.visionResize != nullptr ? q4.visionResize->InputCropSet(&rect) : 0;
}

int Q4StreamCommands::VisionRawResizeOutputSet(CDSControllerQ4& self, CommandCall& call) {
  const auto command = call.Copy<wire::sCIspCmdChVisionSizeSet>();
  sDSCChannelInfoQ4& q4 = *self.ChannelInfoQ4Get(call.channel);
  const uint16_t width = command.width;
  const uint16_t height = command.height;
  q4.visionRawWidth = width;
  q4.visionRawHeight = height;
  // The word is translated to a format once, and the filter, the stride and the pool all use this
  // stored result, so that the three agree.
  q4.visionRawFormat = VisionRawFormat(command.word);
  int result = kDone;
  if (q4.visionResize != nullptr) {
    result |= q4.visionResize->OutputFormatSet(q4.visionRawFormat);
    result |= q4.visionResize->OutputSizeSet(width, height);
  }
  // The pool is laid out even without a resize filter. The stride is widened to size_t before it
  // is multiplied by the height.
  const uint32_t stride = VisionRawStride(q4.visionRawFormat, width);
  const vrn::PlaneFormat plane{
      .size = size_t{stride} * height, .alignment = self.outputAlignment[0], .stride = stride};
  // The resize output is a single plane, hence the span of one. The pool adds nothing to the
  // answer, which carries the filter's results only.
  self.ChannelPoolConfigure(*call.info, kVisionRawResizePoolSlot, std::span(&plane, 1));
  return result;
}

int Q4StreamCommands::BufferInfoSetGet(CDSControllerQ4& self, CommandCall& call) {
  (void)self.OutputBufferInfoGet(call.info, &call.As<wire::sCIspCmdOutputBufferInfoGet>());
  return kDone;
}

}  // namespace q6isp::controller
