// The hub's reader and writer of an inter-processor ring. Every index and length that the peer can
// write is read once, checked, and only then used; a ring that makes no sense stops the processor.
#include "zizov/SPU/service/iop_ringbuffer.h"

#include <algorithm>

#include "kernel/abort.h"
#include "zizov/SPU/service/log.h"

namespace {

namespace wire = vrn::wire;
using Header = wire::RingHeader;
using Record = wire::RingRecordHeader;

constexpr uint32_t kUnit = wire::kRingRecordAlignment;
constexpr size_t kMaxPieces = 16;
constexpr uint16_t kMinorVersion = 6;

constexpr uint32_t Footprint(uint64_t length) {
  return static_cast<uint32_t>((sizeof(Record) + length + kUnit - 1) / kUnit * kUnit);
}

[[noreturn]] void Corrupt(int line) {
  MRL_abort("ringbuffer abort at %s:%d", "iop_ringbuffer.h", line);
}

spu::MutableBytes Area(const iop_ringbuffer& view) {
  return view.region->bytes().subspan(view.offset, view.size);
}
spu::MutableBytes Data(const iop_ringbuffer& view) { return Area(view).subspan(sizeof(Header)); }
Header& HeaderOf(const iop_ringbuffer& view) {
  return *reinterpret_cast<Header*>(Area(view).data());
}

void Invalidate(const iop_ringbuffer& view, size_t offset, size_t length) {
  view.region->Invalidate(view.offset + offset, length);
}
void Clean(const iop_ringbuffer& view, size_t offset, size_t length) {
  view.region->Clean(view.offset + offset, length);
}

/// The indices as they stand, after the header has been checked against the view.
struct Indices {
  uint32_t data_size;
  uint32_t read;
  uint32_t write;
};

Indices LoadIndices(const iop_ringbuffer& view, int line) {
  Invalidate(view, 0, sizeof(Header));
  const Header& header = HeaderOf(view);
  const Indices indices{base::ReadOnce(header.data_size), base::ReadOnce(header.read_index),
                        base::ReadOnce(header.write_index)};
  if (indices.data_size == 0 || indices.data_size != view.size - sizeof(Header)) Corrupt(line);
  if (indices.read >= indices.data_size) Corrupt(line + 1);
  if (indices.write >= indices.data_size) Corrupt(line + 2);
  return indices;
}

/// Where the record of `footprint` bytes goes, or nothing when it does not fit.
std::optional<uint32_t> PlaceRecord(const Indices& at, uint32_t footprint) {
  const uint32_t read = at.read, write = at.write, size = at.data_size;
  if (read != 0 && write >= read && uint64_t{write} + footprint > size)
    return footprint < read ? std::optional<uint32_t>(0) : std::nullopt;
  if (write < read) return uint64_t{write} + footprint < read ? std::optional(write) : std::nullopt;
  const uint64_t end = uint64_t{write} + footprint;
  if (end > size || (end == size && read == 0)) return std::nullopt;
  return write;
}

Record RecordHeader(const iop_ringbuffer_words& words, uint32_t length, wire::RingFormat format) {
  const uint32_t tag = words.tag != 0 ? words.tag : spu::wire::kRingTag;
  if (format == wire::RingFormat::kCurrent) return {tag, length, words.word2, words.word3};
  return {length, words.word2, words.word3, tag};
}

}  // namespace

void iop_ringbuffer_init(iop_ringbuffer& view, const spu::HostRegion& region, size_t offset,
                         size_t size, iop_ringbuffer_operations operations, bool create,
                         vrn::wire::RingFormat major) {
  SPU_ASSERT(base::Fits(offset, size, region.bytes().size()) && iop_ringbuffer_size_is_valid(size));
  view = {.region = &region, .offset = offset, .size = size, .operations = operations};
  Invalidate(view, 0, sizeof(Header));
  if (create) {
    std::ranges::fill(Area(view), std::byte{0});
    Header& header = HeaderOf(view);
    header.data_size = static_cast<uint32_t>(size - sizeof(Header));
    header.minor_version = kMinorVersion;
    header.format = major;
    Clean(view, 0, size);
  }
  view.read_index = base::ReadOnce(HeaderOf(view).read_index);
}

