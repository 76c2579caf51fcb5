// The Q8 register action: the pair list and PIO packets of its base, plus the compander entries
// (control register, value) whose ping-pong bit the engine server flips per run, and the
// memory-cache stream tags it writes. Both lists are emptied by the server's apply step.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/driver/CISPRegAction.h"
#include "q6isp/IspEngine/isp_engine_types.h"

class CIspHWRegConfig;

class CISPRegActionQ8 : public CISPRegAction {
 public:
  static constexpr unsigned kListCapacity = q6isp::wire::kCompanderRowCount;
  static constexpr uint32_t kNoRow = 0xFFFF'FFFF;
  static constexpr uint32_t kNoStream = 0xFFFF'FFFF;
  struct sStreamTag {
    uint32_t offset;
    uint32_t value;
    uint32_t stream;
  };

  using CISPRegAction::CISPRegAction;

  /// `count` consecutive registers from `offset`: one PIO packet in PIO mode, else pairs; a group
  /// that does not fit is dropped whole.
  void AddGroup(uint32_t offset, const uint32_t* words, uint32_t count);
  void AddCompander(uint32_t offset, uint32_t value);
  void AddStreamTag(uint32_t offset, uint32_t value, uint32_t stream);

  /// Writes each compander entry into `bank` with its ping-pong bit and appends its row to
  /// `rows`. `pingPong` is the server's 40-entry table, one entry a compander row.
  void TakeCmpnAction(CIspHWRegConfig* bank, _sRegActionPair* pingPong, uint32_t* rows,
                      uint32_t& count);
  /// Writes each stream tag with its cache id; the rotating id, or kNoStream without stream 1.
  uint32_t TakeCmpnConfigAction(CIspHWRegConfig* bank);
  /// The compander row whose control register is `offset`; kNoRow when none.
  static uint32_t GetCmpnDmaIdx(uint32_t offset);

  uint32_t CompanderCountGet() const { return companderCount_; }
  const _sRegActionPair* CompandersGet() const { return companders_; }
  uint32_t StreamTagCountGet() const { return tagCount_; }
  const sStreamTag* StreamTagsGet() const { return tags_; }

 private:
  _sRegActionPair companders_[kListCapacity] = {};
  uint32_t companderCount_ = 0;
  sStreamTag tags_[kListCapacity] = {};
  uint32_t tagCount_ = 0;
};
