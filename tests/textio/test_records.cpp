// The statements as a program meets them: opening by name and status,
// deferred opens, the devices, printer carriage control, end of file, the
// fatal report and the program's end. Each case runs its statements in a
// child process (they end the process), in a scratch folder, with standard
// input from a string and standard output and error caught in files.
#include "textio/records.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "textio/messages.h"

namespace {

using test_support::ScratchFolder;
using textio::EndBranch;
using textio::OpenStatus;
using textio::Site;
using textio::TextField;

struct ChildRun {
  std::string out;
  std::string err;
  int status = -1;
};

const std::string crlf = "\r\n";

// Runs body in a child in folder, then ends it normally. The messages
// file is an empty one unless env names another.
ChildRun run_statements(const ScratchFolder& folder, const std::string& input,
                        const std::function<void()>& body,
                        std::map<std::string, std::string> env = {}) {
  ScratchFolder capture;
  auto in = capture.write("in", input);
  auto no_messages = capture.write("messages", "");
  env.try_emplace("GEOSCREEN_MESSAGES", no_messages.string());
  env.try_emplace("LPT1", "");
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.path().c_str()) != 0) _exit(120);
    int fd_in = open(in.c_str(), O_RDONLY);
    int fd_out = open((capture.path() / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int fd_err = open((capture.path() / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd_in < 0 || fd_out < 0 || fd_err < 0) _exit(121);
    dup2(fd_in, 0);
    dup2(fd_out, 1);
    dup2(fd_err, 2);
    for (const auto& [name, value] : env) {
      if (value.empty() && name == "LPT1") {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
    body();
    textio::end_program();
  }
  ChildRun run;
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = capture.read("out");
  run.err = capture.read("err");
  return run;
}

std::string report(int line, const std::string& unit8, int number) {
  return crlf + "Error at line " + std::to_string(line) + " in " + unit8 + "  Error number " +
         std::to_string(number) + crlf;
}

// The report of a statement's failure with its place line.
std::string report(int line, const std::string& unit8, int number, const std::string& place) {
  return report(line, unit8, number) + "      " + place + crlf;
}

constexpr Site at(int line) { return {"TESTPROG", line}; }

// ------------------------------------------------------------ the report

TEST(FatalReport, LineUnitAndNumber) {
  ScratchFolder folder;
  ChildRun run = run_statements(folder, "", [] { textio::fatal_error({"DORVANE", 23}, 2514); });
  EXPECT_EQ(run.err, "\r\nError at line 23 in DORVANE   Error number 2514\r\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, 255);
}

TEST(FatalReport, ShortNamesArePaddedToEight) {
  ScratchFolder folder;
  ChildRun run = run_statements(folder, "", [] { textio::fatal_error({"AB", 7}, -1); });
  EXPECT_EQ(run.err, "\r\nError at line 7 in AB        Error number -1\r\n");
}

TEST(FatalReport, ArithmeticRoutineNamesTheRoutine) {
  ScratchFolder folder;
  ChildRun run = run_statements(folder, "", [] { textio::arithmetic_error("LOG10", 2); });
  EXPECT_EQ(run.err, "\r\nError in LOG10     Error number 2\r\n");
  EXPECT_EQ(run.status, 255);
}

TEST(FatalReport, TextFromTheMessageFile) {
  ScratchFolder folder;
  auto messages = folder.write("msg.txt",
                               "# comment\n2514\tNot a whole number.\r\n25140\tother\n-1\tThe end.\n");
  std::map<std::string, std::string> env{{"GEOSCREEN_MESSAGES", messages.string()}};
  ChildRun run = run_statements(folder, "", [] { textio::fatal_error(at(23), 2514); }, env);
  EXPECT_EQ(run.err, crlf + "Error at line 23 in TESTPROG  Error number 2514" + crlf +
                         "      Not a whole number." + crlf);
  run = run_statements(folder, "", [] { textio::fatal_error(at(5), -1); }, env);
  EXPECT_EQ(run.err, crlf + "Error at line 5 in TESTPROG  Error number -1" + crlf +
                         "      The end." + crlf);
  // No text for the number: the first line alone. No file at all: a line
  // saying where it was looked for instead of the text.
  run = run_statements(folder, "", [] { textio::fatal_error(at(23), 3023); }, env);
  EXPECT_EQ(run.err, report(23, "TESTPROG", 3023));
  const std::string missing = (folder.path() / "missing.txt").string();
  run = run_statements(folder, "", [] { textio::fatal_error(at(23), 2514); },
                       {{"GEOSCREEN_MESSAGES", missing}});
  EXPECT_EQ(run.err, report(23, "TESTPROG", 2514, "No explanation: no message file at " + missing));
}

// The shipped message file has a text for every error number the runtime
// can report, and tells how to mend a file with Unix line ends.
TEST(FatalReport, ShippedMessagesCoverEveryNumber) {
  ScratchFolder folder;
  const std::string shipped = std::string(GEO_SOURCE_DIR) + "/textio/messages.txt";
  const int numbers[] = {
      textio::kErrorEndOfFile,       textio::kErrorIntegerDigits,  textio::kErrorRealInvalid,
      textio::kErrorSignOnly,        textio::kErrorIntegerRange,   textio::kErrorLayoutSyntax,
      textio::kErrorLayoutNoData,    textio::kErrorLayoutMismatch, textio::kErrorTooManyUnits,
      textio::kErrorOpenTransfer,    textio::kErrorDeviceWrite,    textio::kErrorDeviceRead,
      textio::kErrorWriteAfterRead,  textio::kErrorNoLineEnd,      textio::kErrorLineTooLong,
      textio::kErrorRecordTooLong,
  };
  for (int number : numbers) {
    ChildRun run = run_statements(folder, "", [number] { textio::fatal_error(at(1), number); },
                                  {{"GEOSCREEN_MESSAGES", shipped}});
    const std::string first = report(1, "TESTPROG", number);
    ASSERT_TRUE(run.err.starts_with(first.substr(0, first.size() - 2) + crlf + "      "))
        << number << ": " << run.err;
    if (number == textio::kErrorNoLineEnd) {
      EXPECT_NE(run.err.find("CR LF"), std::string::npos);
      EXPECT_NE(run.err.find("unix2dos"), std::string::npos);
    }
  }
}

// A message file is read only when it is a regular file of at most 1 MiB
// whose read succeeds. Anything else (which could block the report for
// ever, fill the memory or throw) counts as no file: the report is still
// written, says where it looked, and the status is 255. A child that waits
// is ended by its alarm, so a hang shows as status 142 instead of a test
// that never ends.
TEST(FatalReport, OnlyARegularBoundedMessageFileIsRead) {
  ScratchFolder folder;
  const std::string line = "2514\tRead.\n";
  const std::string padding = "#" + std::string(textio::kMaxMessageFile - line.size() - 2, '.') + "\n";
  ASSERT_EQ((padding + line).size(), textio::kMaxMessageFile);
  struct Case {
    const char* name;
    std::string path;
    bool read;
  };
  std::vector<Case> cases = {
      {"a file of exactly 1 MiB", folder.write("full.txt", padding + line).string(), true},
      {"a file one byte larger", folder.write("over.txt", "#" + padding + line).string(), false},
      {"a folder", (folder.path() / "messages.d").string(), false},
      {"a FIFO without a writer", (folder.path() / "fifo").string(), false},
      {"a device without end", "/dev/zero", false},
  };
  std::filesystem::create_directory(cases[2].path);
  ASSERT_EQ(mkfifo(cases[3].path.c_str(), 0600), 0);
  // A file the system calls regular (of size 0) whose read fails.
  struct stat mem;
  if (stat("/proc/self/mem", &mem) == 0 && S_ISREG(mem.st_mode))
    cases.push_back({"a file whose read fails", "/proc/self/mem", false});
  for (const Case& c : cases) {
    ChildRun run = run_statements(
        folder, "",
        [] {
          alarm(20);
          textio::fatal_error(at(23), 2514);
        },
        {{"GEOSCREEN_MESSAGES", c.path}});
    EXPECT_EQ(run.err, report(23, "TESTPROG", 2514,
                              c.read ? "Read." : "No explanation: no message file at " + c.path))
        << c.name;
    EXPECT_EQ(run.status, 255) << c.name;
  }
}

// Buffered records reach the screen and the files before the report.
TEST(FatalReport, EverythingWrittenIsFlushedFirst) {
  ScratchFolder folder;
  ChildRun run = run_statements(folder, "", [] {
    textio::open_unit(5, "con", OpenStatus::Unknown, at(1));
    textio::open_unit(8, "OUT.DAT", OpenStatus::Unknown, at(2));
    textio::write_free(5, {"on screen"}, at(3));
    textio::write_free(8, {std::int16_t{42}}, at(4));
    textio::fatal_error(at(5), 2519);
  });
  EXPECT_EQ(run.out, " on screen" + crlf);
  EXPECT_EQ(folder.read("OUT.DAT"), "          42" + crlf);
  EXPECT_EQ(run.err, report(5, "TESTPROG", 2519));
}

TEST(FatalReport, LayoutInErrorEndsTheProgram) {
  ScratchFolder folder;
  ChildRun run = run_statements(folder, "", [] {
    textio::write_layout(6, "(I3", {std::int16_t{1}}, at(9));
  });
  EXPECT_EQ(run.err, report(9, "TESTPROG", textio::kErrorLayoutSyntax));
  EXPECT_EQ(run.status, 255);
  run = run_statements(folder, "", [] {
    textio::write_layout(6, "('no data')", {std::int16_t{1}}, at(10));
  });
  EXPECT_EQ(run.err, report(10, "TESTPROG", textio::kErrorLayoutNoData));
}

// Standard output replaced, inside the child, by a device that takes nothing.
void output_to_full_device() {
  int fd = open("/dev/full", O_WRONLY);
  if (fd >= 0) dup2(fd, 1);
}

// Standard output replaced by a pipe whose reader is gone.
void output_to_broken_pipe() {
  int ends[2];
  if (pipe(ends) != 0) return;
  close(ends[0]);
  dup2(ends[1], 1);
}

// The records are lost with the last write to their unit, which the
// report names rather than the end that flushed them.
TEST(NormalEnd, RecordsThatCannotBeWrittenEndWithTheReport) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ScratchFolder folder;
  ChildRun run = run_statements(folder, "", [] {
    output_to_full_device();
    textio::write_free(6, {"lost"}, at(1));
  });
  EXPECT_EQ(run.err,
            report(1, "TESTPROG", 3003, "writing standard output: No space left on device"));
  EXPECT_EQ(run.status, 255);
}

// A reader that went away does not kill the program before its files are
// written: the report comes instead, and the file is complete.
TEST(NormalEnd, BrokenPipeStillWritesTheFiles) {
  ScratchFolder folder;
  ChildRun run = run_statements(folder, "", [] {
    output_to_broken_pipe();
    textio::open_unit(8, "OUT.DAT", OpenStatus::Unknown, at(1));
    textio::write_free(6, {"to the pipe"}, at(2));
    textio::write_free(8, {"kept"}, at(3));
  });
  EXPECT_EQ(folder.read("OUT.DAT"), " kept" + crlf);
  EXPECT_EQ(run.err, report(2, "TESTPROG", 3003, "writing standard output: Broken pipe"));
  EXPECT_EQ(run.status, 255);
}

// ------------------------------------------------------- reading records

TEST(Reading, EndOfFileBranchOrFatalReport) {
  ScratchFolder folder;
  folder.write("T.DAT", "1 2\r\n3\r\n");
  ChildRun run = run_statements(folder, "", [] {
    textio::open_unit(7, "T.DAT", OpenStatus::Old, at(1));
    float a = 0, b = 0;
    int rows = 0;
    while (textio::read_free(7, {a, b}, at(2), EndBranch::Take)) ++rows;
    // The read that met the end kept what it had filled: b is 2, a is 3.
    textio::write_free(6, {std::int16_t(rows), a, b}, at(3));
    textio::read_free(7, {a}, at(4));  // no branch: the report
  });
  EXPECT_EQ(run.out, crlf + "          1       3.00000000       2.00000000" + crlf);
  EXPECT_EQ(run.err, report(4, "TESTPROG", -1, "T.DAT ended after line 2"));
  EXPECT_EQ(run.status, 255);
}

struct InputFailure {
  const char* name;
  std::string table;
  int error;
  std::string place;
};

TEST(Reading, BadInputEndsWithTheReport) {
  const InputFailure cases[] = {
      // name                  table                                   error                         place line
      {"integer with a point", "12.0\r\n", textio::kErrorIntegerDigits, "in T.DAT, line 1: \"12.0\""},
      {"word", "abc\r\n", textio::kErrorIntegerDigits, "in T.DAT, line 1: \"abc\""},
      {"out of range", "40000\r\n", textio::kErrorIntegerRange, "in T.DAT, line 1: \"40000\""},
      {"sign alone", "-\r\n", textio::kErrorSignOnly, "in T.DAT, line 1: \"-\""},
      {"line feed alone", "12\n", textio::kErrorNoLineEnd, "in T.DAT, line 1: \"12\""},
      {"no line end", "12", textio::kErrorNoLineEnd, "in T.DAT, line 1: \"12\""},
      {"over-long line", std::string(1025, ' ') + "1\r\n", textio::kErrorLineTooLong,
       "in T.DAT, line 1: \"" + std::string(60, ' ') + "...\""},
  };
  for (const auto& c : cases) {
    ScratchFolder folder;
    folder.write("T.DAT", c.table);
    ChildRun run = run_statements(folder, "", [] {
      textio::open_unit(7, "T.DAT", OpenStatus::Old, at(1));
      std::int16_t n = 0;
      textio::read_free(7, {n}, at(44));
    });
    EXPECT_EQ(run.err, report(44, "TESTPROG", c.error, c.place)) << c.name;
    EXPECT_EQ(run.status, 255) << c.name;
  }
}

TEST(Reading, CtrlZAfterTheLastLineEndsTheFile) {
  ScratchFolder folder;
  folder.write("T.DAT", "5\r\n\x1a");
  ChildRun run = run_statements(folder, "", [] {
    textio::open_unit(7, "T.DAT", OpenStatus::Old, at(1));
    std::int16_t n = 0, rows = 0;
    while (textio::read_free(7, {n}, at(2), EndBranch::Take)) ++rows;
    textio::write_free(6, {rows, n}, at(3));
  });
  EXPECT_EQ(run.out, crlf + "          1           5" + crlf);
  EXPECT_EQ(run.status, 0);
}

// The console takes lines ended by Enter alone or by CR LF; what was
// written before a read is on the screen before it.
TEST(Reading, ConsoleLines) {
  ScratchFolder folder;
  ChildRun run = run_statements(folder, "my file\nab\r\n\n", [] {
    textio::open_unit(5, "con", OpenStatus::Unknown, at(1));
    char name[14], other[3], empty[2];
    textio::write_free(5, {"Name?"}, at(2));
    textio::read_layout(5, "(A14)", {TextField{name, 14}}, at(3));
    textio::read_layout(5, "(A3)", {TextField{other, 3}}, at(4));
    textio::read_layout(5, "(A2)", {TextField{empty, 2}}, at(5));
    textio::write_layout(5, "('<',A14,'|',A3,'|',A2,'>')",
                         {TextField{name, 14}, TextField{other, 3}, TextField{empty, 2}}, at(6));
    textio::read_layout(5, "(A2)", {TextField{empty, 2}}, at(7));
  });
  EXPECT_EQ(run.out, " Name?" + crlf + "<my file       |ab |  >" + crlf);
  EXPECT_EQ(run.err, report(7, "TESTPROG", -1, "the console input ended after line 3"));
}

// Read on 5, write on 6 and 0 without an open use the standard streams.
TEST(Reading, UnopenedUnitsUseTheStandardStreams) {
  ScratchFolder folder;
  ChildRun run = run_statements(folder, "7\n", [] {
    std::int16_t n = 0;
    textio::read_free(5, {n}, at(1));
    textio::write_free(0, {n}, at(2));
    textio::write_free(9, {n}, at(3));
  });
  EXPECT_EQ(run.err, "           7" + crlf);
  EXPECT_EQ(folder.read("FORT9"), "           7" + crlf);
  EXPECT_EQ(run.status, 0);
}

// ------------------------------------------------------------- opening

struct OpenCase {
  const char* name;
  std::string existing;  // a file of this name exists with "old" in it
  const char* open_name;
  OpenStatus status;
  bool opened;
  std::string created;   // a file this open made, "" for none
};

TEST(Opening, StatusAndName) {
  const OpenCase cases[] = {
      // name                         existing   open name    status              opened  created
      {"old exists", "A.DAT", "A.DAT", OpenStatus::Old, true, ""},
      {"old missing", "", "A.DAT", OpenStatus::Old, false, ""},
      {"old empty name", "", "", OpenStatus::Old, false, ""},
      {"old trailing blanks", "A.DAT", "A.DAT      ", OpenStatus::Old, true, ""},
      {"old other case", "a.dat", "A.DAT", OpenStatus::Old, true, ""},
      {"old folder", "", "SUB", OpenStatus::Old, false, ""},
      {"unknown missing: created", "", "B.DAT", OpenStatus::Unknown, true, "B.DAT"},
      {"unknown exists", "B.DAT", "B.DAT", OpenStatus::Unknown, true, ""},
      {"unknown empty name: default file", "", "", OpenStatus::Unknown, true, "FORT8"},
      {"unknown folder", "", "SUB", OpenStatus::Unknown, false, ""},
      {"unknown in missing folder", "", "NONE/B.DAT", OpenStatus::Unknown, false, ""},
      {"new missing: created", "", "C.DAT", OpenStatus::New, true, "C.DAT"},
      {"new exists", "C.DAT", "C.DAT", OpenStatus::New, false, ""},
      {"new empty name", "", "", OpenStatus::New, false, ""},
      {"scratch with a name", "", "D.DAT", OpenStatus::Scratch, false, ""},
      {"scratch", "", "", OpenStatus::Scratch, true, ""},
  };
  for (const auto& c : cases) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder.path() / "SUB");
    if (!c.existing.empty()) folder.write(c.existing, "old");
    ChildRun run = run_statements(folder, "", [&c] {
      bool opened = textio::open_unit(8, c.open_name, c.status, at(1));
      textio::write_free(6, {std::int16_t(opened)}, at(2));
    });
    EXPECT_EQ(run.out, crlf + "          " + (c.opened ? "1" : "0") + crlf) << c.name;
    std::size_t files = 0;
    for (auto& entry : std::filesystem::directory_iterator(folder.path())) {
      (void)entry;
      ++files;
    }
    std::size_t expected = 1 + !c.existing.empty() + !c.created.empty();
    EXPECT_EQ(files, expected) << c.name;
    if (!c.created.empty()) {
      EXPECT_EQ(folder.read(c.created), "") << c.name;
    }
    if (!c.existing.empty()) {
      EXPECT_EQ(folder.read(c.existing), "old") << c.name;
    }
  }
}

// An existing file is opened only at its first transfer: untouched when
// nothing is written, replaced by the first record written to it.
TEST(Opening, ExistingFileIsReplacedOnlyWhenWritten) {
  ScratchFolder folder;
  folder.write("KEEP.DAT", "old rows" + crlf);
  folder.write("REPL.DAT", "old rows" + crlf + "more" + crlf);
  ChildRun run = run_statements(folder, "", [] {
    textio::open_unit(7, "KEEP.DAT", OpenStatus::Unknown, at(1));
    textio::close_unit(7, at(2));
    textio::open_unit(8, "REPL.DAT", OpenStatus::Old, at(3));
    textio::write_free(8, {"new"}, at(4));
    textio::close_unit(8, at(5));
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(folder.read("KEEP.DAT"), "old rows" + crlf);
  EXPECT_EQ(folder.read("REPL.DAT"), " new" + crlf);
}

// A name that is an environment variable's (case ignored) opens the file
// its value names; letter case of the file itself is matched too.
TEST(Opening, EnvironmentVariableAndLetterCase) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder.path() / "data");
  folder.write("data/Survey.dat", "12" + crlf);
  ChildRun run = run_statements(
      folder, "",
      [] {
        std::int16_t a = 0, b = 0;
        textio::open_unit(7, "RAWTABLE", OpenStatus::Old, at(1));
        textio::read_free(7, {a}, at(2));
        textio::close_unit(7, at(3));
        textio::open_unit(7, "DATA/SURVEY.DAT", OpenStatus::Old, at(4));
        textio::read_free(7, {b}, at(5));
        textio::write_free(6, {a, b}, at(6));
      },
      {{"RawTable", "   data/Survey.dat"}});
  EXPECT_EQ(run.out, crlf + "         12          12" + crlf);
  EXPECT_EQ(run.err, "");
}

TEST(Opening, AtMostTwentyUnits) {
  ScratchFolder folder;
  ChildRun run = run_statements(folder, "", [] {
    std::int16_t opened = 0;
    for (int unit = 10; unit < 31; ++unit)
      opened = static_cast<std::int16_t>(opened + textio::open_unit(unit, "", OpenStatus::Scratch, at(1)));
    textio::close_unit(10, at(2));  // unit 0 needs a free place in the table
    textio::write_free(0, {opened}, at(3));
  });
  EXPECT_EQ(run.err, "          20" + crlf);
}

TEST(Opening, ReopeningAUnitClosesItFirst) {
  ScratchFolder folder;
  ChildRun run = run_statements(folder, "", [] {
    textio::open_unit(7, "A.DAT", OpenStatus::Unknown, at(1));
    textio::write_free(7, {"a"}, at(2));
    textio::open_unit(7, "B.DAT", OpenStatus::Unknown, at(3));
    textio::write_free(7, {"b"}, at(4));
  });
  EXPECT_EQ(folder.read("A.DAT"), " a" + crlf);
  EXPECT_EQ(folder.read("B.DAT"), " b" + crlf);
}

TEST(Opening, WritingAfterReadingTheSameFileIsAnError) {
  ScratchFolder folder;
  folder.write("A.DAT", "1" + crlf + "2" + crlf);
  ChildRun run = run_statements(folder, "", [] {
    std::int16_t n = 0;
    textio::open_unit(7, "A.DAT", OpenStatus::Old, at(1));
    textio::read_free(7, {n}, at(2));
    textio::write_free(7, {n}, at(3));
  });
  EXPECT_EQ(run.err, report(3, "TESTPROG", textio::kErrorWriteAfterRead));
  EXPECT_EQ(folder.read("A.DAT"), "1" + crlf + "2" + crlf);
}

// Records buffered for a device that takes nothing are lost with the last
// write to the unit: the report names that write, not the close that
// flushed them.
TEST(Opening, DeviceFullIsReportedAtTheLastWrite) {
  ScratchFolder folder;
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ChildRun run = run_statements(
      folder, "",
      [] {
        textio::open_unit(8, "FULLDISK", OpenStatus::Unknown, at(1));
        textio::write_free(8, {"lost"}, at(2));
        textio::close_unit(8, at(59));
      },
      {{"FULLDISK", "/dev/full"}});
  EXPECT_EQ(run.err, report(2, "TESTPROG", textio::kErrorDeviceWrite,
                            "writing FULLDISK: No space left on device"));
  EXPECT_EQ(run.status, 255);
}

// ------------------------------------------------------------- printer

// The first character of each printed record is its line advance, sent
// before the rest; the last line's end waits for the close or the end.
TEST(Printer, CarriageControl) {
  ScratchFolder folder;
  auto body = [] {
    textio::open_unit(6, "lpt1", OpenStatus::Unknown, at(1));
    textio::write_layout(6, "('1Title'/'0Two'/'+Over'/'-Same'/' Plain'//'xOther')", {}, at(2));
    textio::close_unit(6, at(3));
  };
  const std::string printed =
      "\f\rTitle" "\r\n\r\nTwo" "\rOver" "Same" "\r\nPlain" "\r\n" "\r\nOther" "\r\n";
  ChildRun run = run_statements(folder, "", body);
  EXPECT_EQ(folder.read("LPT1.PRN"), printed);
  EXPECT_EQ(run.out, "");
  // $LPT1 names the file the printer writes to.
  run = run_statements(folder, "", body, {{"LPT1", (folder.path() / "printed.txt").string()}});
  EXPECT_EQ(folder.read("printed.txt"), printed);
}

TEST(Printer, SortedDataHeading) {
  ScratchFolder folder;
  ChildRun run = run_statements(folder, "", [] {
    textio::open_unit(6, "lpt1", OpenStatus::Unknown, at(1));
    textio::write_layout(6,
                         "('1',13X,'Sorted Data: ',A33//4X,2(2X,'Identification',2X,"
                         "'Observed Value',4X)/)",
                         {"Cu"}, at(2));
  });
  const std::string heading = std::string(4 - 1, ' ') +
                              "  Identification  Observed Value    "
                              "  Identification  Observed Value    ";
  EXPECT_EQ(folder.read("LPT1.PRN"), "\f\r" + std::string(13, ' ') + "Sorted Data: " +
                                         std::string(31, ' ') + "Cu" + "\r\n" + "\r\n" +
                                         heading + "\r\n" + "\r\n");
}

// The pending line end is sent at the normal end and before the report.
TEST(Printer, PendingLineEndAtTheEnd) {
  ScratchFolder folder;
  ChildRun run = run_statements(folder, "", [] {
    textio::open_unit(6, "lpt1", OpenStatus::Unknown, at(1));
    textio::write_free(6, {"a"}, at(2));
  });
  EXPECT_EQ(folder.read("LPT1.PRN"), "\r\na\r\n");
  EXPECT_EQ(run.status, 0);

  ScratchFolder other;
  run = run_statements(other, "", [] {
    textio::open_unit(6, "lpt1", OpenStatus::Unknown, at(1));
    textio::write_free(6, {"a"}, at(2));
    textio::fatal_error(at(3), 2519);
  });
  EXPECT_EQ(other.read("LPT1.PRN"), "\r\na\r\n");
  EXPECT_EQ(run.status, 255);
}

// Unit 6 without an open prints on standard output, carriage control
// included; a printer never takes back what it printed before.
TEST(Printer, StandardOutputAndAddingToThePrinterFile) {
  ScratchFolder folder;
  ChildRun run = run_statements(folder, "", [] { textio::write_free(6, {"a"}, at(1)); });
  EXPECT_EQ(run.out, "\r\na\r\n");
  folder.write("LPT1.PRN", "before");
  run = run_statements(folder, "", [] {
    textio::open_unit(6, "LPT1", OpenStatus::Unknown, at(1));
    textio::write_layout(6, "('1Page')", {}, at(2));
  });
  EXPECT_EQ(folder.read("LPT1.PRN"), "before\f\rPage\r\n");
}

}  // namespace
