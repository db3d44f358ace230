// Splitting input bytes into records, the block reader behind files and
// the console, and the name rules of opening: environment variables and
// letter case.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "textio/record_stream.h"
#include "textio/units.h"

namespace {

using textio::Outcome;

// Every record of the input and the outcome that ended the reading.
struct Split {
  std::vector<std::string> records;
  Outcome last;
};

Split split(textio::RecordSource& source) {
  Split s;
  std::string_view record;
  while ((s.last = source.next(record)) == textio::kOk) s.records.emplace_back(record);
  return s;
}

struct SplitCase {
  std::string input;
  bool console;
  std::vector<std::string> records;
  Outcome last;
};

const std::string long_line(1024, 'x');

std::vector<SplitCase> split_cases() {
  return {
      // input                               console  records                 ends with
      {"abc\r\ndef\r\n", false, {"abc", "def"}, textio::kEnd},
      {"\r\n\r\n", false, {"", ""}, textio::kEnd},
      {"a\rb\r\n", false, {"a\rb"}, textio::kEnd},  // a lone CR belongs to the record
      {"abc\r\r\n", false, {"abc\r"}, textio::kEnd},
      {"", false, {}, textio::kEnd},
      {"abc\r\n\x1a", false, {"abc"}, textio::kEnd},
      {"abc\r\n\x1a junk\r\n", false, {"abc"}, textio::kEnd},
      {"\x1a" "abc\r\n", false, {}, textio::kEnd},
      {"ab\x1a\r\n", false, {"ab\x1a"}, textio::kEnd},  // Ctrl-Z counts only first
      {"abc\n", false, {}, textio::kErrorNoLineEnd},
      {"abc\r\ndef\n", false, {"abc"}, textio::kErrorNoLineEnd},
      {"abc\r\ndef", false, {"abc"}, textio::kErrorNoLineEnd},
      {"abc\r\ndef\r", false, {"abc"}, textio::kErrorNoLineEnd},
      {long_line + "\r\n", false, {long_line}, textio::kEnd},
      {long_line + "y\r\n", false, {}, textio::kErrorLineTooLong},
      {long_line + "y", false, {}, textio::kErrorLineTooLong},
      {long_line + long_line, false, {}, textio::kErrorLineTooLong},
      {"abc\ndef\r\n", true, {"abc", "def"}, textio::kEnd},  // the console takes LF alone
      {"abc", true, {}, textio::kErrorNoLineEnd},
      {long_line + "y\n", true, {}, textio::kErrorLineTooLong},
  };
}

TEST(RecordSplit, FromMemory) {
  for (const auto& c : split_cases()) {
    textio::MemorySource source(c.input, c.console);
    Split s = split(source);
    EXPECT_EQ(s.records, c.records) << "<" << c.input.substr(0, 40) << ">";
    EXPECT_EQ(s.last, c.last) << "<" << c.input.substr(0, 40) << ">";
  }
}

// The block reader must give the same records as the bytes held at once,
// whatever lies across the boundary of its blocks.
TEST(RecordSplit, FromAFileReadInBlocks) {
  test_support::ScratchFolder folder;
  std::vector<SplitCase> cases = split_cases();
  // Lines of every length around the block size cross block boundaries at
  // every place of a line, its line end included.
  std::string many;
  std::vector<std::string> expected;
  for (int i = 0; expected.size() < 400 || many.size() < (3u << 16); ++i) {
    expected.push_back(std::string(static_cast<std::size_t>(i % 1025), static_cast<char>('a' + i % 26)));
    many += expected.back() + "\r\n";
  }
  cases.push_back({many, false, expected, textio::kEnd});
  cases.push_back({many + "tail", false, expected, textio::kErrorNoLineEnd});
  for (const auto& c : cases) {
    auto path = folder.write("input", c.input);
    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    textio::InputStream source(fd, c.console);
    Split s = split(source);
    close(fd);
    EXPECT_TRUE(s.records == c.records) << "<" << c.input.substr(0, 40) << ">";
    EXPECT_EQ(s.last, c.last) << "<" << c.input.substr(0, 40) << ">";
  }
}

TEST(OutputStream, KeepsBytesUntilFlushed) {
  test_support::ScratchFolder folder;
  auto path = folder.write("out", "");
  int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  textio::OutputStream out(fd);
  const std::string big(100000, 'b');
  EXPECT_EQ(out.write("a\r\n"), textio::kOk);
  EXPECT_EQ(out.end_record(), textio::kOk);
  EXPECT_EQ(folder.read("out"), "");
  EXPECT_EQ(out.write(big), textio::kOk);
  EXPECT_EQ(out.write("c"), textio::kOk);
  EXPECT_EQ(out.flush(), textio::kOk);
  close(fd);
  EXPECT_TRUE(folder.read("out") == "a\r\n" + big + "c");
}

TEST(OutputStream, ReportsAFailedWrite) {
  int fd = open("/dev/full", O_WRONLY);
  if (fd < 0) GTEST_SKIP() << "no /dev/full";
  textio::OutputStream out(fd);
  EXPECT_EQ(out.write("a\r\n"), textio::kOk);
  EXPECT_EQ(out.flush(), textio::kErrorDeviceWrite);
  close(fd);
}

// Environment variables set for one test and removed after it.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> vars) {
    for (auto [name, value] : vars) {
      setenv(name, value, 1);
      names_.push_back(name);
    }
  }
  ~ScopedEnvironment() {
    for (const char* name : names_) unsetenv(name);
  }

 private:
  std::vector<const char*> names_;
};

