// The unit table: numbered connections to the console, the printer and
// files, with their buffered streams. Used by the statements of records.cpp
// and by cls/beepit, which write into the console's output stream.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "textio/record_stream.h"
#include "textio/records.h"

namespace textio {

constexpr int kMaxUnits = 20;

// A buffered output byte stream on a file descriptor it does not own.
// Bytes are kept until the buffer fills, flush() or, for an unbuffered
// stream (standard error), the end of each record.
class OutputStream {
 public:
  explicit OutputStream(int fd, bool flush_each_record = false);
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;
  // Every record passes here: what fits is copied in place.
  Outcome write(std::string_view bytes) {
    if (bytes.size() > kCapacity - used_) return write_through(bytes);
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return kOk;
  }
  // A record and its line end, copied in place together when they fit.
  Outcome write_record(std::string_view record, std::string_view line_end) {
    std::size_t size = record.size() + line_end.size();
    if (size > kCapacity - used_) return write_record_through(record, line_end);
    char* at = buffer_.get() + used_;
    std::memcpy(at, record.data(), record.size());
    std::memcpy(at + record.size(), line_end.data(), line_end.size());
    used_ += size;
    return end_record();
  }
  // Room for size bytes at the end of the buffer, to be filled in place and
  // then taken by commit_record; nullptr when they do not fit now.
  char* reserve(std::size_t size) { return size <= kCapacity - used_ ? buffer_.get() + used_ : nullptr; }
  // The record of length bytes written where reserve pointed, and its line end.
  Outcome commit_record(std::size_t length, std::string_view line_end) {
    std::memcpy(buffer_.get() + used_ + length, line_end.data(), line_end.size());
    used_ += length + line_end.size();
    return end_record();
  }
  Outcome end_record() { return flush_each_record_ ? flush() : kOk; }
  Outcome flush();
  int fd() const { return fd_; }
  // The system's error number (errno) of the last write that failed.
  int system_error() const { return error_; }

 private:
  static constexpr std::size_t kCapacity = 1 << 16;
  Outcome write_through(std::string_view bytes);
  Outcome write_record_through(std::string_view record, std::string_view line_end);
  int fd_;
  bool flush_each_record_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  int error_ = 0;
};

// Records read in large blocks from a file descriptor it does not own.
// A record handed out stays valid until the next call.
class InputStream final : public RecordSource {
 public:
  // lf_alone: a bare line feed ends a line too (the console).
  InputStream(int fd, bool lf_alone);
  Outcome next(std::string_view& record) override;

  // For the report's place line: the lines handed out so far, the last of
  // them (valid until the next call), the line a 3023 or 3024 stopped at
  // (the bytes up to its line feed or the end of what was read), and the
  // system's error number of a read that failed.
  std::uint64_t lines_read() const { return lines_; }
  std::string_view last_record() const { return last_; }
  std::string_view unfinished_line() const;
  int system_error() const { return error_; }

 private:
  Outcome refill();
  int fd_;
  bool lf_alone_;
  bool at_eof_ = false;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::uint64_t lines_ = 0;
  std::string_view last_;
  int error_ = 0;
};

// What a name given to open stands for, after the environment-variable
// rule: the console, the printer (a file that printed lines are added to)
// or a file.
struct Target {
  enum class Kind { Console, Printer, File } kind = Kind::File;
  std::string path;  // Printer, File: where the bytes go
};
Target resolve_name(std::string_view name);

// The value of the environment variable whose name equals name without
// regard to case (the first one in the environment), leading blanks
// skipped; false when there is none.
bool find_environment(std::string_view name, std::string& value);

// path itself when it exists; otherwise the path whose components match
// it when letter case is ignored, taking in each folder the first such
// name in byte order; components with no match are kept as given.
std::string match_path_case(const std::string& path);

class Unit;

// What the fatal report says about a failure beyond its error number: the
// statement to name when it is not the failing one (buffered records that
// could not be written belong to the last write made to their unit), and
// the place line ("" for none).
struct FailurePlace {
  std::optional<Site> statement;
  std::string place;
};

class UnitTable {
 public:
  UnitTable();
  ~UnitTable();
  UnitTable(const UnitTable&) = delete;
  UnitTable& operator=(const UnitTable&) = delete;

  // Connects a unit; false when the open fails (the error branch). A unit
  // that is already connected is closed first.
  bool open(std::int32_t number, std::string_view name, OpenStatus status);
  // Sends a pending printer line end, flushes, releases the file; an
  // unconnected unit is left alone.
  Outcome close(std::int32_t number);
  // Writes the unit's buffered records out now.
  Outcome flush(std::int32_t number);
  // Gets the unit ready to write now, which replaces an existing file that
  // nothing was written to yet by an empty one.
  Outcome empty_file(std::int32_t number);
  // The unit to write or read on; an unconnected one is connected by the
  // automatic rules (read 5: standard input, write 6: standard output,
  // write 0: standard error, anything else: the default file). A write
  // remembers its statement: a later failure of its buffered records is
  // reported there.
  Outcome for_write(std::int32_t number, RecordSink*& sink, Site at);
  Outcome for_read(std::int32_t number, RecordSource*& source);
  // The statement and place line for outcome, just returned by an operation
  // on unit number: the failure a flush or close noted, else what the unit
  // knows of it.
  FailurePlace failure(std::int32_t number, Outcome outcome);
  // The open that failed last: "opening NAME: reason".
  const std::string& failed_open() const { return failed_open_; }
  // Writes every unit's buffered bytes; the first failure is returned.
  Outcome flush_all();
  // Flushes every unit and sends the printer's pending line end, going on
  // past failures and returning the first; safe to call more than once.
  Outcome finish();
  OutputStream& standard_output() { return standard_output_; }
  OutputStream& standard_error() { return standard_error_; }
  InputStream& standard_input() { return standard_input_; }

 private:
  Unit** slot_of(std::int32_t number);
  Unit** free_slot();
  Outcome connect_automatically(std::int32_t number, bool reading, Unit*& unit);
  Outcome every_unit(Outcome (Unit::*step)());
  // Keeps the first failure of a unit's buffered records until it is
  // reported, since the statement that met it is not the unit's own.
  void note_failure(const Unit& unit, Outcome outcome);
  std::optional<FailurePlace> noted_;
  std::string failed_open_;
  OutputStream standard_output_;
  OutputStream standard_error_;
  InputStream standard_input_;
  Unit* units_[kMaxUnits] = {};
  // Slots from here on have never held a unit: a search stops here, so
  // finding one of the few units a program uses takes a few steps.
  int slots_in_use_ = 0;
  static constexpr int kSlotHints = 8;
  int slot_hints_[kSlotHints] = {};
};

// The one unit table of the process.
UnitTable& unit_table();

}  // namespace textio
