// The report in a real browser: headless chromium, driven over its
// DevTools pipe, loads report.html made from the example survey. Every
// request the page makes and every console message are seen as events, so
// the test knows that nothing but the file itself was loaded and that
// nothing complained; a screenshot shows the summary table's rules and the
// first page's plot frame where the layout puts them. Skipped when no
// chromium is installed.
#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "geoscreen/pages.h"
#include "geoscreen/presentation.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test_support::ScratchFolder;

std::optional<fs::path> find_chromium() {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const fs::path candidate = fs::path(folders.substr(start, end - start)) / "chromium";
    if (!candidate.parent_path().empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// A headless chromium with a DevTools pipe: commands go in on its file
// descriptor 3, answers and events come back on 4, each a JSON text ended
// by a NUL byte.
class Browser {
 public:
  Browser(const fs::path& program, const fs::path& profile, const fs::path& log) {
    // Everything the child needs is made before the fork, which then only
    // moves descriptors and executes.
    const std::string user_data = "--user-data-dir=" + profile.string();
    const std::vector<const char*> argv = {
        program.c_str(), "--headless", "--no-sandbox", "--disable-gpu", "--remote-debugging-pipe",
        user_data.c_str(), "--no-first-run", "--no-default-browser-check", "--disable-extensions",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--hide-scrollbars", "--mute-audio",
        // Whatever a page might ask for, no name resolves: nothing leaves the machine.
        "--host-resolver-rules=MAP * ~NOTFOUND", "about:blank", nullptr};
    signal(SIGPIPE, SIG_IGN);  // a browser gone early is an error from write(), not the end of the test
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      // Out of the way of 3 and 4 first, so no dup2 below overwrites a pipe end.
      const int commands = fcntl(in[0], F_DUPFD, 10), answers = fcntl(out[1], F_DUPFD, 10);
      dup2(commands, 3);
      dup2(answers, 4);
      const int sink = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(sink, 1);
      dup2(sink, 2);
      for (int fd = 5; fd < 64; ++fd) close(fd);
      execv(program.c_str(), const_cast<char* const*>(argv.data()));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }

  ~Browser() {
    close(to_);
    close(from_);
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Sends a command and returns its result; events that arrive meanwhile
  // are kept. Throws when the browser answers with an error or not at all.
  json call(const std::string& method, json params = json::object(), const std::string& session = "") {
    json message = {{"id", ++last_id_}, {"method", method}, {"params", std::move(params)}};
    if (!session.empty()) message["sessionId"] = session;
    const std::string text = message.dump() + '\0';
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = write(to_, text.data() + done, text.size() - done);
      if (n <= 0) throw std::runtime_error("the browser's pipe closed");
      done += static_cast<std::size_t>(n);
    }
    for (;;) {
      json answer = next();
      if (answer.value("id", 0) != last_id_) {
        events.push_back(std::move(answer));
        continue;
      }
      if (answer.contains("error")) throw std::runtime_error(method + ": " + answer["error"].dump());
      return answer["result"];
    }
  }

  // Waits for the event of that name (seen already or still to come).
  void wait_for(const std::string& method) {
    for (const auto& event : events)
      if (event.value("method", "") == method) return;
    for (;;) {
      events.push_back(next());
      if (events.back().value("method", "") == method) return;
    }
  }

  std::vector<json> events;

 private:
  json next() {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::seconds(60);
    for (;;) {
      if (const std::size_t end = buffer_.find('\0'); end != std::string::npos) {
        json message = json::parse(buffer_.substr(0, end));
        buffer_.erase(0, end + 1);
        return message;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
      pollfd ready{from_, POLLIN, 0};
      if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0)
        throw std::runtime_error("the browser did not answer in time");
      char chunk[65536];
      const ssize_t n = read(from_, chunk, sizeof chunk);
      if (n <= 0) throw std::runtime_error("the browser's pipe closed");
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  int last_id_ = 0;
  std::string buffer_;
};

// What one page load showed.
struct Visit {
  std::vector<std::string> requests;  // every URL the page asked for, itself included
  std::vector<std::string> problems;  // console errors and warnings, uncaught exceptions
  json facts;                         // what `script` returned
  std::string screenshot;             // PNG bytes of the whole width, to the fact "bottom"
  std::string pdf;                    // the page printed (Page.printToPDF), when asked for
};

std::string base64_decode(const std::string& text) {
  static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  unsigned bits = 0;
  int count = 0;
  for (const char c : text) {
    const std::size_t d = digits.find(c);
    if (d == std::string::npos) continue;  // padding
    bits = (bits << 6) | static_cast<unsigned>(d);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return bytes;
}

// Loads the file at a width of 1280 pixels and evaluates `script` (an
// expression giving a JSON text with at least "bottom", the lowest pixel
// row the screenshot must show).
Visit visit(const fs::path& chromium, const fs::path& page, const fs::path& scratch, const std::string& script,
            bool print = false) {
  Browser browser(chromium, scratch / "profile", scratch / "chromium.log");
  const std::string target = browser.call("Target.createTarget", {{"url", "about:blank"}})["targetId"];
  const std::string session =
      browser.call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}})["sessionId"];
  for (const char* domain : {"Page.enable", "Runtime.enable", "Log.enable", "Network.enable"})
    browser.call(domain, json::object(), session);
  const auto metrics = [&](int height) {
    browser.call("Emulation.setDeviceMetricsOverride",
                 {{"width", 1280}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}}, session);
  };
  metrics(1000);
  browser.events.clear();
  browser.call("Page.navigate", {{"url", "file://" + fs::absolute(page).string()}}, session);
  browser.wait_for("Page.loadEventFired");
  const auto evaluate = [&] {
    const json result = browser.call("Runtime.evaluate", {{"expression", script}, {"returnByValue", true}}, session);
    if (result.contains("exceptionDetails")) throw std::runtime_error("script: " + result["exceptionDetails"].dump());
    return json::parse(result["result"]["value"].get<std::string>());
  };
  Visit seen;
  seen.facts = evaluate();
  metrics(static_cast<int>(std::ceil(seen.facts["bottom"].get<double>())) + 20);
  seen.facts = evaluate();  // the same layout, measured at the final size
  seen.screenshot = base64_decode(browser.call("Page.captureScreenshot", {{"format", "png"}}, session)["data"]);
  if (print)
    seen.pdf = base64_decode(browser.call("Page.printToPDF", {{"preferCSSPageSize", true}, {"printBackground", true}},
                                          session)["data"]);

  for (const auto& event : browser.events) {
    const std::string method = event.value("method", "");
    const json& p = event["params"];
    if (method == "Network.requestWillBeSent") {
      seen.requests.push_back(p["request"]["url"]);
    } else if (method == "Log.entryAdded" && (p["entry"]["level"] == "error" || p["entry"]["level"] == "warning")) {
      seen.problems.push_back(p["entry"].dump());
    } else if (method == "Runtime.consoleAPICalled" && (p["type"] == "error" || p["type"] == "warning")) {
      seen.problems.push_back(p.dump());
    } else if (method == "Runtime.exceptionThrown") {
      seen.problems.push_back(p.dump());
    }
  }
  try {
    browser.call("Browser.close");
  } catch (const std::exception&) {
    // The pipe may close before the answer; the destructor reaps the process.
  }
  return seen;
}

// The screenshot as pixels, rows from the top.
class Image {
 public:
  explicit Image(const std::string& png) : png_(png) {
    surface_ = cairo_image_surface_create_from_png_stream(&Image::read, this);
  }
  ~Image() { cairo_surface_destroy(surface_); }
  bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface_); }
  int height() const { return cairo_image_surface_get_height(surface_); }
  // Dark enough for a rule or a frame line, whatever the anti-aliasing.
  bool dark(int x, int y) const {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return false;
    cairo_surface_flush(surface_);
    const unsigned char* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    std::uint32_t p;
    std::memcpy(&p, row + 4 * x, sizeof p);
    return ((p >> 16) & 0xFF) < 110 && ((p >> 8) & 0xFF) < 110 && (p & 0xFF) < 110;
  }
  // The share of the pixels of row y from x0 to x1 that are dark.
  double dark_share(int y, int x0, int x1) const {
    int n = 0;
    for (int x = x0; x <= x1; ++x) n += dark(x, y);
    return static_cast<double>(n) / (x1 - x0 + 1);
  }

 private:
  static cairo_status_t read(void* self, unsigned char* data, unsigned int length) {
    auto* image = static_cast<Image*>(self);
    if (image->at_ + length > image->png_.size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, image->png_.data() + image->at_, length);
    image->at_ += length;
    return CAIRO_STATUS_SUCCESS;
  }
  std::string png_;
  std::size_t at_ = 0;
  cairo_surface_t* surface_ = nullptr;
};

