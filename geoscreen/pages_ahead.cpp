/*
 * Hands each column's pages from a drawing worker to the report through a slot that goes from free
 * to drawing to ready to taken, or back to free when the drawing throws. One mutex guards the
 * slots and the position, and it is released while pages are drawn.
 */
#include "geoscreen/pages_ahead.h"

#include <exception>
#include <utility>

namespace geoscreen {

PagesAhead::PagesAhead(std::size_t columns, std::size_t window, Draw draw)
    : draw_(std::move(draw)), window_(window), slots_(columns, Slot::free), pages_(columns) {}

std::vector<std::string> PagesAhead::take(std::size_t i) {
  std::unique_lock hold(lock_);
  // With a window of 2 and position 5, column 6 may be drawn but column 7 waits.
  position_ = i;
  changed_.notify_all();
  // A worker drawing them finishes, or gives them back when it fails.
  changed_.wait(hold, [&] { return slots_[i] != Slot::drawing; });
  if (slots_[i] == Slot::ready) {
    slots_[i] = Slot::taken;
    return std::move(pages_[i]);
  }
  slots_[i] = Slot::taken;
  hold.unlock();
  return draw_(i);
}

void PagesAhead::draw_ahead(std::size_t i) {
  std::unique_lock hold(lock_);
  changed_.wait(hold, [&] { return finished_ || slots_[i] != Slot::free || i < position_ + window_; });
  if (finished_ || slots_[i] != Slot::free) return;
  slots_[i] = Slot::drawing;
  hold.unlock();
  std::vector<std::string> pages;
  try {
    pages = draw_(i);
  } catch (...) {
    hold.lock();
    // Freed, so a waiting take wakes and draws the column itself.
    slots_[i] = Slot::free;
    changed_.notify_all();
    throw;
  }
  hold.lock();
  pages_[i] = std::move(pages);
  slots_[i] = Slot::ready;
  changed_.notify_all();
}

void PagesAhead::finish() {
  const std::lock_guard hold(lock_);
  finished_ = true;
  changed_.notify_all();
}

}  // namespace geoscreen
