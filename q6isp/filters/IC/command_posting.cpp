// The capture commands that the graph and the controller post to either line's filter.
#include "q6isp/filters/IC/command_posting.h"

#include <cstring>

#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/filters/IC/command_area.h"

namespace q6isp::capture {
namespace {
/// PDAFInfoGet's answer, bytes, from message byte 76.
constexpr size_t kPdafReplyBytes = 48;
// A PDAFInfoGet command carries its index at byte 68 and its answer from byte 76, so the two never
// overlap in the shared area.
constexpr size_t kPdafReplyByte = 76;
}  // namespace

// Only the address of info travels in the area. With 8-byte pointers it fills bytes 68 to 75,
// which is why the flag sits at 76.
int HwInfoGetPost(CICBase& ic, unsigned long channel, sCICHwInfo* info, bool flag) {
  sCICCommandArea area = AreaFor(channel);
  AreaPutPointer(area, 68, info);
  AreaPut<uint8_t>(area, 76, flag ? 1 : 0);
  return ic.Command(eCICCmd::HwInfoGet, area);
}

int SensorInfoGetPost(CICBase& ic, unsigned long channel, sCICSensorInfo* info) {
  sCICCommandArea area = AreaFor(channel);
  AreaPutPointer(area, 68, info);
  return ic.Command(eCICCmd::SensorInfoGet, area);
}

// Two 32-bit words fill bytes 68 to 75 and the record's address follows at 76. That offset is no
// multiple of eight, which is harmless because AreaPutPointer copies bytes instead of storing
// through a pointer.
int ConfigurationGetPost(CICBase& ic, unsigned long channel, unsigned int configuration,
                         sCICConfigurationGet* record, eContextSwitchConfiguration context) {
  sCICCommandArea area = AreaFor(channel);
  AreaPut<uint32_t>(area, 68, configuration);
  AreaPut<uint32_t>(area, 72, static_cast<uint32_t>(context));
  AreaPutPointer(area, 76, record);
  return ic.Command(eCICCmd::ConfigurationGet, area);
}

int ConfigurationCurrentGetPost(CICBase& ic, unsigned long channel, unsigned int* index) {
  sCICCommandArea area = AreaFor(channel);
  AreaPutPointer(area, 68, index);
  return ic.Command(eCICCmd::ConfigurationCurrentGet, area);
}

// The flag is no argument of the command but the area's apply-now flag. The mode command is a
// deferred one, so false leaves its record in the pending queue until a trigger.
sCICCommandArea StreamingModeSetArea(unsigned long channel, uint32_t mode, bool flag) {
  sCICCommandArea area = AreaFor(channel, flag);
  AreaPut<uint32_t>(area, 68, mode);
  return area;
}

int StreamingModeSetPost(CICBase& ic, unsigned long channel, uint32_t mode, bool flag) {
  sCICCommandArea area = StreamingModeSetArea(channel, mode, flag);
  return ic.Command(eCICCmd::StreamingModeSet, area);
}

int StreamingStartPost(CICBase& ic, unsigned long channel) {
  KTraceMarker(KTRACE_EVENT_CICBase_StreamingStart);
  sCICCommandArea area = AreaFor(channel);
  return ic.Command(eCICCmd::StreamingStart, area);
}

int RegisterBankOpModeSetPost(CICBase& ic, unsigned long channel, eBankOpMode mode) {
  sCICCommandArea area = AreaFor(channel);
  AreaPut<uint32_t>(area, 68, mode);
  return ic.Command(eCICCmd::RegisterBankOpModeSet, area);
}

int PDAFInfoGetPost(CICBase& ic, unsigned long channel, int index, PDAF::Sensor* sensor) {
  sCICCommandArea area = AreaFor(channel);
  AreaPut<int32_t>(area, 68, index);
  const int result = ic.Command(eCICCmd::PDAFInfoGet, area);
  if (sensor != nullptr) {
    // The answer is copied without looking at result. AreaFor zeroes the area, so a command that
    // wrote nothing hands back zeros; sensor needs room for the full 48 bytes.
    std::memcpy(sensor,
                reinterpret_cast<const std::byte*>(&area) + kPdafReplyByte - kCICCommandAreaOffset,
                kPdafReplyBytes);
  }
  return result;
}

int PropertyWritePost(CICBase& ic, unsigned long channel, unsigned int property,
                      unsigned int value) {
  sCICCommandArea area = AreaFor(channel);
  AreaPut<uint32_t>(area, 68, property);
  AreaPut<uint32_t>(area, 72, value);
  return ic.Command(eCICCmd::PropertyWrite, area);
}

int PropertyReadPost(CICBase& ic, unsigned long channel, unsigned int property,
                     unsigned int* value) {
  sCICCommandArea area = AreaFor(channel);
  AreaPut<uint32_t>(area, 68, property);
  // Byte 72 serves both ways: the caller's value goes in, and the answer replaces it. After a
  // failure *value keeps what the caller had.
  AreaPut<uint32_t>(area, 72, value != nullptr ? *value : 0);
  const int result = ic.Command(eCICCmd::PropertyRead, area);
  if (result == 0 && value != nullptr) *value = AreaGet<uint32_t>(area, 72);
  return result;
}

}  // namespace q6isp::capture
