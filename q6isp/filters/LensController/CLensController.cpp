// The lens controller's setters: each builds its body on the caller's stack, posts it to the
// filter's task and, but for the moves, waits until the task has run it; getters copy their
// result from the body's argument area. Getters clear that area first, so that a channel without
// a driver (where the task writes nothing) hands back zeros.
#include "q6isp/filters/LensController/CLensController.h"

#include <cstring>

#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/owned.h"

namespace {

/// A body with a head and one argument record behind it.
template <typename Arguments>
struct Body {
  // Goes first in every command body, so the task can read the channel before it knows which
  // argument record follows.
  sLCCmdHead head;
  Arguments arguments;
};

// Wraps a calibration record for the setters. The record is copied in whole, so the command
// carries the values themselves and nothing in it points back at the caller's object.
template <typename Arguments>
Body<Arguments> BodyFor(unsigned long channel, const Arguments& arguments) {
  // The empty braces zero whatever the next two assignments don't set, such as any other field of
  // the head.
  Body<Arguments> body{};
  body.head.channel = channel;
  body.arguments = arguments;
  return body;
}
}  // namespace

// The channel count is handed to the multi-filter twice. The command lock is created here, before
// any setter can run, and is given back in the destructor.
CLensController::CLensController(const char* name, CObject* parent, int priority, unsigned reserved,
                                 size_t channelCount, size_t inputPorts, size_t outputPorts,
                                 size_t pools)
    : CMultiFilter(name, parent, priority, channelCount, channelCount, inputPorts, outputPorts, 1,
                   1, pools),
      cmdLock(os::AcquireMutex()),
      reservedValue(reserved) {}

// No setter or move may be running or start once this runs, because each of them takes this lock.
CLensController::~CLensController() { os::ReturnMutex(cmdLock); }

// Holds the lock for the whole of the framework's wait, not just for the posting. A second caller
// therefore gets in only after the first caller's command has been run, and a timeout in `wait`
// doesn't cover the time spent getting the lock.
int CLensController::Cmd(sCIOObjectCmd* command, const vrn::CmdWait& wait) {
  // Must come before the sequence number is drawn; otherwise two callers could stamp in one order
  // and post in the other.
  CScopedLock hold(cmdLock);
  // The sequence number is stamped here, under the lock, so that it is unique.
  command->word.sequence = static_cast<uint16_t>(NextCommandSequence());
  // Named with its class to reach the framework's version. An unqualified call would come back to
  // this override and try to take the lock again.
  return CIOObject::Cmd(command, wait);
}

// The virtual operations' base versions: they do nothing, and this one answers the object itself.
// Real work has to come from an overriding class.
CLensController* CLensController::CommonInit() { return this; }
void CLensController::NVMDataExchange() {}
void CLensController::DynamicVoltage(sDynamicVoltageCurrent, sDynamicVoltageCurrent, float, float,
                                     unsigned long) {}
void CLensController::TearDown() {}
void CLensController::DMAInfo() {}

int CLensController::Info() const { return CMultiFilter::Info(); }

// Carries a body to the task and back. The body is copied into a command record on this stack,
// posted through `Cmd`, and copied back after an unlimited wait, which is how the getters see what
// the task wrote. The setters and getters here all use the default wait, which keeps that record
// alive until the task is done with it. `size` counts the head as well.
int CLensController::Post(uint32_t code, void* body, size_t size, os::Timeout timeout) {
  // The length word is worked out from the bytes behind the head alone. A body 4 bytes longer than
  // the head gives 4, and one that is just a head gives 0; the test keeps the unsigned subtraction
  // from wrapping for anything shorter.
  const size_t arguments = size > sizeof(sLCCmdHead) ? size - sizeof(sLCCmdHead) : 0;
  // The 0 is a placeholder for the sequence number, which `Cmd` stamps once it holds the lock.
  sCIOObjectCmd command(0, static_cast<int>(code), size);
  command.word.length = LCCmdLength(arguments);
  // The body has to be plain data and fit the command's argument area, since it crosses as raw
  // bytes in both directions.
  std::memcpy(command.arguments, body, size);
  const int result = Cmd(&command, timeout);
  // A negative timeout means an unlimited wait. After a bounded one the task may not have run the
  // command, so the caller's body is left as it was.
  if (timeout < 0) std::memcpy(body, command.arguments, size);
  return result;
}

