// The capture commands' one implementation: each setter's arguments land where its command's row
// places them, the apply-now flag comes from where the row says, answered fields come back only
// after an acknowledged command, and the commands without a channel leave the channel word alone.
#include <array>
#include <cstring>

#include <gtest/gtest.h>

#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/filters/IC/CICCommand.h"

namespace {

using q6isp::eCICCmd;
using q6isp::sCICCommandArea;

/// Keeps the last command's area, writes `answer` at message byte `answerAt`, and fails when told.
class AreaRecorder final : public CICBase {
 public:
  int Command(eCICCmd code, sCICCommandArea& area) override {
    last = code;
    if (answerAt != 0) std::memcpy(Byte(area, answerAt), &answer, sizeof(answer));
    kept = area;
    return result;
  }
  template <typename T>
  T At(size_t messageByte) const {
    T value{};
    std::memcpy(&value, Byte(const_cast<sCICCommandArea&>(kept), messageByte), sizeof(T));
    return value;
  }

  eCICCmd last{};
  sCICCommandArea kept{};
  size_t answerAt = 0;
  uint32_t answer = 0;
  int result = 0;

  int PropertyWrite(unsigned long, unsigned int, unsigned int) override { return 0; }
  int PropertyRead(unsigned long, unsigned int, unsigned int*) override { return 0; }
  CObject* FilterObjectGet() override { return nullptr; }
  int BindInput(size_t, size_t, size_t, CPipe*) override { return 0; }
  int BindOutput(size_t, size_t, size_t, CPipe*) override { return 0; }
  int BindBufferPool(size_t, size_t, size_t, CBufferPool*) override { return 0; }
  int HwInfoGet(unsigned long, q6isp::sCICHwInfo*, bool) override { return 0; }
  int SensorInfoGet(unsigned long, q6isp::sCICSensorInfo*) override { return 0; }
  int ConfigurationGet(unsigned long, unsigned int, sCICConfigurationGet*,
                       eContextSwitchConfiguration) override {
    return 0;
  }
  int ConfigurationCurrentGet(unsigned long, unsigned int*) override { return 0; }
  int CaptureStop(unsigned long, unsigned int) override { return 0; }
  int StreamingModeSet(unsigned long, uint32_t, bool) override { return 0; }
  int StreamingStart(unsigned long) override { return 0; }
  int PostStreamingStart(unsigned long) override { return 0; }
  int RegisterBankOpModeSet(unsigned long, eBankOpMode) override { return 0; }
  int PDAFInfoGet(unsigned long, int, PDAF::Sensor*) override { return 0; }
  CImageSensor* ImageSensorGet() override { return nullptr; }
  CAutoFocusDevice* FocusActuatorGet() override { return nullptr; }
  COisDevice* StabiliserGet() override { return nullptr; }
  CStrobeDriver* StrobeGet() override { return nullptr; }
  void* LensDataGet() override { return nullptr; }
  void LensControllerSet(CLensController*) override {}
  void RailFlagSet(unsigned long, bool) override {}

 private:
  static std::byte* Byte(sCICCommandArea& area, size_t messageByte) {
    return reinterpret_cast<std::byte*>(&area) + (messageByte - q6isp::kCICCommandAreaOffset);
  }
};

TEST(CaptureCommands, ValuesLandAtTheirRowsBytesWithTheChannelAndTheCallersApplyNow) {
  AreaRecorder filter;
  ASSERT_EQ(filter.ManualExposureGainSet(3, 33'000, 0x180, 0x100, 0x120, 3100, 7, false), 0);
  EXPECT_EQ(filter.last, eCICCmd::ManualExposureGainSet);
  EXPECT_EQ(filter.kept.channel, 3u);
  EXPECT_EQ(filter.kept.applyNow, 0);
  EXPECT_EQ(filter.At<uint32_t>(68), 33'000u);
  EXPECT_EQ(filter.At<uint16_t>(72), 0x180);
  EXPECT_EQ(filter.At<uint16_t>(74), 0x100);
  EXPECT_EQ(filter.At<uint16_t>(76), 0x120);
  EXPECT_EQ(filter.At<uint32_t>(80), 3100u);
  EXPECT_EQ(filter.At<uint32_t>(84), 7u);
  ASSERT_EQ(filter.ManualExposureGainSet(3, 1, 1, 1, 1, 1, 1, true), 0);
  EXPECT_EQ(filter.kept.applyNow, 1);
  // A command whose row always applies now.
  ASSERT_EQ(filter.InitFrameRateSet(1, 7680), 0);
  EXPECT_EQ(filter.kept.applyNow, 1);
  EXPECT_EQ(filter.At<uint32_t>(68), 7680u);
}

TEST(CaptureCommands, RecordsAreCopiedWholeAndPointersPassTheCallersAddress) {
  AreaRecorder filter;
  const q6isp::wire::sBTRect roi{.x = 375, .y = 500, .width = 125, .height = 250};
  ASSERT_EQ(filter.CameraControlROISet(0, roi), 0);
  EXPECT_EQ(filter.At<uint32_t>(68), 375u);
  EXPECT_EQ(filter.At<uint32_t>(80), 250u);
  q6isp::sZoomParam zoom{};
  ASSERT_EQ(filter.ZoomUpdate(0, &zoom), 0);
  EXPECT_EQ(filter.At<uint64_t>(68), reinterpret_cast<uintptr_t>(&zoom));
}

TEST(CaptureCommands, AnsweredFieldsComeBackOnlyFromAnAcknowledgedCommand) {
  AreaRecorder filter;
  filter.answerAt = 72;
  filter.answer = 400;
  unsigned int iso = 7;
  ASSERT_EQ(filter.ISOBaseGet(0, 2, &iso), 0);
  EXPECT_EQ(filter.At<uint32_t>(68), 2u);
  EXPECT_EQ(iso, 400u);
  filter.result = -1;
  filter.answer = 800;
  EXPECT_EQ(filter.ISOBaseGet(0, 2, &iso), -1);
  EXPECT_EQ(iso, 400u);
}

TEST(CaptureCommands, CommandsWithoutAChannelLeaveTheChannelWordAndFlagAlone) {
  AreaRecorder filter;
  ASSERT_EQ(filter.StatusLEDDebugSet(2, 0x1234, 0x5678), 0);
  // Its row: the fixed 1 at byte 52, then its own three arguments.
  EXPECT_EQ(filter.At<uint8_t>(52), 1);
  EXPECT_EQ(filter.At<uint8_t>(53), 2);
  EXPECT_EQ(filter.At<uint16_t>(54), 0x1234);
  EXPECT_EQ(filter.At<uint16_t>(56), 0x5678);
  EXPECT_EQ(filter.At<uint8_t>(60), 0) << "no apply-now flag";
}

}  // namespace
