#pragma once
// What the cast needs from the movie that owns it: the member table and the
// media container, the movie's flags and tick time, the sprites that show a
// member, and the classes that live above the cast (script objects, sprite
// objects). The movie implements this interface and registers itself with
// setCastHost(); members reach it through castHost(). Main thread only.
#include <cstdint>

#include "values/Datum.h"

namespace kestrel::cast {

class Member;
class MemberTable;
class MediaContainer;

// The sprite class that draws a kind of member.
enum class SpriteKind { Plain, Bitmap, Text, Sound };

class CastHost {
  public:
    virtual ~CastHost() = default;

    virtual MemberTable& memberTable() = 0;
    virtual MediaContainer& mediaContainer() = 0;
    // The clock time (ms) read at the start of the current tick.
    virtual int32_t tickTime() const = 0;
    // 16-bit member pictures are built in 5-6-5 when true, else in 5-5-5.
    virtual bool use565() const = 0;
    // The member's media changed: every sprite that shows it is redrawn over
    // its old and its new extent.
    virtual void memberChanged(Member& member) = 0;
    // The script object for the script member (number, castLib), or void.
    virtual values::Datum newScriptObject(int32_t number, int32_t castLib) = 0;
    // Turns a script instance (type code 113) that newScriptObject() gave into
    // the script object of `member`: type code 119 (script), and the
    // instance's own member field set to `member`.
    virtual void adoptScriptObject(const values::Datum& instance, Member& member) = 0;
    // A new sprite object of `kind` showing `member` for the score span held by
    // `spanHolder` (the span's count is raised for the sprite), or void.
    virtual values::Datum createSprite(SpriteKind kind, Member& member, const values::Datum& spanHolder) = 0;
    // The channel number named by a sprite reference (type code 110).
    virtual int32_t spriteChannel(const values::Datum& spriteRef) = 0;
};

// The registered host, or null (members then find no media and refresh nothing).
CastHost* castHost();

// Registers `host` (null: none). While a host is registered, the image and
// sound allocators call purgeMembers() when memory runs out.
void setCastHost(CastHost* host);

// Records the current tick time as the member's last use.
void touchMember(Member& member);

// Unloads members of the host's table, least recently used first, until
// `bytesWanted` bytes (by their size estimates) were released or no
// candidate is left. Nothing without a host.
void purgeMembers(int64_t bytesWanted);

} // namespace kestrel::cast
