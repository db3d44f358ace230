// The report's pages drawn ahead on the workers, a column at a time: the
// report writes its columns in order and asks for each one's pages as it
// reaches it, while idle workers draw the next few columns' pages, so the
// report waits little and holds only a few columns' pages at once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace geoscreen {

class PagesAhead {
 public:
  using Draw = std::function<std::vector<std::string>(std::size_t column)>;
  // `window`: how many columns past the one the report is at may be drawn ahead.
  PagesAhead(std::size_t columns, std::size_t window, Draw draw);

  // The report's call, for columns in increasing order: column i's pages,
  // drawn ahead by a worker, or drawn now when no worker has begun them.
  std::vector<std::string> take(std::size_t i);
  // A worker's job: draws column i's pages once the report is within the
  // window of it, unless the report has claimed them by then or is done.
  void draw_ahead(std::size_t i);
  // The report is done, or has failed: no worker waits for it any more.
  void finish();

 private:
  enum class Slot { free, drawing, ready, taken };
  Draw draw_;
  std::size_t window_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Slot> slots_;
  std::vector<std::vector<std::string>> pages_;
  std::size_t position_ = 0;
  bool finished_ = false;
};

}  // namespace geoscreen