// Passes on the framework's answer. `Suspend` hands that to its caller, while
// `ChannelPrepareToStop` and `Recover` drop it and answer 0.
int CLensController::PostNone(uint32_t code, unsigned long channel) {
  sLCCmdNone body{.head = {.channel = channel}};
  return Post(code, body);
}

// The channel is unsigned, so one bound is enough: a -1 converted on the way in becomes a huge
// number and is refused. Methods that index a per-channel table in the caller's task must ask this
// first.
bool CLensController::ChannelValid(unsigned long channel, const char* function) const {
  if (channel < kChannels) return true;
  CLogger::Print("%s: %s: invalid channel %lu\n", NameGet(), function, channel);
  return false;
}

int CLensController::Suspend(unsigned long channel) { return PostNone(kLCCmdSuspend, channel); }

int CLensController::LensTemperatureGet(unsigned long channel, sLCCmdLensTemperatureGet* out) {
  sLCCmdLensTemperatureGet body{.head = {.channel = channel}};
  const int result = Post(kLCCmdLensTemperatureGet, body);
  // Written whatever the result is, unlike in `PropertyRead`, so a caller that needs to tell a
  // real reading from a zero has to look at the returned value.
  if (out != nullptr) out->temperature = body.temperature;
  return result;
}

// Only the addresses of the devices travel, not the objects. The channel goes twice, once in the
// head and once as a 32-bit argument. The framework's answer is dropped, as in most methods below,
// so the 0 returned says nothing about whether the task accepted the devices.
int CLensController::SetupLensDeviceByChannel(unsigned long channel, CAutoFocusDevice* afDevice,
                                              COisDevice* oisDevice, CImageSensor* imageSensor,
                                              void* companion) {
  sLCCmdSetupLensDevice body{.head = {.channel = channel},
                             .channel = static_cast<uint32_t>(channel),
                             .afDevice = afDevice,
                             .oisDevice = oisDevice,
                             .imageSensor = imageSensor,
                             .companion = companion};
  Post(kLCCmdSetupLensDevice, body);
  return 0;
}

int CLensController::PropertyWrite(unsigned long channel, uint32_t property, uint32_t value) {
  sLCCmdProperty body{.head = {.channel = channel}, .id = property, .value = value};
  Post(kLCCmdPropertyWrite, body);
  return 0;
}

// One of the few methods that answer with the framework's result.
int CLensController::PropertyRead(unsigned long channel, uint32_t property, uint32_t* value) {
  sLCCmdProperty body{.head = {.channel = channel}, .id = property, .value = 0};
  const int result = Post(kLCCmdPropertyRead, body);
  // On a non-zero result the caller's variable keeps its old content, so the result must be
  // checked before the value is used.
  if (result == 0 && value != nullptr) *value = body.value;
  return result;
}

// The stabiliser.

int CLensController::OisRunModeSet(unsigned long channel, eLCOpticalImageStabilizationMode mode) {
  sLCCmdU32 body{.head = {.channel = channel}, .value = mode};
  Post(kLCCmdOisRunModeSet, body);
  return 0;
}

// The pattern of the getters: a body zeroed behind its head goes out, the task fills it, and
// `Post` brings it back. With a null `out` the command still makes the full round trip and only
// the copy is skipped.
int CLensController::OisRunModeGet(unsigned long channel, sLCCmdOisRunModeGet* out) {
  sLCCmdOisRunModeGet body{.head = {.channel = channel}};
  Post(kLCCmdOisRunModeGet, body);
  if (out != nullptr) out->mode = body.mode;
  return 0;
}

int CLensController::OisPositionSet(unsigned long channel, int32_t x, int32_t y) {
  sLCCmdOisPositionSet body{.head = {.channel = channel}, .x = x, .y = y};
  Post(kLCCmdOisPositionSet, body);
  return 0;
}

