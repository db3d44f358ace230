#include "textio/units.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "textio/places.h"

extern char** environ;

namespace textio {
namespace {

constexpr std::size_t kInputBlock = 1 << 16;
constexpr std::int32_t kPrinterUnit = 6;  // the unit whose records carry carriage control
constexpr std::string_view kLineEnd = "\r\n";

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// A name open accepts as an existing file: anything but a folder.
bool is_file(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// Whether two paths name one file: the same device and inode when both
// exist (so links and other spellings count), else the same text.
bool same_file(const std::string& a, const std::string& b) {
  struct stat info_a, info_b;
  if (stat(a.c_str(), &info_a) == 0 && stat(b.c_str(), &info_b) == 0)
    return info_a.st_dev == info_b.st_dev && info_a.st_ino == info_b.st_ino;
  return a == b;
}

// The first entry of folder, in byte order, equal to name but for case.
bool find_in_folder(const std::string& folder, const std::string& name, std::string& found) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return false;
  bool any = false;
  while (dirent* entry = readdir(dir)) {
    std::string_view candidate = entry->d_name;
    if (!same_ignoring_case(candidate, name)) continue;
    if (!any || candidate < found) found = candidate;
    any = true;
  }
  closedir(dir);
  return any;
}

int open_retrying(const char* path, int flags) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::string default_name(std::int32_t number) { return "FORT" + std::to_string(number); }

// Without this a reader that went away (a closed pipe) would kill the
// process before the files' buffered records were written.
void ignore_broken_pipes() { signal(SIGPIPE, SIG_IGN); }

}  // namespace

// ---------------------------------------------------------------- streams

OutputStream::OutputStream(int fd, bool flush_each_record)
    : fd_(fd), flush_each_record_(flush_each_record), buffer_(new char[kCapacity]) {}

namespace {

// All of the bytes to fd, going on after partial writes and interruptions;
// error: the system's reason when they could not all be written.
Outcome write_fully(int fd, const char* data, std::size_t size, int& error) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      return kErrorDeviceWrite;
    }
    done += static_cast<std::size_t>(n);
  }
  return kOk;
}

}  // namespace

// The buffer is full: it goes out first, then the bytes join it, or go out
// directly when they would not fit even in an empty one (records never do).
Outcome OutputStream::write_through(std::string_view bytes) {
  Outcome outcome = flush();
  if (outcome != kOk) return outcome;
  if (bytes.size() > kCapacity) return write_fully(fd_, bytes.data(), bytes.size(), error_);
  std::memcpy(buffer_.get(), bytes.data(), bytes.size());
  used_ = bytes.size();
  return kOk;
}

Outcome OutputStream::write_record_through(std::string_view record, std::string_view line_end) {
  Outcome outcome = write(record);
  if (outcome == kOk) outcome = write(line_end);
  return outcome == kOk ? end_record() : outcome;
}

// What could not be written is dropped, so that a failing device gives one
// report and not an endless repeat of it.
Outcome OutputStream::flush() {
  Outcome outcome = write_fully(fd_, buffer_.get(), used_, error_);
  used_ = 0;
  return outcome;
}

InputStream::InputStream(int fd, bool lf_alone)
    : fd_(fd), lf_alone_(lf_alone), buffer_(new char[kInputBlock]) {}

Outcome InputStream::next(std::string_view& record) {
  // The usual case first: a whole line ended by CR LF among the bytes read.
  // Anything else (no line end yet, a bare LF, Ctrl-Z, a line too long) is
  // judged by scan_record below.
  const char* data = buffer_.get() + begin_;
  std::size_t window = std::min(end_ - begin_, kMaxRecord + 2);
  if (window > 0 && data[0] != '\x1a') {
    const char* lf = static_cast<const char*>(std::memchr(data, '\n', window));
    if (lf != nullptr && lf != data && lf[-1] == '\r') {
      record = std::string_view(data, static_cast<std::size_t>(lf - 1 - data));
      begin_ += static_cast<std::size_t>(lf + 1 - data);
      ++lines_;
      last_ = record;
      return kOk;
    }
  }
  for (;;) {
    std::string_view rest(buffer_.get() + begin_, end_ - begin_);
    ScannedRecord scanned = scan_record(rest, at_eof_, lf_alone_);
    switch (scanned.kind) {
      case ScannedRecord::Kind::Record:
        record = scanned.record;
        begin_ += scanned.consumed;
        ++lines_;
        last_ = record;
        return kOk;
      case ScannedRecord::Kind::End:
        return kEnd;
      case ScannedRecord::Kind::Error:
        return scanned.error;
      case ScannedRecord::Kind::NeedMore: {
        Outcome outcome = refill();
        if (outcome != kOk) return outcome;
        break;
      }
    }
  }
}

