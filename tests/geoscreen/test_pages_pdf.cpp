// Column PDFs joined into one: the pages in the documents' order, read
// back with the PDF tools; the same bytes from the same documents; a
// document that is not a PDF is an error, not a silently shorter file.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "geoscreen/pages_pdf.h"
#include "plotting/cairo_device.h"
#include "tests/support/run_program.h"

namespace {

using test_support::ScratchFolder;

using test_support::command_output;
using test_support::have_pdf_tools;

// A PDF whose pages each show one word.
std::string document(const std::vector<std::string>& words) {
  auto device = plotting::CairoDevice::pdf_in_memory({.page = plotting::letter_landscape});
  for (const std::string& word : words) {
    device->begin_page();
    device->text(1, 4, 0.3, 0, word);
    device->end_page();
  }
  device->close();
  EXPECT_EQ(device->error(), "");
  return device->pdf_bytes();
}

// The words of each page as pdftotext reads them, and pdfinfo's count.
struct ReadBack {
  int pages = -1;
  std::vector<std::string> words;
};

ReadBack read_back(const std::string& pdf) {
  ScratchFolder folder;
  const std::string path = folder.write("joined.pdf", pdf).string();
  ReadBack back;
  std::istringstream info(command_output("pdfinfo '" + path + "'"));
  for (std::string line; std::getline(info, line);)
    if (line.rfind("Pages:", 0) == 0) back.pages = std::stoi(line.substr(6));
  for (int page = 1; page <= back.pages; ++page) {
    const std::string p = std::to_string(page);
    std::istringstream text(command_output("pdftotext -f " + p + " -l " + p + " '" + path + "' -"));
    std::string word;
    text >> word;
    back.words.push_back(word);
  }
  return back;
}

// The documents added in the given order (by default theirs); the joined
// bytes, or "error: ..." when there are none.
std::string join(const std::vector<std::string>& documents, std::vector<std::size_t> order = {}) {
  if (order.empty())
    for (std::size_t i = 0; i < documents.size(); ++i) order.push_back(i);
  geoscreen::PdfJoin join(documents.size());
  std::size_t last = 0;
  for (const std::size_t i : order) last += join.add(i, documents[i]);
  EXPECT_EQ(last, 1u) << "one add brings the last document";
  std::string error;
  const std::string joined = join.joined(error);
  EXPECT_EQ(joined.empty(), !error.empty());
  return error.empty() ? joined : "error: " + error;
}

TEST(JoinedPdf, HoldsEveryDocumentsPagesInOrder) {
  if (!have_pdf_tools()) GTEST_SKIP() << "pdfinfo and pdftotext are not installed";
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> documents;
    std::vector<std::size_t> order;  // of adding them
    std::vector<std::string> pages;
  };
  for (const Case& c : {
           Case{"one", {{"alpha", "beta"}}, {}, {"alpha", "beta"}},
           Case{"two", {{"As1", "As2", "As3"}, {"Sb1"}}, {}, {"As1", "As2", "As3", "Sb1"}},
           Case{"three, the last first", {{"Cu1"}, {"Zn1", "Zn2"}, {"Pb1"}}, {2, 0, 1}, {"Cu1", "Zn1", "Zn2", "Pb1"}},
       }) {
    std::vector<std::string> documents;
    for (const auto& words : c.documents) documents.push_back(document(words));
    const ReadBack back = read_back(join(documents, c.order));
    EXPECT_EQ(back.pages, static_cast<int>(c.pages.size())) << c.what;
    EXPECT_EQ(back.words, c.pages) << c.what;
  }
}

// Whatever the order the documents come in: the threads' order in a run.
TEST(JoinedPdf, TheSameDocumentsGiveTheSameBytes) {
  const std::vector<std::string> documents{document({"Cu", "Zn"}), document({"Pb"}), document({"As"})};
  const std::string first = join(documents);
  EXPECT_EQ(first.rfind("%PDF-1.5", 0), 0u);  // the version of the documents' content
  for (const std::vector<std::size_t>& order : {std::vector<std::size_t>{0, 1, 2}, {2, 1, 0}, {1, 2, 0}})
    EXPECT_EQ(join(documents, order), first);
}

// The lowest-numbered document that is not a PDF, whatever comes first.
TEST(JoinedPdf, ADocumentThatIsNotAPdfIsAnError) {
  const std::string table = "sample;Cu\nT-01;4.5\n";
  for (const std::vector<std::size_t>& order : {std::vector<std::size_t>{0, 1, 2}, {2, 1, 0}}) {
    const std::string joined = join({document({"Cu"}), table, table}, order);
    EXPECT_EQ(joined.rfind("error: ", 0), 0u);
    EXPECT_NE(joined.find("document 2"), std::string::npos) << joined;
  }
}

}  // namespace
