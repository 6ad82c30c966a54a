/*
 * Draws a text member into its sprite's rect or quad. A commit finds and loads the member and
 * computes the geometry; drawing relies on both, so it must come after a commit. Opaque plain inks
 * use the member's own colours, while other inks and blends use the sprite's.
 */
#include "engine/TextSprite.h"

#include "cast/CastHost.h"
#include "cast/TextMember.h"
#include "engine/Movie.h"
#include "graphics/PixelCopier.h"
#include "graphics/PixelFormat.h"

namespace kestrel::engine {

namespace sym = values::sym;

namespace {

constexpr int32_t kInkCopy = 0;
constexpr int32_t kInkMatte = 8;
constexpr int32_t kInkMask = 9;
constexpr int32_t kInkBackgroundTransparent = 36;
constexpr int32_t kInkCoverage = 50;

// The type code is checked before the cast, so a channel whose member is of another kind counts as
// having none.
cast::TextMember* asText(cast::Member* member) {
    return member != nullptr && member->memberType() == sym::kText ? static_cast<cast::TextMember*>(member) : nullptr;
}

} // namespace

bool TextSprite::commit(bool force) {
    if (!SpriteObject::commit(force)) return false;
    // Follows the base commit, which accepts the new member numbers; when that did not run, the
    // old member stays.
    textMember_ = asText(findMember());
    if (textMember_ != nullptr) {
        textMember_->load();
        computeGeometry();
    }
    return true;
}

void TextSprite::computeGeometry() {
    if (textMember_ == nullptr) {
        rect = IntRect{};
        return;
    }
    // A quad set by a script is kept, and only the rect around it is worked out again.
    if (!quadSetByScript) {
        quadDrawing = rotation != 0.0f || skew != 0.0f || flipH || flipV;
        naturalWidth = textMember_->width();
        naturalHeight = textMember_->height();
        // The registration point is (0, 0), so text hangs from its top left corner at (locH,
        // locV).
        placeQuad(0.0f, 0.0f, static_cast<float>(naturalWidth), static_cast<float>(naturalHeight));
    }
    rect = graphics::quadBounds(quad);
}

void TextSprite::draw(graphics::Image& stage, const IntRect&) {
    if (textMember_ == nullptr) {
        movie().put(Datum("Text sprite missing member"));
        return;
    }
    textMember_->load();
    cast::touchMember(*textMember_);
    // The box and the colour image are allocated while the picture is drawn.
    const cast::MemberInUse drawn(textMember_);
    const graphics::Image* picture = textMember_->picture();
    if (picture == nullptr) return;

    graphics::CopyParams params;
    params.dstRect = rect;
    if (quadDrawing) params.quad = quad;

    if (blendLevel == 255 && ink == kInkCopy) {
        // The box behind the text, in the member's background colour.
        if (auto box = graphics::createImage(1, 1, graphics::kFormat565, 0, 0)) {
            // One pixel is enough: the copy stretches it over the same rect or quad as the text.
            graphics::setPixelRaw(*box, 0, 0, graphics::reduce565(textMember_->bgColor()));
            graphics::CopyParams fill = params;
            fill.srcRect = {0, 0, 1, 1};
            graphics::copyPixels(stage, box.get(), fill);
        }
    }

    params.srcRect = {0, 0, picture->width(), picture->height()};
    // At full blend these four inks draw alike, apart from the box that copy ink adds. With blend
    // 128, even copy ink goes to the branch below.
    const bool plainInk = ink == kInkCopy || ink == kInkMatte || ink == kInkMask || ink == kInkBackgroundTransparent;
    if (plainInk && blendLevel == 255) {
        if (picture->depth() == 32) {
            params.ink = kInkCopy;
        } else {
            // A picture that is not 32 bits deep carries no colour of its own here, so the
            // member's text colour is supplied.
            params.ink = kInkCoverage;
            params.foreColor = textMember_->color() & 0xFFFFFFu;
        }
        graphics::copyPixels(stage, picture, params);
        return;
    }

    params.ink = ink;
    params.blend = blendLevel;
    params.foreColor = static_cast<uint32_t>(color) & 0xFFFFFFu;
    params.bgColor = static_cast<uint32_t>(bgColor) & 0xFFFFFFu;
    if (picture->depth() == 32) {
        graphics::copyPixels(stage, picture, params);
        return;
    }
    // The text colour through the picture used as a mask.
    graphics::Image* colour = textMember_->colourImage();
    if (colour == nullptr) return;
    // The source is now the colour image, so its own size replaces the picture's.
    params.srcRect = {0, 0, colour->width(), colour->height()};
    params.maskImage = picture;
    graphics::copyPixels(stage, colour, params);
}

} // namespace kestrel::engine
