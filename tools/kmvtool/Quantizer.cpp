#include "tools/kmvtool/Quantizer.h"

#include <algorithm>
#include <array>
#include <map>

namespace kestrel::kmvtool {
namespace {

struct Box {
    std::vector<std::uint32_t> colours; // distinct colours with their counts below
    std::vector<std::uint32_t> counts;
};

int channel(std::uint32_t rgb, int c) { return static_cast<int>((rgb >> (16 - 8 * c)) & 0xFFu); }

// The channel with the widest spread and that spread.
std::pair<int, int> widest(const Box& box) {
    int best = 0, spread = -1;
    for (int c = 0; c < 3; ++c) {
        int lo = 255, hi = 0;
        for (std::uint32_t rgb : box.colours)
            lo = std::min(lo, channel(rgb, c)), hi = std::max(hi, channel(rgb, c));
        if (hi - lo > spread) spread = hi - lo, best = c;
    }
    return {best, spread};
}

std::uint32_t average(const Box& box) {
    double sum[3] = {0, 0, 0}, total = 0;
    for (std::size_t i = 0; i < box.colours.size(); ++i) {
        for (int c = 0; c < 3; ++c)
            sum[c] += channel(box.colours[i], c) * static_cast<double>(box.counts[i]);
        total += box.counts[i];
    }
    std::uint32_t out = 0;
    for (int c = 0; c < 3; ++c)
        out |= static_cast<std::uint32_t>(sum[c] / total + 0.5) << (16 - 8 * c);
    return out;
}

std::vector<std::uint32_t> medianCut(const std::map<std::uint32_t, std::uint32_t>& histogram, std::size_t capacity) {
    std::vector<std::uint32_t> palette;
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
            const double score = pixels * (widest(boxes[i]).second + 1);
            if (score > bestScore) bestScore = score, pick = i;
        }
        if (pick == boxes.size()) break;
        Box& box = boxes[pick];
        const int c = widest(box).first;
        std::vector<std::size_t> order(box.colours.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return channel(box.colours[a], c) < channel(box.colours[b], c);
        });
        double total = 0;
        for (auto n : box.counts)
            total += n;
        double running = 0;
        std::size_t cut = 1;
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
        box = std::move(low);
        boxes.push_back(std::move(high));
    }
    for (const Box& box : boxes)
        palette.push_back(average(box));
    std::sort(palette.begin(), palette.end());
    palette.erase(std::unique(palette.begin(), palette.end()), palette.end());
    return palette;
}

std::size_t nearest(const std::vector<std::uint32_t>& palette, int r, int g, int b) {
    std::size_t best = 0;
    long bestDistance = -1;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const long dr = channel(palette[i], 0) - r, dg = channel(palette[i], 1) - g, db = channel(palette[i], 2) - b;
        const long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (bestDistance < 0 || d < bestDistance) bestDistance = d, best = i;
    }
    return best;
}

} // namespace

IndexedPicture quantize(const Raster& picture, const std::vector<bool>& seeThrough, bool dither) {
    const bool keyed = !seeThrough.empty();
    const std::size_t capacity = keyed ? 255 : 256;
    std::map<std::uint32_t, std::uint32_t> histogram;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        if (keyed && seeThrough[i]) continue;
        std::uint32_t rgb = picture.pixels[i] & 0xFFFFFFu;
        if (keyed && rgb == 0xFFFFFFu) rgb = 0xFEFEFEu; // white belongs to the see-through pixels
        ++histogram[rgb];
    }
    std::vector<std::uint32_t> colours = medianCut(histogram, capacity);
    if (keyed)
        for (auto& rgb : colours)
            if (rgb == 0xFFFFFFu) rgb = 0xFEFEFEu;
    if (colours.empty()) colours.push_back(0);

    IndexedPicture out;
    out.palette.fill(0);
    for (std::size_t i = 0; i < colours.size(); ++i)
        out.palette[i] = colours[i];
    if (keyed) out.palette[kSeeThroughIndex] = 0xFFFFFFu;
    out.indexes.assign(picture.pixels.size(), 0);

    const std::size_t w = static_cast<std::size_t>(picture.width);
    std::vector<std::array<float, 3>> error(picture.pixels.size(), {0, 0, 0});
    std::map<std::uint32_t, std::size_t> cache;
    for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y)
        for (std::size_t x = 0; x < w; ++x) {
            const std::size_t i = y * w + x;
            if (keyed && seeThrough[i]) {
                out.indexes[i] = kSeeThroughIndex;
                continue;
            }
            const std::uint32_t rgb = picture.pixels[i] & 0xFFFFFFu;
            int want[3];
            for (int c = 0; c < 3; ++c)
                want[c] = std::clamp(static_cast<int>(static_cast<float>(channel(rgb, c)) +
                                                      error[i][static_cast<std::size_t>(c)] + 0.5f),
                                     0, 255);
            const std::uint32_t key = static_cast<std::uint32_t>(want[0] << 16 | want[1] << 8 | want[2]);
            auto found = cache.find(key);
            const std::size_t index =
                found != cache.end() ? found->second : cache[key] = nearest(colours, want[0], want[1], want[2]);
            out.indexes[i] = static_cast<std::uint8_t>(index);
            if (!dither) continue;
            for (int c = 0; c < 3; ++c) {
                const float e = static_cast<float>(want[c] - channel(colours[index], c));
                auto spread = [&](std::size_t xx, std::size_t yy, float weight) {
                    const std::size_t j = yy * w + xx;
                    if (keyed && seeThrough[j]) return;
                    error[j][static_cast<std::size_t>(c)] += e * weight;
                };
                if (x + 1 < w) spread(x + 1, y, 7.0f / 16);
                if (y + 1 < static_cast<std::size_t>(picture.height)) {
                    if (x > 0) spread(x - 1, y + 1, 3.0f / 16);
                    spread(x, y + 1, 5.0f / 16);
                    if (x + 1 < w) spread(x + 1, y + 1, 1.0f / 16);
                }
            }
        }
    return out;
}

} // namespace kestrel::kmvtool