// Moves the unread bytes to the front and reads one block behind them. A
// line that is still unfinished is at most one record long (scan_record
// asks for more only then), so there is always room.
Outcome InputStream::refill() {
  last_ = {};  // its bytes are about to be overwritten
  std::size_t kept = end_ - begin_;
  std::memmove(buffer_.get(), buffer_.get() + begin_, kept);
  begin_ = 0;
  end_ = kept;
  ssize_t n;
  do {
    n = ::read(fd_, buffer_.get() + end_, kInputBlock - end_);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    error_ = errno;
    return kErrorDeviceRead;
  }
  if (n == 0) at_eof_ = true;
  end_ += static_cast<std::size_t>(n);
  return kOk;
}

std::string_view InputStream::unfinished_line() const {
  std::string_view rest(buffer_.get() + begin_, end_ - begin_);
  rest = rest.substr(0, rest.find('\n'));
  if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
  return rest;
}

// ------------------------------------------------------------------ names

bool find_environment(std::string_view name, std::string& value) {
  if (name.empty()) return false;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text = *entry;
    std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || !same_ignoring_case(text.substr(0, equals), name))
      continue;
    text.remove_prefix(equals + 1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    value = text;
    return true;
  }
  return false;
}

Target resolve_name(std::string_view name) {
  auto device = [](std::string_view n, Target& target) {
    if (same_ignoring_case(n, "con")) {
      target.kind = Target::Kind::Console;
      return true;
    }
    if (same_ignoring_case(n, "lpt1")) {
      target.kind = Target::Kind::Printer;
      // An empty LPT1 names no file: it counts as unset.
      if (!find_environment("LPT1", target.path) || target.path.empty()) target.path = "LPT1.PRN";
      return true;
    }
    return false;
  };
  Target target;
  if (device(name, target)) return target;
  std::string path(name);
  std::string value;
  if (find_environment(name, value)) {
    if (device(value, target)) return target;
    path = value;
  }
  target.path = match_path_case(path);
  return target;
}

std::string match_path_case(const std::string& path) {
  if (path.empty() || exists(path)) return path;
  std::string result;
  std::size_t at = 0;
  if (path[0] == '/') {
    result = "/";
    at = 1;
  }
  while (at <= path.size()) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    std::string component = path.substr(at, slash - at);
    std::string candidate = result + component;
    std::string found;
    if (!component.empty() && !exists(candidate) && find_in_folder(result, component, found)) {
      candidate = result + found;
    } else if (!exists(candidate)) {
      // Nothing matches here: the rest stays as it was given.
      return result + path.substr(at);
    }
    result = candidate;
    if (slash == path.size()) break;
    result += '/';
    at = slash + 1;
  }
  return result;
}

// ------------------------------------------------------------------ units

// One connection. It is the sink and the source of its records: it opens
// its file at the first transfer, adds the line ends (or, on the printer
// unit, the carriage control) and splits input into records.
class Unit final : public RecordSink, public RecordSource {
 public:
  enum class Device { File, Printer, Console, StandardInput, StandardOutput, StandardError };

  // name: the file's name as the program gave it, for the fatal report.
  Unit(UnitTable& table, std::int32_t number, Device device, std::string path,
       std::string name = "")
      : table_(table),
        number_(number),
        device_(device),
        path_(std::move(path)),
        name_(std::move(name)),
        carriage_control_(number == kPrinterUnit) {}
  ~Unit() { release(); }

  std::int32_t number() const { return number_; }

