/*
 * Places, draws and hit-tests a bitmap member on the stage. commit() picks up the member and
 * computes the geometry, which leaves a quad and its bounding rect; draw() and hitTest() then rely
 * on those. Drawing gathers everything into one CopyParams, with a matte or a neighbouring
 * member's picture as mask where the ink and blend ask for it, and leaves the pixels to
 * copyPixels.
 */
#include "engine/BitmapSprite.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "cast/BitmapMember.h"
#include "cast/CastHost.h"
#include "cast/MemberTable.h"
#include "engine/Movie.h"
#include "graphics/PixelCopier.h"

namespace kestrel::engine {

namespace sym = values::sym;

namespace {

// The type symbol is checked before the cast, so a null member or one of another type gives null.
cast::BitmapMember* asBitmap(cast::Member* member) {
    return member != nullptr && member->memberType() == sym::kBitmap ? static_cast<cast::BitmapMember*>(member)
                                                                     : nullptr;
}

// Ink numbers the drawing treats specially.
constexpr int32_t kInkCopy = 0;
constexpr int32_t kInkMatte = 8;
constexpr int32_t kInkMask = 9;
constexpr int32_t kInkBackgroundTransparent = 36;
constexpr int32_t kInkThresholdMask = 53;

} // namespace

// The base test decides first. Only the matte ink goes on to look at the pixel under the point,
// and there a missing member or matte means no hit.
bool BitmapSprite::hitTest(int32_t h, int32_t v) {
    if (!SpriteObject::hitTest(h, v)) return false;
    if (ink != kInkMatte) return true;
    if (bitmapMember_ == nullptr) return false;
    const graphics::Image* matte = bitmapMember_->getMatte();
    if (matte == nullptr) return false;
    const int32_t memberWidth = bitmapMember_->width();
    const int32_t memberHeight = bitmapMember_->height();
    int64_t x = 0;
    int64_t y = 0;
    if (quadDrawing) {
        // On a quad the point is mapped back into the member's own pixels, and a point that maps
        // outside the picture misses.
        const auto point = mapStageToMember({h, v});
        if (!point || point->h < 0 || point->v < 0 || point->h >= memberWidth || point->v >= memberHeight) return false;
        x = point->h;
        y = point->v;
    } else {
        // The offset in the rect is scaled to member pixels, in 64 bits so that the product cannot
        // overflow. With a member 50 wide shown 200 wide, offset 30 gives column 30 * 50 / 200 =
        // 7, and offset 200 gives 50, which is cut to 49.
        const int64_t w = rect.width(), hgt = rect.height();
        if (w <= 0 || hgt <= 0) return false;
        // A point on the right or bottom edge belongs to the last column or row.
        x = std::min<int64_t>((int64_t{h} - rect.left) * memberWidth / w, memberWidth - 1);
        y = std::min<int64_t>((int64_t{v} - rect.top) * memberHeight / hgt, memberHeight - 1);
    }
    // A raw 0 in the matte marks the figure; other values are the part around it.
    return graphics::getPixelRaw(*matte, static_cast<int32_t>(x), static_cast<int32_t>(y)) == 0;
}

bool BitmapSprite::commit(bool force) {
    if (!SpriteObject::commit(force)) return false;
    // Null when the sprite's member is not a bitmap; computeGeometry() then empties the rect and
    // draw() does nothing.
    bitmapMember_ = asBitmap(memberObject);
    if (bitmapMember_ != nullptr) bitmapMember_->load();
    computeGeometry();
    return true;
}

void BitmapSprite::computeGeometry() {
    if (bitmapMember_ == nullptr) {
        rect = IntRect{};
        return;
    }
    // A quad set by script is left alone along with quadDrawing; only its bounds are taken again
    // below.
    if (!quadSetByScript) {
        // A turned, skewed or flipped picture cannot be described by a plain rect, so it is drawn
        // through the quad.
        quadDrawing = rotation != 0.0f || skew != 0.0f || flipH || flipV;
        const int32_t memberWidth = bitmapMember_->width();
        const int32_t memberHeight = bitmapMember_->height();
        if (!stretch) {
            naturalWidth = memberWidth;
            naturalHeight = memberHeight;
            placeQuad(static_cast<float>(bitmapMember_->regX()), static_cast<float>(bitmapMember_->regY()),
                      static_cast<float>(memberWidth), static_cast<float>(memberHeight));
        } else {
            naturalWidth = width;
            naturalHeight = height;
            // The registration point scales with the picture.
            const float across = static_cast<float>(memberWidth == 0 ? 1 : memberWidth);
            const float down = static_cast<float>(memberHeight == 0 ? 1 : memberHeight);
            // A registration x of 33 in a member 100 wide, stretched to 50, becomes 16.5 and is
            // cut to 16. A member side of 0 was replaced by 1 above to avoid dividing by zero.
            const float regX =
                std::trunc(static_cast<float>(bitmapMember_->regX()) * static_cast<float>(width) / across);
            const float regY =
                std::trunc(static_cast<float>(bitmapMember_->regY()) * static_cast<float>(height) / down);
            placeQuad(regX, regY, static_cast<float>(width), static_cast<float>(height));
        }
    }
    rect = graphics::quadBounds(quad);
}

void BitmapSprite::draw(graphics::Image& stage, const IntRect& area) {
    if (bitmapMember_ == nullptr) return;
    // The matte and the mask member are made below; their allocations may
    // purge members, but not the one whose picture is drawn.
    const cast::MemberInUse drawn(bitmapMember_);
    bitmapMember_->load();
    const graphics::Image* picture = bitmapMember_->image();
    if (picture == nullptr) return;

    // Declared outside the branch so that a mask member stays in use until copyPixels has read its
    // picture.
    std::optional<cast::MemberInUse> maskInUse;
    graphics::CopyParams params;
    params.dstRect = rect;
    params.srcRect = {0, 0, bitmapMember_->width(), bitmapMember_->height()};
    if (quadDrawing) params.quad = quad;
    params.clip = area;
    params.ink = ink;
    params.blend = blendLevel;
    params.foreColor = static_cast<uint32_t>(color) & 0xFFFFFFu;
    params.bgColor = static_cast<uint32_t>(bgColor) & 0xFFFFFFu;
    // A locked picture may have changed without its member being told.
    if (!picture->locked()) params.prepared = bitmapMember_->prepared();
    // Copy and background transparent at full blend need no mask. At a lower blend, say 128, they
    // take the matte like the remaining inks.
    if (!((ink == kInkCopy || ink == kInkBackgroundTransparent) && blendLevel == 255)) {
        if (ink == kInkMask || ink == kInkThresholdMask) {
            // The mask is the picture of the member that follows in the cast.
            const int32_t next = static_cast<int32_t>(static_cast<uint32_t>(memberNum) + 1u);
            cast::BitmapMember* mask = asBitmap(cast::memberOf(movie().members().findMember(next, castLibNum)));
            maskInUse.emplace(mask);
            // Without a usable mask member the picture is still copied, with maskImage left unset.
            if (mask != nullptr && mask->load()) {
                cast::touchMember(*mask);
                params.maskImage = mask->image();
                // The difference of the two registration points: 20 in the picture and 5 in the
                // mask give 15.
                params.maskOffset = {bitmapMember_->regX() - mask->regX(), bitmapMember_->regY() - mask->regY()};
            }
        } else {
            params.maskImage = bitmapMember_->getMatte();
        }
    }
    cast::touchMember(*bitmapMember_);
    graphics::copyPixels(stage, picture, params);
}

} // namespace kestrel::engine
