// The pen library on the recording device: pen moves and origins, pages,
// points, text and numbers, curves and clipping. The recording device
// gives every character a width of one height, so text extents can be
// reckoned by hand. Positions are page inches unless a test says otherwise.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "plotting/pen.h"
#include "plotting/recording_device.h"

namespace {

using plotting::Record;
using plotting::Segment;
using Kind = plotting::Record::Kind;

// Positions pass through float arguments, whose spacing between 8 and 16 is about 1e-6, so a few
// roundings on an 11-inch page still fit within this many inches.
constexpr double tolerance = 1e-5;

// Gives each test an open library on a recording device of its own. Nothing is closed at the end,
// so a test that wants a Close record makes the 999 call itself.
class Pen : public ::testing::Test {
 protected:
  void SetUp() override {
    plotting::set_device(&device);
    plotting::PLOTS(0, 0, 3);
  }
  // Runs before the device member is destroyed, so the library is not left holding a pointer to a
  // dead device.
  void TearDown() override { plotting::set_device(nullptr); }

  std::vector<Kind> kinds() const {
    std::vector<Kind> out;
    for (const Record& r : device.records()) out.push_back(r.kind);
    return out;
  }
  std::vector<Record> of_kind(Kind kind) const {
    std::vector<Record> out;
    for (const Record& r : device.records())
      if (r.kind == kind) out.push_back(r);
    return out;
  }

  plotting::RecordingDevice device;
};

void expect_segment(const Segment& s, double x1, double y1, double x2, double y2, int page) {
  EXPECT_NEAR(s.x1, x1, tolerance);
  EXPECT_NEAR(s.y1, y1, tolerance);
  EXPECT_NEAR(s.x2, x2, tolerance);
  EXPECT_NEAR(s.y2, y2, tolerance);
  EXPECT_EQ(s.page, page);
}

// ---------------------------------------------------------------- PLOT

struct Move {
  // Coordinates count from the origin in force at that moment, so the same pair can mean different
  // places on the page within one case.
  float x, y;
  std::int16_t pen;
};
struct PenCase {
  const char* what;
  std::vector<Move> moves;
  // Page inches, with the origin already added: after -3 at (2.5, 2), a line to (1, 0.5) is
  // expected to end at (3.5, 2.5).
  std::vector<Segment> expected;  // page inches
};

TEST_F(Pen, PlotMovesDrawsAndShiftsTheOrigin) {
  // In the -2 case the line ends at (2, 2), which becomes the origin, so the next line to (1, 0)
  // ends at (3, 2). In the last case no pen 3 move follows the page end, so the line starts at (0,
  // 0) and not at (4, 3), where the pen last stood.
  const PenCase cases[] = {
      {"pen 3 moves, pen 2 draws", {{1, 1, 3}, {4, 1, 2}, {4, 3, 2}},
       {{1, 1, 4, 1, 1}, {4, 1, 4, 3, 1}}},
      {"pen 3 after a line lifts the pen", {{1, 1, 3}, {2, 1, 2}, {5, 5, 3}, {6, 5, 2}},
       {{1, 1, 2, 1, 1}, {5, 5, 6, 5, 1}}},
      {"-3 moves and makes the point the origin", {{2.5f, 2, -3}, {0, 0, 3}, {1, 0.5f, 2}},
       {{2.5, 2, 3.5, 2.5, 1}}},
      {"origins add up", {{2.5f, 2, -3}, {1, 1, -3}, {0, 0, 3}, {-1, 0, 2}},
       {{3.5, 3, 2.5, 3, 1}}},
      {"-2 draws, then makes the end the origin", {{1, 1, 3}, {2, 2, -2}, {1, 0, 2}},
       {{1, 1, 2, 2, 1}, {2, 2, 3, 2, 1}}},
      {"-999 ends the page and puts the origin back",
       {{2.5f, 2, -3}, {0, 0, 3}, {1, 0, 2}, {0, 0, -999}, {1, 1, 3}, {1, 2, 2}},
       {{2.5, 2, 3.5, 2, 1}, {1, 1, 1, 2, 2}}},
      {"a new page starts from the page's corner with the pen up",
       {{3, 3, 3}, {4, 3, 2}, {0, 0, -999}, {2, 0, 2}},
       {{3, 3, 4, 3, 1}, {0, 0, 2, 0, 2}}},
  };
  for (const PenCase& c : cases) {
    SCOPED_TRACE(c.what);
    device.clear();
    // Opening again puts the origin and the pen back. Without it a shift made by -3 in one case
    // would be added to the positions of the next.
    plotting::PLOTS(0, 0, 3);
    for (const Move& m : c.moves) plotting::PLOT(m.x, m.y, m.pen);
    const std::vector<Segment> got = device.segments();
    // Stops the test on a mismatch, because the loop below indexes the expected segments by the
    // recorded count.
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      const Segment& e = c.expected[i];
      expect_segment(got[i], e.x1, e.y1, e.x2, e.y2, e.page);
    }
  }
}