// The rows from y0 to y1 that are dark across the table, one per line
// (a rule two pixels thick counts once).
std::vector<int> rule_lines(const Image& image, int x0, int x1, int y0, int y1) {
  std::vector<int> lines;
  int last = y0 - 2;
  for (int y = y0; y <= y1; ++y) {
    if (image.dark_share(y, x0, x1) < 0.97) continue;
    if (y > last + 1) lines.push_back(y);
    last = y;
  }
  return lines;
}

// "E01" ... "E20": the generator's column names.
std::string fmt_column(int k) { return (k < 10 ? "E0" : "E") + std::to_string(k); }

class ReportInBrowser : public testing::Test {
 protected:
  void SetUp() override {
    chromium_ = find_chromium();
    if (!chromium_) GTEST_SKIP() << "chromium is not installed";
  }
  // The shipped survey screened into `out` with its report, on a fixed date.
  test_support::ProgramRun report_of_example_survey(const fs::path& out) const {
    return test_support::run_program(
        {GEOSCREEN_BIN, std::string(GEO_SOURCE_DIR) + "/examples/survey.csv", "-i", "id", "-o", out.string(),
         "--html", "--plots", "none", "-q"},
        "", scratch_.path(), {{"SOURCE_DATE_EPOCH", "1766534400"}});
  }
  std::optional<fs::path> chromium_;
  ScratchFolder scratch_;
};

