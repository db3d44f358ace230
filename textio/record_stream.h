// The record level shared by the statements and their tests: where records
// come from and go to, the outcome of a transfer, the output record buffer
// and the splitting of input bytes into records. Nothing here ends the
// program; every failure is returned as an error number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "textio/records.h"

namespace textio {

// The outcome of a transfer: 0, the end of the file, or an error number of
// the fatal report (listed in records.h).
using Outcome = int;
constexpr Outcome kOk = 0;
constexpr Outcome kEnd = -1;

constexpr std::size_t kMaxRecord = 1024;

// Receives finished output records.
class RecordSink {
 public:
  virtual Outcome put(std::string_view record) = 0;
  // A place for up to n characters of the next record, to be written there
  // and ended by commit(m) with m <= n, the record's length; nullptr when
  // the sink has none ready, and put is used instead. A place not committed
  // is given up at the next call.
  virtual char* reserve(std::size_t) { return nullptr; }
  virtual Outcome commit(std::size_t) { return kOk; }

 protected:
  ~RecordSink() = default;
};

// Hands out input records one at a time; a record stays valid until the
// next call. Returns kEnd at the end of the file.
class RecordSource {
 public:
  virtual Outcome next(std::string_view& record) = 0;

 protected:
  ~RecordSource() = default;
};

// One output record being built: starts all blank, its length is the
// furthest position reached. Positions are 0-based here.
class OutputRecord {
 public:
  OutputRecord();
  std::size_t position() const { return position_; }
  // Moves the position by n (the skipped places stay blank).
  Outcome skip(std::size_t n);
  // Places the bytes at the current position and moves past them.
  Outcome place(std::string_view bytes);
  // Reserves a field of w places at the current position and returns it;
  // the caller writes every one of them (they are not blanked first).
  char* field(std::size_t w, Outcome& outcome);
  std::size_t room() const { return kMaxRecord - position_; }
  // Sends the record to the sink and starts a new, blank one.
  Outcome end(RecordSink& sink);

 private:
  // Blanks the bytes from the current length up to end, which becomes the
  // length; bytes_[0..length_) are always blank or written.
  void reach(std::size_t end);
  char bytes_[kMaxRecord];
  std::size_t position_ = 0;
  std::size_t length_ = 0;
};

// What scan_record found at the front of a block of input bytes.
struct ScannedRecord {
  enum class Kind { Record, NeedMore, End, Error } kind;
  std::string_view record;   // Record: the text before the line end
  std::size_t consumed = 0;  // Record: bytes up to and including the line end
  Outcome error = kOk;       // Error: 3023 or 3024
};

// Splits off the next record of bytes. A record ends at CR LF; a lone CR is
// part of it; with lf_alone (the console) a bare LF ends it too. at_eof says
// no byte follows the block. Ctrl-Z at the start of a record is the end.
ScannedRecord scan_record(std::string_view bytes, bool at_eof, bool lf_alone);

// Records taken from a block of bytes held in memory.
class MemorySource final : public RecordSource {
 public:
  explicit MemorySource(std::string_view bytes, bool lf_alone = false)
      : rest_(bytes), lf_alone_(lf_alone) {}
  Outcome next(std::string_view& record) override;

 private:
  std::string_view rest_;
  bool lf_alone_;
};

// Walks a read list one value at a time: an array of reals gives one
// place per element.
class InSlots {
 public:
  explicit InSlots(std::span<const InItem> items) : items_(items) { settle(); }
  bool done() const { return index_ == items_.size(); }
  // The kind of the current place (Reals counts as Real).
  InItem::Kind kind() const;
  std::int16_t& integer() const { return *items_[index_].integer(); }
  float& real() const { return items_[index_].reals()[element_]; }
  TextField text() const { return {items_[index_].text(), items_[index_].count()}; }
  void advance();

 private:
  void settle();  // steps over empty arrays
  std::span<const InItem> items_;
  std::size_t index_ = 0;
  std::size_t element_ = 0;
};

}  // namespace textio
