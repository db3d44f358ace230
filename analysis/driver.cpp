// The analysis program's main routine. Its fatal reports name the program
// unit "VARNEK" and the statement number written beside each statement
// below (10 to 120); the two dialogue procedures report as "ASKYN" and
// "ASKNAME", the stages under their own units.
#include "analysis/driver.h"

#include <string_view>

#include "analysis/plots.h"
#include "analysis/stages.h"
#include "analysis/units.h"
#include "textio/console.h"
#include "textio/dialogue.h"
#include "textio/records.h"
#include "textio/text.h"

namespace analysis {
namespace {

using textio::OpenStatus;
using textio::Site;
using textio::TextField;

constexpr std::string_view unit_name = "VARNEK";

// Step 1: the console, then the title 25 times.
void start_up() {
  // The console is a device that is always there, so this open has no
  // error branch to take.
  textio::open_unit(console_unit, "con", OpenStatus::Unknown, {unit_name, 10});  // 10: console
  for (int i = 0; i < 25; ++i) {
    textio::write_layout(
        console_unit,
        "('Analysis of Jumps in Empirical Distribution of Geochemical Data - with Plots')", {},
        {unit_name, 20});  // 20: title
  }
}

// Step 2: asks for the data file until an existing one is named; it stays
// open on the file unit for the data table input.
void open_data_file(Storage& s) {
  do {
    textio::cls();
    textio::beepit();
    textio::ask_file_name("('What is COMPLETE name of your NUMERICAL input data file?')",
                          TextField{s.file_name, sizeof s.file_name});
  } while (!textio::open_unit(file_unit, std::string_view(s.file_name, sizeof s.file_name),
                              OpenStatus::Old, {unit_name, 30}));  // 30: data file
}

// Asks the prompt (statement prompt_at) and reads the answer (statement
// answer_at) until the number read lies in [low, high] and is not
// excluded. The answer goes straight into its storage, so a null answer
// (a lone comma or "/") keeps the value held before.
void ask_number(std::string_view prompt, textio::OutItem prompt_item, std::int16_t& value,
                int low, int high, int excluded, Site prompt_at, Site answer_at) {
  for (;;) {
    textio::write_layout(console_unit, prompt, {prompt_item}, prompt_at);
    textio::read_free(console_unit, {value}, answer_at);
    if (value >= low && value <= high && value != excluded) return;
  }
}

// Steps 3 to 5: column count, station-identification column, data column.
// A count above the row buffer's 500 is asked again like one below 1.
void ask_columns(Storage& s) {
  constexpr int none = -1;
  s.id_column = 0;
  ask_number("('How many columns (up to 500) of NUMERICAL data are in ',A14,'?')",
             std::string_view(s.file_name, sizeof s.file_name), s.n_columns, 1, max_values,
             none, {unit_name, 40}, {unit_name, 50});  // 40: prompt, 50: answer
  if (s.n_columns == 1) {
    s.data_column = 1;
    return;
  }
  ask_number(
      "('Which of the ',I3,' columns holds the NUMERICAL station ID ?'/"
      "'Give  0  if ID is irrelevant.')",
      s.n_columns, s.id_column, 0, s.n_columns, none, {unit_name, 60},
      {unit_name, 70});  // 60: prompt, 70: answer
  ask_number("('Which of the ',I3,' columns holds the data to analyze ?')", s.n_columns,
             s.data_column, 1, s.n_columns, s.id_column, {unit_name, 80},
             {unit_name, 90});  // 80: prompt, 90: answer
}

// Step 6: any text is accepted as the data name, an empty one included.
void ask_data_name(Storage& s) {
  textio::write_layout(console_unit, "('What is the name of the data in col.',I3,'? [Up to 33 chars]')",
                       {s.data_column}, {unit_name, 100});  // 100: prompt
  textio::write_free(console_unit, {"--------------------------------"},
                     {unit_name, 110});  // 110: guide line
  textio::read_layout(console_unit, "(A33)", {TextField{s.data_name, sizeof s.data_name}},
                      {unit_name, 120});  // 120: answer
  textio::justl(s.data_name, sizeof s.data_name, s.data_name_length);
}

}  // namespace

void run_analysis(Storage& s) {
  start_up();
  open_data_file(s);
  ask_columns(s);
  ask_data_name(s);
  // Step 7: the stages, each once, in this order.
  read_data_table(s);
  statistics_stage(s);
  results_stage(s);
  plot_stage(s);
}

}  // namespace analysis