// What the report's layout says: the summary table's box, its body rows,
// the first distribution page's box (the second picture: the survey has
// coordinates, so each column's map comes first) and how many there are.
constexpr const char* report_facts = R"((() => {
  const box = e => { const b = e.getBoundingClientRect(); return [b.left, b.top, b.right, b.bottom]; };
  const table = document.querySelector('#summary table');
  const pages = document.querySelectorAll('figure.page svg');
  const visible = box(table.parentElement);  // the table may scroll sideways in it
  const shown = box(table);
  shown[2] = Math.min(shown[2], visible[2]);
  return JSON.stringify({table: shown, rows: table.tBodies[0].rows.length, page: box(pages[1]),
                         pages: pages.length, bottom: box(pages[1])[3]});
})())";

TEST_F(ReportInBrowser, ExampleSurveyLoadsAloneWithoutComplaintAndShowsItsTableAndFirstPage) {
  const fs::path out = scratch_.path() / "out";
  const auto run = report_of_example_survey(out);
  ASSERT_EQ(run.status, 0) << run.err;
  const fs::path report = out / "report.html";
  ASSERT_TRUE(fs::exists(report));

  const Visit seen = visit(*chromium_, report, scratch_.path(), report_facts);
  EXPECT_EQ(seen.requests, std::vector<std::string>{"file://" + fs::absolute(report).string()});
  EXPECT_TRUE(seen.problems.empty()) << testing::PrintToString(seen.problems);

  const auto& facts = seen.facts;
  ASSERT_GT(facts["rows"].get<int>(), 0);
  // Every column of the survey is in the summary; the three elements are
  // analysed, each with its map and its three pages (the id and the
  // coordinates are not screened).
  EXPECT_EQ(facts["rows"].get<int>(), 6);
  EXPECT_EQ(facts["pages"].get<int>(), 4 * 3);
  const Image image(seen.screenshot);
  ASSERT_TRUE(image.ok());

  // The summary's three rules: above the headings, below them, below the last row.
  const auto t = facts["table"];
  const int left = static_cast<int>(std::ceil(t[0].get<double>())) + 2;
  const int right = static_cast<int>(std::floor(t[2].get<double>())) - 2;
  const int top = static_cast<int>(std::floor(t[1].get<double>()));
  const int bottom = static_cast<int>(std::ceil(t[3].get<double>()));
  const std::vector<int> rules = rule_lines(image, left, right, top - 1, bottom + 1);
  ASSERT_EQ(rules.size(), 3u) << testing::PrintToString(rules);
  EXPECT_LE(rules[0], top + 3);
  EXPECT_GE(rules[2], bottom - 3);

  // The plot frame of the first distribution page, where the page layout puts it, scaled to the picture's box.
  const auto p = facts["page"];
  const double x0 = p[0], y0 = p[1], width = p[2].get<double>() - x0, height = p[3].get<double>() - y0;
  const plotting::Box frame = geoscreen::page_layout().frame;
  const auto column = [&](double x) { return x0 + x / geoscreen::page_size.width * width; };
  const auto row = [&](double y) { return y0 + (geoscreen::page_size.height - y) / geoscreen::page_size.height * height; };
  // The share of points along a side with a dark pixel within 2 pixels across it.
  const auto side = [&](double ax, double ay, double bx, double by) {
    int hits = 0;
    constexpr int samples = 60;
    for (int k = 1; k < samples; ++k) {
      const double f = 0.05 + 0.9 * k / samples;
      const int x = static_cast<int>(std::lround(column(ax + f * (bx - ax))));
      const int y = static_cast<int>(std::lround(row(ay + f * (by - ay))));
      bool hit = false;
      for (int d = -2; d <= 2 && !hit; ++d) hit = ax == bx ? image.dark(x + d, y) : image.dark(x, y + d);
      hits += hit;
    }
    return static_cast<double>(hits) / (samples - 1);
  };
  EXPECT_GT(side(frame.x0, frame.y0, frame.x1, frame.y0), 0.9) << "bottom";
  EXPECT_GT(side(frame.x0, frame.y1, frame.x1, frame.y1), 0.9) << "top";
  EXPECT_GT(side(frame.x0, frame.y0, frame.x0, frame.y1), 0.9) << "left";
  EXPECT_GT(side(frame.x1, frame.y0, frame.x1, frame.y1), 0.9) << "right";
  // And not a dark block: the middle of the frame is mostly light.
  EXPECT_LT(image.dark_share(static_cast<int>(row((frame.y0 + frame.y1) / 2)),
                             static_cast<int>(column(frame.x0)) + 5, static_cast<int>(column(frame.x1)) - 5),
            0.5);
}