int CLensController::OisPositionGet(unsigned long channel, sLCOisPosition* out) {
  sLCCmdOisPositionGet body{.head = {.channel = channel}};
  Post(kLCCmdOisPositionGet, body);
  // Filled by position, so the order here must follow the members of `sLCOisPosition`: x, y, then
  // the two hall values.
  if (out != nullptr) *out = {body.x, body.y, {body.hall[0], body.hall[1]}};
  return 0;
}

int CLensController::OisActuatorSet(unsigned long channel, int16_t x, int16_t y) {
  sLCCmdOisActuator body{.head = {.channel = channel}, .x = x, .y = y};
  Post(kLCCmdOisActuatorSet, body);
  return 0;
}

// Uses the same body type as the setter, with both values starting at 0. Either pointer may be
// null on its own, so a caller can ask for one axis.
int CLensController::OisActuatorGet(unsigned long channel, int16_t* x, int16_t* y) {
  sLCCmdOisActuator body{.head = {.channel = channel}};
  Post(kLCCmdOisActuatorGet, body);
  if (x != nullptr) *x = body.x;
  if (y != nullptr) *y = body.y;
  return 0;
}

int CLensController::OisBoostModeSet(unsigned long channel,
                                     eLCOpticalImageStabilizationBoostMode mode) {
  sLCCmdU32 body{.head = {.channel = channel}, .value = mode};
  Post(kLCCmdOisBoostModeSet, body);
  return 0;
}

int CLensController::OisBoostModeGet(unsigned long channel, sLCCmdOisBoostModeGet* out) {
  sLCCmdOisBoostModeGet body{.head = {.channel = channel}};
  Post(kLCCmdOisBoostModeGet, body);
  if (out != nullptr) out->mode = body.mode;
  return 0;
}

int CLensController::OisAFEOn(unsigned long channel, bool on) {
  sLCCmdBool body{.head = {.channel = channel}, .on = uint8_t(on ? 1 : 0)};
  Post(kLCCmdOisAFEOn, body);
  return 0;
}

int CLensController::OisTemperatureGet(unsigned long channel, sLCCmdOisTemperatureGet* out) {
  sLCCmdOisTemperatureGet body{.head = {.channel = channel}};
  Post(kLCCmdOisTemperatureGet, body);
  if (out != nullptr) out->temperature = body.temperature;
  return 0;
}

int CLensController::OisEndstopGet(unsigned long channel, sLCCmdOisEndstopGet* out) {
  sLCCmdOisEndstopGet body{.head = {.channel = channel}};
  Post(kLCCmdOisEndstopGet, body);
  // `out` has the same type as the body, head included. Copying the fields one by one leaves the
  // caller's head untouched, which assigning the whole body would overwrite.
  if (out != nullptr) {
    out->xMax = body.xMax;
    out->xMin = body.xMin;
    out->yMax = body.yMax;
    out->yMin = body.yMin;
  }
  return 0;
}

int CLensController::OisActivePreviewLimit(unsigned long channel, int32_t limit) {
  // The signed limit crosses in an unsigned field with its bits unchanged: -1 travels as
  // 0xFFFFFFFF, and the receiver must convert it back to signed to get -1 again.
  sLCCmdU32 body{.head = {.channel = channel}, .value = static_cast<uint32_t>(limit)};
  Post(kLCCmdOisActivePreviewLimit, body);
  return 0;
}

// The focus position system.

int CLensController::ApsRunModeSet(unsigned long channel, eLCAbsolutePositionSystemMode mode) {
  sLCCmdU32 body{.head = {.channel = channel}, .value = mode};
  Post(kLCCmdApsRunModeSet, body);
  return 0;
}

int CLensController::ApsRunModeGet(unsigned long channel, sLCCmdApsRunModeGet* out) {
  sLCCmdApsRunModeGet body{.head = {.channel = channel}};
  Post(kLCCmdApsRunModeGet, body);
  if (out != nullptr) out->mode = body.mode;
  return 0;
}

int CLensController::ApsRunModeInUseGet(unsigned long channel, sLCCmdApsRunModeInUseGet* out) {
  sLCCmdApsRunModeInUseGet body{.head = {.channel = channel}};
  Post(kLCCmdApsRunModeInUseGet, body);
  if (out != nullptr) out->mode = body.mode;
  return 0;
}

