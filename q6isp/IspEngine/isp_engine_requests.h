// The records that carry an engine request: what a client asks of the engine server, and the
// hardware request that the server hands to the execution loop. Both stay inside the image;
// their field order is that of the engine's request layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/IspEngine/isp_engine_types.h"

class CIspHWRegConfig;
class CISPLogicalDMAManagerQ8;

namespace isp_engine {
/// The group word of a request that stands alone.
inline constexpr uint32_t kNoGroup = 0xFFFF'FFFF;
/// The compression-DMA configuration word of a request without one.
inline constexpr uint32_t kNoCmpnConfig = 0xFFFF'FFFF;
inline constexpr unsigned kMaxFdArgs = 4;
inline constexpr unsigned kMaxCmpnDmas = 40;

/// index << 16 | members << 8 | member.
constexpr uint32_t GroupWord(uint32_t index, uint32_t members, uint32_t member) {
  return index << 16 | (members & 0xFF) << 8 | (member & 0xFF);
}
constexpr uint32_t GroupMember(uint32_t word) { return word & 0xFF; }
constexpr uint32_t GroupMembers(uint32_t word) { return word >> 8 & 0xFF; }
constexpr uint32_t GroupIndex(uint32_t word) { return word >> 16; }
}  // namespace isp_engine

/// A client's request: one register configuration to run on the hardware for one data source.
struct _sISPEngineUserRequestCmd {
  uint32_t connection;
  uint32_t index;     ///< Handed back to the completion callback.
  uint32_t userWord;  ///< Handed back to the completion callback.
  uint32_t lane;      ///< 0-3.
  uint32_t level;     ///< 0-1.
  uint32_t group;     ///< isp_engine::kNoGroup, or isp_engine::GroupWord.
  /// A register shadow, or an offline operation (a shadow built without register memory).
  CIspHWRegConfig* regConfig;
  void* fdConfig;
  CISPLogicalDMAManagerQ8* actionOwner;  ///< Null for none.
  void* context;                         ///< An offline operation gets it back with its results.
  uint32_t one;                          ///< 1.
  eDataSource source;
  uint32_t sectionCount;
  uint32_t fdCount;
  uint32_t cmpnCount;  ///< Filled while loading.
  uint8_t sections[isp_engine::kSections];
  uint8_t fdArgs[isp_engine::kMaxFdArgs];
  uint32_t cmpnIndices[isp_engine::kMaxCmpnDmas];  ///< Filled while loading.
};
static_assert(offsetof(_sISPEngineUserRequestCmd, regConfig) == 24 &&
              offsetof(_sISPEngineUserRequestCmd, one) == 56 &&
              offsetof(_sISPEngineUserRequestCmd, sections) == 76 &&
              offsetof(_sISPEngineUserRequestCmd, cmpnIndices) == 140);

/// The engine's completion call: (user context, interrupt source, status bits, register-
/// configuration index, user word).
using IspCompletionCallback = bool (*)(void* context, eQeltInterruptSource source, uint32_t status,
                                       uint32_t index, uint32_t userWord);
using IspFirstCallback = bool (*)(void* context, uint32_t);

/// What the server hands to the execution loop for one loaded request.
struct _sIspRequest {
  CIspHWRegConfig* regConfig;
  void* fdConfig;
  void* userContext;
  IspCompletionCallback completion;
  IspFirstCallback first;
  uint32_t index;
  uint32_t userWord;
  uint32_t level;
  uint32_t lane;
  uint32_t group;
  uint32_t cmpnConfig;  ///< isp_engine::kNoCmpnConfig for none.
  void* context;
};
static_assert(offsetof(_sIspRequest, index) == 40 && offsetof(_sIspRequest, context) == 64);
