// The programs' command line: no arguments but --help, -h and --version;
// anything else is refused before the dialogue starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project_version.h"
#include "tests/support/run_program.h"

namespace {

struct ArgumentCase {
  const char* program;  // the path of the program
  const char* name;
  std::vector<std::string> arguments;
  int status;
  std::string out_starts;  // standard output begins so ("" for nothing at all)
  std::string err;         // standard error, whole
};

TEST(Arguments, HelpVersionAndAnythingElse) {
  const std::string usage = " [--help | --version] (it asks its questions on the terminal)\n";
  const ArgumentCase cases[] = {
      // program     name       arguments           status  standard output begins   standard error
      {VARNEK_BIN, "varnek", {"--help"}, 0, "Usage: varnek [--help | --version]\n", ""},
      {VARNEK_BIN, "varnek", {"-h"}, 0, "Usage: varnek [--help | --version]\n", ""},
      {DORVANE_BIN, "dorvane", {"--help"}, 0, "Usage: dorvane [--help | --version]\n", ""},
      {VARNEK_BIN, "varnek", {"--verbose"}, 2, "",
       "varnek: unknown argument '--verbose'; usage: varnek" + usage},
      {DORVANE_BIN, "dorvane", {"survey.dat"}, 2, "",
       "dorvane: unknown argument 'survey.dat'; usage: dorvane" + usage},
      {DORVANE_BIN, "dorvane", {"--help", "--version"}, 2, "",
       "dorvane: too many arguments; usage: dorvane" + usage},
  };
  for (const ArgumentCase& c : cases) {
    test_support::ScratchFolder folder;
    // Answers that would start a run: none of them may be read.
    const auto run = test_support::run_program(c.program, "x\n", folder.path(), {}, c.arguments);
    const std::string label = std::string(c.name) + " " + c.arguments[0];
    EXPECT_EQ(run.status, c.status) << label;
    EXPECT_EQ(run.err, c.err) << label;
    if (c.out_starts.empty()) {
      EXPECT_EQ(run.out, "") << label;
    } else {
      EXPECT_TRUE(run.out.starts_with(c.out_starts)) << label << ": " << run.out;
    }
  }
}

// The help says what a user needs to script a run, and where to read on.
TEST(Arguments, HelpNamesAnswerFilesStatusesAndTheManual) {
  for (const auto& [program, name] : {std::pair{VARNEK_BIN, "varnek"}, {DORVANE_BIN, "dorvane"}}) {
    test_support::ScratchFolder folder;
    const auto run = test_support::run_program(program, "", folder.path(), {}, {"--help"});
    for (const std::string& part :
         {std::string(name) + " < answers.txt", std::string("GEOSCREEN_MESSAGES"),
          std::string("255"), std::string("sed -i 's/$/\\r/' FILE"), "man " + std::string(name)})
      EXPECT_NE(run.out.find(part), std::string::npos) << name << " lacks " << part;
  }
}

// One version for the project, the same in both programs.
TEST(Arguments, VersionIsTheProjectsForBothPrograms) {
  test_support::ScratchFolder folder;
  const auto varnek = test_support::run_program(VARNEK_BIN, "", folder.path(), {}, {"--version"});
  const auto dorvane = test_support::run_program(DORVANE_BIN, "", folder.path(), {}, {"--version"});
  EXPECT_EQ(varnek.status, 0);
  EXPECT_EQ(dorvane.status, 0);
  EXPECT_EQ(varnek.out, std::string("varnek ") + project_version + "\n");
  EXPECT_EQ(dorvane.out, std::string("dorvane ") + project_version + "\n");
}

}  // namespace
