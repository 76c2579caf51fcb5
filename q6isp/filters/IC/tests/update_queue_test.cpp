// The update queue sets: lockstep rows, insertion into a queued row, and a pool that runs out.
#include "q6isp/filters/IC/update_queue.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "vrn/core/CLogger.h"

namespace {

std::string printed;

int Capture(const char* format, va_list arguments) {
  char line[256];
  const int n = std::vsnprintf(line, sizeof(line), format, arguments);
  printed += line;
  return n;
}

class UpdateQueueTest : public testing::Test {
 protected:
  UpdateQueueTest() { printed.clear(); }

  /// Queues a row whose frame-length unit holds `lines`.
  void PutFrameLengthRow(uint32_t lines, bool risingSync = false) {
    sUpdateUnit* row[kUpdateUnitKinds];
    ASSERT_TRUE(queue.UpdateFetchFromPool(row, risingSync));
    row[kUnitFrameLength]->id = kUnitFrameLength;
    row[kUnitFrameLength]->frameLength.frameLength = lines;
    queue.UpdatePut(row);
  }

  CLogger logger{&Capture, &std::vsnprintf};
  CImageCaptureAEMultiQ queue{kUpdateUnitKinds, kUpdateQueueDepth};
};

TEST_F(UpdateQueueTest, FetchedRowIsEmptyAndItsEdgeFollowsTheArgument) {
  for (const bool rising : {false, true}) {
    sUpdateUnit* row[kUpdateUnitKinds];
    ASSERT_TRUE(queue.UpdateFetchFromPool(row, rising));
    for (int kind = 0; kind < kUpdateUnitKinds - 1; ++kind) EXPECT_EQ(row[kind]->id, kUnitEmpty);
    // Without the rising edge the row has no control unit and goes at the next frame start.
    EXPECT_EQ(row[kUnitSetControl]->id, rising ? kUnitSetControl : kUnitEmpty);
    EXPECT_EQ(row[kUnitSetControl]->control.repeat, 0);
    EXPECT_EQ(row[kUnitSetControl]->control.risingSync, rising ? 1 : 0);
    queue.UpdateReturn(row);
  }
  EXPECT_EQ(queue.FreeUnitsGet(), size_t{kUpdateUnitKinds * kUpdateQueueDepth});
}

TEST_F(UpdateQueueTest, InsertChangesTheRowAtItsIndexAndKeepsTheOrder) {
  for (uint32_t lines : {1000u, 1001u, 1002u}) PutFrameLengthRow(lines);
  const uint32_t exposure[2] = {2'271'072, 0};
  const uint8_t splitPD = 0;
  const uint8_t rising = 1;
  EXPECT_EQ(queue.UpdateUnitInsert(exposure, &splitPD, &rising, 0, kUnitExposure), 1);
  EXPECT_EQ(queue.UpdateUnitInsert(exposure, &splitPD, &rising, 3, kUnitExposure), 0);
  EXPECT_EQ(queue.UpdateUnitInsert(exposure, &splitPD, &rising, -1, kUnitExposure), 0);
  EXPECT_EQ(queue.UpdateQueueSize(), 3);

  sUpdateUnit* head[kUpdateUnitKinds];
  ASSERT_EQ(queue.UpdatePeek(head), 1);
  EXPECT_EQ(head[kUnitExposure]->id, kUnitExposure);
  EXPECT_EQ(head[kUnitExposure]->exposure.exposure, 2'271'072u);
  EXPECT_EQ(head[kUnitSetControl]->id, kUnitSetControl);
  EXPECT_EQ(head[kUnitSetControl]->control.risingSync, 1);
  for (uint32_t lines : {1000u, 1001u, 1002u}) {
    sUpdateUnit* row[kUpdateUnitKinds];
    ASSERT_EQ(queue.UpdateGet(row), 1);
    EXPECT_EQ(row[kUnitFrameLength]->frameLength.frameLength, lines);
    // Only the head row was given an exposure.
    EXPECT_EQ(row[kUnitExposure]->id, lines == 1000 ? kUnitExposure : kUnitEmpty);
    queue.UpdateReturn(row);
  }
  EXPECT_EQ(queue.UpdateGet(head), 0);
  EXPECT_EQ(queue.UpdatePeek(head), 0);
  EXPECT_EQ(head[0], nullptr);
}

TEST_F(UpdateQueueTest, OnlyLiveUnitsOfOtherKindsReportAnOverwrite) {
  PutFrameLengthRow(1264);
  const uint32_t lines[2] = {1300, 0};
  EXPECT_EQ(queue.UpdateUnitInsert(&lines[0], &lines[1], nullptr, 0, kUnitFrameLength), 1);
  EXPECT_EQ(printed, "");
  const uint32_t exposure[2] = {1000, 0};
  const uint8_t zero = 0;
  EXPECT_EQ(queue.UpdateUnitInsert(exposure, &zero, &zero, 0, kUnitExposure), 1);
  EXPECT_EQ(printed, "");
  EXPECT_EQ(queue.UpdateUnitInsert(exposure, &zero, &zero, 0, kUnitExposure), 1);
  EXPECT_EQ(printed, "UpdateUnitInsert:211:ERROR: Overwrite settings in Q type 1\n");
  sUpdateUnit* head[kUpdateUnitKinds];
  ASSERT_EQ(queue.UpdatePeek(head), 1);
  EXPECT_EQ(head[kUnitFrameLength]->frameLength.frameLength, 1300u);
}

TEST_F(UpdateQueueTest, InsertedUnitsCarryTheirPayloadParts) {
  PutFrameLengthRow(1264);
  const struct {
    uint16_t gain;
    uint16_t sifrGain;
    uint32_t skip;
  } gains = {0x200, 0x180, 3};
  const uint8_t falling = 0;
  EXPECT_EQ(queue.UpdateUnitInsert(&gains, nullptr, &falling, 0, kUnitAnalogGain), 1);
  const uint8_t bracket[5] = {1, 2, 3, 4, 5};
  const uint32_t parameter = 77;
  const uint8_t hold = 1;
  EXPECT_EQ(queue.UpdateUnitInsert(bracket, &parameter, &hold, 0, kUnitFlash), 1);
  const uint32_t timed[3] = {5000, 4, 9};
  const uint32_t kindTimed = sUpdateStrobe::kExposureTimed;
  EXPECT_EQ(queue.UpdateUnitInsert(timed, &kindTimed, &falling, 0, kUnitStrobe), 1);
  const uint16_t counter = 42;
  EXPECT_EQ(queue.UpdateUnitInsert(&counter, nullptr, nullptr, 0, kUnitFrameSettings), 1);

  sUpdateUnit* head[kUpdateUnitKinds];
  ASSERT_EQ(queue.UpdatePeek(head), 1);
  EXPECT_EQ(head[kUnitAnalogGain]->gain.analogGain, 0x200);
  EXPECT_EQ(head[kUnitAnalogGain]->gain.sifrAnalogGain, 0x180);
  EXPECT_EQ(head[kUnitAnalogGain]->gain.sifrSkipRatio, 3u);
  const sUpdateFlash& flash = head[kUnitFlash]->flash;
  EXPECT_EQ(flash.fieldD, 1);
  EXPECT_EQ(flash.typeCode, 2);
  EXPECT_EQ(flash.active, 3);
  EXPECT_EQ(flash.fire, 4);
  EXPECT_EQ(flash.preFlash, 5);
  EXPECT_EQ(flash.valueA, 77u);
  EXPECT_EQ(flash.stabiliserHold, 1);
  EXPECT_EQ(head[kUnitStrobe]->strobe.mode, sUpdateStrobe::kExposureTimed);
  EXPECT_EQ(head[kUnitStrobe]->strobe.timed.exposure, 5000u);
  EXPECT_EQ(head[kUnitStrobe]->strobe.timed.parameter, 9u);
  EXPECT_EQ(head[kUnitFrameSettings]->settings.requestCounter, 42);
  // The gain and strobe made the row a frame-start row.
  EXPECT_EQ(head[kUnitSetControl]->id, kUnitSetControl);
  EXPECT_EQ(head[kUnitSetControl]->control.risingSync, 0);
}

TEST_F(UpdateQueueTest, AnExhaustedPoolRefusesAWholeRowAndFlushRefillsIt) {
  CImageCaptureAEMultiQ small{kUpdateUnitKinds, 2};
  sUpdateUnit* row[kUpdateUnitKinds];
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(small.UpdateFetchFromPool(row, false));
    small.UpdatePut(row);
  }
  EXPECT_FALSE(small.UpdateFetchFromPool(row, false));
  EXPECT_EQ(small.UpdateQueueSize(), 2);
  small.UpdateFlush();
  EXPECT_EQ(small.UpdateQueueSize(), 0);
  EXPECT_EQ(small.FreeUnitsGet(), size_t{2 * kUpdateUnitKinds});
  EXPECT_TRUE(small.UpdateFetchFromPool(row, false));
  small.UpdateReturn(row);
}

}  // namespace