TEST_F(Pen, PagesBeginWithTheirFirstDrawingAndEndWithTheEndOfPageCalls) {
  plotting::NEWPEN(1);
  plotting::PLOT(2.5f, 2, -3);  // a move draws nothing and begins no page
  plotting::PLOT(1, 0, 2);
  plotting::PLOT(0, 0, -999);
  plotting::PLOT(0, 0, -999);  // nothing drawn since: no empty page
  // The pen starts this page at its corner, so the line is recorded as a Move and a Line although
  // no pen 3 call was made.
  plotting::PLOT(1, 1, 2);
  plotting::PLOT(0, 0, 999);
  plotting::PLOT(5, 5, 2);  // after the close: nothing
  // The pen choice comes before BeginPage because it goes to the device at once, while the page
  // waits for the first line. The 999 call yields two records here, EndPage for the page still
  // open and then Close.
  const std::vector<Kind> expected = {Kind::Pen,     Kind::BeginPage, Kind::Move,
                                      Kind::Line,    Kind::EndPage,   Kind::BeginPage,
                                      Kind::Move,    Kind::Line,      Kind::EndPage,
                                      Kind::Close};
  EXPECT_EQ(kinds(), expected);
}

TEST_F(Pen, ClosingWithNothingDrawnMakesNoPage) {
  plotting::PLOT(2.5f, 2, -3);
  plotting::PLOT(0, 0, 999);
  // The device is still closed, but there is no EndPage, since no BeginPage went before it.
  EXPECT_EQ(kinds(), std::vector<Kind>{Kind::Close});
}

TEST(PenDevice, ADeviceReplacedWhileOpenIsLeftAloneNotClosed) {
  // A test that ends without closing leaves its device behind; the next
  // one's device must not inherit it, nor may the old one be used again.
  plotting::RecordingDevice first, second;
  plotting::set_device(&first);
  plotting::PLOTS(0, 0, 3);
  plotting::PLOT(1, 1, 2);
  // The first device is swapped out with its page still open and without a 999 call, the state in
  // which the fixture above can leave the library.
  plotting::set_device(&second);
  plotting::PLOTS(0, 0, 3);
  plotting::PLOT(2, 2, 2);
  plotting::PLOT(0, 0, 999);
  plotting::set_device(nullptr);
  // No "end page" or "close" may turn up here. The second recording must start its line at (0, 0),
  // not at (1, 1), where the pen stood on the first device.
  EXPECT_EQ(first.dump(), "begin page\nmove 0.0000 0.0000\nline 1.0000 1.0000\n");
  EXPECT_EQ(second.dump(), "begin page\nmove 0.0000 0.0000\nline 2.0000 2.0000\nend page\nclose\n");
}

TEST_F(Pen, NewPenReachesTheDevice) {
  plotting::NEWPEN(2);
  plotting::NEWPEN(1);
  const std::vector<Record> pens = of_kind(Kind::Pen);
  ASSERT_EQ(pens.size(), 2u);
  EXPECT_EQ(pens[0].code, 2);
  EXPECT_EQ(pens[1].code, 1);
}

// ---------------------------------------------------------------- clipping

