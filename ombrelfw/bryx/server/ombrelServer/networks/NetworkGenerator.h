// Builds, at compile time, the sections of a structurally valid network from its shape alone: the
// generic, TD, operation, procedure and TD-property sections, as 32-bit little-endian words. The
// weights are the caller's (zeros for a placeholder).
//
// The layout, which the server's description rules rely on:
// - generic buffer 0 is scratch (kind 2), shared by every procedure; procedure p owns the buffers
//   1 + p (k + 1) to (p + 1)(k + 1): k inputs (kind 0), then one output (kind 1);
// - procedure p runs operation p; operation p runs its share of the TDs, which lie one after
// another
//   at a stride of 512 bytes, each 436 bytes long; the section may end in padding;
// - operation p's BARs: 0 the TD section, 1 the kernel, 2 its first input, 3 its output, 4 the
//   scratch buffer, then its further inputs;
// - the head TD of each operation asks the engine for its toy operation over the first bytes of
//   the first input, the weights and the output; every other record writes 0 to word 0.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "ombrelfw/wire/engine_model.h"
#include "ombrelfw/wire/program.h"
#include "ombrelfw/wire/task_descriptor.h"

namespace ombrel::networks {

struct NetworkShape {
  uint32_t id;
  const char* name;
  const char* shortName;
  uint32_t version;
  uint32_t kernelBytes;
  uint32_t tdBytes;
  uint32_t tds;
  uint32_t buffers;
  uint32_t operations;
  uint32_t procedures;
  uint32_t inputsPerProcedure;  ///< k.
  uint32_t inputBytes;          ///< Of each input.
  uint32_t outputBytes;
  uint32_t scratchBytes;
};

namespace layout {
inline constexpr uint32_t kTdStride = 512, kTdLength = 436;
/// Buffer indexes of the sections; generic buffer j is kFirstGeneric + j.
inline constexpr uint32_t kTdIndex = 0, kKernelIndex = 1, kFirstGeneric = 2;
inline constexpr uint32_t kGenericIndex = 1002, kOperationIndex = 1003, kProcedureIndex = 1004,
                          kTdPropIndex = 1005;
inline constexpr uint32_t kInputKind = 0, kOutputKind = 1, kScratchKind = 2;
inline constexpr uint32_t kScratchBuffer = 0;
inline constexpr uint32_t kTdBar = 0, kKernelBar = 1, kInputBar = 2, kOutputBar = 3,
                          kScratchBar = 4, kMoreInputsBar = 5;
/// A procedure item: its five words, then the operation index at 12 + its event-mask offset.
inline constexpr uint32_t kItemBytes = sizeof(wire::ProcedureItem) + 4, kEventMaskOffset = 8;
inline constexpr uint32_t kOperationBytes = sizeof(wire::sCBryxCmdProgramOperationProperty);
inline constexpr uint32_t kDescriptorBytes = sizeof(wire::sCBryxBufferDescriptor);
}  // namespace layout

constexpr uint32_t GenericBytes(const NetworkShape& s) {
  return sizeof(wire::sCBryxCmdProgramGenericSection) + s.buffers * layout::kDescriptorBytes;
}
constexpr uint32_t OperationBytes(const NetworkShape& s) {
  return wire::kListEntries + s.operations * layout::kOperationBytes;
}
constexpr uint32_t ProcedureBytes(const NetworkShape& s) {
  return wire::kListEntries +
         s.procedures * (sizeof(wire::sCBryxCmdProgramProcedureProperty) + layout::kItemBytes);
}
constexpr uint32_t TdPropBytes(const NetworkShape& s) {
  return wire::kListEntries + s.tds * sizeof(wire::TdPropEntry);
}

/// The TDs of operation `op`: the first and one past the last.
constexpr std::array<uint32_t, 2> TdsOf(const NetworkShape& s, uint32_t op) {
  const uint32_t share = s.tds / s.operations, extra = s.tds % s.operations;
  const uint32_t first = op * share + std::min(op, extra);
  return {first, first + share + (op < extra ? 1 : 0)};
}

/// Generic buffer of procedure p's input i, and of its output.
constexpr uint32_t InputBuffer(const NetworkShape& s, uint32_t p, uint32_t i) {
  return 1 + p * (s.inputsPerProcedure + 1) + i;
}
constexpr uint32_t OutputBuffer(const NetworkShape& s, uint32_t p) {
  return InputBuffer(s, p, s.inputsPerProcedure);
}

/// How many bytes the toy operation of each head TD covers.
constexpr uint32_t ToyLength(const NetworkShape& s) {
  return std::min({s.inputBytes, s.outputBytes, s.kernelBytes});
}

/// Whether a shape can be laid out as above.
constexpr bool Consistent(const NetworkShape& s) {
  return s.operations == s.procedures && s.operations >= 1 && s.tds >= s.operations &&
         s.buffers == 1 + s.procedures * (s.inputsPerProcedure + 1) &&
         s.inputsPerProcedure + 4 <= wire::maxBarsPerOperation && s.tdBytes % 4 == 0 &&
         (s.tds - 1) * layout::kTdStride + layout::kTdLength <= s.tdBytes && s.kernelBytes % 4 == 0;
}

/// A section under construction, word by word; the words are the section's bytes on both ports.
template <size_t Bytes>
class Words {
 public:
  static_assert(Bytes % 4 == 0 && std::endian::native == std::endian::little);
  constexpr void Put(uint32_t offset, uint32_t value) { words_[offset / 4] = value; }
  constexpr const std::array<uint32_t, Bytes / 4>& words() const { return words_; }

