/*
 * Gives the cast its view of the running movie. Most calls go straight through to the Movie held
 * by reference, which owns this object and so outlives its use. Script adoption, sprite creation
 * and channel lookup first check the value they are given, so one of the wrong kind ends in no
 * action, a void Datum or 0.
 */
#include "engine/MovieCastHost.h"

#include "cast/Member.h"
#include "engine/BitmapSprite.h"
#include "engine/Movie.h"
#include "engine/ScriptInstance.h"
#include "engine/SoundSprite.h"
#include "engine/SpriteRef.h"
#include "engine/TextSprite.h"

namespace kestrel::engine {

cast::MemberTable& MovieCastHost::memberTable() { return movie_.members(); }

cast::MediaContainer& MovieCastHost::mediaContainer() { return movie_.media(); }

int32_t MovieCastHost::tickTime() const { return movie_.tickTime; }

bool MovieCastHost::use565() const { return movie_.use565; }

void MovieCastHost::memberChanged(cast::Member& member) { movie_.memberChanged(member); }

values::Datum MovieCastHost::newScriptObject(int32_t number, int32_t castLib) {
    return movie_.newScriptObject(number, castLib);
}

void MovieCastHost::adoptScriptObject(const values::Datum& instance, cast::Member& member) {
    // A value that is not a script instance is ignored; otherwise the instance receives a Datum
    // sharing the member.
    if (ScriptInstance* script = scriptInstanceOf(instance))
        script->becomeScriptObject(values::Datum(&member, values::shareRef));
}

values::Datum MovieCastHost::createSprite(cast::SpriteKind kind, cast::Member&, const values::Datum& spanHolder) {
    // A sprite is built on a span, so a holder without one yields void before anything is
    // allocated.
    if (spanOf(spanHolder) == nullptr) return values::Datum();
    const bool withBehaviours = !movie_.makingReplacement_;
    switch (kind) {
    case cast::SpriteKind::Bitmap:
        return values::Datum(new BitmapSprite(movie_, spanHolder, withBehaviours), values::adoptRef);
    case cast::SpriteKind::Text:
        return values::Datum(new TextSprite(movie_, spanHolder, withBehaviours), values::adoptRef);
    case cast::SpriteKind::Sound:
        return values::Datum(new SoundSprite(movie_, spanHolder, withBehaviours), values::adoptRef);
    case cast::SpriteKind::Plain:
    // An unlisted kind falls back to the plain sprite object, so a valid span gives a sprite
    // whatever the kind.
    default:
        return values::Datum(new SpriteObject(movie_, spanHolder, withBehaviours), values::adoptRef);
    }
}

int32_t MovieCastHost::spriteChannel(const values::Datum& spriteRef) {
    const SpriteRef* ref = spriteRefOf(spriteRef);
    return ref != nullptr ? ref->channel() : 0;
}

} // namespace kestrel::engine
