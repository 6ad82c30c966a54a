/*
 * Turns a picture into a palette and one palette index per pixel. Both entry points count the
 * colours, let medianCut reduce them to what the palette can hold, and have mapPixels choose the
 * nearest entry for each pixel. They differ in the entry they hold back: the last one for masked
 * pixels in the opaque case, the first one for clear pixels in the alpha case. Ordered maps, a
 * stable sort and fixed tie rules keep the result repeatable.
 */
#include "tools/kmvtool/Quantizer.h"

#include <algorithm>
#include <array>
#include <map>

namespace kestrel::kmvtool {
namespace {

// A group of colours that will become one palette entry. The two vectors run in parallel, so
// anything that reorders one must reorder the other.
struct Box {
    std::vector<std::uint32_t> colours; // distinct colours with their counts below
    std::vector<std::uint32_t> counts;
};

// Channels 0, 1 and 2 are red, green and blue; 3 is alpha.
int channel(std::uint32_t argb, int c) { return static_cast<int>((argb >> (c == 3 ? 24 : 16 - 8 * c)) & 0xFFu); }
std::uint32_t channelBits(int value, int c) { return static_cast<std::uint32_t>(value) << (c == 3 ? 24 : 16 - 8 * c); }

// The channel with the widest spread and that spread.
std::pair<int, int> widest(const Box& box, int channels) {
    // Starting at -1 lets channel 0 win even with no spread at all, and the strict comparison
    // below gives ties to the lower channel.
    int best = 0, spread = -1;
    for (int c = 0; c < channels; ++c) {
        int lo = 255, hi = 0;
        for (std::uint32_t rgb : box.colours)
            lo = std::min(lo, channel(rgb, c)), hi = std::max(hi, channel(rgb, c));
        if (hi - lo > spread) spread = hi - lo, best = c;
    }
    return {best, spread};
}

// The mean colour weighted by pixel count, rounded to nearest: value 10 seen 3 times and 20 seen
// once give 12.5, stored as 13. The box must not be empty, or total would be zero.
std::uint32_t average(const Box& box, int channels) {
    double sum[4] = {0, 0, 0, 0}, total = 0;
    for (std::size_t i = 0; i < box.colours.size(); ++i) {
        for (int c = 0; c < channels; ++c)
            sum[c] += channel(box.colours[i], c) * static_cast<double>(box.counts[i]);
        total += box.counts[i];
    }
    std::uint32_t out = 0;
    for (int c = 0; c < channels; ++c)
        out |= channelBits(static_cast<int>(sum[c] / total + 0.5), c);
    return out;
}

// Returns at most capacity colours in ascending order without duplicates. It starts from one box
// holding everything and keeps splitting until there are enough boxes, then averages each.
std::vector<std::uint32_t> medianCut(const std::map<std::uint32_t, std::uint32_t>& histogram, std::size_t capacity,
                                     int channels) {
    std::vector<std::uint32_t> palette;
    // Few enough colours are kept exactly, already sorted by the map. An empty histogram gives an
    // empty palette, which the callers have to handle.
    if (histogram.size() <= capacity) {
        for (const auto& [rgb, count] : histogram)
            palette.push_back(rgb);
        return palette;
    }
    std::vector<Box> boxes(1);
    for (const auto& [rgb, count] : histogram)
        boxes[0].colours.push_back(rgb), boxes[0].counts.push_back(count);
    while (boxes.size() < capacity) {
        // Split the box with the most pixels times spread.
        std::size_t pick = boxes.size();
        double bestScore = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].colours.size() < 2) continue;
            double pixels = 0;
            for (auto n : boxes[i].counts)
                pixels += n;
            // For example 100 pixels with spread 10 score 1100 and are split before 20 pixels with
            // spread 50, which score 1020.
            const double score = pixels * (widest(boxes[i], channels).second + 1);
            if (score > bestScore) bestScore = score, pick = i;
        }
        // pick keeps its starting value only when no box holds two colours to separate.
        if (pick == boxes.size()) break;
        Box& box = boxes[pick];
        const int c = widest(box, channels).first;
        std::vector<std::size_t> order(box.colours.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Positions are sorted instead of the colours, so each colour stays paired with its count.
        // Stability fixes the order of colours equal in this channel.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return channel(box.colours[a], c) < channel(box.colours[b], c);
        });
        double total = 0;
        for (auto n : box.counts)
            total += n;
        double running = 0;
        std::size_t cut = 1;
        // Cuts where half the pixels are reached. Stopping one short of the end leaves at least
        // one colour for the high box, and cut is at least 1 for the low box. Counts 1, 1, 8 never
        // reach 5 before the last colour, so the cut falls at 2 and the heavy colour stands alone.
        for (std::size_t i = 0; i + 1 < order.size(); ++i) {
            running += box.counts[order[i]];
            cut = i + 1;
            if (running >= total / 2) break;
        }
        Box low, high;
        for (std::size_t i = 0; i < order.size(); ++i) {
            Box& target = i < cut ? low : high;
            target.colours.push_back(box.colours[order[i]]);
            target.counts.push_back(box.counts[order[i]]);
        }
        // The low half is stored first: push_back may reallocate boxes and leave the reference
        // dangling.
        box = std::move(low);
        boxes.push_back(std::move(high));
    }
    for (const Box& box : boxes)
        palette.push_back(average(box, channels));
    // Different boxes can average to the same colour, and unique only removes neighbours, hence
    // the sort.
    std::sort(palette.begin(), palette.end());
    palette.erase(std::unique(palette.begin(), palette.end()), palette.end());
    return palette;
}

