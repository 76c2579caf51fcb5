// The ISP's SPMI masters, one a bus, each with a register block and a word in the shared
// configuration block. A master takes requests (a request word, then the data words of a write)
// into its request queue, carries them one at a time, and puts each answer into its response
// queue (a header word, then the data words of a read) and each failure into its fault queue.
// Pending events are vectors: 32 a status word, each with an enable word. Every register has
// 32 bits.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace q6isp::wire::spmi {

/// What boot argument 15 points at in host memory: 32-bit words, the configuration block at
/// word 0, the register blocks of buses 0-2 at words 2-4; 0 for none.
inline constexpr unsigned kAddressBootArgument = 15;
inline constexpr unsigned kConfigurationWord = 0;
inline constexpr unsigned kFirstBusWord = 2;
inline constexpr unsigned kAddressBlockWords = 5;
inline constexpr unsigned kBuses = 3;
/// Interrupt lines 29-31, one a bus.
inline constexpr int kFirstLine = 29;

/// The master index that this generation uses on every bus.
inline constexpr unsigned kMaster = 0;

namespace config {
inline constexpr uint64_t kSize = 0x100;
/// One word a bus: 1 << (master + 4 * bus) routes the bus to the master.
constexpr uint32_t Routing(unsigned bus) { return 0x24 + 4 * bus; }
constexpr uint32_t RoutingOlder(unsigned bus) { return 0x34 + 4 * bus; }
}  // namespace config

inline constexpr uint64_t kSize = 0x1000;

inline constexpr uint32_t kMasterEnable = 0x000;
constexpr uint32_t MasterEnableBit(unsigned master) { return 1u << (4 * master); }
constexpr uint32_t QueueReset(unsigned master) { return 0x008 + 4 * master; }
inline constexpr uint32_t kMasterId = 0x028;
/// Bits 0-7 one a slave line group; kCommonEnable the common one.
inline constexpr uint32_t kExternalInterruptEnable = 0x040;
inline constexpr uint32_t kCommonEnable = 0xF'0000;
constexpr uint32_t ClockPause(unsigned slave) { return 0x050 + 4 * slave; }
inline constexpr uint32_t kBlockEnable = 0x090;

/// The per-master registers lie at master * kMasterStride.
inline constexpr uint32_t kMasterStride = 0x100;
inline constexpr uint32_t kQueueStatus = 0x400;
inline constexpr base::Bit kRequestQueueFull{9};
inline constexpr base::Field kResponseEntries{.shift = 16, .width = 7};
inline constexpr base::Bit kResponseQueueEmpty{24};
inline constexpr uint32_t kRequestPort = 0x404;
inline constexpr uint32_t kResponsePort = 0x408;
inline constexpr unsigned kVectorWords = 9;
constexpr uint32_t VectorEnable(unsigned word) { return 0x420 + 4 * word; }
constexpr uint32_t VectorStatus(unsigned word) { return 0x460 + 4 * word; }

inline constexpr uint32_t kFaultStatus = 0xD00;
inline constexpr base::Field kFaultEntries{.shift = 16, .width = 3};
inline constexpr base::Bit kFaultQueueEmpty{24};
inline constexpr uint32_t kFaultPort = 0xD04;

/// Slave lines 0-191 raise vectors 0-191, lines 192-255 vectors 224-287.
inline constexpr unsigned kResponseVector = 192;
inline constexpr unsigned kFirstFaultVector = 196, kLastFaultVector = 223;
inline constexpr unsigned kNoVector = 288;
inline constexpr unsigned kSlaveLines = 256;
constexpr unsigned SlaveLineVector(unsigned line) { return line < 192 ? line : line + 32; }
/// The fault vectors by what went wrong.
inline constexpr unsigned kNoAcknowledgeVector = kFirstFaultVector;
inline constexpr unsigned kUnsupportedCommandVector = kFirstFaultVector + 1;

/// `eSpmiCommand`, and the command byte that starts a request word: the extended forms add their
/// byte count minus one, the short forms 0x40 (register write) and 0x60 (register read) take
/// their address in kAddress5, and 0x80 its value in kRegister0Value.
enum eSpmiCommand : uint32_t {
  kExtendedRegisterWrite = 0,
  kReset = 16,
  kSleep = 17,
  kShutdown = 18,
  kWakeup = 19,
  kAuthenticate = 20,
  kMasterRead = 21,
  kMasterWrite = 22,
  kExtendedRegisterRead = 32,
  kExtendedRegisterWriteLong = 48,
  kExtendedRegisterReadLong = 56,
  kRegisterWrite = 64,
  kRegisterRead = 96,
  kRegister0Write = 128,
  kCommandNotInitialised = 0x7FFF'FFFF,
};

/// Of a request word.
inline constexpr base::Field kCommandByte{.shift = 0, .width = 8};
/// The byte count minus one of the extended commands, in the command byte.
inline constexpr base::Field kExtendedCount{.shift = 0, .width = 4};
inline constexpr base::Field kLongCount{.shift = 0, .width = 3};
inline constexpr base::Field kSlaveId{.shift = 8, .width = 4};
inline constexpr base::Field kMasterIdField{.shift = 12, .width = 2};
inline constexpr base::Bit kRequestFlag{14};
/// The master raises the response vector when this request is answered.
inline constexpr base::Bit kNotify{15};
inline constexpr base::Field kAddress8{.shift = 16, .width = 8};
inline constexpr base::Field kAddress5{.shift = 16, .width = 5};
inline constexpr base::Field kAddress16{.shift = 16, .width = 16};
inline constexpr base::Field kDataByte{.shift = 24, .width = 8};
inline constexpr base::Field kRegister0Value{.shift = 24, .width = 7};
/// Data words after the request word and the response header: four bytes, first in bits 0-7.
inline constexpr unsigned kBytesPerWord = 4;
inline constexpr unsigned kMostExtendedBytes = 16, kMostLongBytes = 8;

/// Of a response header: the command byte as sent, and the slave or master id.
inline constexpr base::Field kResponseAddress5{.shift = 0, .width = 5};
inline constexpr base::Field kResponseRegister0Value{.shift = 0, .width = 7};

/// Of a fault word. Types 0 and 1 carry the command byte, the id and the address field; a
/// type-0 fault is followed by an extension word.
inline constexpr base::Field kFaultType{.shift = 30, .width = 2};
inline constexpr base::Bit kFaultMasterId{14};
inline constexpr base::Field kFaultAddress{.shift = 16, .width = 16};
inline constexpr base::Field kFaultErrorCode{.shift = 24, .width = 3};
inline constexpr base::Field kFaultQueueId{.shift = 27, .width = 3};
inline constexpr base::Field kExtensionErrorCode{.shift = 0, .width = 7};
inline constexpr base::Bit kExtensionHasData{15};
inline constexpr base::Field kExtensionData{.shift = 16, .width = 8};
/// The extension's error code for a slave that did not acknowledge, and for a command it cannot
/// carry.
inline constexpr uint32_t kErrorNoAcknowledge = 1;
inline constexpr uint32_t kErrorUnsupported = 2;

}  // namespace q6isp::wire::spmi