int CLensController::ApsPositionSet(unsigned long channel, int32_t position) {
  sLCCmdApsPositionSet body{.head = {.channel = channel}, .position = position};
  Post(kLCCmdApsPositionSet, body);
  return 0;
}

int CLensController::ApsPositionGet(unsigned long channel, sLCApsPosition* out) {
  sLCCmdApsPositionGet body{.head = {.channel = channel}};
  Post(kLCCmdApsPositionGet, body);
  // The size is taken from the destination, so the body's word array must be at least as long as
  // the one in `sLCApsPosition`.
  if (out != nullptr) std::memcpy(out->word, body.word, sizeof(out->word));
  return 0;
}

int CLensController::ApsActuatorSet(unsigned long channel, int16_t value) {
  sLCCmdApsActuator body{.head = {.channel = channel}, .value = value};
  Post(kLCCmdApsActuatorSet, body);
  return 0;
}

int CLensController::ApsActuatorGet(unsigned long channel, int16_t* value) {
  sLCCmdApsActuator body{.head = {.channel = channel}};
  Post(kLCCmdApsActuatorGet, body);
  if (value != nullptr) *value = body.value;
  return 0;
}

int CLensController::PWMModeSet(unsigned long channel, int8_t a, int8_t b) {
  sLCCmdPWMMode body{.head = {.channel = channel}, .a = a, .b = b};
  Post(kLCCmdPWMModeSet, body);
  return 0;
}

int CLensController::ApsAFEOn(unsigned long channel, bool on) {
  sLCCmdBool body{.head = {.channel = channel}, .on = uint8_t(on ? 1 : 0)};
  Post(kLCCmdApsAFEOn, body);
  return 0;
}

int CLensController::ApsDistanceSet(unsigned long channel, int32_t distance) {
  // Signed value in an unsigned field, as in `OisActivePreviewLimit`: -5 goes out as 0xFFFFFFFB.
  sLCCmdU32 body{.head = {.channel = channel}, .value = static_cast<uint32_t>(distance)};
  Post(kLCCmdApsDistanceSet, body);
  return 0;
}

int CLensController::ApsDistanceGet(unsigned long channel, sLCCmdApsDistanceGet* out) {
  sLCCmdApsDistanceGet body{.head = {.channel = channel}};
  Post(kLCCmdApsDistanceGet, body);
  // Field by field for the same reason as in `OisEndstopGet`: the caller's head stays as it is.
  if (out != nullptr) {
    out->word0 = body.word0;
    out->objectDistance = body.objectDistance;
  }
  return 0;
}

int CLensController::ApsGetEFL(unsigned long channel, sLCApsGetEFL* out) {
  sLCCmdApsGetEFL body{.head = {.channel = channel}};
  Post(kLCCmdApsGetEFL, body);
  if (out != nullptr) out->efl = body.efl;
  return 0;
}

// The offset is sent even when `enable` is false; the two always travel together.
int CLensController::ApsFocusOffsetOverwrite(unsigned long channel, int32_t offset, bool enable) {
  sLCCmdApsFocusOffsetOverwrite body{
      .head = {.channel = channel}, .offset = offset, .enable = uint8_t(enable ? 1 : 0)};
  Post(kLCCmdApsFocusOffsetOverwrite, body);
  return 0;
}

// Sends just the address and size of the data, unlike the calibration setters, which send a copy.
// The buffer must therefore stay valid and unchanged at least until this returns.
int CLensController::ApsReCalSet(unsigned long channel, const void* data, unsigned long size) {
  sLCCmdAPSRecalibrationSet body{.head = {.channel = channel}, .data = data, .size = size};
  Post(kLCCmdApsReCalSet, body);
  return 0;
}

int CLensController::ApsRawOffset(unsigned long channel, int16_t v0, int16_t v1, int16_t v2,
                                  int16_t v3, int16_t v4, int32_t first, int32_t second) {
  sLCCmdApsRawOffset body{.head = {.channel = channel},
                          .value = {v0, v1, v2, v3, v4},
                          .first = first,
                          .second = second};
  Post(kLCCmdApsRawOffset, body);
  return 0;
}