TEST_F(Pen, SegmentsAreCutAtTheEdgesOfThePage) {
  struct Row {
    const char* what;
    // 1e38 still fits in a float, but the product of two such values does not, so these rows also
    // catch clipping that overflows on finite input.
    float x1, y1, x2, y2;
    bool drawn;
    double cx1, cy1, cx2, cy2;  // the part on the page
  };
  // The row through two edges follows y = x + 4: it meets the left edge at (0, 4) and the top edge
  // at (4, 8). The row coming back to (5, 5) runs along y = x and meets the top at 8 before it
  // could reach the right edge at 11. A finite far end is cut, but an infinite or NaN end drops
  // the whole segment, even when the other end is on the page.
  const Row rows[] = {
      {"inside stays whole", 1, 1, 10, 7, true, 1, 1, 10, 7},
      {"to the far right", 1, 2, 1e38f, 2, true, 1, 2, 11, 2},
      {"to far below", 3, 4, 3, -1e38f, true, 3, 4, 3, 0},
      {"from far away back onto the page", 1e38f, 1e38f, 5, 5, true, 8, 8, 5, 5},
      {"from just off the page to far away", -1e6f, -1e6f, 1e38f, 1e38f, true, 0, 0, 8, 8},
      {"along the page from far to far", -1e38f, 3, 1e38f, 3, true, 0, 3, 11, 3},
      {"down the page from far to far", 4, 1e38f, 4, -1e38f, true, 4, 8, 4, 0},
      {"through the left and top edges", -1, 3, 5, 9, true, 0, 4, 4, 8},
      {"wholly off the page", 12, 1, 20, 5, false, 0, 0, 0, 0},
      {"far off, crossing no edge", -1e38f, 9, 1e38f, 1e38f, false, 0, 0, 0, 0},
      {"to infinity", 1, 1, INFINITY, 1, false, 0, 0, 0, 0},
      {"from not a number", NAN, 1, 2, 1, false, 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    device.clear();
    plotting::PLOTS(0, 0, 3);
    // The start has to be remembered where it is, off the page or not. Pulling (-1, 3) to the edge
    // at this point would change the slope of the line and so the place where it enters.
    plotting::PLOT(r.x1, r.y1, 3);
    plotting::PLOT(r.x2, r.y2, 2);
    const std::vector<Segment> got = device.segments();
    ASSERT_EQ(got.size(), r.drawn ? 1u : 0u);
    if (r.drawn) expect_segment(got[0], r.cx1, r.cy1, r.cx2, r.cy2, 1);
  }
}

TEST_F(Pen, DrawingResumesAfterAPointWithoutAPlace) {
  plotting::PLOT(1, 1, 3);
  plotting::PLOT(INFINITY, 1, 2);
  // This move gives the pen a usable position again, so the following line starts from (2, 2) and
  // nothing links it to the point at infinity.
  plotting::PLOT(2, 2, 3);
  plotting::PLOT(3, 2, 2);
  const std::vector<Segment> got = device.segments();
  ASSERT_EQ(got.size(), 1u);
  expect_segment(got[0], 2, 2, 3, 2, 1);
}

// Sends coordinates near the limit of float through the axis, text, point and curve calls, then
// checks what was recorded. Strokes and symbols must lie on the 11 by 8 inch page, while text is
// held to a looser bound.
TEST_F(Pen, NothingOutsideThePageReachesTheDevice) {
  plotting::STAXIS(0.2222f, 0.2222f, 0.1111f, 0.1111f, 2);
  plotting::PLOT(2.5f, 2, -3);
  plotting::AXIS(0, 0, "Huge", 4, 1e38f, 0, 0, 1);
  plotting::AXIS(-1e38f, 1, "Huge", -4, 1e38f, 90, -1e30f, 1e30f);
  plotting::LGAXS(0, 3, "Huge", -4, 1e38f, 0, 1, 0.5f);
  plotting::SYMBOL(1e38f, 1, 0.2f, "far", 0, 3);
  plotting::NUMBER(-1e38f, -1e38f, 0.2f, 1.5f, 0, 1);
  // The last two entries are the first value 0 and 1 unit per inch, so the two points lie at
  // (1e38, 1e38) and (-1e38, 2), both off the page.
  const float xs[] = {1e38f, -1e38f, 0, 1};
  const float ys[] = {1e38f, 2, 0, 1};
  plotting::LINE(xs, ys, 2, 1, -1, 3);
  const float cx[] = {0, 1e38f, 2, -1e38f};
  const float cy[] = {0, 1e38f, 1, 5};
  plotting::CURVE(cx, cy, -4, -0.1f);
  // The loops below would pass on an empty recording, so something must have been drawn.
  ASSERT_FALSE(device.records().empty());
  // An axis of any length costs about a page's worth of ticks.
  EXPECT_LT(device.records().size(), 2000u);
  for (const Record& r : device.records()) {
    if (r.kind != Kind::Move && r.kind != Kind::Line && r.kind != Kind::Symbol) continue;
    EXPECT_GE(r.x, 0.0);
    EXPECT_LE(r.x, 11.0);
    EXPECT_GE(r.y, 0.0);
    EXPECT_LE(r.y, 8.0);
  }
  // A text may start off the page, so it is only required to have a finite position within 50
  // inches.
  for (const Record& r : of_kind(Kind::Text)) {
    EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y)) << r.text;
    EXPECT_LT(std::fabs(r.x), 50.0) << r.text;
    EXPECT_LT(std::fabs(r.y), 50.0) << r.text;
  }
}

