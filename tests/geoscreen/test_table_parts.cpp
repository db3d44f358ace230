// The table read in stretches on several threads is the table read in one
// stretch: every field of the result (values bit for bit, NaN included),
// every note and every error the same, for stretches cut at every line
// end, every few lines, and not at all. The tables are made to hold what a
// stretch cannot settle alone: quoted fields over line ends (a cut inside
// one), stray words whose counts and first lines span stretches, a column
// of text with a decimal-comma number after it became text, codes below an
// unknown limit, coordinates that turn out to be text, errors on late
// lines, bytes that make the table Windows-1252 after all, an end mark.
// A file read a few columns at a time (a budget of values) is the file
// read whole, and a file changed between its reads is an error.
#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <filesystem>
#include <numeric>
#include <span>
#include <cstdint>
#include <string>
#include <vector>

#include "geoscreen/table.h"
#include "tests/support/run_program.h"

namespace {

using geoscreen::ColumnChoice;
using geoscreen::ReadOptions;
using geoscreen::ReadResult;

std::string bits(std::span<const double> values) {
  std::string text;
  for (const double v : values) text += std::to_string(std::bit_cast<std::uint64_t>(v)) + " ";
  return text;
}

// Everything a read gives, as text, so that two reads compare in one line
// and a difference shows where.
std::string everything(const ReadResult& result) {
  if (result.error) return "error: " + result.error->to_string();
  const geoscreen::Table& t = *result.table;
  std::string text;
  const auto list = [&](const char* what, const std::vector<std::string>& items) {
    text += what;
    for (const auto& item : items) text += " [" + item + "]";
    text += "\n";
  };
  list("names", t.names);
  list("ids", t.ids);
  list("notes", t.notes);
  list("left out", t.left_out);
  list("first lines", t.first_lines);
  text += "lines";
  for (const auto line : t.lines) text += " " + std::to_string(line);
  text += "\nformat " + t.format.encoding + " " + std::to_string(int(t.format.delimiter)) + " " +
          std::to_string(int(t.format.decimal)) + " [" + t.format.thousands + "] " +
          std::to_string(t.format.header_line) + " " + std::to_string(t.format.preamble_lines) + " " +
          std::to_string(t.format.units_line) + " " + std::to_string(t.format.limits_line) + "\n";
  for (const auto& aside : t.set_aside) text += "aside " + std::to_string(aside.index) + " " + aside.why + "\n";
  for (const auto& c : t.columns) {
    text += "column " + c.name + " " + std::to_string(c.index) + " [" + c.unit + "] " + std::to_string(c.not_read) +
            ": " + bits(c.values) + "kinds";
    for (const auto kind : c.kinds) text += " " + std::to_string(int(kind));
    text += "\n";
  }
  if (t.coordinates)
    text += "coordinates " + t.coordinates->x_name + " " + t.coordinates->y_name + " " +
            std::to_string(t.coordinates->geographic) + ": " + bits(t.coordinates->x) + "/ " +
            bits(t.coordinates->y) + "\n";
  return text;
}

// n rows "S<i>,<cu>,<zn>,<rock>" with the fields a function of the row.
template <typename Field>
std::string rows(int from, int to, Field field) {
  std::string text;
  for (int i = from; i <= to; ++i) text += field(i) + "\n";
  return text;
}

struct Case {
  const char* name;
  std::string text;
  ColumnChoice choice = {};
  ReadOptions options = {};
};

std::vector<Case> cases() {
  std::vector<Case> all;
  const auto plain = [](int i) {
    std::string cu = i % 17 == 0 ? "<0.5" : i % 23 == 0 ? "" : i % 29 == 0 ? "NA" : std::to_string(i % 13) + ".25";
    std::string zn = i % 11 == 0 ? "<2" : i % 31 == 0 ? "<3" : i % 37 == 0 ? ">900" : std::to_string(100 + i);
    return "S" + std::to_string(i) + "," + cu + "," + zn;
  };
  all.push_back({"numbers, limits and missing fields", "id,Cu,Zn\n" + rows(1, 120, plain)});
  all.push_back({"a preamble, units and limits rows, blank and comment lines, CR LF",
                 "Survey 12\r\nlab: X\r\nid,Cu,Zn\r\n,ppm,ppm\r\nLOR,0.5,2\r\n" +
                     rows(1, 60, [&](int i) {
                       return (i % 9 == 0 ? std::string("\r\n# checked\r\n") : std::string()) +
                              (i % 7 == 0 ? "S" + std::to_string(i) + ",BDL,3\r" : plain(i) + "\r");
                     })});
  all.push_back({"quoted fields over line ends, cut inside",
                 "id,Cu,remark\n" + rows(1, 40, [](int i) {
                   return "S" + std::to_string(i) + "," + std::to_string(i) + ".5,\"first line\n" +
                          (i % 3 ? "second, with a comma\nthird" : "only two") + "\"";
                 })});
  // More than five distinct stray words, under a tenth of the fields: the
  // note counts each of the first five, which stretches see apart.
  all.push_back({"stray words counted over the stretches",
                 "id,Cu\n" + rows(1, 200, [](int i) {
                   const char* words[] = {"bad", "lost", "spilt", "wet", "??x", "torn", "gone"};
                   return "S" + std::to_string(i) + "," +
                          (i % 11 == 0 ? std::string(words[(i / 11) % 7]) : std::to_string(i % 50) + ".5");
                 })});
  // A stretch that holds more than five distinct words counts only its
  // first five: "A" again after them is counted when read as one.
  all.push_back({"stray words past a stretch's first five", "id,Cu\n" + rows(1, 600, [](int i) {
                   const std::string word = i >= 5 && i <= 9     ? std::string(1, char('A' + i - 5))
                                            : i >= 305 && i <= 309 ? std::string(1, char('F' + i - 305))
                                            : i == 310            ? "A"
                                                                  : "";
                   return "S" + std::to_string(i % 1000) + "," + (word.empty() ? std::to_string(i % 90) : word);
                 })});
  // A column of text takes "1,5" for a word once it is text (nothing is
  // lost by it), while a column of numbers takes it for an error.
  all.push_back({"a column of text with a decimal-comma number late in it",
                 "id,Cu,rock\n" + rows(1, 80, [](int i) {
                   return "S" + std::to_string(i) + "," + std::to_string(i) + "," +
                          (i == 70 ? "\"1,5\"" : i % 2 ? "granite" : "basalt");
                 })});
  all.push_back({"a column of text with a decimal-comma number early in it",
                 "id,Cu,rock\n" + rows(1, 80, [](int i) {
                   return "S" + std::to_string(i) + "," + std::to_string(i) + "," +
                          (i == 5 ? "\"1,5\"" : i % 2 ? "granite" : "basalt");
                 })});
  all.push_back({"a decimal-comma number in a column of numbers, late",
                 "id,Cu\n" + rows(1, 80, [](int i) {
                   return "S" + std::to_string(i) + "," + (i == 61 ? "\"2,5\"" : std::to_string(i));
                 })});
  all.push_back({"thousands separators and codes without a limit",
                 "id;Cu;Zn\n" + rows(1, 90, [](int i) {
                   return "S" + std::to_string(i) + ";" + (i % 10 == 0 ? "ND" : std::to_string(i) + ",5") + ";" +
                          (i % 4 == 0 ? "1.0" + std::to_string(10 + i % 80) : std::to_string(i));
                 })});
  all.push_back({"R's row names", "\"\",\"Cu\",\"Zn\"\n" + rows(1, 70, [](int i) {
                   return "\"" + std::to_string(i * 2) + "\"," + std::to_string(i) + "," + std::to_string(i % 5);
                 })});
  all.push_back({"coordinates, one of them text late on", "x,y,Cu\n" + rows(1, 70, [](int i) {
                   return std::to_string(1000 + i) + "," + (i == 66 ? "north" : std::to_string(2000 - i)) + "," +
                          std::to_string(i);
                 })});
  all.push_back({"short rows and a wide header", "id,Cu,Zn,Pb,As\n" + rows(1, 70, [](int i) {
                   return "S" + std::to_string(i) + (i % 5 ? "," + std::to_string(i) : "") + (i % 9 == 0 ? ",,,7" : "");
                 })});
  Case named{"a word in a column asked for, late", "id,Cu\n" + rows(1, 80, [](int i) {
               return "S" + std::to_string(i) + "," + (i == 75 ? "high" : std::to_string(i));
             })};
  named.choice.columns = {"Cu"};
  all.push_back(named);
  all.push_back({"a field past the last column, late", "id,Cu\n" + rows(1, 80, [](int i) {
                   return "S" + std::to_string(i) + "," + std::to_string(i) + (i == 77 ? ",9" : "");
                 })});
  all.push_back({"a quote never closed", "id,Cu\n" + rows(1, 50, [](int i) {
                   return "S" + std::to_string(i) + "," + std::to_string(i);
                 }) + "S51,\"4\n" + rows(52, 60, [](int i) { return "S" + std::to_string(i) + ",1"; })});
  all.push_back({"a Windows-1252 byte late on", "id,Cu\n" + rows(1, 80, [](int i) {
                   return "S" + std::to_string(i) + (i == 71 ? "\xB5" : "") + "," + std::to_string(i);
                 })});
  all.push_back({"an end mark late on", "id,Cu\n" + rows(1, 50, [](int i) {
                   return "S" + std::to_string(i) + "," + std::to_string(i);
                 }) + "\x1A" + "\x01\x02 not a table\n"});
  return all;
}

TEST(TableParts, StretchesAndThreadsReadAsOne) {
  for (const Case& c : cases()) {
    ReadOptions whole = c.options;
    whole.part_bytes = std::size_t{1} << 40;
    const std::string expected = everything(geoscreen::read_table_text("t.csv", c.text, c.choice, whole));
    for (const std::size_t bytes : {std::size_t{1}, std::size_t{40}, std::size_t{300}, std::size_t{2000}}) {
      for (const unsigned threads : {1u, 4u}) {
        ReadOptions parts = c.options;
        parts.part_bytes = bytes;
        parts.threads = threads;
        EXPECT_EQ(everything(geoscreen::read_table_text("t.csv", c.text, c.choice, parts)), expected)
            << c.name << ", stretches of " << bytes << " bytes on " << threads << " threads";
      }
    }
  }
}

// Holding one column, then reading the others again one at a time and
// the rest together, gives every value, kind, note and error of the read
// that held them all: the notes the columns not held bring (a code that
// takes the column's least value, stray words) come from the first read.
TEST(TableParts, ColumnsReadAgainAreTheColumnsReadWhole) {
  const test_support::ScratchFolder folder;
  for (const Case& c : cases()) {
    const std::string path = folder.write("t.csv", c.text).string();
    ReadOptions options = c.options;
    options.part_bytes = 300;
    options.threads = 3;
    const std::string expected = everything(geoscreen::read_table(path, c.choice, options));
    options.value_budget = 1;
    ReadResult result = geoscreen::read_table(path, c.choice, options);
    if (result.table) {
      std::vector<geoscreen::NumericColumn>& columns = result.table->columns;
      ASSERT_FALSE(columns.empty()) << c.name;
      EXPECT_TRUE(columns[0].held) << c.name;
      std::vector<std::size_t> later;
      for (std::size_t i = 1; i < columns.size(); ++i) {
        EXPECT_FALSE(columns[i].held) << c.name << ", column " << columns[i].name;
        EXPECT_TRUE(columns[i].values.empty() && columns[i].kinds.empty()) << c.name;
        later.push_back(i);
      }
      EXPECT_EQ(result.later != nullptr, !later.empty()) << c.name;
      const std::size_t alone = later.size() / 2;
      for (std::size_t i = 0; i < alone; ++i)
        ASSERT_FALSE(result.later->read(*result.table, {later[i]})) << c.name;
      if (alone < later.size()) {
        ASSERT_FALSE(result.later->read(*result.table, {later.begin() + std::ptrdiff_t(alone), later.end()}))
            << c.name;
      }
      for (const auto& column : columns) EXPECT_TRUE(column.held) << c.name;
    }
    EXPECT_EQ(everything(result), expected) << c.name;
  }
}

// A file written over between the reads (longer, or as long with other
// digits) is never read as if it were the same table.
TEST(TableParts, ATableChangedBetweenItsReadsIsAnError) {
  const test_support::ScratchFolder folder;
  const std::string first = "id,Cu,Zn\nS1,1.5,20\nS2,2.5,30\n";
  for (const std::string& after : {first + "S3,3.5,40\n", std::string("id,Cu,Zn\nS1,1.5,20\nS2,2.5,99\n")}) {
    const std::filesystem::path path = folder.write("t.csv", first);
    ReadOptions options;
    options.value_budget = 1;
    ReadResult result = geoscreen::read_table(path.string(), {}, options);
    ASSERT_TRUE(result.table && result.later);
    folder.write("t.csv", after);
    // A clock that ticks coarsely could leave the time as it was.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
    const auto error = result.later->read(*result.table, {1});
    ASSERT_TRUE(error) << after;
    EXPECT_EQ(error->to_string(), path.string() + ": the table changed while it was read; nothing is written");
  }
}

// Which of the two it is depends on where the number stands: after more
// than a tenth of the rows held words, or before.
TEST(TableParts, DecimalCommaNumberInAColumnOfText) {
  const auto table = [](int at) {
    return "id,Cu,rock\n" + rows(1, 80, [at](int i) {
             return "S" + std::to_string(i) + "," + std::to_string(i) + "," +
                    (i == at ? "\"1,5\"" : i % 2 ? "granite" : "basalt");
           });
  };
  for (const std::size_t bytes : {std::size_t{1} << 40, std::size_t{50}}) {
    ReadOptions parts;
    parts.part_bytes = bytes;
    parts.threads = 3;
    const ReadResult late = geoscreen::read_table_text("t.csv", table(70), {}, parts);
    ASSERT_FALSE(late.error) << late.error->to_string();
    ASSERT_EQ(late.table->left_out.size(), 1u);
    EXPECT_EQ(late.table->left_out[0], "t.csv:2:rock: \"granite\" is not a number; the column is left out");
    const ReadResult early = geoscreen::read_table_text("t.csv", table(5), {}, parts);
    ASSERT_TRUE(early.error);
    EXPECT_EQ(early.error->to_string(), "t.csv:6:rock: \"1,5\" is not a number: the table's decimal mark is a point "
                                        "(--decimal comma reads commas)");
  }
}

}  // namespace
