/*
 * Builds output records in a fixed buffer, splits input bytes into records, and steps through a
 * read list. On output, skip, place and field move the position forward until end hands the record
 * to the sink and resets the buffer. On input, scan_record judges the front of a block without
 * keeping state, and MemorySource drops the bytes it reports as consumed.
 */
#include "textio/record_stream.h"

#include <cstring>

#include "textio/records.h"

namespace textio {

// The buffer is blanked as the record grows rather than all at once: every
// statement builds a fresh record, and most records are short.
OutputRecord::OutputRecord() = default;

void OutputRecord::reach(std::size_t end) {
  if (end <= length_) return;
  std::memset(bytes_ + length_, ' ', end - length_);
  length_ = end;
}

Outcome OutputRecord::skip(std::size_t n) {
  // Comparing with the room left, rather than adding first, keeps a huge n from wrapping round;
  // position_ never passes kMaxRecord.
  if (n > room()) return kErrorRecordTooLong;
  position_ += n;
  reach(position_);
  return kOk;
}

Outcome OutputRecord::place(std::string_view text) {
  Outcome outcome = kOk;
  char* out = field(text.size(), outcome);
  if (out != nullptr) std::memcpy(out, text.data(), text.size());
  return outcome;
}

char* OutputRecord::field(std::size_t w, Outcome& outcome) {
  if (w > room()) {
    outcome = kErrorRecordTooLong;
    return nullptr;
  }
  char* out = bytes_ + position_;
  position_ += w;
  // No gap needs blanking here, because skip has already blanked everything up to the old
  // position.
  if (position_ > length_) length_ = position_;
  outcome = kOk;
  return out;
}

Outcome OutputRecord::end(RecordSink& sink) {
  Outcome outcome = sink.put(std::string_view(bytes_, length_));
  position_ = 0;
  length_ = 0;
  return outcome;
}

ScannedRecord scan_record(std::string_view bytes, bool at_eof, bool lf_alone) {
  using Kind = ScannedRecord::Kind;
  if (bytes.empty()) return {at_eof ? Kind::End : Kind::NeedMore, {}, 0, kOk};
  if (bytes[0] == '\x1a') return {Kind::End, {}, 0, kOk};
  // A record of kMaxRecord characters needs kMaxRecord + 2 bytes with its
  // line end; looking further can only prove the line too long.
  std::size_t window = bytes.size() < kMaxRecord + 2 ? bytes.size() : kMaxRecord + 2;
  const void* lf = std::memchr(bytes.data(), '\n', window);
  if (lf == nullptr) {
    if (bytes.size() >= kMaxRecord + 2) return {Kind::Error, {}, 0, kErrorLineTooLong};
    // The line end may still arrive, even when the block stops right after a CR, so the caller
    // must scan again with more bytes.
    if (!at_eof) return {Kind::NeedMore, {}, 0, kOk};
    return {Kind::Error, {}, 0, bytes.size() > kMaxRecord ? kErrorLineTooLong : kErrorNoLineEnd};
  }
  std::size_t at = static_cast<const char*>(lf) - bytes.data();
  bool crlf = at > 0 && bytes[at - 1] == '\r';
  if (!crlf && !lf_alone) return {Kind::Error, {}, 0, kErrorNoLineEnd};
  std::size_t length = crlf ? at - 1 : at;
  // An LF at offset 1025 fits only after a CR, which leaves 1024 characters; a bare LF there
  // leaves 1025, too many.
  if (length > kMaxRecord) return {Kind::Error, {}, 0, kErrorLineTooLong};
  return {Kind::Record, bytes.substr(0, length), at + 1, kOk};
}

Outcome MemorySource::next(std::string_view& record) {
  ScannedRecord scanned = scan_record(rest_, true, lf_alone_);
  switch (scanned.kind) {
    case ScannedRecord::Kind::Record:
      record = scanned.record;
      rest_.remove_prefix(scanned.consumed);
      return kOk;
    case ScannedRecord::Kind::Error:
      return scanned.error;
    // Only End gets here, since at_eof is passed as true. rest_ stays as it was, so another call
    // gives kEnd again.
    default:
      return kEnd;
  }
}

}  // namespace textio

namespace textio {

InItem::Kind InSlots::kind() const {
  InItem::Kind kind = items_[index_].kind();
  return kind == InItem::Kind::Reals ? InItem::Kind::Real : kind;
}

void InSlots::advance() {
  const InItem& item = items_[index_];
  // For an array of 3, element_ goes to 1, then 2; the third call makes it 3 and falls through to
  // the next item.
  if (item.kind() == InItem::Kind::Reals && ++element_ < item.count()) return;
  ++index_;
  element_ = 0;
  settle();
}

void InSlots::settle() {
  // Without this an empty array would be offered as a place, and real() would index past its end.
  while (index_ < items_.size() && items_[index_].kind() == InItem::Kind::Reals &&
         items_[index_].count() == 0)
    ++index_;
}

}  // namespace textio
