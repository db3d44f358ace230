// The statements: each finds its unit and its parsed layout, runs the
// transfer, and turns any failure into the fatal report. This is the one
// place where an error number ends the program.
#include "textio/records.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "textio/free_format.h"
#include "textio/layout.h"
#include "textio/messages.h"
#include "textio/units.h"

namespace textio {
namespace {

// Layout strings are the program's own literals: each is parsed the first
// time its statement runs and kept, found again by where its text lies.
// The text is compared as well, so a layout built in a reused buffer is
// never mistaken for the one parsed before it.
struct CachedLayout {
  std::string text;
  Layout layout;
};

struct TextKey {
  const char* data;
  std::size_t size;
  bool operator==(const TextKey&) const = default;
};

struct TextKeyHash {
  std::size_t operator()(const TextKey& key) const {
    return std::hash<const void*>()(key.data) ^ (key.size * 0x9e3779b97f4a7c15ull);
  }
};

const Layout& parsed_layout(std::string_view text, Site at) {
  static std::unordered_map<TextKey, std::unique_ptr<CachedLayout>, TextKeyHash> cache;
  std::unique_ptr<CachedLayout>& entry = cache[TextKey{text.data(), text.size()}];
  if (entry != nullptr && entry->text == text) return entry->layout;
  auto fresh = std::make_unique<CachedLayout>();
  fresh->text = text;
  Outcome outcome = parse_layout(text, fresh->layout);
  if (outcome != kOk) fatal_error(at, outcome);
  entry = std::move(fresh);
  return entry->layout;
}

// The 8-character name of a program unit or routine, blank-padded.
std::string name_field(std::string_view name) {
  std::string field(name.substr(0, 8));
  field.resize(8, ' ');
  return field;
}

std::string statement_heading(Site at) {
  return "Error at line " + std::to_string(at.statement) + " in " + name_field(at.unit);
}

void write_to_standard_error(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    if (n <= 0) break;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The report's lines below the heading: the explanation from the message
// file (or, with no file, where one was looked for), then the place.
std::string report_body(int error_number, const std::string& place) {
  std::string body;
  MessageLookup message = look_up_message(error_number);
  if (!message.file_found) {
    body += "\r\n      No explanation: no message file at " + message.places_searched;
  } else if (!message.text.empty()) {
    body += "\r\n      " + message.text;
  }
  if (!place.empty()) body += "\r\n      " + place;
  return body;
}

// Everything buffered goes out first, so the report is the last thing on
// the screen and every file holds all that was written to it. The report
// is written and the status is 255 whatever else fails on the way.
[[noreturn]] void report_and_exit(const std::string& heading, int error_number,
                                  const std::string& place = "") {
  unit_table().finish();
  std::string report = "\r\n" + heading + "  Error number " + std::to_string(error_number);
  try {
    report += report_body(error_number, place);
  } catch (...) {
    // Out of memory: the heading alone still says what happened.
  }
  report += "\r\n";
  write_to_standard_error(report);
  std::exit(255);
}

// A failure of a statement on unit: reported under the statement, or under
// the unit's last write when buffered records could not be written, with
// the line saying where.
[[noreturn]] void fail(std::int32_t unit, Site at, Outcome outcome) {
  FailurePlace failure = unit_table().failure(unit, outcome);
  report_and_exit(statement_heading(failure.statement.value_or(at)), outcome, failure.place);
}

void check(Outcome outcome, std::int32_t unit, Site at) {
  if (outcome != kOk) fail(unit, at, outcome);
}

RecordSink& sink_of(std::int32_t unit, Site at) {
  RecordSink* sink = nullptr;
  check(unit_table().for_write(unit, sink, at), unit, at);
  return *sink;
}

RecordSource& source_of(std::int32_t unit, Site at) {
  RecordSource* source = nullptr;
  check(unit_table().for_read(unit, source), unit, at);
  return *source;
}

// The end of the file takes the branch when the statement has one.
bool finish_read(Outcome outcome, std::int32_t unit, Site at, EndBranch on_end) {
  if (outcome == kEnd && on_end == EndBranch::Take) return false;
  check(outcome, unit, at);
  return true;
}

}  // namespace

bool open_unit(std::int32_t unit, std::string_view name, OpenStatus status, Site) {
  return unit_table().open(unit, name, status);
}

void close_unit(std::int32_t unit, Site at) { check(unit_table().close(unit), unit, at); }

void flush_unit(std::int32_t unit, Site at) { check(unit_table().flush(unit), unit, at); }

void empty_file(std::int32_t unit, Site at) { check(unit_table().empty_file(unit), unit, at); }

void write_layout(std::int32_t unit, std::string_view layout, OutList items, Site at) {
  const Layout& parsed = parsed_layout(layout, at);
  check(write_with_layout(parsed, std::span(items.begin(), items.size()), sink_of(unit, at)), unit,
        at);
}

void write_free(std::int32_t unit, OutList items, Site at) {
  check(write_free_items(std::span(items.begin(), items.size()), sink_of(unit, at)), unit, at);
}

bool read_layout(std::int32_t unit, std::string_view layout, InList items, Site at,
                 EndBranch on_end) {
  const Layout& parsed = parsed_layout(layout, at);
  Outcome outcome =
      read_with_layout(parsed, std::span(items.begin(), items.size()), source_of(unit, at));
  return finish_read(outcome, unit, at, on_end);
}

bool read_free(std::int32_t unit, InList items, Site at, EndBranch on_end) {
  Outcome outcome = read_free_items(std::span(items.begin(), items.size()), source_of(unit, at));
  return finish_read(outcome, unit, at, on_end);
}

// Records that never reach their file must not end as a success. They
// are reported under the last write to their unit; only bytes no
// statement wrote (the screen's control codes) fall back to END.
void end_program(Ending ending) {
  Outcome outcome = unit_table().finish();
  if (outcome != kOk) {
    FailurePlace failure = unit_table().failure(-1, outcome);
    report_and_exit(failure.statement ? statement_heading(*failure.statement)
                                      : "Error in " + name_field("END"),
                    outcome, failure.place);
  }
  std::exit(ending == Ending::DataTooFew ? 1 : 0);
}

void fatal_error(Site at, int error_number) {
  report_and_exit(statement_heading(at), error_number);
}

void fatal_open_error(Site at, int error_number) {
  report_and_exit(statement_heading(at), error_number, unit_table().failed_open());
}

void arithmetic_error(std::string_view routine, int error_number) {
  report_and_exit("Error in " + name_field(routine), error_number);
}

}  // namespace textio
