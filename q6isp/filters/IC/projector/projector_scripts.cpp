// Scripts the host loads as text: a control script that replaces the control table at the next
// frame boundary, or a test script ("#!framelength") that sets the sensor's frame rate and gain
// frame by frame. The text is read once, from a checked span of host memory, into a copy.
#include <algorithm>
#include <cstring>
#include <new>

#include "base/arithmetic.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/IC/ic_properties.h"
#include "q6isp/filters/IC/projector/CaptureProjector.h"
#include "q6isp/filters/IC/projector/projector_lock.h"
#include "q6isp/filters/IC/projector/projector_log.h"
#include "vrn/link/host_memory.h"

namespace q6isp::projector {

namespace {

constexpr char kTestScriptMark[] = "#!framelength";
/// Bytes after the copied text: two terminating zeros and room for the parser.
constexpr uint64_t kTextSlack = 2 + 80;
constexpr int kMaxNumbers = 20;
/// The script-line parser's integer form.
constexpr int kIntegers = 0;
/// Control-script line kinds, by their first number.
constexpr int32_t kLoopStartLine = 0xF0, kLoopEndLine = 0xF1;
/// A loop-end count from which the loop runs for ever.
constexpr uint32_t kForeverFrom = 0xFFFFFF;
/// A current from which the line's current counts as 0, mA.
constexpr uint32_t kNoCurrentFrom = 0xFFFF;
constexpr size_t kScriptChannels = 3;

}  // namespace

// Returns 0, kBadParameters or kNoMemory. The copy can be freed right after loading because
// LoadScript turns the lines into numbers and keeps no pointer into the text.
uint32_t CaptureProjector::CmdProjectorScriptSet(uint32_t length, uint32_t address) {
  const vrn::ScopedHostRecord host(hal::Address(address), length);
  if (length == 0 || address == 0 || !host) {
    CLogger::Print("%s ERROR: ch %lu, script parameters invalid %x %u\n", host_.Name(),
                   static_cast<unsigned long>(host_.CameraChannel()), address, length);
    return kBadParameters;
  }
  // The sum is made in 64 bits, as a length of 0xFFFFFFFF plus the slack of 82 would wrap to 81.
  // Zeroing ends the text even if the host sent no terminator.
  char* text = new (std::nothrow) char[uint64_t{length} + kTextSlack]{};
  if (text == nullptr) {
    CLogger::Print("%s ERROR: cannot allocate memory.\n", host_.Name());
    return kNoMemory;
  }
  std::memcpy(text, host.bytes().data(), length);
  const uint32_t result = LoadScript(text, length);
  delete[] text;
  if (result == 0 && Debug(stream_debug::kTableTrace)) TraceScript();
  return result;
}

// Rewrites the text in place. A control script still waiting is dropped before anything is
// allocated, while a previous test script is kept until its successor has memory.
uint32_t CaptureProjector::LoadScript(char* text, uint32_t length) {
  ProjectorLock lock(lock_);
  if (script_ != nullptr) {
    CLogger::Print("%s ERROR: Script of ch %lu not cleared yet, will dump anyway.\n", host_.Name(),
                   static_cast<unsigned long>(host_.CameraChannel()));
    delete[] script_;
    script_ = nullptr;
    scriptCount_ = 0;
  }
  // One more than the line ends, which bounds the records, since a line yields at most one. Two
  // lines parted by CR LF count as 3, the middle one empty.
  uint32_t lines = 1;
  for (uint32_t i = 0; i < length; ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      text[i] = '\0';
      ++lines;
    }
  }
  const bool test = std::strncmp(text, kTestScriptMark, sizeof kTestScriptMark - 1) == 0;
  if (test) {
    CLogger::Print("%s misc script.\n", host_.Name());
    auto* records = new (std::nothrow) TestScriptRecord[lines]{};
    if (records == nullptr) {
      CLogger::Print("%s ERROR: cannot allocate memory.\n", host_.Name());
      return kNoMemory;
    }
    delete[] testScript_;
    testScript_ = records;
    testCount_ = 0;
    testIndex_ = 0;
  } else {
    // The extra entry is room for the terminal one, which ProjectorCtrlUpdate may write at index
    // scriptCount_ when it takes the table over.
    script_ = new (std::nothrow) IRProjectorControl[uint64_t{lines} + 1]{};
    if (script_ == nullptr) {
      CLogger::Print("%s ERROR: cannot allocate memory.\n", host_.Name());
      return kNoMemory;
    }
  }
  int32_t loopStart = -1;
  // Walk the counted lines only: a zero byte inside the host's text ends a line early, and the
  // records were allocated by the count of line ends.
  char* line = text;
  // A text that closes with a line end has its last, empty line at text + length, inside the
  // zeroed slack, hence the inclusive bound.
  for (uint32_t walked = 0; walked < lines && line <= text + length;
       ++walked, line += std::strlen(line) + 1) {
    // Zeroed for each line, so that a short line does not inherit numbers from the one before.
    int32_t values[kMaxNumbers] = {};
    if (ParseScriptLine(line, values, kMaxNumbers, kIntegers) == 0) continue;
    if (test) {
      TakeTestLine(values);
    } else {
      TakeControlLine(values, loopStart);
    }
  }
  return 0;
}