  void wrote_at(Site at) {
    last_write_ = at;
    has_written_ = true;
  }

  // The statement and place line of a failure with this outcome. Records
  // that could not be written out are the last write's failure, whatever
  // statement flushed them.
  FailurePlace failure(Outcome outcome) const {
    FailurePlace failure;
    switch (outcome) {
      case kErrorDeviceWrite:
        if (has_written_) failure.statement = last_write_;
        failure.place = system_failure_place("writing", shown_name(), write_error());
        break;
      case kErrorDeviceRead:
        failure.place = system_failure_place("reading",
                                             reads_console() ? "standard input" : shown_name(),
                                             in_ != nullptr ? in_->system_error() : EBADF);
        break;
      case kErrorOpenTransfer:
        failure.place = system_failure_place("opening", shown_name(), system_error_);
        break;
      case kEnd:
        failure.place = end_of_input_place(input_name(), in_ != nullptr ? in_->lines_read() : 0);
        break;
      case kErrorIntegerDigits:
      case kErrorRealInvalid:
      case kErrorSignOnly:
      case kErrorIntegerRange:
        if (in_ != nullptr)
          failure.place = bad_record_place({input_name(), in_->lines_read(), in_->last_record()});
        break;
      case kErrorNoLineEnd:
      case kErrorLineTooLong:
        if (in_ != nullptr)
          failure.place =
              bad_record_place({input_name(), in_->lines_read() + 1, in_->unfinished_line()});
        break;
      default:
        break;  // the program's own faults: the statement says enough
    }
    return failure;
  }

  // Whether this unit is connected to the file at path.
  bool holds(const std::string& path) const {
    return device_ == Device::File && !path_.empty() && same_file(path_, path);
  }

  // A file that open has already created or opened (new, scratch, the
  // printer, an unknown name that did not exist).
  void adopt(int fd) { fd_ = fd; }

  Outcome put(std::string_view record) override {
    Outcome outcome = ready_to_write();
    if (outcome != kOk) return outcome;
    if (!carriage_control_) return out_->write_record(record, kLineEnd);
    outcome = put_printed_line(record);
    return outcome == kOk ? out_->end_record() : outcome;
  }

  // The printer's records are changed on their way, so they are never
  // written in place.
  char* reserve(std::size_t n) override {
    if (carriage_control_ || ready_to_write() != kOk) return nullptr;
    return out_->reserve(n + kLineEnd.size());
  }
  Outcome commit(std::size_t n) override { return out_->commit_record(n, kLineEnd); }

  Outcome next(std::string_view& record) override {
    Outcome outcome = ready_to_read();
    if (outcome != kOk) return outcome;
    // Whatever was written must be on the screen before the user answers.
    if (reads_console()) {
      outcome = table_.flush_all();
      if (outcome != kOk) return outcome;
    }
    return in_->next(record);
  }

  Outcome flush() { return out_ == nullptr ? kOk : out_->flush(); }

  // Opening for output is what replaces the file, so doing it now leaves
  // the file empty until the first record.
  Outcome prepare_to_write() { return ready_to_write(); }

  // The pending printer line end, then everything buffered.
  Outcome finish() {
    Outcome outcome = kOk;
    if (pending_line_end_) {
      pending_line_end_ = false;
      outcome = ready_to_write();
      if (outcome == kOk) outcome = out_->write(kLineEnd);
    }
    Outcome flushed = flush();
    return outcome == kOk ? flushed : outcome;
  }

  // Gives the file back to the system. Some file systems report a write
  // they could not complete only here, so for a file written to that is a
  // write failure too.
  Outcome release() {
    int result = 0;
    if (owns_file() && fd_ >= 0) result = ::close(fd_);
    fd_ = -1;
    if (result == 0 || own_out_ == nullptr || errno == EINTR) return kOk;
    system_error_ = errno;
    return kErrorDeviceWrite;
  }

 private:
  bool reads_console() const {
    return device_ == Device::Console || device_ == Device::StandardInput;
  }

