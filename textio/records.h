// Formatted record input and output: numbered units connected to the
// console, the printer and files; records written and read through layout
// strings or in free format; the fatal error report and the program's end.
//
// Every operation is one statement of the calling program. It names its
// program unit and statement number (a Site) so that a failure ends the
// program with the report "Error at line N in UNIT      Error number E".
// Failures never come back as values, except the two branches the
// programs give: an open's error branch (open_unit returns false) and a
// read's end-of-file branch (read_* with EndBranch::Take returns false).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

namespace textio {

// Where a statement stands in the calling program: the 8-character program
// unit name (shorter names are blank-padded in the report) and its number.
struct Site {
  std::string_view unit;
  int statement;
};

// Error numbers of the fatal report. Their texts live in the error-message
// file (messages.txt: one "NUMBER<tab>text" line each), looked up in the
// file named by $GEOSCREEN_MESSAGES when that is set, else next to the
// program, else in ../share/geoscreen/ beside the program's folder, else in
// the installed share/geoscreen/.
constexpr int kErrorEndOfFile = -1;          // read at the end, no end branch
constexpr int kErrorIntegerDigits = 2514;    // integer with a non-digit
constexpr int kErrorRealInvalid = 2519;      // real that is not a number
constexpr int kErrorSignOnly = 2530;         // a sign without digits
constexpr int kErrorIntegerRange = 2531;     // integer outside -32768..32767
constexpr int kErrorLayoutSyntax = 2601;     // layout string in error
constexpr int kErrorLayoutNoData = 2602;     // items left, no data descriptor
constexpr int kErrorLayoutMismatch = 2603;   // descriptor does not fit item/direction
constexpr int kErrorTooManyUnits = 3001;     // more than 20 units connected
constexpr int kErrorOpenTransfer = 3002;     // file cannot be opened at first transfer
constexpr int kErrorDeviceWrite = 3003;      // device or disk error on writing
constexpr int kErrorDeviceRead = 3004;       // device or disk error on reading
constexpr int kErrorWriteAfterRead = 3005;   // write on a unit that was read
constexpr int kErrorNoLineEnd = 3023;        // line without CR LF
constexpr int kErrorLineTooLong = 3024;      // input line over 1024 characters
constexpr int kErrorRecordTooLong = 3025;    // output record over 1024 characters

enum class OpenStatus { Old, Unknown, New, Scratch };

// What a read does when it meets the end of the file.
enum class EndBranch { Fatal, Take };

// A fixed-length, blank-padded text field owned by the caller.
struct TextField {
  char* data;
  std::size_t length;
};

// One item of a write list: a value, copied.
class OutItem {
 public:
  enum class Kind : std::uint8_t { Integer, Real, Text };
  OutItem(std::int16_t v) : kind_(Kind::Integer), integer_(v) {}
  OutItem(std::int32_t v) : kind_(Kind::Integer), integer_(v) {}
  OutItem(float v) : kind_(Kind::Real), real_(v) {}
  OutItem(std::string_view v) : kind_(Kind::Text), text_(v) {}
  OutItem(const char* v) : kind_(Kind::Text), text_(v) {}
  OutItem(TextField v) : kind_(Kind::Text), text_(v.data, v.length) {}
  OutItem(double) = delete;  // reals are single precision: say 1.0f

  Kind kind() const { return kind_; }
  std::int32_t integer() const { return integer_; }
  float real() const { return real_; }
  std::string_view text() const { return text_; }

 private:
  Kind kind_;
  std::int32_t integer_ = 0;
  float real_ = 0.0f;
  std::string_view text_;
};

// One item of a read list: where the value goes. An array of reals stands
// for its elements in order.
class InItem {
 public:
  enum class Kind : std::uint8_t { Integer, Real, Reals, Text };
  InItem(std::int16_t& v) : kind_(Kind::Integer), integer_(&v) {}
  InItem(float& v) : kind_(Kind::Real), reals_(&v), count_(1) {}
  InItem(std::span<float> v) : kind_(Kind::Reals), reals_(v.data()), count_(v.size()) {}
  InItem(TextField v) : kind_(Kind::Text), text_(v.data), count_(v.length) {}

  Kind kind() const { return kind_; }
  std::int16_t* integer() const { return integer_; }
  float* reals() const { return reals_; }
  char* text() const { return text_; }
  std::size_t count() const { return count_; }

 private:
  Kind kind_;
  std::int16_t* integer_ = nullptr;
  float* reals_ = nullptr;
  char* text_ = nullptr;
  std::size_t count_ = 0;
};

using OutList = std::initializer_list<OutItem>;
using InList = std::initializer_list<InItem>;

// Connects a unit by name: "con" is the terminal (standard input and
// output), "lpt1" the printer (the path in $LPT1, else LPT1.PRN), any other
// name a file, replaced by the value of an environment variable of that name
// when one exists. An empty name with OpenStatus::Unknown means the unit's
// default file FORT<unit> in the current folder. Returns false when the open
// fails (the error branch).
bool open_unit(std::int32_t unit, std::string_view name, OpenStatus status, Site at);

// Ends a pending printer line (unit 6), closes the file, disconnects the unit.
void close_unit(std::int32_t unit, Site at);

// Writes the unit's buffered records out now, so that what follows can rely
// on their being in the file.
void flush_unit(std::int32_t unit, Site at);

// Empties the unit's file now, as its first record would: a file that was
// only opened is created anew; one already written to stays as it is.
void empty_file(std::int32_t unit, Site at);

// Writes the items through a layout string such as "(I3,': ',3G12.4)".
void write_layout(std::int32_t unit, std::string_view layout, OutList items, Site at);

// Writes the items in free format: a blank, then each item.
void write_free(std::int32_t unit, OutList items, Site at);

// Reads records through a layout string into the items.
// Returns false only at the end of the file with EndBranch::Take.
bool read_layout(std::int32_t unit, std::string_view layout, InList items, Site at,
                 EndBranch on_end = EndBranch::Fatal);

// Reads values in free format into the items, spanning lines as needed.
// Returns false only at the end of the file with EndBranch::Take.
bool read_free(std::int32_t unit, InList items, Site at, EndBranch on_end = EndBranch::Fatal);

// How a program that did not fail ends: normally (status 0), or having
// said that its data were too few for it (status 1).
enum class Ending { Normal, DataTooFew };

// Flushes every unit, sends a pending printer line end, exits with the
// ending's status. When buffered records cannot be written then, the
// report names the last write to their unit and the status is 255.
[[noreturn]] void end_program(Ending ending = Ending::Normal);

// Flushes every unit, writes the fatal error report for a statement on
// standard error and exits with status 255.
//
// The report is "Error at line N in UNIT      Error number E", the
// explanation from the message file (or where a message file was looked
// for, when none was found), and for a failure met by a statement, one
// more line saying where: the file, line and record of a bad value, the
// console answer, the file that ended, or the file the system refused and
// why. Failures to write buffered records are reported under the last
// write made to their unit, not the statement that flushed or closed it.
[[noreturn]] void fatal_error(Site at, int error_number);

// The report for an open that has just failed (open_unit returned false)
// and has no error branch: the place line names the file and the reason.
[[noreturn]] void fatal_open_error(Site at, int error_number);

// The same report for an arithmetic routine: "Error in NAME      Error number E".
[[noreturn]] void arithmetic_error(std::string_view routine, int error_number);

}  // namespace textio
