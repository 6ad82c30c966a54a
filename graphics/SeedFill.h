#pragma once
// The scanline seed fill behind floodFill and the mattes: fills the 4-connected
// region of pixels that `inside` accepts, starting at a seed pixel. Work is
// kept as a stack of row segments (row, left, right, direction); each popped
// segment scans the next row in its direction, extending runs left and right
// of the segment, filling as it goes, and pushes the runs it found together
// with the parts that leak back past the segment's ends. The stack holds at
// most kSeedFillSegments segments: segments that do not fit are dropped, so a
// very complex region may be filled incompletely. Internal.
#include <cstdint>
#include <vector>

namespace kestrel::graphics {

inline constexpr int32_t kSeedFillSegments = 8192;

class SegmentStack {
  public:
    struct Segment {
        int32_t y;     // the row that was filled from left to right
        int32_t left;  // inclusive
        int32_t right; // inclusive
        int32_t dy;    // the row to scan next is y + dy
    };

    SegmentStack() { segments_.reserve(kSeedFillSegments); }

    // Drops the segment when its next row lies outside 0..height - 1 or the
    // stack is full.
    void push(int32_t y, int32_t left, int32_t right, int32_t dy, int32_t height) {
        const int64_t next = int64_t{y} + dy;
        if (next < 0 || next >= height || segments_.size() >= kSeedFillSegments) return;
        segments_.push_back({y, left, right, dy});
    }
    bool empty() const { return segments_.empty(); }
    Segment pop() {
        const Segment s = segments_.back();
        segments_.pop_back();
        return s;
    }

  private:
    std::vector<Segment> segments_;
};

// Fills from (seedX, seedY) inside a width x height area. `inside(x, y)` is
// only asked for positions in the area; `fill(x, y)` must make it false.
// Answers whether the seed was inside (and so something was filled).
template <class Inside, class Fill>
bool seedFill(int32_t width, int32_t height, int32_t seedX, int32_t seedY, Inside&& inside, Fill&& fill,
              SegmentStack& stack) {
    if (seedX < 0 || seedY < 0 || seedX >= width || seedY >= height || !inside(seedX, seedY)) return false;
    stack.push(seedY, seedX, seedX, 1, height);
    stack.push(seedY + 1, seedX, seedX, -1, height); // popped first: fills the seed's own row
    while (!stack.empty()) {
        const SegmentStack::Segment s = stack.pop();
        const int32_t y = s.y + s.dy, x1 = s.left, x2 = s.right, dy = s.dy;
        int32_t x = x1;
        while (x >= 0 && inside(x, y)) {
            fill(x, y);
            --x;
        }
        // When x1 itself was not inside, the first run starts further right.
        bool runStarted = x < x1;
        int32_t runLeft = x + 1;
        if (runStarted) {
            if (runLeft < x1) stack.push(y, runLeft, x1 - 1, -dy, height); // leak on the left
            x = x1 + 1;
        }
        do {
            if (runStarted) {
                while (x < width && inside(x, y)) {
                    fill(x, y);
                    ++x;
                }
                stack.push(y, runLeft, x - 1, dy, height);
                if (x > x2 + 1) stack.push(y, x2 + 1, x - 1, -dy, height); // leak on the right
            }
            runStarted = true;
            for (++x; x <= x2 && !inside(x, y); ++x) {
            }
            runLeft = x;
        } while (x <= x2);
    }
    return true;
}

} // namespace kestrel::graphics
