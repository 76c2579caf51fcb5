// A booted hub with a running ranging chip whose sessions the chip model scripts, the Bluetooth
// controller at the far end of SPMI, and the host's side of "zerith-supervisor".
#pragma once

#include <deque>
#include <optional>

#include "rig/devices/aop/bluetooth_controller.h"
#include "rig/devices/aop/ranging_sessions.h"
#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/wire/messages.h"
#include "zizov/wire/status.h"
#include "zizov/wire/zerith.h"
#include "zizov/wire/zerith_supervisor.h"

namespace rig {

namespace sv = spu::wire::zerith_supervisor;

class SupervisorScenario : public HubScenario {
 protected:
  static constexpr std::string_view kChipEndpoint = "zerith", kEndpoint = "zerith-supervisor";

  struct Event {
    uint32_t kind;
    uint64_t timestamp;
    std::vector<std::byte> payload;  ///< All 146 bytes.
  };

  void SetUp() override;

  /// The chip from power-up to running, on the host's download.
  void BootChip();
  /// Route VUZ and a first job reset: chip commands are allowed from here.
  void TakeCharge();

  AopHost::Reply Command(uint16_t opcode, std::span<const std::byte> input = {});
  AopHost::Reply Set(uint32_t property, std::span<const std::byte> value);
  AopHost::Reply Get(uint32_t property);

  /// The supervisor's event reports that have come, in order; taken ones are gone.
  std::vector<Event> TakeEvents();
  Event AwaitEvent(uint32_t kind, Duration limit = 2s);
  /// Lets time pass, checking in every 4 s as the host does.
  void RunCheckingIn(Duration span);

  static sv::ServiceRequest Request(uint16_t ticket, uint8_t type, uint8_t trigger_event,
                                    uint32_t mac_mode, uint16_t start_opcode);
  static sv::Trigger Trigger(uint16_t ticket, uint64_t delay_us);

  RangingChip& chip() { return aop.ranging_chip(); }
  /// The chip's commands on index 0 with this opcode.
  std::vector<RangingChip::Packet> ChipCommands(uint16_t opcode);

  RangingSessions sessions{board, aop.ranging_chip()};
  BluetoothController bluetooth{board, aop.bluetooth()};
  uint32_t key_ = 0;
  uint32_t chip_key_ = 0;
  std::deque<Event> pending_;
  std::optional<Time> last_check_in_;
};

uint16_t U16(const std::vector<std::byte>& bytes, size_t offset);
uint64_t U64(const std::vector<std::byte>& bytes, size_t offset);

}  // namespace rig