  // What the report calls the unit: the file's name as given, the printer's
  // file, or the standard stream behind a device.
  std::string shown_name() const {
    switch (device_) {
      case Device::Printer: return path_;
      case Device::Console:
      case Device::StandardOutput: return "standard output";
      case Device::StandardInput: return "standard input";
      case Device::StandardError: return "standard error";
      default: return name_.empty() && path_.empty() ? "a scratch file" : name_;
    }
  }
  // "" for the console, whose records are answers rather than lines of a file.
  std::string input_name() const { return reads_console() ? "" : shown_name(); }
  int write_error() const {
    if (system_error_ != 0) return system_error_;
    return out_ != nullptr ? out_->system_error() : EBADF;
  }
  bool owns_file() const { return device_ == Device::File || device_ == Device::Printer; }

  // The advance goes before the line: '1' a new page, '0' a blank line
  // first, '+' back to the start of the same line, '-' nothing; anything
  // else one new line. The line itself stays open until the next record
  // or the end.
  Outcome put_printed_line(std::string_view record) {
    std::string_view advance = "\r\n";
    if (!record.empty()) {
      switch (record[0]) {
        case '0': advance = "\r\n\r\n"; break;
        case '1': advance = "\f\r"; break;
        case '+': advance = "\r"; break;
        case '-': advance = ""; break;
        default: break;
      }
      record.remove_prefix(1);
    }
    pending_line_end_ = true;
    Outcome outcome = out_->write(advance);
    return outcome == kOk ? out_->write(record) : outcome;
  }

  Outcome ready_to_write() {
    if (out_ != nullptr) return kOk;
    switch (device_) {
      case Device::Console:
      case Device::StandardOutput: out_ = &table_.standard_output(); return kOk;
      case Device::StandardError: out_ = &table_.standard_error(); return kOk;
      case Device::StandardInput: return kErrorDeviceWrite;
      default: break;
    }
    // Reading and then writing one sequential file is not supported: the
    // records read would be lost behind the new ones.
    if (in_ != nullptr) return kErrorWriteAfterRead;
    if (fd_ < 0) {
      // An existing file is replaced at its first record.
      fd_ = open_retrying(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC);
      if (fd_ < 0) {
        system_error_ = errno;
        return kErrorOpenTransfer;
      }
    }
    own_out_ = std::make_unique<OutputStream>(fd_);
    out_ = own_out_.get();
    return kOk;
  }