int CLensController::AFSearchLimitsSet(unsigned long channel, uint32_t nearLimit,
                                       uint32_t farLimit) {
  // The limits go out as given; nothing on this side checks that they are in order.
  sLCCmdAFSearchLimitsSet body{
      .head = {.channel = channel}, .nearLimit = nearLimit, .farLimit = farLimit};
  Post(kLCCmdAFSearchLimitsSet, body);
  return 0;
}

int CLensController::APSClampingModeSet(unsigned long channel, eLCAPSClampingMode mode) {
  sLCCmdU32 body{.head = {.channel = channel}, .value = mode};
  Post(kLCCmdAPSClampingModeSet, body);
  return 0;
}

int CLensController::APSClampingModeGet(unsigned long channel, sLCApsClampingMode* out) {
  sLCCmdApsClampingModeGet body{.head = {.channel = channel}};
  Post(kLCCmdAPSClampingModeGet, body);
  if (out != nullptr) out->mode = body.mode;
  return 0;
}

int CLensController::ApsOffsetCorrectionSchemeSet(unsigned long channel,
                                                  eLCAPSOffsetCorrScheme scheme) {
  sLCCmdU32 body{.head = {.channel = channel}, .value = scheme};
  Post(kLCCmdApsOffsetCorrectionSchemeSet, body);
  return 0;
}

// The calibrations: getters hand the task the address of a result on this stack and copy it
// whole once acknowledged; setters carry their record by value.

int CLensController::ApsFieldCalibration(unsigned long channel, sLCApsFieldCalibration* out) {
  // A refused channel is logged and also answers 0, with `out` left unwritten. A 0 from here
  // therefore doesn't prove that the record was filled.
  if (!ChannelValid(channel, "ApsFieldCalibration")) return 0;
  return PostResultGet(kLCCmdApsFieldCalibration, channel, out);
}

// The record is copied into the body and again into the command, so head and record together must
// fit the command's argument area. The getters don't have this limit, as they send only the
// address of a result.
int CLensController::ApsFieldCalibrationSet(unsigned long channel, sLCApsFieldCalibration record) {
  auto body = BodyFor(channel, record);
  Post(kLCCmdApsFieldCalibrationSet, body);
  return 0;
}

int CLensController::ApsOffsetEstCalibrationSet(unsigned long channel, sLCApsOffsetEstCal record) {
  auto body = BodyFor(channel, record);
  Post(kLCCmdApsOffsetEstCalibrationSet, body);
  return 0;
}

int CLensController::ApsOffsetEstCalibrationGet(unsigned long channel, sLCApsOffsetEstCal* out) {
  return PostResultGet(kLCCmdApsOffsetEstCalibrationGet, channel, out);
}

int CLensController::ApsStartupCalibrationGet(unsigned long channel, sLCApsStartupCalStats* out) {
  return PostResultGet(kLCCmdApsStartupCalibrationGet, channel, out);
}

// A getter in spite of its name, as are the other calibration methods without a `Set` ending; the
// matching setter follows each.
int CLensController::TlrIdentCalibration(unsigned long channel, sLCTlrIdentCalibration* out) {
  return PostResultGet(kLCCmdTlrIdentCalibration, channel, out);
}

int CLensController::TlrIdentCalibrationSet(unsigned long channel, sLCTlrIdentCalibration record) {
  auto body = BodyFor(channel, record);
  Post(kLCCmdTlrIdentCalibrationSet, body);
  return 0;
}

int CLensController::AfIdentCalibration(unsigned long channel, sLCAfIdentCalibration* out) {
  return PostResultGet(kLCCmdAfIdentCalibration, channel, out);
}

int CLensController::AfIdentCalibrationSet(unsigned long channel, sLCAfIdentCalibration record) {
  auto body = BodyFor(channel, record);
  Post(kLCCmdAfIdentCalibrationSet, body);
  return 0;
}

int CLensController::ApsTlrIntrCalibration(unsigned long channel, sLCApsTlrIntrCalibration* out) {
  return PostResultGet(kLCCmdApsTlrIntrCalibration, channel, out);
}