// What every report must give a reader: internal links that land (the
// glossary's terms, the summary's columns), terms linked to the glossary,
// the chosen thresholds as text a find reaches (exact text nodes), and the
// time from navigation start to the load event.
std::string reading_facts(const std::vector<std::string>& wanted) {
  return R"((() => {
  const broken = [...document.querySelectorAll('a[href^="#"]')]
      .filter(a => !document.getElementById(a.getAttribute('href').slice(1))).map(a => a.getAttribute('href'));
  const texts = new Set();
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n; (n = walker.nextNode());) texts.add(n.textContent.trim());
  const wanted = )" + json(wanted).dump() + R"(;
  const nav = performance.getEntriesByType('navigation')[0];
  return JSON.stringify({broken, terms: document.querySelectorAll('a.term').length,
                         glossary: document.querySelectorAll('#glossary dt[id]').length,
                         found: wanted.filter(w => texts.has(w)), load: nav.loadEventEnd - nav.startTime,
                         bottom: 800});
})())";
}

// The chosen threshold of each column as the report writes it, from
// thresholds.csv (column,method,value,anomalies,chosen).
std::vector<std::string> chosen_thresholds(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> values;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream row(line);
    for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
    if (fields.size() == 5 && fields[4] == "true") values.push_back(geoscreen::readable(std::stod(fields[2])));
  }
  return values;
}