  Outcome ready_to_read() {
    if (in_ != nullptr) return kOk;
    switch (device_) {
      case Device::Console:
      case Device::StandardInput: in_ = &table_.standard_input(); return kOk;
      case Device::StandardOutput:
      case Device::StandardError: return kErrorDeviceRead;
      default: break;
    }
    if (out_ != nullptr) {
      // After writing, the file stands at its end.
      Outcome outcome = out_->flush();
      if (outcome != kOk) return outcome;
    }
    if (fd_ < 0) {
      fd_ = open_retrying(path_.c_str(), O_RDWR);
      // A file the user may only read is still read.
      if (fd_ < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd_ = open_retrying(path_.c_str(), O_RDONLY);
      if (fd_ < 0) {
        system_error_ = errno;
        return kErrorOpenTransfer;
      }
    }
    own_in_ = std::make_unique<InputStream>(fd_, false);
    in_ = own_in_.get();
    return kOk;
  }

  UnitTable& table_;
  std::int32_t number_;
  Device device_;
  std::string path_;
  std::string name_;
  Site last_write_{};
  bool has_written_ = false;
  int system_error_ = 0;  // errno of a failed open at the first transfer, or of the close
  bool carriage_control_;
  bool pending_line_end_ = false;
  int fd_ = -1;
  std::unique_ptr<OutputStream> own_out_;
  std::unique_ptr<InputStream> own_in_;
  OutputStream* out_ = nullptr;
  InputStream* in_ = nullptr;
};

UnitTable::UnitTable()
    // A terminal shows each record as it is made, so that a long run
    // shows its progress; anywhere else output goes out in large blocks.
    : standard_output_(STDOUT_FILENO, isatty(STDOUT_FILENO) == 1),
      standard_error_(STDERR_FILENO, true),
      standard_input_(STDIN_FILENO, true) {
  ignore_broken_pipes();
}

UnitTable::~UnitTable() {
  finish();
  for (Unit*& unit : units_) {
    delete unit;
    unit = nullptr;
  }
}

// The slot where a unit of the same hint was found last is tried first: a
// program's row loop alternates between a few units, each found at once.
// A number names one connected unit at most, so a slot holding it is the one.
Unit** UnitTable::slot_of(std::int32_t number) {
  int& hint = slot_hints_[static_cast<std::uint32_t>(number) % kSlotHints];
  if (units_[hint] != nullptr && units_[hint]->number() == number) return &units_[hint];
  for (int i = 0; i < slots_in_use_; ++i) {
    if (units_[i] != nullptr && units_[i]->number() == number) {
      hint = i;
      return &units_[i];
    }
  }
  return nullptr;
}

// The slot returned is about to be filled.
Unit** UnitTable::free_slot() {
  for (int i = 0; i < kMaxUnits; ++i) {
    if (units_[i] != nullptr) continue;
    if (i >= slots_in_use_) slots_in_use_ = i + 1;
    return &units_[i];
  }
  return nullptr;
}

namespace {

// A scratch file has no name: it is gone from the folder as soon as it is
// made, and with its last descriptor.
int create_scratch() {
  std::string pattern = (std::filesystem::temp_directory_path() / "scratchXXXXXX").string();
  int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) unlink(pattern.c_str());
  return fd;
}

// What the status asks of the file before the first transfer: an old file
// must exist, a new one must not, an unknown one that does not exist is
// created empty now; the printer is opened at once, adding to what it holds.
// fd: the file when it is opened now, else -1.
// error: the system's reason when it returns false.
bool prepare_file(const Target& target, OpenStatus status, int& fd, int& error) {
  fd = -1;
  if (target.kind == Target::Kind::Printer) {
    fd = open_retrying(target.path.c_str(), O_WRONLY | O_CREAT | O_APPEND);
    error = errno;
    return fd >= 0;
  }
  bool present = is_file(target.path);
  if (status == OpenStatus::Old && !present) {
    error = exists(target.path) ? EISDIR : ENOENT;
    return false;
  }
  if (status == OpenStatus::New && exists(target.path)) {
    error = EEXIST;
    return false;
  }
  if (!present) fd = open_retrying(target.path.c_str(), O_RDWR | O_CREAT | O_EXCL);
  error = errno;
  return present || fd >= 0;
}

}  // namespace

// Step 1: the name (or the unit's default name) and what it stands for.
// Step 2: the status decides whether the file must exist, is created now,
// or waits for its first transfer.
bool UnitTable::open(std::int32_t number, std::string_view name, OpenStatus status) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  close(number);
  noted_.reset();  // an open has no statement to report a failure of that close under
  Unit** slot = free_slot();
  if (slot == nullptr) {
    failed_open_ = "opening " + std::string(name) + ": more than 20 units";
    return false;
  }

  if (status == OpenStatus::Scratch) {
    int fd = name.empty() ? create_scratch() : -1;
    if (fd < 0) return false;
    *slot = new Unit(*this, number, Unit::Device::File, "");
    (*slot)->adopt(fd);
    return true;
  }
  Target target;
  std::string shown(name);
  if (name.empty()) {
    if (status != OpenStatus::Unknown) return false;
    target.path = shown = default_name(number);
  } else {
    target = resolve_name(name);
  }
  if (target.kind == Target::Kind::Console) {
    *slot = new Unit(*this, number, Unit::Device::Console, "");
    return true;
  }
  // A file is connected to one unit at a time: the first record written on
  // a second unit would replace what the first is still reading (a new
  // table given the name of its raw table).
  if (target.kind == Target::Kind::File) {
    for (const Unit* other : units_)
      if (other != nullptr && other->holds(target.path)) return false;
  }
  int fd = -1;
  int error = 0;
  bool printer = target.kind == Target::Kind::Printer;
  if (!prepare_file(target, status, fd, error)) {
    failed_open_ = system_failure_place("opening", printer ? target.path : shown, error);
    return false;
  }
  *slot = new Unit(*this, number, printer ? Unit::Device::Printer : Unit::Device::File,
                   target.path, shown);
  (*slot)->adopt(fd);
  return true;
}