 private:
  std::array<uint32_t, Bytes / 4> words_{};
};

template <size_t Bytes>
constexpr void PutDescriptor(Words<Bytes>& out, uint32_t at, uint32_t index, uint32_t kind,
                             uint32_t size) {
  using D = wire::sCBryxBufferDescriptor;
  out.Put(at + offsetof(D, flags), D::kValid);
  out.Put(at + offsetof(D, bufIdx), index);
  out.Put(at + offsetof(D, type), kind);
  out.Put(at + offsetof(D, size), size);
}

template <const NetworkShape& S>
constexpr auto MakeGeneric() {
  using G = wire::sCBryxCmdProgramGenericSection;
  Words<GenericBytes(S)> out;
  out.Put(offsetof(G, format), G::kFormat);
  out.Put(offsetof(G, totalBufferNbr), S.buffers);
  PutDescriptor(out, sizeof(G), layout::kFirstGeneric + layout::kScratchBuffer,
                layout::kScratchKind, S.scratchBytes);
  for (uint32_t p = 0; p < S.procedures; ++p) {
    for (uint32_t i = 0; i <= S.inputsPerProcedure; ++i) {
      const uint32_t j = InputBuffer(S, p, i);
      const bool output = i == S.inputsPerProcedure;
      PutDescriptor(out, sizeof(G) + j * layout::kDescriptorBytes, layout::kFirstGeneric + j,
                    output ? layout::kOutputKind : layout::kInputKind,
                    output ? S.outputBytes : S.inputBytes);
    }
  }
  return out.words();
}

template <const NetworkShape& S>
constexpr auto MakeTds() {
  namespace toy = wire::toy_operation;
  Words<S.tdBytes> out;
  for (uint32_t op = 0; op < S.operations; ++op) {
    const auto [first, end] = TdsOf(S, op);
    for (uint32_t j = first; j < end; ++j) {
      const uint32_t at = j * layout::kTdStride;
      const bool last = j + 1 == end;
      using H = wire::ombrel_TD_HEADER_t;
      out.Put(at + offsetof(H, Hdr0), wire::hdr0::kTaskId.with(0u, j - first));
      out.Put(at + offsetof(H, Hdr1),
              last ? 0u : wire::hdr1::kNextSize.with(0u, layout::kTdLength / 4 - 1));
      out.Put(at + offsetof(H, Hdr3), wire::hdr3::kEventEnables.with(0u, wire::hdr3::kEdgeEvents));
      out.Put(at + offsetof(H, Hdr5), last ? 0u : (j + 1) * layout::kTdStride);
      out.Put(at + offsetof(H, Hdr6), wire::hdr6::kENE.with(0u, wire::EnabledEngines(0)));
      if (j != first) continue;
      // Three data words, so that the zero records after it fill the TD exactly.
      const uint32_t record = at + wire::kShortTdHeader;
      out.Put(record, wire::td_record::kWordIndex.with(0u, toy::kOffsetWord) |
                          wire::td_record::kWordsMinusOne.with(0u, 2));
      out.Put(record + 4, 0);
      out.Put(record + 8, ToyLength(S));
    }
  }
  return out.words();
}

template <const NetworkShape& S>
constexpr auto MakeOperations() {
  using Op = wire::sCBryxCmdProgramOperationProperty;
  using Engine = wire::sCBryxCmdProgramOperationOMBRELProperty;
  constexpr uint32_t kEngine = offsetof(Op, ombrel);
  Words<OperationBytes(S)> out;
  out.Put(0, S.operations);
  for (uint32_t op = 0; op < S.operations; ++op) {
    const uint32_t at = wire::kListEntries + op * layout::kOperationBytes;
    const auto [first, end] = TdsOf(S, op);
    out.Put(at + offsetof(Op, type), Op::kEngine);
    out.Put(at + kEngine + offsetof(Engine, firstTd), first);   // with `unread` 0
    out.Put(at + kEngine + offsetof(Engine, lastTd), end - 1);  // with `limited` 0
    uint32_t bars[wire::maxBarsPerOperation] = {layout::kTdIndex, layout::kKernelIndex,
                                                layout::kFirstGeneric + InputBuffer(S, op, 0),
                                                layout::kFirstGeneric + OutputBuffer(S, op),
                                                layout::kFirstGeneric + layout::kScratchBuffer};
    uint32_t count = layout::kMoreInputsBar;
    for (uint32_t i = 1; i < S.inputsPerProcedure; ++i) {
      bars[count++] = layout::kFirstGeneric + InputBuffer(S, op, i);
    }
    out.Put(at + kEngine + offsetof(Engine, barCount), count);
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t bar = at + kEngine + offsetof(Engine, bars) + k * sizeof(wire::BarBinding);
      out.Put(bar + offsetof(wire::BarBinding, barIndex), k);
      out.Put(bar + offsetof(wire::BarBinding, bufIdx), bars[k]);
    }
  }
  return out.words();
}