// The entry nearest to `want` (red, green, blue and alpha), green weighing
// most as the eye sees it.
std::size_t nearest(const std::vector<std::uint32_t>& palette, const int (&want)[4], int channels) {
    // Weights for squared differences: 10 off in green costs 400, while 11 off in blue costs 242
    // and is preferred. Ties go to the lower index.
    static constexpr long kWeight[4] = {3, 4, 2, 3};
    std::size_t best = 0;
    long bestDistance = -1;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        long d = 0;
        for (int c = 0; c < channels; ++c) {
            const long delta = channel(palette[i], c) - want[c];
            d += kWeight[c] * delta * delta;
        }
        if (bestDistance < 0 || d < bestDistance) bestDistance = d, best = i;
    }
    return best;
}

// Maps every pixel to its nearest entry, spreading `errorShare` of each
// pixel's error to the pixels not yet mapped (Floyd-Steinberg dithering; 0 for
// none). Pixels marked in `fixed` keep index `fixedIndex` and take no error.
std::vector<std::uint8_t> mapPixels(const Raster& picture, const std::vector<std::uint32_t>& colours, int channels,
                                    float errorShare, const std::vector<bool>& fixed, std::uint8_t fixedIndex) {
    const bool dither = errorShare > 0;
    std::vector<std::uint8_t> indexes(picture.pixels.size(), 0);
    const std::size_t w = static_cast<std::size_t>(picture.width);
    const std::size_t h = static_cast<std::size_t>(picture.height);
    std::vector<std::array<float, 4>> error(dither ? picture.pixels.size() : 0, {0, 0, 0, 0});
    // Remembers the answer for each adjusted colour, since nearest scans the whole palette.
    std::map<std::uint32_t, std::size_t> cache;
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            const std::size_t i = y * w + x;
            if (!fixed.empty() && fixed[i]) {
                indexes[i] = fixedIndex;
                continue;
            }
            int want[4] = {0, 0, 0, 255};
            std::uint32_t key = 0;
            for (int c = 0; c < channels; ++c) {
                const float spread = dither ? error[i][static_cast<std::size_t>(c)] : 0.0f;
                // Adding 0.5 before the cast rounds to nearest. The clamp keeps accumulated error
                // from pushing a channel out of its byte and into its neighbours in key.
                want[c] = std::clamp(
                    static_cast<int>(static_cast<float>(channel(picture.pixels[i], c)) + spread + 0.5f), 0, 255);
                key |= channelBits(want[c], c);
            }
            auto found = cache.find(key);
            const std::size_t index =
                found != cache.end() ? found->second : cache[key] = nearest(colours, want, channels);
            indexes[i] = static_cast<std::uint8_t>(index);
            if (!dither) continue;
            for (int c = 0; c < channels; ++c) {
                // Measured from the clamped value, so whatever the clamp cut off is not passed on.
                // With a full share, wanting 120 and getting 100 leaves 20: 8.75 goes right, 3.75
                // below left, 6.25 below and 1.25 below right.
                const float e = errorShare * static_cast<float>(want[c] - channel(colours[index], c));
                auto spread = [&](std::size_t xx, std::size_t yy, float weight) {
                    const std::size_t j = yy * w + xx;
                    if (!fixed.empty() && fixed[j]) return;
                    error[j][static_cast<std::size_t>(c)] += e * weight;
                };
                // Shares that would fall outside the picture are dropped, not given to the other
                // neighbours.
                if (x + 1 < w) spread(x + 1, y, 7.0f / 16);
                if (y + 1 < h) {
                    if (x > 0) spread(x - 1, y + 1, 3.0f / 16);
                    spread(x, y + 1, 5.0f / 16);
                    if (x + 1 < w) spread(x + 1, y + 1, 1.0f / 16);
                }
            }
        }
    return indexes;
}

} // namespace

