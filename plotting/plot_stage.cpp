#include "plotting/plot_stage.h"

#include "plotting/pen.h"
#include "textio/console.h"
#include "textio/dialogue.h"
#include "textio/records.h"
#include "textio/text.h"

namespace plotting {

namespace {

constexpr int console = 5;
constexpr std::string_view unit_name = "PLOTSTG";

// The contamination index decides: below 1 the data look like one normal
// population, otherwise the values are taken as spread over decades.
std::int16_t choose_value_axis(const float* summary_stats) {
  return summary_stats[4] < 1 ? linear_axis : logarithmic_axis;
}

// Step 3: the printer as a dot-matrix plotter, pen 1, two decimals, the
// origin moved to the plot origin.
void open_plot_output() {
  PLOTS(0, 0, 3);
  NEWPEN(1);
  STAXIS(text_height, text_height, small_height, small_height, 2);
  PLOT(origin_x, origin_y, -3);
}

void close_plot_output() { PLOT(0, 0, 999); }

// Step 6: the question is read raw and upper-cased after the screen is
// cleared, so it does not go through the usual yes/no question.
bool wants_estimated_page(char& answer) {
  textio::beepit();
  textio::write_free(console, {"Want to plot estimated vs. empirical Distribution (Y/N)?"},
                     {unit_name, 60});
  textio::read_layout(console, "(A1)", {textio::TextField{&answer, 1}}, {unit_name, 61});
  textio::cls();
  textio::upcase(&answer, 1);
  return answer == 'Y';
}

// Too few positive values: the whole 33-character name, then the close.
void report_too_few(const DistributionData& data) {
  textio::beepit();
  textio::write_layout(console, "('Too few positive values of ',A33/'Fatal Error. WQX.'/)",
                       {data.data_name}, {unit_name, 90});
  close_plot_output();
}

}  // namespace

bool plot_stage(const PlotStageInput& input) {
  textio::beepit();
  if (!textio::ask_yes_no("('Do you want plots of the Distribution and Gap results? (Y/N)')",
                          input.answer)) {
    return true;
  }
  textio::cls();

  PlotPoints points;
  points.value_axis_kind = choose_value_axis(input.summary_stats);
  open_plot_output();

  const DistributionData& data = input.distribution;
  if (!prepare_points(data, points) || draw_empirical_page(data, points) != 0) {
    report_too_few(data);
    return false;
  }
  if (input.mixture_flag < 1 && wants_estimated_page(input.answer)) {
    draw_estimated_page(data, points);
  }
  draw_transformation_page(data, points);
  close_plot_output();
  return true;
}

}  // namespace plotting