int CLensController::ApsTlrIntrCalibrationSet(unsigned long channel,
                                              sLCApsTlrIntrCalibration record) {
  auto body = BodyFor(channel, record);
  Post(kLCCmdApsTlrIntrCalibrationSet, body);
  return 0;
}

int CLensController::TlrEndStopCalibration(unsigned long channel, sLCTlrEndStopCalibration* out) {
  return PostResultGet(kLCCmdTlrEndStopCalibration, channel, out);
}

int CLensController::TlrEndStopCalibrationSet(unsigned long channel,
                                              sLCTlrEndStopCalibration record) {
  auto body = BodyFor(channel, record);
  Post(kLCCmdTlrEndStopCalibrationSet, body);
  return 0;
}

// The filter's own switches and the channel's flags.

int CLensController::DynamicVoltageEnable(bool on) {
  // There is no channel to name, so the head is left zeroed and the command goes out with channel
  // 0.
  sLCCmdBool body{.head = {}, .on = uint8_t(on ? 1 : 0)};
  Post(kLCCmdDynamicVoltageEnable, body);
  return 0;
}

int CLensController::DynamicVoltageMarginSet(int16_t margin) {
  sLCCmdDynamicVoltageMargin body{.head = {}, .margin = margin};
  Post(kLCCmdDynamicVoltageMarginSet, body);
  return 0;
}

// Waits like the other setters, so the task has handled the command by the time this returns.
int CLensController::ChannelPrepareToStop(unsigned long channel) {
  PostNone(kLCCmdChannelPrepareToStop, channel);
  return 0;
}

int CLensController::ApsMotionProcessStart(unsigned long channel, bool on) {
  sLCCmdBool body{.head = {.channel = channel}, .on = uint8_t(on ? 1 : 0)};
  Post(kLCCmdApsMotionProcessStart, body);
  return 0;
}

int CLensController::OisMotionProcessStart(unsigned long channel, bool on) {
  sLCCmdBool body{.head = {.channel = channel}, .on = uint8_t(on ? 1 : 0)};
  Post(kLCCmdOisMotionProcessStart, body);
  return 0;
}

// The 0 is only a filler: the false flag marks the second position as absent, which keeps it
// distinct from a real second position of 0.
int CLensController::MoveToPosition(unsigned long channel, uint16_t position) {
  return PostMove(channel, position, 0, false);
}

int CLensController::MoveToPosition(unsigned long channel, uint16_t position, uint16_t second) {
  return PostMove(channel, position, second, true);
}

// Posts a move without waiting for it, and merges moves that come faster than the task reads them.
// If 100, 200 and 300 arrive before the task reads the first, only the first posts a command; the
// other two just replace the pending word, and the task takes 300. The answer is 0 in every case,
// a refused channel included.
int CLensController::PostMove(unsigned long channel, uint16_t position, uint16_t second,
                              bool hasSecond) {
  if (!ChannelValid(channel, "MoveToPosition")) return 0;
  // Packs the move into one word, so that it can be swapped in a single atomic step: position in
  // bits 0-15, second position in bits 16-31, its presence in bit 32 and the pending mark in bit
  // 40. Position 0x0123 with second position 0x0045 gives 0x10100450123.
  const uint64_t move =
      position | uint64_t{second} << 16 | uint64_t{hasSecond ? 1u : 0u} << 32 | kMovePending;
  // Covers the swap, the refilling of the record and the posting, so two callers can't fill one
  // channel's record at once and the sequence number is drawn under the same lock as in `Cmd`. A
  // move can still be held up here while another caller's waiting command has the lock.
  CScopedLock hold(cmdLock);
  // While the previous move is unread, the task takes this one in its place.
  if ((pendingMove[channel].exchange(move) & kMovePending) != 0) return 0;
  // Holds the move that caused the posting. A later move changes only the pending word, so by the
  // time the command is read these values may be older than the ones there.
  sLCCmdMoveToPosition body{.head = {.channel = channel},
                            .position = position,
                            .secondPosition = second,
                            .hasSecond = uint8_t(hasSecond ? 1 : 0)};
  // The record belongs to the filter because this method returns while the command may still be
  // queued; a record on this stack would be gone by then.
  sCIOObjectCmd& record = moveRecord[channel];
  // Drawn here because the posting below goes straight to the framework. Going through this
  // class's `Cmd` would take the lock a second time.
  record = sCIOObjectCmd(NextCommandSequence(), kLCCmdMoveToPosition, sizeof(body));
  // Needs no guard like the one in `Post`, since this body always has fields behind its head.
  record.word.length = LCCmdLength(sizeof(body) - sizeof(sLCCmdHead));
  std::memcpy(record.arguments, &body, sizeof(body));
  (void)CIOObject::Cmd(&record, os::kNoWait);
  return 0;
}