// Uses the odd positions up to 11 and passes over the even ones. Values are cut to 16 bits, and a
// frame rate or gain of 0 makes TestMiscUpdate leave that setting alone.
void CaptureProjector::TakeTestLine(const int32_t* v) {
  TestScriptRecord& r = testScript_[testCount_];
  r.frameRate = static_cast<uint16_t>(v[1]);
  r.analogGain = static_cast<uint16_t>(v[3]);
  r.traced[0] = static_cast<uint16_t>(v[7]);
  r.traced[1] = static_cast<uint16_t>(v[9]);
  r.traced[2] = static_cast<uint16_t>(v[11]);
  r.traced[3] = static_cast<uint16_t>(v[5]);
  r.number = static_cast<uint16_t>(testCount_);
  ++testCount_;
}

// A loop-start line writes no entry, it just notes where the next one will go. A start, two frames
// and an end with count 3 give three entries: the frames at 0 and 1, and at 2 a loop end with
// repeat 3 and number 0. A second start before the end replaces the first.
void CaptureProjector::TakeControlLine(const int32_t* v, int32_t& loopStart) {
  if (v[0] == kLoopStartLine) {
    loopStart = static_cast<int32_t>(scriptCount_);
    return;
  }
  if (v[0] == kLoopEndLine) {
    // An end without an open start is dropped, as it would have no position to send play to.
    if (loopStart < 0) return;
    IRProjectorControl& end = script_[scriptCount_++];
    const auto count = static_cast<uint32_t>(v[1]);
    end.flags = IRProjectorControl::kDefined.mask();
    // The cast makes a negative count huge, so -1 loops for ever just as 16777215 does.
    end.repeat = count >= kForeverFrom ? IRProjectorControl::kForever : count;
    end.number = static_cast<uint32_t>(loopStart);
    end.mode.flags = control_word::kLoopEnd;
    end.mode.lutEntry = end.repeat;  // the full count, restored when play leaves the loop
    loopStart = -1;
    return;
  }
  IRProjectorControl& frame = script_[scriptCount_++];
  frame.flags = IRProjectorControl::kDefined.mask();
  frame.repeat = 1;
  for (size_t c = 0; c < kScriptChannels; ++c) {
    // Negative currents turn into large unsigned values here and so end up as 0, as 65535 does;
    // delay and width are common to the three channels.
    const auto current = static_cast<uint32_t>(v[1 + c]);
    frame.mode.pulses[c].current = current >= kNoCurrentFrom ? 0 : current;
    frame.mode.pulses[c].delay = static_cast<uint32_t>(v[4]);
    frame.mode.pulses[c].width = static_cast<uint32_t>(v[5]);
  }
  CStrobeDriver* driver = Driver();
  if (driver != nullptr) frame.pulseWidth = driver->GetPrimaryPulseWidth(&frame.mode);
}

