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

void check(Outcome outcome, Site at) {
  if (outcome != kOk) fatal_error(at, outcome);
}

RecordSink& sink_of(std::int32_t unit, Site at) {
  RecordSink* sink = nullptr;
  check(unit_table().for_write(unit, sink), at);
  return *sink;
}

RecordSource& source_of(std::int32_t unit, Site at) {
  RecordSource* source = nullptr;
  check(unit_table().for_read(unit, source), at);
  return *source;
}

// The end of the file takes the branch when the statement has one.
bool finish_read(Outcome outcome, Site at, EndBranch on_end) {
  if (outcome == kEnd && on_end == EndBranch::Take) return false;
  check(outcome, at);
  return true;
}

// The 8-character name of a program unit or routine, blank-padded.
std::string name_field(std::string_view name) {
  std::string field(name.substr(0, 8));
  field.resize(8, ' ');
  return field;
}

// Everything buffered goes out first, so the report is the last thing on
// the screen and every file holds all that was written to it.
[[noreturn]] void report_and_exit(const std::string& heading, int error_number) {
  unit_table().finish();
  std::string report = "\r\n" + heading + "  Error number " + std::to_string(error_number);
  std::string text = message_text(error_number);
  if (!text.empty()) report += "\r\n      " + text;
  report += "\r\n";
  std::size_t done = 0;
  while (done < report.size()) {
    ssize_t n = ::write(STDERR_FILENO, report.data() + done, report.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  std::exit(255);
}

}  // namespace

bool open_unit(std::int32_t unit, std::string_view name, OpenStatus status, Site) {
  return unit_table().open(unit, name, status);
}

void close_unit(std::int32_t unit, Site at) { check(unit_table().close(unit), at); }

void empty_file(std::int32_t unit, Site at) { check(unit_table().empty_file(unit), at); }

void write_layout(std::int32_t unit, std::string_view layout, OutList items, Site at) {
  const Layout& parsed = parsed_layout(layout, at);
  check(write_with_layout(parsed, std::span(items.begin(), items.size()), sink_of(unit, at)), at);
}

void write_free(std::int32_t unit, OutList items, Site at) {
  check(write_free_items(std::span(items.begin(), items.size()), sink_of(unit, at)), at);
}

bool read_layout(std::int32_t unit, std::string_view layout, InList items, Site at,
                 EndBranch on_end) {
  const Layout& parsed = parsed_layout(layout, at);
  Outcome outcome =
      read_with_layout(parsed, std::span(items.begin(), items.size()), source_of(unit, at));
  return finish_read(outcome, at, on_end);
}

bool read_free(std::int32_t unit, InList items, Site at, EndBranch on_end) {
  Outcome outcome = read_free_items(std::span(items.begin(), items.size()), source_of(unit, at));
  return finish_read(outcome, at, on_end);
}

// Records that never reach their file must not end as a success.
void end_program() {
  Outcome outcome = unit_table().finish();
  if (outcome != kOk) report_and_exit("Error in " + name_field("END"), outcome);
  std::exit(0);
}

void fatal_error(Site at, int error_number) {
  report_and_exit("Error at line " + std::to_string(at.statement) + " in " + name_field(at.unit),
                  error_number);
}

void arithmetic_error(std::string_view routine, int error_number) {
  report_and_exit("Error in " + name_field(routine), error_number);
}

}  // namespace textio