bool iop_ringbuffer_write(iop_ringbuffer& view, spu::Pieces pieces, iop_ringbuffer_words words) {
  if (!view || pieces.size() > kMaxPieces) return false;
  const Indices at = LoadIndices(view, 553);
  const size_t length = SPU_iovec_length(pieces);
  if (length > at.data_size) return false;
  const uint32_t footprint = Footprint(length);
  const std::optional<uint32_t> offset = PlaceRecord(at, footprint);
  if (!offset) return false;

  const wire::RingFormat format = HeaderOf(view).format;
  const Record record = RecordHeader(words, static_cast<uint32_t>(length), format);
  const spu::MutableBytes slot = Data(view).subspan(*offset, footprint);
  (void)base::Store(slot, record);
  const size_t copied = spu::Gather(pieces, slot.subspan(sizeof(Record)));
  std::ranges::fill(slot.subspan(sizeof(Record) + copied), std::byte{0});
  Clean(view, sizeof(Header) + *offset, footprint);
  // A record that went to the start leaves its header where the reader looks for it first.
  if (*offset != at.write && at.data_size - at.write >= kUnit) {
    (void)base::Store(Data(view), record, at.write);
    Clean(view, sizeof(Header) + at.write, sizeof(Record));
  }

  const uint32_t end = *offset + footprint;
  const uint32_t write_index = end == at.data_size ? 0 : end;
  __atomic_thread_fence(__ATOMIC_SEQ_CST);
  base::WriteOnce(HeaderOf(view).write_index, write_index);
  Clean(view, offsetof(Header, write_index), kUnit);
  __atomic_thread_fence(__ATOMIC_SEQ_CST);
  Invalidate(view, offsetof(Header, read_index), kUnit);
  if (view.operations.notify != nullptr) {
    view.operations.notify(view.operations.owner,
                           {.old_write_index = at.write,
                            .write_index = write_index,
                            .read_index = base::ReadOnce(HeaderOf(view).read_index),
                            .data_size = at.data_size,
                            .words = words});
  }
  return true;
}

std::optional<iop_ringbuffer_record> iop_ringbuffer_read(iop_ringbuffer& view) {
  if (!view) return std::nullopt;
  Indices at = LoadIndices(view, 734);
  at.read = view.read_index;
  if (at.read >= at.data_size) Corrupt(735);
  if (at.write == at.read) return std::nullopt;

  const bool current = HeaderOf(view).format == wire::RingFormat::kCurrent;
  const auto length_of = [&](const Record& record) {
    return current ? record.length : record.word0;
  };
  uint32_t offset = at.data_size - at.read < sizeof(Record) ? 0 : at.read;
  Invalidate(view, sizeof(Header) + offset, sizeof(Record));
  Record record = *base::Load<Record>(Data(view), offset);
  uint32_t length = length_of(record);
  if (length == 0) Corrupt(765);
  if (length > at.data_size || Footprint(length) > at.data_size) Corrupt(766);
  if (uint64_t{offset} + Footprint(length) > at.data_size) {
    // The copy that a wrapped record leaves behind: the record itself is at 0.
    if (at.write >= offset) Corrupt(773);
    offset = 0;
    Invalidate(view, sizeof(Header), sizeof(Record));
    record = *base::Load<Record>(Data(view), 0);
    length = length_of(record);
    if (length == 0) Corrupt(765);
    if (length > at.data_size || Footprint(length) > at.data_size) Corrupt(766);
  }
  const uint64_t end = uint64_t{offset} + Footprint(length);
  if ((at.write >= offset && end > at.write) || end > at.data_size) Corrupt(777);
  Invalidate(view, sizeof(Header) + offset, Footprint(length));
  view.read_index = end == at.data_size ? 0 : static_cast<uint32_t>(end);

  const iop_ringbuffer_words words =
      current ? iop_ringbuffer_words{record.word2, record.reserved, record.word0}
              : iop_ringbuffer_words{record.length, record.word2, record.reserved};
  return iop_ringbuffer_record{
      .payload = spu::Bytes(Data(view).subspan(offset + sizeof(Record), length)), .words = words};
}

void iop_ringbuffer_release(iop_ringbuffer& view) {
  if (!view) return;
  base::WriteOnce(HeaderOf(view).read_index, view.read_index);
  Clean(view, offsetof(Header, read_index), kUnit);
  __atomic_thread_fence(__ATOMIC_SEQ_CST);
}

void iop_ringbuffer_reset(iop_ringbuffer& view) {
  if (!view) return;
  Header& header = HeaderOf(view);
  header.read_index = 0;
  header.write_index = 0;
  view.read_index = 0;
  std::ranges::fill(Data(view), std::byte{0});
  Clean(view, 0, view.size);
}
