// The 4:3 picture written by the CPU straight into a frame: colours once per picture, each row enlarged once, rows copied whole.
#include "platform/display/frame_fill.h"

#include <algorithm>
#include <cstring>

#include "platform/display/picture.h"

namespace platform {

// Turns a page of colour numbers into enlarged 32-bit frame rows, redoing as little as it can.
// SetPicture copies the page in and marks the rows that differ; Fill works out the column and row
// taps when a size changes, writes the frame rows that depend on a marked row and then clears the
// marks. Fill gets its source rows through Wide, which keeps the last two enlarged and calls
// MakePairs when the blend table is stale. A picture must be set before Fill writes anything.
void FrameFiller::SetPicture(const std::uint8_t* pixels, int w, int h, const std::array<std::uint32_t, 256>& colours) {
  if (w <= 0 || h <= 0) return;
  const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  // New colours alter every pixel value even where the numbers are equal, and a new size makes the
  // stored rows incomparable, so everything is taken afresh.
  if (w != w_ || h != h_ || colours != colours_) {
    w_ = w;
    h_ = h;
    colours_ = colours;
    pairs_ready_ = false;
    pixels_.assign(pixels, pixels + n);
    changed_.assign(static_cast<std::size_t>(h), 1);
    all_changed_ = true;
    return;
  }
  for (int y = 0; y < h; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
    if (std::memcmp(pixels_.data() + at, pixels + at, static_cast<std::size_t>(w)) == 0) continue;
    std::memcpy(pixels_.data() + at, pixels + at, static_cast<std::size_t>(w));
    // Marks add up over several calls until a fill clears them, so a picture that was never drawn
    // loses no change.
    changed_[static_cast<std::size_t>(y)] = 1;
  }
}

void FrameFiller::SetPicture(const ScreenState& screen, const std::array<std::uint32_t, 256>& colours) {
  const ModeInfo& info = screen.Info();
  SetPicture(screen.VisualPage(), info.width, info.height, colours);
}

const std::uint32_t* FrameFiller::Wide(int y) {
  for (int slot = 0; slot < 2; ++slot)
    if (wide_row_[slot] == y) return wide_[slot].data();
  // Frame rows go down in order, so the lower of the two rows kept is the
  // one no later row needs.
  const int slot = wide_row_[0] <= wide_row_[1] ? 0 : 1;
  // Both slots start at -1, below any real row, so empty ones are used first.
  wide_row_[slot] = y;
  std::uint32_t* out = wide_[slot].data();
  const std::uint8_t* src = pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w_);
  if (repeat_ == 1) {
    for (int x = 0; x < w_; ++x) out[x] = colours_[src[x]];
  } else if (repeat_ > 1) {
    for (int x = 0; x < w_; ++x) {
      const std::uint32_t c = colours_[src[x]];
      std::uint32_t* run = out + static_cast<std::ptrdiff_t>(x) * repeat_;
      for (int k = 0; k < repeat_; ++k) run[k] = c;
    }
  } else {
    // Seams across. The game's pages hold colour numbers 0 to 15, whose
    // blends are all in the table; any other byte takes the long way.
    std::uint8_t any = 0;
    for (int x = 0; x < w_; ++x) any |= src[x];
    const std::size_t n = columns_.size();
    const SharpScaler::Tap* taps = columns_.data();
    // The OR stays below 16 exactly when every number does, since a larger one leaves a high bit
    // set.
    if (any < 16) {
      if (!pairs_ready_) MakePairs();
      const std::uint16_t* wi = column_weight_.data();
      const std::uint32_t* pairs = pairs_.data();
      // Weight number 2 with colours 3 and 7 reads entry 512 + 48 + 7 = 567.
      for (std::size_t i = 0; i < n; ++i) out[i] = pairs[wi[i] * 256u + src[taps[i].a] * 16u + src[taps[i].b]];
    } else {
      // The colours go behind the n output pixels, so writing blends never overwrites a source
      // still needed.
      std::uint32_t* line = wide_[slot].data() + n;
      for (int x = 0; x < w_; ++x) line[x] = colours_[src[x]];
      for (std::size_t i = 0; i < n; ++i) out[i] = BlendPixel(line[taps[i].a], line[taps[i].b], taps[i].weight);
    }
  }
  return out;
}