template <const NetworkShape& S>
constexpr auto MakeProcedures() {
  using Property = wire::sCBryxCmdProgramProcedureProperty;
  using Item = wire::ProcedureItem;
  Words<ProcedureBytes(S)> out;
  out.Put(0, S.procedures);
  const uint32_t items = wire::kListEntries + S.procedures * sizeof(Property);
  for (uint32_t p = 0; p < S.procedures; ++p) {
    const uint32_t entry = wire::kListEntries + p * sizeof(Property);
    const uint32_t item = items + p * layout::kItemBytes;
    out.Put(entry + offsetof(Property, offset), item);
    out.Put(entry + offsetof(Property, size), layout::kItemBytes);
    out.Put(item + offsetof(Item, type), Item::kEngine);
    out.Put(item + offsetof(Item, nbrOfEventMask), 1);
    out.Put(item + offsetof(Item, eventMaskOffset), layout::kEventMaskOffset);
    out.Put(item + wire::kOperationIndexBias + layout::kEventMaskOffset, p);
  }
  return out.words();
}

template <const NetworkShape& S>
constexpr auto MakeTdProps() {
  using Entry = wire::TdPropEntry;
  Words<TdPropBytes(S)> out;
  out.Put(0, S.tds);
  for (uint32_t op = 0; op < S.operations; ++op) {
    const auto [first, end] = TdsOf(S, op);
    for (uint32_t j = first; j < end; ++j) {
      const uint32_t at = wire::kListEntries + j * sizeof(Entry);
      out.Put(at + offsetof(Entry, taskId), j - first);
      out.Put(at + offsetof(Entry, offset), j * layout::kTdStride);
      out.Put(at + offsetof(Entry, len), layout::kTdLength);
    }
  }
  return out.words();
}

/// The generated sections of one shape.
template <const NetworkShape& S>
struct GeneratedNetwork {
  static_assert(Consistent(S));
  static constexpr auto generic = MakeGeneric<S>();
  static constexpr auto td = MakeTds<S>();
  static constexpr auto operation = MakeOperations<S>();
  static constexpr auto procedure = MakeProcedures<S>();
  static constexpr auto tdProp = MakeTdProps<S>();
};

}  // namespace ombrel::networks