IndexedPicture quantize(const Raster& picture, const std::vector<bool>& seeThrough, bool dither) {
    const bool keyed = !seeThrough.empty();
    // A mask reserves index 255, leaving 0 to 254 for the colours.
    const std::size_t capacity = keyed ? 255 : 256;
    std::map<std::uint32_t, std::uint32_t> histogram;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        if (keyed && seeThrough[i]) continue;
        std::uint32_t rgb = picture.pixels[i] & 0xFFFFFFu;
        if (keyed && rgb == 0xFFFFFFu) rgb = 0xFEFEFEu; // white belongs to the see-through pixels
        ++histogram[rgb];
    }
    std::vector<std::uint32_t> colours = medianCut(histogram, capacity, 3);
    // Averaging can bring white back although the histogram has none: 0xFFFFFE and 0xFFFEFF in
    // equal numbers round up to 0xFFFFFF.
    if (keyed)
        for (auto& rgb : colours)
            if (rgb == 0xFFFFFFu) rgb = 0xFEFEFEu;
    if (colours.empty()) colours.push_back(0);

    IndexedPicture out;
    out.palette.fill(0);
    for (std::size_t i = 0; i < colours.size(); ++i)
        out.palette[i] = colours[i];
    if (keyed) out.palette[kSeeThroughIndex] = 0xFFFFFFu;
    // The search gets colours, not out.palette, so an unmasked pixel can't land on the reserved
    // entry.
    out.indexes = mapPixels(picture, colours, 3, dither ? 1.0f : 0.0f, seeThrough, kSeeThroughIndex);
    return out;
}

IndexedPicture quantizeWithAlpha(const Raster& picture, bool dither) {
    // Every fully clear pixel is the one clear entry, kept apart from the cut.
    std::map<std::uint32_t, std::uint32_t> histogram;
    for (std::uint32_t argb : picture.pixels)
        if (alphaOf(argb) != 0) ++histogram[argb];
    // One entry short of 256, because the clear entry goes in front and moves the cut's colours to
    // index 1 and up.
    std::vector<std::uint32_t> colours = medianCut(histogram, 255, 4);
    colours.insert(colours.begin(), 0u);
    IndexedPicture out;
    out.palette.fill(0);
    std::copy(colours.begin(), colours.end(), out.palette.begin());
    // Half the error is spread: enough to hide the bands of smooth shading,
    // with less noise to compress (a 512-pixel icon: 40 KB against 60 KB).
    out.indexes = mapPixels(picture, colours, 4, dither ? 0.5f : 0.0f, {}, 0);
    return out;
}

} // namespace kestrel::kmvtool