void CaptureProjector::TraceScript() const {
  if (script_ != nullptr) {
    CLogger::Print("%s: %d proj params loaded.\n", host_.Name(), static_cast<int>(scriptCount_));
    for (uint32_t i = 0; i < scriptCount_; ++i) {
      const IRProjectorControl& e = script_[i];
      CLogger::Print(
          "#%d: %x, %d, %d, %d, %d, %d\n", static_cast<int>(i), uint32_t{e.mode.flags},
          static_cast<int>(e.repeat), static_cast<int>(uint32_t{e.mode.pulses[0].current}),
          static_cast<int>(uint32_t{e.mode.pulses[1].current}),
          static_cast<int>(uint32_t{e.mode.pulses[2].current}), static_cast<int>(e.pulseWidth));
    }
    return;
  }
  CLogger::Print("%s: %d proj params loaded.\n", host_.Name(), static_cast<int>(testCount_));
  for (uint32_t i = 0; i < testCount_; ++i) {
    const TestScriptRecord& r = testScript_[i];
    CLogger::Print("#%d: %x, %x, %x, %x, %x, %x\n", static_cast<int>(r.number),
                   unsigned{r.frameRate}, unsigned{r.analogGain}, unsigned{r.traced[0]},
                   unsigned{r.traced[1]}, unsigned{r.traced[2]}, unsigned{r.traced[3]});
  }
}

int CaptureProjector::ProjectorScriptEnable() {
  ProjectorLock lock(lock_);
  if (script_ != nullptr && scriptCount_ >= 1) {
    ProjectorCtrlUpdate(script_, scriptCount_);
    // table_ owns the entries from here on, so script_ has to be nulled, or the next LoadScript
    // would free the table in play.
    script_ = nullptr;
    scriptCount_ = 0;
  }
  return lock.Release();
}

// Takes the gain from the current record but the frame rate from the one after it. With three
// records and index 0, a call sets the gain of record 0 and the rate of record 1; at index 2 the
// rate comes from record 0 again. The start call takes both from record 0.
void CaptureProjector::TestMiscUpdate(bool atStart) {
  if (testScript_ == nullptr) return;
  if (atStart) {
    if (testScript_[0].frameRate != 0) host_.SetPendingFrameRate(testScript_[0].frameRate);
    if (testScript_[0].analogGain != 0) host_.SetAnalogGain(testScript_[0].analogGain);
    testIndex_ = 0;
    return;
  }
  const bool sensor = host_.HasSensor();
  const bool delayed = host_.SensorDelaysFrameRate();
  if (host_.HasFrame()) host_.SetFrameAnalogGain(host_.AnalogGain());
  const TestScriptRecord& current = testScript_[testIndex_];
  if (current.analogGain != 0 && sensor) {
    host_.SensorAnalogGainUpdate(current.analogGain);
    host_.SetAnalogGain(current.analogGain);
  }
  // For a sensor that delays its rate, the rate left pending by the previous call takes effect
  // now, before the frame's words are written; otherwise the rate set in this call is applied at
  // its end.
  if (delayed) ApplyPendingRate();
  if (host_.HasFrame()) {
    host_.SetFrameRateWord(static_cast<uint16_t>(host_.FrameRate()));
    if (sensor) host_.SetFrameLength(host_.SensorFrameLength());
  }
  testIndex_ = base::Remainder(testIndex_ + 1, testCount_);
  const TestScriptRecord& next = testScript_[testIndex_];
  if (next.frameRate != 0 && sensor) {
    // The rate is capped at the sensor's maximum, and what becomes pending is what the sensor call
    // returns, not what the script asked for.
    host_.SetPendingFrameRate(
        host_.SensorFrameRateSet(std::min(next.frameRate, host_.SensorMaxFrameRate())));
  }
  if (!delayed) ApplyPendingRate();
  if (Debug(stream_debug::kStartTrace)) {
    CLogger::Print("TestMiscUpdate[%d] %x {%x %x} @%llu uS\n", static_cast<int>(testIndex_),
                   host_.FrameRate(), unsigned{next.frameRate}, unsigned{next.analogGain},
                   static_cast<unsigned long long>(NowUs()));
  }
}

void CaptureProjector::ApplyPendingRate() {
  const uint32_t pending = host_.PendingFrameRate();
  if (pending == 0) return;
  host_.SetFrameRate(pending);
  host_.SetPendingFrameRate(0);
}

}  // namespace q6isp::projector
