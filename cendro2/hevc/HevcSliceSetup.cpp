#include "cendro2/hevc/HevcSliceSetup.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "vrn/core/CLogger.h"

namespace cendro {
namespace {

/// NAL unit types of the standard.
enum Nal : uint32_t {
  kTrailR = 1,
  kTsaN = 2,
  kTsaR = 3,
  kRaslN = 8,
  kRaslR = 9,
  kIdrNLp = 20,
  kCraNut = 21,
};
// Marks an id in poc_by_id that no list entry uses. It differs from the -1 that stands for an
// empty reference in the history.
constexpr int32_t kUnsetPoc = -256;
// Cannot meet a real id, because RecordReferences masks ids to 0 to 3 before storing them.
constexpr uint8_t kNoId = 0xFF;

/// The frame types that code a picture: I, P, B, IDR and B used as a reference.
bool IsCodedType(FrameType type) {
  switch (type) {
    case FrameType::kI:
    case FrameType::kP:
    case FrameType::kB:
    case FrameType::kIdr:
    case FrameType::kReferenceB:
      return true;
    default:
      return false;
  }
}

int32_t Clip3(int32_t low, int32_t high, int32_t value) { return std::clamp(value, low, high); }

// Copying the bytes out and back avoids reading the record through a pointer of another type; the
// header's static_assert keeps both sizes equal.
HevcPipeTables TablesOf(const HEVC_SLICE_HEADER_PARAMS& slice) {
  HevcPipeTables tables;
  std::memcpy(&tables, slice.pipe_tables, sizeof tables);
  return tables;
}

void Store(HEVC_SLICE_HEADER_PARAMS& slice, const HevcPipeTables& tables) {
  std::memcpy(slice.pipe_tables, &tables, sizeof tables);
}

// The slice QP is 26 + init_qp_minus26 + slice_qp_delta, solved here for the delta: a QP of 30
// with init_qp_minus26 of 2 gives 2. It may be negative.
int32_t QpDelta(const HEVC_PICTURE_HEADER_PARAMS& pps, uint8_t qp) {
  return int32_t{qp} - pps.init_qp_minus26 - 26;
}

}  // namespace

bool HevcSliceSetup::CENDRO_HEVC_Update_POClsb_SliceType(HEVC_SLICE_HEADER_PARAMS& slice,
                                                         FrameType type, uint32_t poc,
                                                         uint32_t hierarchical_poc,
                                                         uint32_t hierarchical_mode,
                                                         uint32_t max_pic_order_cnt_lsb) const {
  // Tested before the first write, so a refused type leaves the slice as it was.
  if (!IsCodedType(type)) {
    CLogger::Log("CENDRO ERROR: CENDRO_HEVC_Update_POClsb_SliceType frametype not recognized\n");
    return false;
  }
  if (type == FrameType::kIdr && poc == 0) {
    slice.slice_pic_order_cnt_lsb = 0;
    slice.slice_type = SliceType::kI;
    return true;
  }
  // The mask works as a modulo only for a power of two: hierarchical POC 260 with a limit of 256
  // gives 4. Without the hierarchy the value is the distance from the last IDR, so POC 37 after an
  // IDR at 30 gives 7.
  slice.slice_pic_order_cnt_lsb =
      hierarchical_mode != 0 ? hierarchical_poc & (max_pic_order_cnt_lsb - 1) : poc - last_idr_poc_;
  switch (type) {
    case FrameType::kI:
    case FrameType::kIdr:
      slice.slice_type = SliceType::kI;
      return true;
    case FrameType::kP:
      slice.slice_type = SliceType::kP;
      return true;
    default:  // B, and B used as a reference.
      slice.slice_type = SliceType::kB;
      return true;
  }
}

bool HevcSliceSetup::CENDRO_HEVC_PrepareSliceHeader(const HEVC_PICTURE_HEADER_PARAMS& pps,
                                                    HEVC_SLICE_HEADER_PARAMS& slice,
                                                    const SlicePerFrameFields& frame,
                                                    uint32_t hierarchical_poc,
                                                    const Options& options) {
  // The prepared mark is set after success alone, so a record with an unknown frame type never
  // gains it.
  if (!prepareHevcSliceHeaderForFW(pps, slice, frame, hierarchical_poc, options)) return false;
  slice.header_prepared = 1;
  return true;
}

bool HevcSliceSetup::prepareHevcSliceHeaderForFW(const HEVC_PICTURE_HEADER_PARAMS& pps,
                                                 HEVC_SLICE_HEADER_PARAMS& slice,
                                                 const SlicePerFrameFields& frame,
                                                 uint32_t hierarchical_poc,
                                                 const Options& options) {
  switch (frame.frame_type) {
    case FrameType::kI: {
      slice.nal_unit_type = options.trailing_intra ? kTrailR : kCraNut;
      slice.slice_type = SliceType::kI;
      // The field holds the count minus 1, so -1 stands for an empty list.
      slice.num_ref_idx_active_minus1[0] = slice.num_ref_idx_active_minus1[1] = -1;
      slice.slice_qp_delta = QpDelta(pps, frame.qp);
      picture_kind_ = 0;
      BeginHistory(frame, hierarchical_poc, options.hierarchical);
      break;
    }
    case FrameType::kIdr:
      slice.nal_unit_type = kIdrNLp;
      slice.slice_type = SliceType::kI;
      slice.num_ref_idx_active_minus1[0] = slice.num_ref_idx_active_minus1[1] = -1;
      slice.slice_qp_delta = QpDelta(pps, frame.qp);
      // From here on POCs count from this picture: BeginHistory and the co-located search both
      // subtract this value.
      last_idr_poc_ = frame.poc;
      slice.slice_pic_order_cnt_lsb = 0;
      picture_kind_ = 0;
      break;
    case FrameType::kP:
      Setup_HEVC_P_Frame(pps, slice, frame, hierarchical_poc, options);
      break;
    case FrameType::kB:
    case FrameType::kReferenceB:
      Setup_HEVC_B_Frame(pps, slice, frame, hierarchical_poc, options);
      break;
    default:
      CLogger::Log("CENDRO ERROR: prepareSliceHeaderForFW with unknown frame type %d\n",
                   static_cast<int>(frame.frame_type));
      return false;
  }
  // Compares as signed numbers, so that the -1 of an empty list differs from a PPS default of 0.
  const auto differs = [&](unsigned list) {
    return slice.num_ref_idx_active_minus1[list] !=
           static_cast<int32_t>(pps.num_ref_idx_default_active_minus1[list]);
  };
  // With a PPS default of 0 (one reference), two references in list 0 give 1 and raise the flag.
  // List 1 counts for B pictures alone, as a P picture leaves it at -1.
  slice.num_ref_idx_active_override_flag = differs(0) || (IsB(frame.frame_type) && differs(1));
  previous_non_reference_ = frame.non_reference != 0;
  return true;
}

// Claims the slot of the picture's distance from the last IDR modulo 4 and empties its references,
// which RecordReferences fills afterwards. POC 37 after an IDR at 30 is 7 away and takes slot 3,
// replacing whatever was there. A POC below the IDR's wraps, yet keeps its remainder because 4
// divides 2^32.
unsigned HevcSliceSetup::BeginHistory(const SlicePerFrameFields& frame, uint32_t hierarchical_poc,
                                      bool hierarchical) {
  const uint32_t relative = frame.poc - last_idr_poc_;
  const unsigned slot = relative % kHistory;
  history_poc_[slot] = static_cast<int32_t>(hierarchical ? hierarchical_poc : relative);
  history_ref_poc_[slot].fill(-1);
  history_ref_id_[slot].fill(kNoId);
  return slot;
}

void HevcSliceSetup::Setup_HEVC_P_Frame(const HEVC_PICTURE_HEADER_PARAMS& pps,
                                        HEVC_SLICE_HEADER_PARAMS& slice,
                                        const SlicePerFrameFields& frame, uint32_t hierarchical_poc,
                                        const Options& options) {
  const bool trailing =
      frame.temporal_id == 0 || (frame.temporal_id == 1 && p_mode_value_ == 3 && p_mode_flag_);
  slice.nal_unit_type = trailing ? kTrailR : frame.non_reference ? kTsaN : kTsaR;
  slice.slice_type = SliceType::kP;
  slice.TemporalId = frame.temporal_id;
  // Counts the entries before the first negative POC, so anything behind a gap is ignored: {8, 4,
  // -1, -1} gives 2, a full list gives 4 and an empty one 0.
  const auto present = [this](unsigned list) {
    const auto& pocs = reference_pocs_[list];
    return static_cast<int32_t>(
        std::find_if(pocs.begin(), pocs.end(), [](int32_t poc) { return poc < 0; }) - pocs.begin());
  };
  slice.num_ref_idx_active_minus1[0] = present(0) - 1;
  slice.num_ref_idx_active_minus1[1] = -1;
  slice.slice_qp_delta = QpDelta(pps, frame.qp);
  picture_kind_ = 1;
  // Must precede RecordReferences, since it clears the slot that the references go into.
  const unsigned slot = BeginHistory(frame, hierarchical_poc, options.hierarchical);
  Lists ids{};
  for (unsigned list = 0; list < 2; ++list)
    std::copy(input_ids_[list].begin(), input_ids_[list].end(), ids[list].begin());
  // List 0 alone: an empty list 1 leaves all its ids free.
  Lists folded = ids;
  constrain_mb_ref_id_map_bitdepth_bslice(folded, {slice.num_ref_idx_active_minus1[0] + 1, 0});
  ids[0] = folded[0];
  std::array<int32_t, kIds> poc_by_id;
  poc_by_id.fill(kUnsetPoc);
  RecordReferences(slice, slot, 1, ids, poc_by_id);
  // Distances in the tables are taken from this value, so the reference POCs handed in have to be
  // counted the same way, hierarchical or not.
  const uint32_t current = options.hierarchical ? hierarchical_poc : frame.poc;
  WriteTables(slice, ids, poc_by_id, static_cast<int32_t>(current), true);
}

void HevcSliceSetup::Setup_HEVC_B_Frame(const HEVC_PICTURE_HEADER_PARAMS& pps,
                                        HEVC_SLICE_HEADER_PARAMS& slice,
                                        const SlicePerFrameFields& frame, uint32_t hierarchical_poc,
                                        const Options& options) {
  // Both sides are compared as signed 64-bit numbers: a negative bound makes no picture a leading
  // one, and a POC of 2^31 or more is not mistaken for a negative number.
  if (static_cast<int64_t>(hierarchical_poc) < options.leading_bound)
    slice.nal_unit_type = frame.non_reference ? kRaslN : kRaslR;
  else if (frame.temporal_id == 0)
    slice.nal_unit_type = kTrailR;
  else
    slice.nal_unit_type = frame.non_reference ? kTsaN : kTsaR;
  slice.slice_type = SliceType::kB;
  slice.TemporalId = frame.temporal_id;
  for (unsigned list = 0; list < 2; ++list) {
    const auto& pocs = reference_pocs_[list];
    slice.num_ref_idx_active_minus1[list] =
        static_cast<int32_t>(
            std::find_if(pocs.begin(), pocs.end(), [](int32_t poc) { return poc < 0; }) -
            pocs.begin()) -
        1;
  }
  slice.slice_qp_delta = QpDelta(pps, frame.qp);
  picture_kind_ = 2;
  const unsigned slot = BeginHistory(frame, hierarchical_poc, options.hierarchical);
  Lists ids{};
  for (unsigned list = 0; list < 2; ++list)
    std::copy(input_ids_[list].begin(), input_ids_[list].end(), ids[list].begin());
  // Both lists are folded in one call so that a picture named in each of them ends up with the
  // same small id.
  constrain_mb_ref_id_map_bitdepth_bslice(
      ids, {slice.num_ref_idx_active_minus1[0] + 1, slice.num_ref_idx_active_minus1[1] + 1});
  std::array<int32_t, kIds> poc_by_id;
  poc_by_id.fill(kUnsetPoc);
  RecordReferences(slice, slot, 2, ids, poc_by_id);
  const uint32_t current = options.hierarchical ? hierarchical_poc : frame.poc;
  WriteTables(slice, ids, poc_by_id, static_cast<int32_t>(current),
              slice.collocated_from_l0_flag != 0);
}

// Finds which ids below 4 the active entries already use, then hands the free ones, lowest first,
// to the larger ids. With {5, 1} and {5, 2} active, 0 and 3 are free, so 5 becomes 0 and the lists
// read {0, 1} and {0, 2}. Entries past the active counts neither reserve an id nor change.
void HevcSliceSetup::constrain_mb_ref_id_map_bitdepth_bslice(Lists& lists,
                                                             const std::array<int, 2>& active) {
  std::array<bool, kIds> used{};
  for (unsigned list = 0; list < 2; ++list) {
    for (int i = 0; i < std::min<int>(active[list], kWorkingEntries); ++i)
      if (lists[list][i] < kIds) used[lists[list][i]] = true;
  }
  std::array<uint32_t, kIds> unused{};
  unsigned free_count = 0;
  for (uint32_t id = 0; id < kIds; ++id)
    if (!used[id]) unused[free_count++] = id;
  unsigned next = 0;
  for (unsigned list = 0; list < 2; ++list) {
    for (int i = 0; i < std::min<int>(active[list], kWorkingEntries); ++i) {
      // Has to be a copy: the replacement below overwrites this very entry while it still compares
      // the others with the old id.
      const uint32_t id = lists[list][i];
      // More than four pictures leave no id to give; the entry keeps its own.
      if (id < kIds || next >= free_count) continue;
      const uint32_t small = unused[next++];
      for (unsigned l = 0; l < 2; ++l) {
        for (int j = 0; j < std::min<int>(active[l], kWorkingEntries); ++j)
          if (lists[l][j] == id) lists[l][j] = small;
      }
    }
  }
}

// Stores each active reference twice: in the history slot, for later pictures that use this one as
// co-located picture, and in poc_by_id, for this picture's own tables. List 1 starts at entry 4; a
// P picture passes one list and leaves entries 4 to 7 empty.
void HevcSliceSetup::RecordReferences(const HEVC_SLICE_HEADER_PARAMS& slice, unsigned slot,
                                      unsigned lists, const Lists& ids,
                                      std::array<int32_t, kIds>& poc_by_id) {
  auto& ref_pocs = history_ref_poc_[slot];
  auto& ref_ids = history_ref_id_[slot];
  for (unsigned list = 0; list < lists; ++list) {
    const int32_t count = std::min<int32_t>(slice.num_ref_idx_active_minus1[list] + 1, kIds);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t poc = reference_pocs_[list][i];
      const uint32_t id = ids[list][i] & (kIds - 1);
      ref_pocs[4 * list + i] = poc;
      ref_ids[4 * list + i] = static_cast<uint8_t>(id);
      poc_by_id[id] = poc;
    }
  }
}

