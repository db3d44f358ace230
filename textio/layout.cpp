#include "textio/layout.h"

#include <algorithm>
#include <cstring>

#include "textio/render.h"

namespace textio {
namespace {

using Kind = Descriptor::Kind;

constexpr int kMaxNumber = static_cast<int>(kMaxRecord);
constexpr int kMaxDepth = 16;

class Parser {
 public:
  Parser(std::string_view text, Layout& layout) : text_(text), layout_(layout) {}

  Outcome run() {
    if (peek() != '(') return kErrorLayoutSyntax;
    ++at_;
    if (!list(0)) return kErrorLayoutSyntax;
    if (peek() != -1) return kErrorLayoutSyntax;
    add({Kind::End});
    auto& d = layout_.descriptors;
    layout_.reversion_has_data =
        std::any_of(d.begin() + static_cast<std::ptrdiff_t>(layout_.reversion), d.end(),
                    [](const Descriptor& x) { return is_data(x.kind); });
    return kOk;
  }

  static bool is_data(Kind k) {
    return k == Kind::Text || k == Kind::Integer || k == Kind::Fixed || k == Kind::General ||
           k == Kind::Exponent;
  }

 private:
  // The next significant character (blanks and tabs between descriptors
  // do not count), or -1 at the end.
  int peek() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
    return at_ < text_.size() ? static_cast<unsigned char>(text_[at_]) : -1;
  }
  static int upper(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
  void add(Descriptor d) { layout_.descriptors.push_back(d); }

  // An unsigned number from 1 (0 when zero_ok) to kMaxNumber.
  bool number(int& value, bool zero_ok = false) {
    if (peek() < '0' || peek() > '9') return false;
    value = 0;
    while (peek() >= '0' && peek() <= '9') {
      value = value * 10 + (text_[at_++] - '0');
      if (value > kMaxNumber) return false;
    }
    return zero_ok || value > 0;
  }

  // The descriptors up to and including the ')' that closes a list. Items
  // are separated by a comma or by '/', which needs no comma around it.
  bool list(int depth) {
    bool at_start = true;
    bool after_comma = false;
    bool separated = true;
    for (;;) {
      int c = peek();
      if (c == ')') {
        ++at_;
        return !after_comma;
      }
      if (c == '/') {
        ++at_;
        add({Kind::Slash});
        at_start = after_comma = false;
        separated = true;
      } else if (c == ',') {
        if (at_start || after_comma) return false;
        ++at_;
        after_comma = separated = true;
      } else {
        if (!separated || !item(depth)) return false;
        at_start = after_comma = separated = false;
      }
    }
  }

  bool item(int depth) {
    int c = peek();
    if (c == '\'') return literal();
    int count = 1;
    bool counted = c >= '0' && c <= '9';
    if (counted && !number(count)) return false;
    c = upper(peek());
    if (c == 'X') {
      ++at_;
      if (!counted) return false;
      add({Kind::Skip, static_cast<std::int16_t>(count)});
      return true;
    }
    if (c == '(') return group(count, depth + 1);
    return data(count);
  }

  bool literal() {
    ++at_;  // the opening apostrophe; blanks inside count, so no peek()
    std::size_t begin = layout_.literals.size();
    for (;;) {
      if (at_ == text_.size()) return false;
      char c = text_[at_++];
      if (c == '\'') {
        if (at_ < text_.size() && text_[at_] == '\'') {
          ++at_;
        } else {
          break;
        }
      }
      layout_.literals.push_back(c);
    }
    // An empty literal does nothing; kept, a group of nothing else would
    // spin through its repeats without ever moving the record on.
    if (layout_.literals.size() == begin) return true;
    Descriptor d{Kind::Literal};
    d.text_begin = static_cast<std::uint32_t>(begin);
    d.text_length = static_cast<std::uint32_t>(layout_.literals.size() - begin);
    add(d);
    return true;
  }

  bool group(int count, int depth) {
    if (depth > kMaxDepth) return false;
    ++at_;
    if (depth == 1) layout_.reversion = layout_.descriptors.size();
    std::size_t open = layout_.descriptors.size();
    add({Kind::GroupOpen, static_cast<std::int16_t>(count)});
    if (!list(depth)) return false;
    // A group with nothing in it is left out for the same reason; resuming
    // at its place then starts at whatever follows it, as it would anyway.
    if (layout_.descriptors.size() == open + 1) {
      layout_.descriptors.pop_back();
      return true;
    }
    add({Kind::GroupClose});
    return true;
  }

  bool data(int count) {
    Descriptor d{Kind::Text, static_cast<std::int16_t>(count)};
    int c = upper(peek());
    bool needs_decimals = true;
    switch (c) {
      case 'A': d.kind = Kind::Text; needs_decimals = false; break;
      case 'I': d.kind = Kind::Integer; needs_decimals = false; break;
      case 'F': d.kind = Kind::Fixed; break;
      case 'G': d.kind = Kind::General; break;
      case 'E': d.kind = Kind::Exponent; break;
      default: return false;
    }
    ++at_;
    int width = 0;
    bool has_width = peek() >= '0' && peek() <= '9';
    if (has_width && !number(width)) return false;
    if (!has_width && d.kind != Kind::Text) return false;
    d.width = static_cast<std::int16_t>(width);
    if (needs_decimals) {
      int decimals = 0;
      if (peek() != '.') return false;
      ++at_;
      if (!number(decimals, true)) return false;
      d.decimals = static_cast<std::int16_t>(decimals);
    }
    add(d);
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  Layout& layout_;
};

// The walk shared by writes and reads. Step performs the descriptors:
// literal(), skip(), slash(), data() and has_item().
//  1. Literals, skips and '/' are performed as they come.
//  2. A data descriptor takes the next item; with none left the walk stops.
//  3. At the final parenthesis with items left, a new record starts and
//     the walk resumes at the last top-level group (or the beginning).
template <class Step>
Outcome walk(const Layout& layout, Step& step) {
  struct Frame {
    std::size_t open;
    int remaining;
  };
  Frame stack[kMaxDepth];
  int depth = 0;
  std::size_t i = 0;
  for (;;) {
    const Descriptor& d = layout.descriptors[i];
    Outcome outcome = kOk;
    switch (d.kind) {
      case Kind::Literal:
        outcome = step.literal(layout.literal(d));
        ++i;
        break;
      case Kind::Skip:
        outcome = step.skip(static_cast<std::size_t>(d.count));
        ++i;
        break;
      case Kind::Slash:
        outcome = step.slash();
        ++i;
        break;
      case Kind::GroupOpen:
        stack[depth++] = {i, d.count};
        ++i;
        break;
      case Kind::GroupClose:
        if (--stack[depth - 1].remaining > 0) {
          i = stack[depth - 1].open + 1;
        } else {
          --depth;
          ++i;
        }
        break;
      case Kind::End:
        if (!step.has_item()) return kOk;
        if (!layout.reversion_has_data) return kErrorLayoutNoData;
        outcome = step.slash();
        i = layout.reversion;
        break;
      default:
        for (int copy = 0; copy < d.count && outcome == kOk; ++copy) {
          if (!step.has_item()) return kOk;
          outcome = step.data(d);
        }
        ++i;
        break;
    }
    if (outcome != kOk) return outcome;
  }
}

class WriteStep {
 public:
  WriteStep(std::span<const OutItem> items, RecordSink& sink) : items_(items), sink_(sink) {}
  bool has_item() const { return next_ < items_.size(); }
  Outcome literal(std::string_view text) { return record_.place(text); }
  Outcome skip(std::size_t n) { return record_.skip(n); }
  Outcome slash() { return record_.end(sink_); }
  Outcome finish() { return record_.end(sink_); }

  Outcome data(const Descriptor& d) {
    const OutItem& item = items_[next_++];
    if (d.kind == Kind::Text) return text(d, item);
    bool integer = d.kind == Kind::Integer;
    if (item.kind() != (integer ? OutItem::Kind::Integer : OutItem::Kind::Real))
      return kErrorLayoutMismatch;
    Outcome outcome = kOk;
    char* out = record_.field(static_cast<std::size_t>(d.width), outcome);
    if (out == nullptr) return outcome;
    switch (d.kind) {
      case Kind::Integer: render_integer(item.integer(), d.width, out); break;
      case Kind::Fixed: render_fixed(item.real(), d.width, d.decimals, out); break;
      case Kind::General: render_general(item.real(), d.width, d.decimals, out); break;
      default: render_exponent(item.real(), d.width, d.decimals, out); break;
    }
    return kOk;
  }

 private:
  // Aw: a short text is right-justified in the field, a long one cut to
  // its first w characters.
  Outcome text(const Descriptor& d, const OutItem& item) {
    if (item.kind() != OutItem::Kind::Text) return kErrorLayoutMismatch;
    std::string_view value = item.text();
    std::size_t w = d.width == 0 ? value.size() : static_cast<std::size_t>(d.width);
    if (w > value.size()) {
      Outcome outcome = record_.skip(w - value.size());
      if (outcome != kOk) return outcome;
      return record_.place(value);
    }
    return record_.place(value.substr(0, w));
  }

  std::span<const OutItem> items_;
  std::size_t next_ = 0;
  RecordSink& sink_;
  OutputRecord record_;
};

class ReadStep {
 public:
  ReadStep(std::span<const InItem> items, RecordSource& source) : slots_(items), source_(source) {}
  bool has_item() const { return !slots_.done(); }
  Outcome literal(std::string_view) { return kErrorLayoutMismatch; }
  Outcome skip(std::size_t n) {
    if (n > kMaxRecord - position_) return kErrorRecordTooLong;
    position_ += n;
    return kOk;
  }
  Outcome slash() {
    position_ = 0;
    return source_.next(record_);
  }

  // Aw into a field of length L: with w < L the w characters then blanks,
  // otherwise the rightmost L characters of the w. Positions past the end
  // of the record read as blanks.
  Outcome data(const Descriptor& d) {
    if (d.kind != Kind::Text || slots_.kind() != InItem::Kind::Text) return kErrorLayoutMismatch;
    TextField field = slots_.text();
    std::size_t w = d.width == 0 ? field.length : static_cast<std::size_t>(d.width);
    if (w > kMaxRecord - position_) return kErrorRecordTooLong;
    std::size_t from = position_ + (w > field.length ? w - field.length : 0);
    std::size_t take = std::min(w, field.length);
    std::memset(field.data, ' ', field.length);
    if (from < record_.size()) {
      std::size_t have = std::min(take, record_.size() - from);
      std::memcpy(field.data, record_.data() + from, have);
    }
    position_ += w;
    slots_.advance();
    return kOk;
  }

 private:
  InSlots slots_;
  RecordSource& source_;
  std::string_view record_;
  std::size_t position_ = 0;
};

}  // namespace

Outcome parse_layout(std::string_view text, Layout& layout) {
  layout = Layout{};
  Outcome outcome = Parser(text, layout).run();
  if (outcome != kOk) layout = Layout{};
  return outcome;
}

Outcome write_with_layout(const Layout& layout, std::span<const OutItem> items, RecordSink& sink) {
  WriteStep step(items, sink);
  Outcome outcome = walk(layout, step);
  return outcome == kOk ? step.finish() : outcome;
}

Outcome read_with_layout(const Layout& layout, std::span<const InItem> items, RecordSource& source) {
  ReadStep step(items, source);
  Outcome outcome = step.slash();  // every read starts with a new record
  return outcome == kOk ? walk(layout, step) : outcome;
}

}  // namespace textio