int CLensController::PflDacFitGet(unsigned long channel, sLCPflDacGet* out) {
  // The result record sits whole behind the head, so it comes back inside the command and is
  // handed over in one assignment.
  struct PflBody {
    sLCCmdHead head;
    sLCPflDacGet fit;
  } body{.head = {.channel = channel}};
  Post(kLCCmdPflDacFitGet, body);
  if (out != nullptr) *out = body.fit;
  return 0;
}

int CLensController::EnableAFRingingControlSet(unsigned long channel, uint8_t enable) {
  // The byte is passed on as given, not reduced to 0 or 1 as the `bool` switches do.
  sLCCmdBool body{.head = {.channel = channel}, .on = enable};
  Post(kLCCmdEnableAFRingingControlSet, body);
  return 0;
}

int CLensController::EnableAFRingingControlGet(unsigned long channel, uint8_t* enable) {
  sLCCmdBool body{.head = {.channel = channel}};
  Post(kLCCmdEnableAFRingingControlGet, body);
  if (enable != nullptr) *enable = body.on;
  return 0;
}

int CLensController::Recover(unsigned long channel) {
  PostNone(kLCCmdRecover, channel);
  return 0;
}

// Takes a 32-bit position and waits for the task, whereas `MoveToPosition` takes 16 bits and
// returns at once.
int CLensController::FocusPositionSet(unsigned long channel, uint32_t position, uint16_t value) {
  sLCCmdFocusPositionSet body{.head = {.channel = channel}, .position = position, .value = value};
  Post(kLCCmdFocusPositionSet, body);
  return 0;
}

int CLensController::FocusGravityZOverride(unsigned long channel, uint8_t enable, int16_t value) {
  // The override value is sent even when `enable` is 0.
  sLCCmdFocusGravityZOverride body{.head = {.channel = channel}, .enable = enable, .value = value};
  Post(kLCCmdFocusGravityZOverride, body);
  return 0;
}

// Posts no command and takes no lock: the driver is called directly, in the caller's task. The
// channel must be checked first because it indexes the channel table here. A channel without a
// driver is passed over silently.
void CLensController::HostMetaDataEnable(unsigned long channel, eCISPMetaDataField field, bool on) {
  if (!ChannelValid(channel, "HostMetaDataEnable")) return;
  CLensCtrlDrv* driver = ch[channel].lensCtrlDrv;
  if (driver == nullptr) return;
  // The cast lets the field be compared with the section constants, which are declared apart from
  // the field's own type.
  switch (static_cast<unsigned>(field)) {
    case q6isp::wire::kSectionOisLog:
      driver->EnableOisMetaData(on);
      break;
    case q6isp::wire::kSectionApsLog:
      driver->EnableApsMetaData(on);
      break;
    // These three sections share one driver switch, so the last call decides for all of them:
    // turning the stabiliser statistics off also ends the motion and focus statistics turned on
    // earlier.
    case q6isp::wire::kSectionMotionStats:
    case q6isp::wire::kSectionApsStats:
    case q6isp::wire::kSectionOisStats:
      driver->EnableStatsMetaData(on);
      break;
    case q6isp::wire::kSectionApsReducedLog:
      driver->EnableApsReducedMetaData(on);
      break;
    // Other fields are ignored without a log entry, so callers may pass a field that has no lens
    // log behind it.
    default:
      break;
  }
}
