#include "convert/dorvane.h"

#include <cstdint>
#include <span>
#include <string_view>

#include "stats/logarithm.h"
#include "textio/console.h"
#include "textio/records.h"
#include "textio/text.h"

namespace convert {
namespace {

using textio::EndBranch;
using textio::OpenStatus;
using textio::TextField;

constexpr std::int32_t console_unit = 5;
constexpr std::int32_t raw_unit = 7;
constexpr std::int32_t new_unit = 8;

constexpr std::int16_t max_columns = 50;
constexpr std::int16_t name_length = 14;
constexpr int title_repeats = 25;

// Statement numbers shown by the fatal error report. They are the line
// numbers users and their old notes know the failures by, so they stay
// fixed even where the code around them changes.
enum Statement : int {
  open_console = 2,
  title_write = 5,
  raw_prompt = 12,
  raw_name_read = 14,
  raw_open = 16,
  column_prompt = 21,
  column_read = 23,
  id_prompt = 30,
  id_read = 31,
  data_prompt = 35,
  data_read = 36,
  new_prompt = 38,
  new_name_read = 39,
  new_open = 41,
  new_table_start = 43,
  row_read = 44,
  table_write_with_id = 50,
  echo_with_id = 51,
  table_write = 53,
  echo = 54,
  closing_report = 57,
  close_new = 59,
  close_raw = 60,
};

constexpr textio::Site at(Statement statement) { return {"DORVANE", statement}; }

// All of the program's storage, static and owned by the main routine.
struct Storage {
  char raw_file_name[name_length];
  char new_file_name[name_length];
  std::int16_t n_columns = 0;
  std::int16_t id_column = 0;
  std::int16_t data_column = 0;
  float row_values[max_columns] = {};
  // 32 bits: a 16-bit count would wrap past 32,767 rows on a large survey.
  std::int32_t lines_written = 0;
  float log_value = 0.0f;
  std::int16_t count = 0;
};

Storage storage;

TextField field(char (&name)[name_length]) { return {name, name_length}; }
std::string_view view(const char (&name)[name_length]) { return {name, name_length}; }

// Reads one console line into a 14-character name, then drops its blanks
// and upper-cases it, so "my data.dat" names MYDATA.DAT.
void read_file_name(char (&name)[name_length], Statement statement) {
  textio::read_layout(console_unit, "(A14)", {field(name)}, at(statement));
  textio::packl(name, name_length, storage.count);
  textio::upcase(name, storage.count);
}

// Asks for the raw table until an existing file is named, clearing the
// screen before every try.
void ask_raw_file() {
  do {
    textio::cls();
    textio::write_free(console_unit, {"What is the COMPLETE name of raw data file?"}, at(raw_prompt));
    read_file_name(storage.raw_file_name, raw_name_read);
  } while (!textio::open_unit(raw_unit, view(storage.raw_file_name), OpenStatus::Old, at(raw_open)));
}

// Asks for the column count and the identification and data columns; each
// question is repeated below itself until its answer is in range.
void ask_columns() {
  storage.id_column = 0;
  do {
    textio::write_layout(console_unit,
                         "('How many columns of NUMERICAL data are in ',A14,'?'/"
                         "'(Up to 50 permitted.)')",
                         {field(storage.raw_file_name)}, at(column_prompt));
    textio::read_free(console_unit, {storage.n_columns}, at(column_read));
  } while (storage.n_columns > max_columns || storage.n_columns < 1);

  if (storage.n_columns == 1) {
    storage.data_column = 1;
    return;
  }
  do {
    textio::write_layout(console_unit,
                         "('Which of the ',I2,' columns holds the NUMERICAL station ID?'/"
                         "'Give  0  (zero) if ID is irrelevant.')",
                         {storage.n_columns}, at(id_prompt));
    textio::read_free(console_unit, {storage.id_column}, at(id_read));
  } while (storage.id_column < 0 || storage.id_column > storage.n_columns);

  do {
    textio::write_layout(console_unit,
                         "('Which of the ',I2,' columns holds the data to transform?')",
                         {storage.n_columns}, at(data_prompt));
    textio::read_free(console_unit, {storage.data_column}, at(data_read));
  } while (storage.data_column > storage.n_columns || storage.data_column < 1 ||
           storage.data_column == storage.id_column);
}

// Asks for the new table until it can be opened; an empty name opens the
// unit's default file.
void ask_new_file() {
  do {
    textio::write_free(console_unit, {"What is to be the COMPLETE name of the NEW data file?"},
                       at(new_prompt));
    read_file_name(storage.new_file_name, new_name_read);
  } while (!textio::open_unit(new_unit, view(storage.new_file_name), OpenStatus::Unknown,
                              at(new_open)));
}

// Converts every row whose value in the data column is positive: its
// logarithm (with the identification) goes to the new table and, with the
// running count and the raw value, to the screen. Other rows are skipped
// silently. A row cut short by the end of the file is not converted.
//
// The new table is emptied first: an existing file would otherwise only be
// replaced at the first row written, and a run converting nothing would
// leave old rows behind under its report of 0 lines.
//
// The sites of the loop's statements are made once: built afresh on every
// row, each would be written piecewise and then copied whole into its call,
// a copy that has to wait for the pieces.
void convert_rows() {
  static constexpr textio::Site read_site = at(row_read);
  static constexpr textio::Site table_site_with_id = at(table_write_with_id);
  static constexpr textio::Site echo_site_with_id = at(echo_with_id);
  static constexpr textio::Site table_site = at(table_write);
  static constexpr textio::Site echo_site = at(echo);
  std::span<float> row(storage.row_values, static_cast<std::size_t>(storage.n_columns));
  storage.lines_written = 0;
  textio::empty_file(new_unit, at(new_table_start));
  while (textio::read_free(raw_unit, {row}, read_site, EndBranch::Take)) {
    const float value = row[static_cast<std::size_t>(storage.data_column - 1)];
    if (!(value > 0.0f)) continue;
    ++storage.lines_written;
    storage.log_value = stats::log10_single(value);
    if (storage.id_column > 0) {
      const float id = row[static_cast<std::size_t>(storage.id_column - 1)];
      textio::write_free(new_unit, {id, storage.log_value}, table_site_with_id);
      textio::write_free(console_unit, {storage.lines_written, id, value, storage.log_value},
                         echo_site_with_id);
    } else {
      textio::write_free(new_unit, {storage.log_value}, table_site);
      textio::write_free(console_unit, {storage.lines_written, value, storage.log_value},
                         echo_site);
    }
  }
}

// The count is shown only once the new table's records are out of the
// buffer and in the file: a failure to write them is reported first (under
// the last write to the table), so a count on the screen never includes
// rows the disk refused.
void report_and_close() {
  textio::flush_unit(new_unit, at(close_new));
  textio::cls();
  textio::write_layout(console_unit, "(1X,I5,' lines written to ',A14/)",
                       {storage.lines_written, field(storage.new_file_name)}, at(closing_report));
  textio::close_unit(new_unit, at(close_new));
  textio::close_unit(raw_unit, at(close_raw));
}

}  // namespace

void run_dorvane() {
  textio::open_unit(console_unit, "con", OpenStatus::Unknown, at(open_console));
  for (int i = 0; i < title_repeats; ++i)
    textio::write_free(console_unit, {"convert any positive data X to ALOG10[ ABS(X) ] form"},
                       at(title_write));
  ask_raw_file();
  ask_columns();
  ask_new_file();
  convert_rows();
  report_and_close();
  textio::end_program();
}

}  // namespace convert
