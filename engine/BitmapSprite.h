#pragma once
// The sprite of a bitmap member: draws the member's picture with the sprite's
// ink and blend, stretched to its rect or mapped onto its quad, and with ink 8
// (matte) is hit only on the picture's figure.
#include "engine/SpriteObject.h"

namespace kestrel::cast {
class BitmapMember;
}

namespace kestrel::engine {

class BitmapSprite final : public SpriteObject {
  public:
    using SpriteObject::SpriteObject;

    bool hitTest(int32_t h, int32_t v) override;
    // The base commit, then the member is kept, loaded and placed.
    bool commit(bool force) override;
    void draw(graphics::Image& stage, const IntRect& area) override;
    void computeGeometry() override;

    cast::BitmapMember* bitmapMember() const { return bitmapMember_; }

  private:
    cast::BitmapMember* bitmapMember_ = nullptr;
};

} // namespace kestrel::engine