TEST(Names, EnvironmentVariableStandsForTheFile) {
  ScopedEnvironment env{{"GeoTestRaw", "  /data/raw table.dat"}, {"GEOTESTEMPTY", ""}};
  struct Case {
    const char* name;
    bool found;
    const char* value;
  };
  const Case cases[] = {
      {"GEOTESTRAW", true, "/data/raw table.dat"},  // leading blanks skipped, case ignored
      {"geotestraw", true, "/data/raw table.dat"},
      {"GEOTESTEMPTY", true, ""},
      {"GEOTESTRA", false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    std::string value;
    EXPECT_EQ(textio::find_environment(c.name, value), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(value, c.value) << c.name;
    }
  }
  EXPECT_EQ(textio::resolve_name("geotestraw").path, "/data/raw table.dat");
}

TEST(Names, DevicesAndThePrinterFile) {
  unsetenv("LPT1");
  EXPECT_EQ(textio::resolve_name("con").kind, textio::Target::Kind::Console);
  EXPECT_EQ(textio::resolve_name("CON").kind, textio::Target::Kind::Console);
  textio::Target printer = textio::resolve_name("LPT1");
  EXPECT_EQ(printer.kind, textio::Target::Kind::Printer);
  EXPECT_EQ(printer.path, "LPT1.PRN");
  {
    ScopedEnvironment env{{"lpt1", " /tmp/printed"}};
    printer = textio::resolve_name("lpt1");
    EXPECT_EQ(printer.kind, textio::Target::Kind::Printer);
    EXPECT_EQ(printer.path, "/tmp/printed");
  }
  {
    ScopedEnvironment env{{"GEOTESTSCREEN", "con"}};
    EXPECT_EQ(textio::resolve_name("GEOTESTSCREEN").kind, textio::Target::Kind::Console);
  }
  EXPECT_EQ(textio::resolve_name("con.dat").kind, textio::Target::Kind::File);
}

TEST(Names, LetterCaseIsMatchedWhenNoExactFileExists) {
  test_support::ScratchFolder folder;
  std::filesystem::create_directory(folder.path() / "Survey");
  folder.write("Survey/raw.dat", "");
  folder.write("Survey/Raw.Dat", "");
  folder.write("Survey/other.dat", "");
  const std::string base = folder.path().string() + "/";
  struct Case {
    std::string given;
    std::string found;
  };
  const Case cases[] = {
      {"Survey/raw.dat", "Survey/raw.dat"},    // exact: as it is
      {"SURVEY/RAW.DAT", "Survey/Raw.Dat"},    // first in byte order: 'R' < 'r'
      {"survey/OTHER.DAT", "Survey/other.dat"},
      {"SURVEY/NEW.DAT", "Survey/NEW.DAT"},    // no match: the rest as given
      {"NOWHERE/RAW.DAT", "NOWHERE/RAW.DAT"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(textio::match_path_case(base + c.given), base + c.found) << c.given;
}

}  // namespace
