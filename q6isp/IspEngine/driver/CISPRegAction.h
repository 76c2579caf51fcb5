// A list of register writes that travels with an engine request: (offset, value) pairs that the
// engine server replays into the chosen hardware bank, or, in PIO mode, PIO write packets in a
// caller-owned buffer. A full list drops what does not fit; packets are generated only into the
// buffer's remaining room.
#pragma once

#include <cstdint>

#include "vrn/core/CObject.h"

class CBundle;

class CISPRegAction : public CObject {
 public:
  struct _sRegActionPair {
    uint32_t offset;
    uint32_t value;
  };
  static_assert(sizeof(_sRegActionPair) == 8);

  CISPRegAction(const char* name, CObject* parent, uint32_t capacity, uint32_t windowSize,
                uint32_t* pioBuffer, uint32_t pioBytes, bool pioMode);
  ~CISPRegAction() override;

  virtual void Reserved6() {}  // 6

  /// A bundle file "Action" holding the pair list.
  void DumpAction(CBundle* bundle, unsigned int directory);
  /// This generation's table-write generator writes nothing: the buffer stays as it is.
  int AddPioPacketForATable(unsigned int* table, unsigned int a, unsigned int b, unsigned int c);
  /// One write packet of `count` words to register `offset` into the free part of the buffer;
  /// pairs for registers that no write packet reaches (offset 0x40000 and above).
  int AddContentsUisngPio(unsigned int offset, unsigned int* values, unsigned int count);
  /// Appends `count` pairs at offset, offset + 4, ... when they all fit; false when dropped.
  bool AddPairs(uint32_t offset, const uint32_t* words, uint32_t count);

  uint32_t CountGet() const { return count_; }
  const _sRegActionPair* PairsGet() const { return actions_; }
  uint32_t PioUsedGet() const { return pioUsed_; }
  uint32_t* PioBufferGet() const { return pioBuffer_; }
  bool PioModeGet() const { return pioMode_; }
  void Clear() {
    count_ = 0;
    pioUsed_ = 0;
  }

 private:
  _sRegActionPair* actions_;
  uint32_t capacity_;
  uint32_t count_ = 0;
  uint32_t windowSize_;
  uint32_t* pioBuffer_;
  uint32_t pioCapacity_;
  uint32_t pioUsed_ = 0;
  uint32_t tableWriteState_ = 0;
  bool pioMode_;
};
