/*
 * Plays the focus drivers' bus calls on simulated I2C wires and a simulated board clock, inside
 * the calling thread. The enqueue calls only append byte vectors to a staged list, which
 * TriggerStaged sends as separate transactions in order and then empties; the direct writes and
 * reads go to the wires at once. State lives in the BusDouble that one file-wide pointer names, so
 * a BusDouble must be alive before a driver touches the bus or waits. A transfer that is not
 * acknowledged adds to its error count, and ProbeRead takes its own failure back off.
 */
#include "q6isp/drivers/FOCUS/tests/bus_double.h"

#include <cstring>

#include "q6isp/drivers/FOCUS/focus_bus.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "vrn/os/os.h"

// The drivers run in the test thread.
bool os::InInterrupt() { return false; }

namespace focus_test {
namespace {
// Names the BusDouble constructed last and is null once one is destroyed, so a test keeps a single
// one alive at a time.
BusDouble* active = nullptr;

BusDouble& Active() { return *active; }

// Register and value go out most significant byte first. Device 0x0C, register 0x02 in one byte
// and value 0x0060 in two give 0C 02 00 60; a regBytes of 0 leaves the register out.
std::vector<uint8_t> Bytes(uint16_t device, uint32_t reg, unsigned regBytes, uint32_t value,
                           unsigned valueBytes) {
  std::vector<uint8_t> bytes{static_cast<uint8_t>(device)};
  for (unsigned i = regBytes; i-- > 0;) bytes.push_back(static_cast<uint8_t>(reg >> (8 * i)));
  for (unsigned i = valueBytes; i-- > 0;) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  return bytes;
}

/// One write transaction: the device in front, then its bytes.
bool Transfer(const std::vector<uint8_t>& bytes) {
  BusDouble& bus = Active();
  bus.addresses.push_back(bytes[0]);
  // The 7-bit address moves up one bit and the free low bit stays 0 for a write: 0x0C goes out as
  // 0x18.
  bool done = bus.wires.Start(static_cast<uint8_t>(bytes[0] << 1));
  for (size_t i = 1; i < bytes.size() && done; ++i) done = bus.wires.Write(bytes[i]);
  // Sent after a refused byte too, so that the next transaction starts from an idle bus.
  bus.wires.Stop();
  bus.board.RunFor(100us);
  if (!done) ++bus.errors;
  return done;
}
}  // namespace

BusDouble::BusDouble(rig::Board& board, rig::I2cBus& wires) : board(board), wires(wires) {
  active = this;
}

BusDouble::~BusDouble() { active = nullptr; }

}  // namespace focus_test

namespace q6isp::focus {
using namespace std::chrono_literals;
using focus_test::Active;

uint32_t EnqueueRegister(CSMBusController&, uint16_t device, uint32_t reg, unsigned regBytes,
                         uint32_t value, unsigned valueBytes) {
  Active().staged.push_back(focus_test::Bytes(device, reg, regBytes, value, valueBytes));
  return 0;
}

uint32_t EnqueueBytes(CSMBusController&, uint16_t device, const uint8_t* bytes, unsigned length) {
  std::vector<uint8_t> all{static_cast<uint8_t>(device)};
  all.insert(all.end(), bytes, bytes + length);
  Active().staged.push_back(std::move(all));
  return 0;
}

// A failed transaction does not hold back the ones behind it. The list is emptied either way, so
// nothing is sent twice, and one failure is enough for a result of 1.
uint32_t TriggerStaged(CSMBusController&) {
  uint32_t result = 0;
  for (const auto& bytes : Active().staged) {
    if (!focus_test::Transfer(bytes)) result = 1;
  }
  Active().staged.clear();
  return result;
}

uint32_t EnqueueBytes(CSMBusController&, uint16_t device, const uint8_t* reg, const uint8_t* bytes,
                      unsigned length) {
  std::vector<uint8_t> all{static_cast<uint8_t>(device), *reg};
  all.insert(all.end(), bytes, bytes + length);
  Active().staged.push_back(all);
  return 0;
}

// The read is played at once; nobody waits on the semaphore here.
uint32_t ReadAsync(CSMBusController& bus, uint16_t device, uint8_t* data, unsigned length, void*) {
  ++Active().asyncReads;
  return ReadRegister(bus, device, 0, 0, data, length);
}

uint32_t SendRegister(CSMBusController& bus, uint16_t device, uint32_t reg, unsigned regBytes,
                      uint32_t value, unsigned valueBytes) {
  (void)EnqueueRegister(bus, device, reg, regBytes, value, valueBytes);
  // Plays whatever was staged earlier as well, ahead of this register.
  return TriggerStaged(bus);
}

uint32_t WriteWord(CSMBusController& bus, uint16_t device, uint16_t word) {
  return SendRegister(bus, device, 0, 0, word, 2);
}

uint32_t WriteRegister(CSMBusController&, uint16_t device, uint8_t reg, const uint8_t* bytes,
                       unsigned length) {
  std::vector<uint8_t> all{static_cast<uint8_t>(device), reg};
  all.insert(all.end(), bytes, bytes + length);
  // Goes past the staged list: writes still waiting there stay there and reach the chip after this
  // one.
  return focus_test::Transfer(all) ? 0 : 1;
}

uint32_t WriteBytes(CSMBusController&, uint16_t device, const uint8_t* bytes, unsigned length) {
  std::vector<uint8_t> all{static_cast<uint8_t>(device)};
  all.insert(all.end(), bytes, bytes + length);
  return focus_test::Transfer(all) ? 0 : 1;
}

uint32_t WriteNoAck(CSMBusController&, uint8_t, uint8_t, uint8_t) { return 0; }

uint32_t ReadRegister(CSMBusController&, uint16_t device, uint8_t reg, unsigned regBytes,
                      uint8_t* data, unsigned length) {
  auto& bus = Active();
  bus.addresses.push_back(static_cast<uint8_t>(device));
  bool done = bus.wires.Start(static_cast<uint8_t>(device << 1));
  if (regBytes > 0) done = done && bus.wires.Write(reg);
  // The repeated start carries the read bit, 0x0C becoming 0x19. If a start or the sub-address is
  // refused, no byte is read and the caller's buffer keeps what it held.
  done = done && bus.wires.Start(static_cast<uint8_t>(device << 1 | 1));
  for (unsigned i = 0; i < length && done; ++i) data[i] = bus.wires.Read();
  bus.wires.Stop();
  bus.board.RunFor(100us);
  if (!done) ++bus.errors;
  return done ? 0 : 1;
}

bool ProbeRead(CSMBusController& bus, uint16_t device, uint8_t reg, unsigned regBytes,
               uint8_t* data, unsigned length) {
  // Cleared first because a failed read leaves the buffer alone; the caller then sees zeros.
  std::memset(data, 0, length);
  if (ReadRegister(bus, device, reg, regBytes, data, length) == 0) return true;
  // ReadRegister has just counted this failure. An absent chip is a normal answer to a probe, so
  // the count returns to its earlier value.
  --Active().errors;
  return false;
}

uint16_t FocusIdOf(const sCImageSensorInfo* sensor) {
  return sensor != nullptr ? sensor->module.focus.id : kNoFocusId;
}

void WaitTicks(int ticks) { Active().board.RunFor(ticks * focus_test::kTick); }
void WaitMilliseconds(int ms) { Active().board.RunFor(ms * 1ms); }

}  // namespace q6isp::focus