// ---------------------------------------------------------------- points

TEST_F(Pen, LineCentresAPlusSignOnEveryScaledPointWithoutJoiningThem) {
  plotting::PLOT(2.5f, 2, -3);
  // x: first 0, 2 units per inch; y: first -1, 0.5 units per inch.
  const float xs[] = {1, 4, 9, 0, 2};
  const float ys[] = {-1, 0, 1.5f, -1, 0.5f};
  // The count is 3 although the arrays hold five entries: the first value and the units per inch
  // are read from the two places behind the points.
  plotting::LINE(xs, ys, 3, 1, -1, 3);
  // Each position is (value - first) / units per inch plus the origin. For the third point x is 9
  // / 2 = 4.5 and y is (1.5 + 1) / 0.5 = 5.
  const double expected[3][2] = {{2.5 + 0.5, 2 + 0}, {2.5 + 2, 2 + 2}, {2.5 + 4.5, 2 + 5}};
  const std::vector<Record> symbols = of_kind(Kind::Symbol);
  ASSERT_EQ(symbols.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(symbols[i].x, expected[i][0], tolerance) << i;
    EXPECT_NEAR(symbols[i].y, expected[i][1], tolerance) << i;
    EXPECT_NEAR(symbols[i].size, 0.1389, tolerance);
    EXPECT_EQ(symbols[i].code, 3);
  }
  // A plus sign is recorded as one Symbol and not as two strokes, so any segment here would be a
  // line joining the points.
  EXPECT_TRUE(device.segments().empty());
}

TEST_F(Pen, LglinTakesTheLogarithmOfXOnly) {
  // x: first 1, 1.5 decades per inch; y: first 0, 1 unit per inch.
  const float xs[] = {10, 1000, 1, 1.5f};
  const float ys[] = {1, 2, 0, 1};
  // For x = 1000 the position is (3 - 0) / 1.5 = 2 inches. The y value 2 stays at 2 inches; its
  // logarithm would put it near 0.3.
  plotting::LGLIN(xs, ys, 2, 1, -1, 3, -1);
  const std::vector<Record> symbols = of_kind(Kind::Symbol);
  ASSERT_EQ(symbols.size(), 2u);
  EXPECT_NEAR(symbols[0].x, 1 / 1.5, tolerance);
  EXPECT_NEAR(symbols[0].y, 1, tolerance);
  EXPECT_NEAR(symbols[1].x, 3 / 1.5, tolerance);
  EXPECT_NEAR(symbols[1].y, 2, tolerance);
  EXPECT_TRUE(device.segments().empty());
}

// ---------------------------------------------------------------- text