// Gives about 256 * tb / td in 13-bit two's complement, with integer steps that must stay in this
// order to round as the HEVC standard does. For td 4 and tb 2, tx is 16386 / 4 = 4096 and the
// factor (8192 + 32) >> 6 = 128, one half. A td of 0 gives 0 rather than a division by zero.
uint16_t HevcSliceSetup::ScaleFactor(int32_t td, int32_t tb) {
  td = Clip3(-128, 127, td);
  tb = Clip3(-128, 127, tb);
  const int32_t tx = td == 0 ? 0 : (16384 + (std::abs(td) >> 1)) / td;
  const int32_t factor = Clip3(-4096, 4095, (tb * tx + 32) >> 6);
  return static_cast<uint16_t>(factor & 0x1FFF);
}

void HevcSliceSetup::WriteTables(HEVC_SLICE_HEADER_PARAMS& slice, const Lists& ids,
                                 const std::array<int32_t, kIds>& poc_by_id, int32_t current,
                                 bool from_l0) {
  // Starts from the stored tables, so pipe_word and every table entry not written below keep their
  // values.
  HevcPipeTables tables = TablesOf(slice);
  tables.ref_id_map = 0;
  for (unsigned list = 0; list < 2; ++list) {
    // Two bits an entry: ids 0, 1, 2, 3 in list 0 fill the low byte with 0xE4.
    for (unsigned i = 0; i < kIds; ++i)
      tables.ref_id_map |= (ids[list][i] & 3) << (8 * list + 2 * i);
  }
  for (unsigned r = 0; r < kIds; ++r) {
    for (unsigned c = 0; c < kIds; ++c) {
      if (poc_by_id[r] == kUnsetPoc || poc_by_id[c] == kUnsetPoc) continue;
      // The row's reference gives td and the column's gives tb. For a current POC of 8 with id 0
      // at POC 4 and id 1 at POC 6, scale[0][1] is ScaleFactor(4, 2) = 128.
      tables.scale[r][c] = ScaleFactor(current - poc_by_id[r], current - poc_by_id[c]);
    }
  }
  if (slice.slice_temporal_mvp_enabled_flag != 0) {
    const unsigned list = from_l0 ? 0 : 1;
    // The modulo keeps the index inside the four entries of the list.
    const int32_t colocated = reference_pocs_[list][slice.collocated_ref_idx % kIds];
    const int32_t relative = colocated - static_cast<int32_t>(last_idr_poc_);
    const auto* found = std::find(history_poc_.begin(), history_poc_.end(), relative);
    // A co-located picture that left the history has no tables to give.
    if (colocated >= 0 && found != history_poc_.end()) {
      const auto slot = static_cast<unsigned>(found - history_poc_.begin());
      tables.colocated_ref_id_map = 0;
      for (unsigned e = 0; e < 8; ++e) {
        const uint8_t id = history_ref_id_[slot][e];
        // Entry 5 is list 1, position 1, and lands at bit 10.
        if (id != kNoId)
          tables.colocated_ref_id_map |= uint32_t{id & 3u} << (8 * (e / 4) + 2 * (e % 4));
      }
      for (unsigned e = 0; e < 8; ++e) {
        const uint8_t r = history_ref_id_[slot][e];
        if (r == kNoId) continue;
        // The IDR's POC cancels out: this is the distance from the co-located picture to its own
        // reference, while tb below is the current picture's distance to one of its references.
        const int32_t td =
            relative - (history_ref_poc_[slot][e] - static_cast<int32_t>(last_idr_poc_));
        for (unsigned c = 0; c < kIds; ++c) {
          if (poc_by_id[c] == kUnsetPoc) continue;
          const int32_t tb = current - poc_by_id[c];
          // Equal distances need no scaling, and the entry stays as the record had it.
          if (td == tb) continue;
          tables.colocated_scale[r & 3][c] = ScaleFactor(td, tb);
        }
      }
    }
  }
  Store(slice, tables);
}

}  // namespace cendro
