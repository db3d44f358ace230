// The place line of the fatal report: where the failing statement met its
// trouble, in the words a user looks for it by. Plain functions of the
// facts the unit table holds; nothing here knows about units.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace textio {

// The longest part of a record the place line shows.
constexpr std::size_t kShownRecord = 60;

// The record between double quotes, cut after kShownRecord characters (then
// "..." follows inside the quotes), with control characters shown as ^X
// (tab ^I, carriage return ^M, Ctrl-Z ^Z, delete ^?), so the line stays one
// line on the screen and an invisible byte can be seen.
std::string quote_record(std::string_view record);

// Where a read was: the file's name as the program opened it, or "" for
// the console; the number of the line (from 1) and its text.
struct InputPlace {
  std::string_view name;
  std::uint64_t line = 0;
  std::string_view record;
};

// `in NAME, line N: "record"`, or `in the console answer "record"`.
std::string bad_record_place(const InputPlace& place);

// `NAME ended after line N` (or `before its first line`); the console's
// input is named "the console input".
std::string end_of_input_place(std::string_view name, std::uint64_t lines_read);

// `ACTION NAME: reason`, the reason being the system's text for error
// (errno), such as "writing NEW.DAT: No space left on device".
std::string system_failure_place(std::string_view action, std::string_view name, int error);

}  // namespace textio