// The printed report's sheets, each as the text pdftotext finds on it.
std::vector<std::string> sheets_of(const std::string& pdf, const fs::path& scratch) {
  const fs::path file = scratch / "report.pdf", text = scratch / "report.txt";
  std::ofstream(file, std::ios::binary) << pdf;
  const std::string command = "pdftotext -layout '" + file.string() + "' '" + text.string() + "'";
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream in(text);
  std::stringstream all;
  all << in.rdbuf();
  std::vector<std::string> sheets;
  std::string sheet;
  for (const char c : all.str()) {
    if (c == '\f') {
      sheets.push_back(sheet);
      sheet.clear();
    } else {
      sheet += c;
    }
  }
  if (sheet.find_first_not_of(" \n") != std::string::npos) sheets.push_back(sheet);
  return sheets;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    lines.push_back(line.substr(first, line.find_last_not_of(' ') - first + 1));
  }
  return lines;
}

// Print: each column starts a sheet holding its heading, its thresholds
// and its first picture; it takes at most `most` sheets; no sheet holds a
// heading alone.
void expect_printed_well(const std::vector<std::string>& sheets, const std::vector<std::string>& columns,
                         std::size_t most) {
  std::vector<std::size_t> starts;
  for (const std::string& column : columns) {
    const std::string files = "Files: " + column + ".edf.csv";
    const auto at = std::find_if(sheets.begin(), sheets.end(),
                                 [&](const std::string& s) { return s.find(files) != std::string::npos; });
    ASSERT_NE(at, sheets.end()) << column;
    EXPECT_NE(at->find("decides: the anomalies"), std::string::npos) << column << ":\n" << *at;
    EXPECT_NE(at->find(column + ", page 1 of"), std::string::npos) << column << ":\n" << *at;
    starts.push_back(static_cast<std::size_t>(at - sheets.begin()));
  }
  starts.push_back(sheets.size());
  for (std::size_t c = 0; c < columns.size(); ++c)
    EXPECT_LE(starts[c + 1] - starts[c], most) << columns[c];
  for (std::size_t k = 0; k < sheets.size(); ++k) {
    const std::vector<std::string> lines = lines_of(sheets[k]);
    const bool heading_alone =
        lines.size() == 1 && (std::find(columns.begin(), columns.end(), lines[0]) != columns.end() ||
                              lines[0].rfind("Anomalies", 0) == 0 || lines[0] == "Summary" || lines[0] == "Glossary");
    EXPECT_FALSE(heading_alone) << "sheet " << k + 1 << ": " << sheets[k];
    EXPECT_FALSE(lines.empty()) << "sheet " << k + 1 << " is empty";
  }
}

TEST_F(ReportInBrowser, ExampleSurveyReadsAndPrintsWell) {
  const fs::path out = scratch_.path() / "out";
  const auto run = report_of_example_survey(out);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> wanted = chosen_thresholds(out / "thresholds.csv");
  ASSERT_FALSE(wanted.empty());
  const Visit seen = visit(*chromium_, out / "report.html", scratch_.path(), reading_facts(wanted), true);
  EXPECT_TRUE(seen.problems.empty()) << testing::PrintToString(seen.problems);
  EXPECT_EQ(seen.facts["broken"].size(), 0u) << seen.facts["broken"].dump();
  EXPECT_GE(seen.facts["glossary"].get<int>(), 10);
  EXPECT_GT(seen.facts["terms"].get<int>(), 20);
  EXPECT_EQ(seen.facts["found"].size(), std::set<std::string>(wanted.begin(), wanted.end()).size())
      << seen.facts["found"].dump();
  std::vector<std::string> columns;
  std::ifstream summary(out / "summary.csv");
  std::string line;
  std::getline(summary, line);
  while (std::getline(summary, line))
    columns.push_back(line.substr(0, line.find(',')));
  std::erase_if(columns, [&](const std::string& c) { return !fs::exists(out / (c + ".edf.csv")); });
  ASSERT_FALSE(columns.empty());
  expect_printed_well(sheets_of(seen.pdf, scratch_.path()), columns, 5);
}

