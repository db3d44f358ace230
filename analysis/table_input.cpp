// The data table input stage. Its fatal reports name the program unit
// "DATAIN" and the statement number written beside each statement below.
#include <span>
#include <string_view>

#include "analysis/stages.h"
#include "analysis/units.h"
#include "textio/console.h"
#include "textio/records.h"

namespace analysis {
namespace {

constexpr std::string_view unit_name = "DATAIN";

// Keeps row number `row` (from 1) of the row buffer: the analysed value and
// its station identification, the row number itself when there is no
// identification column.
void store_row(Storage& s, std::int16_t row) {
  s.obs_values[row - 1] = s.row_buffer[s.data_column - 1];
  s.station_ids[row - 1] =
      s.id_column > 0 ? s.row_buffer[s.id_column - 1] : static_cast<float>(row);
  s.n_obs = row;
}

// The data file's name as it was opened: its trailing blanks are padding.
std::string_view name_without_blanks(const Storage& s) {
  std::string_view name(s.file_name, sizeof s.file_name);
  return name.substr(0, name.find_last_not_of(' ') + 1);
}

}  // namespace

void read_data_table(Storage& s) {
  const std::span<float> row(s.row_buffer, static_cast<std::size_t>(s.n_columns));
  s.n_obs = 0;
  // A row cut short by the end of the file is not counted. The 501st row is
  // read but neither kept nor followed by any further read; standard error
  // says so, so that the rows left out are not left out unseen.
  std::int16_t counter = 0;
  // 10: one data row.
  while (textio::read_free(file_unit, {row}, {unit_name, 10}, textio::EndBranch::Take)) {
    if (++counter > max_values) {
      textio::write_layout(error_unit,
                           "(A,' has more than 500 rows: only the first 500 are analysed.')",
                           {name_without_blanks(s)}, {unit_name, 15});  // 15: rows left out
      break;
    }
    store_row(s, counter);
    textio::write_layout(console_unit, "(I3,': ',3G12.4)",
                         {s.n_obs, s.station_ids[counter - 1], s.obs_values[counter - 1]},
                         {unit_name, 20});  // 20: echo of the row
  }
  textio::close_unit(file_unit, {unit_name, 30});  // 30: close of the data file
  textio::cls();

  if (s.n_obs < 2) {
    textio::beepit();
    textio::write_layout(console_unit, "(A14,' has only ',I1,' rows. Too few. Fatal Error. WQX.')",
                         {std::string_view(s.file_name, sizeof s.file_name), s.n_obs},
                         {unit_name, 40});  // 40: too-few-rows message
    textio::end_program(textio::Ending::DataTooFew);
  }
}

}  // namespace analysis