Outcome UnitTable::close(std::int32_t number) {
  Unit** slot = slot_of(number);
  if (slot == nullptr) return kOk;
  Outcome outcome = (*slot)->finish();
  Outcome released = (*slot)->release();
  if (outcome == kOk) outcome = released;
  if (outcome != kOk) note_failure(**slot, outcome);
  delete *slot;
  *slot = nullptr;
  return outcome;
}

Outcome UnitTable::flush(std::int32_t number) {
  Unit** slot = slot_of(number);
  if (slot == nullptr) return kOk;
  Outcome outcome = (*slot)->flush();
  if (outcome != kOk) note_failure(**slot, outcome);
  return outcome;
}

void UnitTable::note_failure(const Unit& unit, Outcome outcome) {
  if (!noted_) noted_ = unit.failure(outcome);
}

FailurePlace UnitTable::failure(std::int32_t number, Outcome outcome) {
  if (noted_) {
    FailurePlace noted = std::move(*noted_);
    noted_.reset();
    return noted;
  }
  Unit** slot = slot_of(number);
  return slot == nullptr ? FailurePlace{} : (*slot)->failure(outcome);
}

Outcome UnitTable::empty_file(std::int32_t number) {
  Unit* unit = nullptr;
  Outcome outcome = connect_automatically(number, false, unit);
  return outcome == kOk ? unit->prepare_to_write() : outcome;
}

// A unit already connected is found before any rule for connecting one.
Outcome UnitTable::connect_automatically(std::int32_t number, bool reading, Unit*& unit) {
  Unit** slot = slot_of(number);
  if (slot != nullptr) {
    unit = *slot;
    return kOk;
  }
  Unit::Device device = Unit::Device::File;
  if (reading && number == 5) device = Unit::Device::StandardInput;
  if (!reading && number == 6) device = Unit::Device::StandardOutput;
  if (!reading && number == 0) device = Unit::Device::StandardError;
  if (device == Unit::Device::File) {
    if (!open(number, "", OpenStatus::Unknown))
      return free_slot() == nullptr ? kErrorTooManyUnits : kErrorOpenTransfer;
    unit = *slot_of(number);
    return kOk;
  }
  slot = free_slot();
  if (slot == nullptr) return kErrorTooManyUnits;
  unit = *slot = new Unit(*this, number, device, "");
  return kOk;
}

Outcome UnitTable::for_write(std::int32_t number, RecordSink*& sink, Site at) {
  Unit* unit = nullptr;
  Outcome outcome = connect_automatically(number, false, unit);
  if (unit != nullptr) unit->wrote_at(at);
  sink = unit;
  return outcome;
}

Outcome UnitTable::for_read(std::int32_t number, RecordSource*& source) {
  Unit* unit = nullptr;
  Outcome outcome = connect_automatically(number, true, unit);
  source = unit;
  return outcome;
}

// Every unit, then the standard streams behind the console; all are done
// even after a failure, and the first failure is returned.
Outcome UnitTable::every_unit(Outcome (Unit::*step)()) {
  Outcome first = kOk;
  auto keep_first = [&first](Outcome outcome) {
    if (first == kOk) first = outcome;
  };
  for (Unit* unit : units_) {
    if (unit == nullptr) continue;
    Outcome outcome = (unit->*step)();
    if (outcome != kOk) note_failure(*unit, outcome);
    keep_first(outcome);
  }
  Outcome output = standard_output_.flush();
  if (output != kOk && !noted_)
    noted_ = FailurePlace{{}, system_failure_place("writing", "standard output", standard_output_.system_error())};
  keep_first(output);
  keep_first(standard_error_.flush());
  return first;
}

Outcome UnitTable::flush_all() { return every_unit(&Unit::flush); }

Outcome UnitTable::finish() { return every_unit(&Unit::finish); }

UnitTable& unit_table() {
  static UnitTable table;
  return table;
}

}  // namespace textio
