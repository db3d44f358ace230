// A record sink for tests: keeps every finished record in order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "textio/record_stream.h"

namespace test_textio {

struct CollectedRecords final : textio::RecordSink {
  std::vector<std::string> lines;
  textio::Outcome put(std::string_view record) override {
    lines.emplace_back(record);
    return textio::kOk;
  }
};

}  // namespace test_textio
