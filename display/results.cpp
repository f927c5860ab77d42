// What every line of the results stream says about where its result came
// from, so that a line read on its own names its measurement.
#include <array>

#include "display/display.h"
#include "dsp/dsp.h"

namespace display {

namespace {

constexpr std::array<std::string_view, 5> kInputNames = {"MIC", "PROBE1", "PROBE2",
                                                         "MIC uncorrected", "MIC corrected"};

// A number in the stream is what this build holds: the shortest decimal that
// reads back as the same float or 48-bit real.
double held_as_real(double v) {
  return to_double(real(v));
}

platform::ResultLine stream_line(const std::string& title, const std::string& data_name,
                                 std::string_view result, double rate_hz, int points,
                                 int input_code) {
  platform::ResultLine line(result, held_as_real);
  line.number("rate_hz", rate_hz);
  line.integer("points", points);
  if (input_code >= 0 && input_code < static_cast<int>(kInputNames.size()))
    line.text("input", kInputNames[static_cast<std::size_t>(input_code)]);
  else
    line.null("input");
  line.text("title", title);
  line.text("data_name", data_name);
  return line;
}

}  // namespace

platform::ResultLine result_line(std::string_view result, double rate_hz, int points,
                                 int input_code) {
  return stream_line(view.title, view.data_name, result, rate_hz, points, input_code);
}

platform::ResultLine result_line(const DrawContext& ctx, std::string_view result, double rate_hz,
                                 int points, int input_code) {
  return stream_line(ctx.view.title, ctx.view.data_name, result, rate_hz, points, input_code);
}

}  // namespace display