void FrameFiller::MakePairs() {
  pairs_.assign(weights_.size() * 256, 0);
  for (std::size_t k = 0; k < weights_.size(); ++k)
    for (int a = 0; a < 16; ++a)
      for (int b = 0; b < 16; ++b)
        pairs_[k * 256 + static_cast<std::size_t>(a * 16 + b)] =
            BlendPixel(colours_[static_cast<std::size_t>(a)], colours_[static_cast<std::size_t>(b)], weights_[k]);
  pairs_ready_ = true;
}

void FrameFiller::Fill(std::uint32_t* frame, int pitch, PictureRect rect, bool all, std::vector<RowSpan>& written) {
  if (!HasPicture() || rect.w <= 0 || rect.h <= 0) return;
  if (!(rect == rect_) || taps_w_ != w_ || taps_h_ != h_) {
    all = true;
    if (rect.w != rect_.w || rect.h != rect_.h || taps_w_ != w_ || taps_h_ != h_) {
      columns_ = SharpScaler::Taps(w_, rect.w);
      rows_ = SharpScaler::Taps(h_, rect.h);
      // 1280 over 640 repeats each pixel twice; 960 over 640 leaves a remainder and gives 0, the
      // blended path.
      repeat_ = rect.w % w_ == 0 ? rect.w / w_ : 0;
      weights_.assign(1, 0);
      column_weight_.assign(columns_.size(), 0);
      for (std::size_t i = 0; i < columns_.size(); ++i) {
        const auto at = std::find(weights_.begin(), weights_.end(), columns_[i].weight);
        // Taken before push_back, which may invalidate the iterator; for a new weight it equals
        // the old size, the very place the weight is then stored.
        column_weight_[i] = static_cast<std::uint16_t>(at - weights_.begin());
        if (at == weights_.end()) weights_.push_back(columns_[i].weight);
      }
      // The table is indexed by weight number, and the numbers have just been dealt out again.
      pairs_ready_ = false;
      // The scratch row, with room for the source row's colours behind it
      // when the columns have seams.
      for (auto& row : wide_) row.assign(static_cast<std::size_t>(rect.w) + static_cast<std::size_t>(w_), 0);
      taps_w_ = w_;
      taps_h_ = h_;
    }
    rect_ = rect;
  }
  all |= all_changed_;
  // The scratch rows were made from the last picture.
  wide_row_ = {-1, -1};
  const std::size_t row_bytes = static_cast<std::size_t>(rect.w) * sizeof(std::uint32_t);
  for (int y = 0; y < rect.h; ++y) {
    const SharpScaler::Tap& t = rows_[static_cast<std::size_t>(y)];
    // A seam row depends on two source rows, so a change in either redraws it.
    if (!all && !changed_[static_cast<std::size_t>(t.a)] && !changed_[static_cast<std::size_t>(t.b)]) continue;
    std::uint32_t* out = frame + static_cast<std::ptrdiff_t>(rect.y + y) * pitch + rect.x;
    if (t.weight == 0)
      std::memcpy(out, Wide(t.a), row_bytes);
    else
      BlendRows(Wide(t.a), Wide(t.b), t.weight, out, rect.w);
    const int row = rect.y + y;
    // Rows 10, 11 and 14 give the runs 10 to 12 and 14 to 15, ends exclusive.
    if (!written.empty() && written.back().end == row)
      written.back().end = row + 1;
    else
      written.push_back({row, row + 1});
  }
  // The marks belong to no particular frame: a caller that switches buffers has to pass `all` or
  // bring the other one up to date itself.
  std::fill(changed_.begin(), changed_.end(), 0);
  all_changed_ = false;
}

void SeenSize(const ModeInfo& info, int* seen_w, int* seen_h) {
  const int h = info.height;
  // 350 and 400 rows double the size; 200 rows do not, because 480 is not below 400.
  const bool twice = h > 0 && 480 % h != 0 && 480 < 2 * h;
  *seen_w = twice ? 1280 : 640;
  *seen_h = twice ? 960 : 480;
}

void ToSeenRgba(const ScreenState& screen, std::vector<std::uint32_t>& out, int* w, int* h) {
  const ModeInfo& info = screen.Info();
  SeenSize(info, w, h);
  out.assign(static_cast<std::size_t>(*w) * static_cast<std::size_t>(*h), 0);
  FrameFiller filler;
  filler.SetPicture(screen, ArgbColours(screen));
  std::vector<RowSpan> rows;
  filler.Fill(out.data(), *w, PictureRect{0, 0, *w, *h}, true, rows);
}

}  // namespace platform
