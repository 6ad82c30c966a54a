#pragma once
// The sprite of a text member: the member's text picture drawn as coverage of
// the text colour, over a box of the member's background colour when drawn
// with ink copy at full blend. Stretching does not apply to text.
#include "engine/SpriteObject.h"

namespace kestrel::cast {
class TextMember;
}

namespace kestrel::engine {

class TextSprite final : public SpriteObject {
  public:
    using SpriteObject::SpriteObject;

    // The base commit, then the member is looked up, loaded and placed.
    bool commit(bool force) override;
    void draw(graphics::Image& stage, const IntRect& area) override;
    void computeGeometry() override;

    cast::TextMember* textMember() const { return textMember_; }

  private:
    cast::TextMember* textMember_ = nullptr;
};

} // namespace kestrel::engine