// The benchmark table, 100,000 rows by 20 columns: the report stays under
// 8 MB, loads in under 2 s, and prints to at most 5 sheets a column.
TEST_F(ReportInBrowser, BenchmarkTableReportIsLightFastAndPrintsFiveSheetsAColumnAtMost) {
  const fs::path generator = fs::path(GEO_SOURCE_DIR) / ".." / "shared" / "peers" / "gen_screen_table.py";
  if (!fs::exists(generator)) GTEST_SKIP() << "no table generator beside the project";
  const fs::path table = scratch_.path() / "t.csv";
  ASSERT_EQ(std::system(("python3 '" + generator.string() + "' 100000 20 '" + table.string() + "' >/dev/null").c_str()),
            0);
  const fs::path out = scratch_.path() / "out";
  const auto run = test_support::run_program(
      {GEOSCREEN_BIN, table.string(), "-o", out.string(), "--html", "--plots", "none", "-q"}, "", scratch_.path());
  ASSERT_LE(run.status, 1) << run.err;
  const fs::path report = out / "report.html";
  EXPECT_LT(fs::file_size(report), 8'000'000u);
  const std::vector<std::string> wanted = chosen_thresholds(out / "thresholds.csv");
  const Visit seen = visit(*chromium_, report, scratch_.path(), reading_facts(wanted), true);
  EXPECT_EQ(seen.requests, std::vector<std::string>{"file://" + fs::absolute(report).string()});
  EXPECT_TRUE(seen.problems.empty()) << testing::PrintToString(seen.problems);
  EXPECT_EQ(seen.facts["broken"].size(), 0u);
  EXPECT_LT(seen.facts["load"].get<double>(), 2000) << "milliseconds from navigation start to the load event";
  EXPECT_FALSE(seen.facts["found"].empty());
  std::vector<std::string> columns;
  for (int k = 1; k <= 20; ++k) columns.push_back(fmt_column(k));
  const std::vector<std::string> sheets = sheets_of(seen.pdf, scratch_.path());
  expect_printed_well(sheets, columns, 5);
  std::printf("report %ju bytes, loaded in %.0f ms, %zu sheets\n", static_cast<std::uintmax_t>(fs::file_size(report)),
              seen.facts["load"].get<double>(), sheets.size());
}

// The check itself: a page that fetches a picture from the network and
// one beside it, and logs an error, is caught on each count.
TEST_F(ReportInBrowser, TheCheckSeesRequestsAndConsoleErrors) {
  const fs::path page = scratch_.write(
      "leaky.html",
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>leaky</title></head><body>"
      "<img src=\"http://example.invalid/logo.png\"><img src=\"beside.png\">"
      "<script>console.error('something is wrong')</script></body></html>");
  const Visit seen = visit(*chromium_, page, scratch_.path(), "JSON.stringify({bottom: 100})");
  const auto asked = [&](const std::string& url) {
    return std::find(seen.requests.begin(), seen.requests.end(), url) != seen.requests.end();
  };
  EXPECT_TRUE(asked("http://example.invalid/logo.png")) << testing::PrintToString(seen.requests);
  EXPECT_TRUE(asked("file://" + fs::absolute(scratch_.path() / "beside.png").string()))
      << testing::PrintToString(seen.requests);
  EXPECT_FALSE(seen.problems.empty());
}

}  // namespace
