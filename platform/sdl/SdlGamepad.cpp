/*
 * Feeds the events of all open game controllers into one shared pointer, which appends the
 * resulting window messages to the caller's list. Separately, the pointer's state and the viewport
 * give a cross with an outline in window pixels, computed apart from the drawing so that another
 * renderer can use the same shape.
 */
#include "platform/sdl/SdlGamepad.h"

#include <SDL.h>

#include <algorithm>
#include <optional>

namespace kestrel::platform {

namespace {

std::optional<PadControl> controlOfButton(Uint8 button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        return PadControl::South;
    case SDL_CONTROLLER_BUTTON_START:
        return PadControl::Start;
    case SDL_CONTROLLER_BUTTON_BACK:
        return PadControl::Back;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return PadControl::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return PadControl::Right;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return PadControl::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return PadControl::Down;
    default:
        return std::nullopt;
    }
}

} // namespace

// When this fails, started_ stays false and the destructor leaves the subsystem alone.
SdlGamepad::SdlGamepad() { started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0; }

// Pads are closed while the subsystem still runs; quitting comes last.
SdlGamepad::~SdlGamepad() {
    for (SDL_GameController* pad : open_)
        SDL_GameControllerClose(pad);
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool SdlGamepad::handle(const SDL_Event& event, std::vector<WindowMessage>& out) {
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        // Pads already plugged in at the start arrive here too.
        if (SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which)) open_.push_back(pad);
        return true;
    case SDL_CONTROLLERDEVICEREMOVED: {
        // Here the event carries an instance id, whereas the added event carries a device index.
        // The lookup gives null for a pad that is not open.
        SDL_GameController* pad = SDL_GameControllerFromInstanceID(event.cdevice.which);
        if (const auto it = std::find(open_.begin(), open_.end(), pad); pad != nullptr && it != open_.end()) {
            SDL_GameControllerClose(pad);
            open_.erase(it);
        }
        // The pads share the pointer, so it is released only when none is left.
        if (open_.empty()) pointer_.release(out);
        return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
        // The axis runs from -32768 to 32767, so the lowest value would come out just below -1
        // without the clamp.
        const float value = std::max(-1.0f, static_cast<float>(event.caxis.value) / 32767.0f);
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) pointer_.apply({PadControl::StickX, value}, out);
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) pointer_.apply({PadControl::StickY, value}, out);
        return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (const auto control = controlOfButton(event.cbutton.button))
            pointer_.apply({*control, event.type == SDL_CONTROLLERBUTTONDOWN ? 1.0f : 0.0f}, out);
        // Buttons without a control are still reported as handled, but change nothing.
        return true;
    default:
        return false;
    }
}

std::optional<PadPointerShape> padPointerShape(const Viewport& viewport, const GamepadPointer& pointer) {
    if (!pointer.inUse() || viewport.width <= 0) return std::nullopt;
    // The middle of the pointer's screen pixel, in window pixels.
    const int32_t cx = viewport.x + (2 * pointer.x() + 1) * viewport.width / (2 * kScreenWidth);
    // Doubling keeps the half pixel in whole numbers: in a viewport twice the screen's height, y =
    // 10 gives 21 * 2 / 2 = 21 below the viewport's top.
    const int32_t cy = viewport.y + (2 * pointer.y() + 1) * viewport.height / (2 * kScreenHeight);
    // One screen pixel in window pixels, at least 1 so that the cross survives a viewport narrower
    // than the screen. At three times the screen's width the unit is 3, the arm 15, and each bar
    // 30 long and 6 thick.
    const int32_t unit = std::max(1, viewport.width / kScreenWidth);
    const int32_t arm = 5 * unit;
    const int32_t thick = unit;
    PadPointerShape shape;
    // Each outline bar reaches one window pixel beyond its cross bar on every side.
    shape.outline[0] = {cx - arm - 1, cy - thick - 1, cx + arm + 1, cy + thick + 1};
    shape.outline[1] = {cx - thick - 1, cy - arm - 1, cx + thick + 1, cy + arm + 1};
    shape.cross[0] = {cx - arm, cy - thick, cx + arm, cy + thick};
    shape.cross[1] = {cx - thick, cy - arm, cx + thick, cy + arm};
    shape.crossColour = pointer.penDown() ? 0xFFC800u : 0xFFFFFFu;
    return shape;
}

void drawPadPointer(SDL_Renderer* renderer, const Viewport& viewport, const GamepadPointer& pointer) {
    const auto shape = padPointerShape(viewport, pointer);
    if (!shape) return;
    const auto fill = [renderer](const PixelRect(&rects)[2], uint32_t rgb) {
        SDL_SetRenderDrawColor(renderer, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                               static_cast<Uint8>(rgb), 255);
        for (const PixelRect& r : rects) {
            // SDL takes a width and height where the shape holds edges.
            const SDL_Rect area{r.left, r.top, r.right - r.left, r.bottom - r.top};
            SDL_RenderFillRect(renderer, &area);
        }
    };
    // Both outline bars go down before the cross; otherwise they would cover it.
    fill(shape->outline, 0x000000u);
    fill(shape->cross, shape->crossColour);
}

} // namespace kestrel::platform
