// Operations on the header of one task descriptor: its network id, and a rewrite of the whole
// header. TDs lie in memory that the engine reads, so each write is cleaned from the data cache.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ombrelfw/wire/command.h"
#include "ombrelfw/wire/task_descriptor.h"

class CBryxTDDrv {
 public:
  using Header = ombrel::wire::ombrel_TD_HEADER_t;

  static uint32_t GetNID(const void* pTD, size_t tdSize);
  /// 1; `nid` is 1 to 255.
  static int AssignNID(void* pTD, size_t tdSize, uint32_t nid);
  /// 1, or 0 when the TD is shorter than the header; both headers must agree on `TDE`.
  static int UpdateTDHdr(void* pTD, size_t tdSize, const Header* pInTd, int flag);
  /// 28 bytes, or 32 with `TDE`.
  static size_t HeaderLength(const Header& header);
};