TEST_F(Pen, SymbolDrawsNcCharactersFromItsLowerLeftCorner) {
  struct Row {
    std::int16_t nc;
    float angle;
    const char* expected;
  };
  // A count of 0 still draws one character, and a count of 9 stops at the end of the six-letter
  // string.
  const Row rows[] = {
      {3, 0, "ABC"}, {0, 0, "A"}, {6, 90, "ABCDEF"}, {9, 0, "ABCDEF"},
  };
  plotting::PLOT(2.5f, 2, -3);
  for (const Row& r : rows) {
    // Only the recording is emptied. The library stays open because every row relies on the origin
    // set before the loop.
    device.clear();
    plotting::SYMBOL(1, 0.5f, 0.2f, "ABCDEF", r.angle, r.nc);
    const std::vector<Record> texts = of_kind(Kind::Text);
    ASSERT_EQ(texts.size(), 1u) << r.nc;
    EXPECT_EQ(texts[0].text, r.expected);
    EXPECT_NEAR(texts[0].x, 3.5, tolerance);
    EXPECT_NEAR(texts[0].y, 2.5, tolerance);
    EXPECT_NEAR(texts[0].size, 0.2, tolerance);
    EXPECT_EQ(texts[0].angle, r.angle);
  }
}

TEST_F(Pen, NumberWritesTheValueWithItsDigitsAfterThePoint) {
  struct Row {
    float v;
    std::int16_t decimals;
    const char* expected;
  };
  // -0.25 and 2.5 are exact in binary and therefore true halves; rounding halves to even would
  // give -0.2 and 2 instead.
  const Row rows[] = {
      // value       decimals  text
      {3.14159f, 2, "3.14"},
      {0.5f, 3, "0.500"},      // a leading zero below 1
      {0.997f, 3, "0.997"},
      {0.003f, 3, "0.003"},
      {-0.25f, 1, "-0.3"},     // halves away from zero
      {2.5f, 0, "3"},          // no digits: no point
      {-12.0f, 0, "-12"},
      {-0.001f, 2, "0.00"},    // what rounds to zero has no sign
      {1234.5678f, 1, "1234.6"},
      {0.0f, 2, "0.00"},
  };
  for (const Row& r : rows) {
    device.clear();
    plotting::NUMBER(1, 1, 0.2f, r.v, 0, r.decimals);
    const std::vector<Record> texts = of_kind(Kind::Text);
    ASSERT_EQ(texts.size(), 1u) << r.v;
    EXPECT_EQ(texts[0].text, r.expected) << r.v;
  }
}

TEST_F(Pen, NumberStandsWhereItIsPutAtItsHeightAndAngle) {
  plotting::PLOT(2.5f, 2, -3);
  // The angle turns the number about its starting corner, so x is still -1.2 + 2.5 = 1.3 at 45
  // degrees.
  plotting::NUMBER(-1.2f, 0.3f, 0.2222f, 0.05f, 45, 3);
  const std::vector<Record> texts = of_kind(Kind::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "0.050");
  EXPECT_NEAR(texts[0].x, 1.3, tolerance);
  EXPECT_NEAR(texts[0].y, 2.3, tolerance);
  EXPECT_NEAR(texts[0].size, 0.2222, tolerance);
  EXPECT_NEAR(texts[0].angle, 45, tolerance);
}

// ---------------------------------------------------------------- CURVE

