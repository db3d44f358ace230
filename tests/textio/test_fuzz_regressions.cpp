// Inputs the fuzzers found troublesome, each pinned as a row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textio/layout.h"
#include "textio/record_stream.h"

namespace {

using textio::Layout;
using textio::Outcome;
using textio::OutItem;

struct Records final : textio::RecordSink {
  std::vector<std::string> lines;
  Outcome put(std::string_view record) override {
    lines.emplace_back(record);
    return textio::kOk;
  }
};

// Groups with nothing in them (or only empty literals) used to be walked
// through every one of their repeats: 10^12 turns of doing nothing. They
// now cost nothing, and the walk ends as for the layout without them.
TEST(FuzzRegressions, EmptyGroupsRepeatedWithoutEnd) {
  const struct {
    const char* layout;
    std::vector<std::string> records;  // of a write with no items
    Outcome read;                      // of a read with no items from one record
  } cases[] = {
      // layout                              records    read
      {"(1000(1000(1000(1000()))))", {""}, textio::kOk},
      {"(1000(1000(1000(1000('')))))", {""}, textio::kOk},
      {"('a',1000(1000(1000('',''))),'b')", {"ab"}, textio::kErrorLayoutMismatch},  // literals are output only
      {"(1000(1000(1000(1000())))/)", {"", ""}, textio::kEnd},  // '/' wants a second record
  };
  for (const auto& c : cases) {
    Layout layout;
    ASSERT_EQ(textio::parse_layout(c.layout, layout), textio::kOk) << c.layout;
    Records written;
    EXPECT_EQ(textio::write_with_layout(layout, {}, written), textio::kOk) << c.layout;
    EXPECT_EQ(written.lines, c.records) << c.layout;

    // With an item and no data descriptor to take it: the layout error.
    const OutItem items[] = {std::int16_t{1}};
    Records more;
    EXPECT_EQ(textio::write_with_layout(layout, items, more), textio::kErrorLayoutNoData) << c.layout;

    textio::MemorySource source("x\r\n");
    EXPECT_EQ(textio::read_with_layout(layout, {}, source), c.read) << c.layout;
  }
}

}  // namespace