TEST_F(Pen, DashedCurveRunsThroughEveryPointBetweenDashSettings) {
  plotting::PLOT(1, 1, -3);
  plotting::NEWPEN(2);
  const float xs[] = {0, 1, 2.5f, 4, 6};
  const float ys[] = {0, 2, 2.5f, 4, 4.2f};
  // The arrays hold points in inches with no scaling entries behind them. The negative step asks
  // for dashes of its absolute value, 0.1 inch.
  plotting::CURVE(xs, ys, -5, -0.1f);
  plotting::NEWPEN(1);

  // Pen 2, dashes of 0.1 inch, the curve, solid again, pen 1.
  std::vector<Kind> order;
  // Runs of one kind are folded into a single entry, so the many Line records count once while a
  // second Move, meaning a lifted pen, would still show.
  for (const Record& r : device.records()) {
    if (order.empty() || order.back() != r.kind) order.push_back(r.kind);
  }
  const std::vector<Kind> expected = {Kind::Pen,  Kind::Dash, Kind::BeginPage, Kind::Move,
                                      Kind::Line, Kind::Dash, Kind::Pen};
  EXPECT_EQ(order, expected);
  const std::vector<Record> dashes = of_kind(Kind::Dash);
  ASSERT_EQ(dashes.size(), 2u);
  EXPECT_NEAR(dashes[0].size, 0.1, tolerance);
  EXPECT_EQ(dashes[1].size, 0.0);

  // One unbroken path from the first point to the last, through each point,
  // in short steps: it is smooth, not a polygon through the points.
  const std::vector<Segment> path = device.segments();
  // The straight distances between the points add up to nearly 8 inches, so steps shorter than 0.1
  // need about 80 segments and this bound is easily met.
  ASSERT_GT(path.size(), 50u);
  EXPECT_NEAR(path.front().x1, 1, tolerance);
  EXPECT_NEAR(path.front().y1, 1, tolerance);
  EXPECT_NEAR(path.back().x2, 7, tolerance);
  EXPECT_NEAR(path.back().y2, 5.2, tolerance);
  // Index of the next given point to be met. It starts at 1 because the start of the path was
  // checked against point 0, and it moves on only in order, so 5 at the end means that all were
  // reached in sequence.
  std::size_t knot = 1;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i > 0) {
      EXPECT_NEAR(path[i].x1, path[i - 1].x2, tolerance);
      EXPECT_NEAR(path[i].y1, path[i - 1].y2, tolerance);
    }
    EXPECT_LT(std::hypot(path[i].x2 - path[i].x1, path[i].y2 - path[i].y1), 0.1);
    // The test on knot comes first so that xs and ys are not read past their end once the last
    // point is found. The added 1 is the origin shift.
    if (knot < 5 && std::fabs(path[i].x2 - (1 + xs[knot])) < tolerance &&
        std::fabs(path[i].y2 - (1 + ys[knot])) < tolerance) {
      ++knot;
    }
  }
  EXPECT_EQ(knot, 5u) << "the curve misses a point";
}

TEST_F(Pen, CurveThroughPointsInALineIsThatLine) {
  const float xs[] = {1, 2, 4, 7};
  const float ys[] = {1, 1.5f, 2.5f, 4};
  plotting::CURVE(xs, ys, -4, -0.1f);
  const std::vector<Segment> path = device.segments();
  ASSERT_FALSE(path.empty());
  for (const Segment& s : path) {
    // The given points satisfy y = 0.5 + 0.5x, for example 7 gives 4. The x limits also rule out a
    // curve that overshoots its end points.
    EXPECT_NEAR(s.y2, 0.5 + 0.5 * s.x2, 1e-9);
    EXPECT_GE(s.x2, 1 - 1e-9);
    EXPECT_LE(s.x2, 7 + 1e-9);
  }
}

TEST_F(Pen, CurveHeadsStraightForAPointFarOffThePage) {
  // An estimate near 1 puts its last point some 1e30 inches up: the curve
  // climbs from (2, 1.5) straight up to the top edge and draws nothing to
  // the right of it on the way.
  const float xs[] = {0, 1, 2, 2.5f};
  const float ys[] = {0, 1, 1.5f, 1e30f};
  plotting::CURVE(xs, ys, -4, -0.1f);
  const std::vector<Segment> path = device.segments();
  ASSERT_FALSE(path.empty());
  for (const Segment& s : path) EXPECT_LE(s.x2, 2 + 1e-6) << s.y2;
  // The rise to the top edge is 6.5 inches out of 1e30, over which x moves by only about 3e-30, so
  // the cut line is vertical at x = 2. The segment before it must end at (2, 1.5), which shows
  // that the curve reached the third point first.
  expect_segment(path.back(), 2, 1.5, 2, 8, 1);
  EXPECT_NEAR(path[path.size() - 2].x2, 2, tolerance);
  EXPECT_NEAR(path[path.size() - 2].y2, 1.5, tolerance);
}

TEST_F(Pen, CurveWithAPositiveStepIsSolid) {
  const float xs[] = {1, 2, 3};
  const float ys[] = {1, 2, 1};
  plotting::CURVE(xs, ys, 3, 0.1f);
  // A solid curve sends no dash setting at all, not even one of length 0.
  EXPECT_TRUE(of_kind(Kind::Dash).empty());
  EXPECT_FALSE(device.segments().empty());
}

}  // namespace
