#include "platform/sdl/SdlWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/sdl/SdlKeys.h"
#include "platform/sdl/SdlSystemWindow.h"

namespace kestrel::platform {

namespace {

constexpr PixelRect kWholeScreen{0, 0, kScreenWidth, kScreenHeight};
// How often a moving pad pointer is moved on while nothing else wakes the loop.
constexpr int32_t kPadPointerStepMs = 16;

// Room left for the window's title bar and frame when its size is chosen from
// the desktop's usable area.
constexpr int32_t kDecorationAllowance = 64;
constexpr int32_t kSideAllowance = 16;

bool isLetter(const DesktopKey& key) { return key.plainChar >= 'a' && key.plainChar <= 'z'; }

// F11 and Alt+Enter switch fullscreen on and off; the game never sees them.
bool isFullscreenKey(const SDL_Keysym& key) {
    const bool alt = (key.mod & KMOD_ALT) != 0;
    return key.sym == SDLK_F11 || (alt && (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER));
}

bool isFullscreen(SDL_Window* window) { return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0; }

} // namespace

std::unique_ptr<SdlWindow> SdlWindow::create(const SdlWindowOptions& options, std::string& error) {
    auto w = std::make_unique<SdlWindow>(Token{}, options.displayFormat);
    // The pen is the mouse or the first finger; neither should pretend to be the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    prepareSystemVideo();
    // SDL never sleeps in a page on its own: the page's waits are the browser's.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("no display: ") + SDL_GetError();
        return nullptr;
    }
    w->videoStarted_ = true;
    w->gamepad_ = std::make_unique<SdlGamepad>();

    // The room the desktop has for the window's inside; none known: 0 x 0.
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {};
    const int32_t roomWidth = usable.w - kSideAllowance;
    const int32_t roomHeight = usable.h - kDecorationAllowance;
    int32_t scale = options.scale;
#ifdef __EMSCRIPTEN__
    // The page scales the canvas with sharp pixels; the canvas keeps the screen's own size.
    scale = 1;
#endif
    if (scale <= 0) scale = usable.w > 0 ? fittingScale(usable.w, roomHeight) : 1;
    w->scale_ = scale;
#ifdef __EMSCRIPTEN__
    const bool remembered = false; // the page decides the canvas's size on screen
    Uint32 flags = SDL_WINDOW_HIDDEN;
    const char* title = nullptr; // the page keeps its own title, the game's name
#else
    // A remembered size is made to fit the desktop it opens on now, and not
    // used when the desktop's size is not known.
    const bool remembered = options.scale <= 0 && options.width > 0 && options.height > 0 && usable.w > 0;
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    const char* title = options.title.c_str();
#endif
    const WindowPlacement fitted =
        fittedToDesktop({options.width, options.height, options.fullscreen}, roomWidth, roomHeight);
    w->windowedWidth_ = remembered ? fitted.width : kScreenWidth * scale;
    w->windowedHeight_ = remembered ? fitted.height : kScreenHeight * scale;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w->openedWith_ = {w->windowedWidth_, w->windowedHeight_, options.fullscreen};
    w->window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w->windowedWidth_,
                                  w->windowedHeight_, flags);
    if (w->window_ == nullptr) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
#ifndef __EMSCRIPTEN__ // a page draws on its canvas itself (PageCanvas)
    w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_ACCELERATED);
    if (w->renderer_ == nullptr) w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
    if (w->renderer_ == nullptr) {
        error = std::string("cannot draw in the window: ") + SDL_GetError();
        return nullptr;
    }
    const Uint32 format = options.displayFormat == kDisplayFormat32 ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB565;
    w->texture_ = SDL_CreateTexture(w->renderer_, format, SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
    if (w->texture_ == nullptr) {
        error = std::string("cannot make the screen texture: ") + SDL_GetError();
        return nullptr;
    }
    // The alpha byte of 32-bit pixels is not shown.
    SDL_SetTextureBlendMode(w->texture_, SDL_BLENDMODE_NONE);
#else
    SDL_AddEventWatch(&SdlWindow::watchEvent, w.get());
#endif
    // Characters come from the key table, not from SDL's text input: with its
    // events off, key presses do not go through an input method either.
    SDL_StopTextInput();
    SDL_EventState(SDL_TEXTINPUT, SDL_DISABLE);
    SDL_EventState(SDL_TEXTEDITING, SDL_DISABLE);
    w->showScreen(kWholeScreen);
    return w;
}

SdlWindow::~SdlWindow() {
#ifdef __EMSCRIPTEN__
    SDL_DelEventWatch(&SdlWindow::watchEvent, this);
#endif
    gamepad_.reset();
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    // The last SDL user also releases what SDL keeps for the whole process
    // (its message-bus connection among them).
    if (SDL_WasInit(0) == 0) SDL_Quit();
}

MessageBoxAnswer SdlWindow::messageBox(std::string_view caption, std::string_view text, MessageBoxButtons buttons) {
    const std::string title(caption);
    std::string message;
    for (const char c : text)
        if (c != '\r') message += c;
    SDL_MessageBoxButtonData okButton{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                                      0, "OK"};
    SDL_MessageBoxButtonData yesNo[] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
                                        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 2, "No"}};
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.window = window_;
    data.title = title.c_str();
    data.message = message.c_str();
    if (buttons == MessageBoxButtons::Ok) {
        data.numbuttons = 1;
        data.buttons = &okButton;
    } else {
        data.numbuttons = 2;
        data.buttons = yesNo;
    }
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        // No way to ask: say so on stderr and take the safe answer.
        SDL_Log("%s: %s", title.c_str(), message.c_str());
        pressed = buttons == MessageBoxButtons::Ok ? 0 : 2;
    }
    if (buttons == MessageBoxButtons::Ok) return MessageBoxAnswer::Ok;
    return pressed == 1 ? MessageBoxAnswer::Yes : MessageBoxAnswer::No;
}

void SdlWindow::show() {
    SDL_ShowWindow(window_);
    render();
}

void SdlWindow::raise() {
    SDL_RestoreWindow(window_);
    SDL_RaiseWindow(window_);
}

void SdlWindow::toggleFullscreen() {
    if (isFullscreen(window_)) {
        SDL_SetWindowFullscreen(window_, 0);
        SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
    } else {
        SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    render();
    invalidate(kWholeScreen);
}

WindowPlacement SdlWindow::placement() const {
    WindowPlacement p{windowedWidth_, windowedHeight_, isFullscreen(window_)};
    if (!p.fullscreen) SDL_GetWindowSize(window_, &p.width, &p.height);
    return p;
}

void SdlWindow::sleepMs(int32_t ms) {
#ifdef __EMSCRIPTEN__
    // Only a handler's wait sleeps in a page (the loop's own waits are the
    // browser's): the page goes back to the browser meanwhile, to paint and take
    // input, and the handler's stack is put back afterwards.
    emscripten_sleep(static_cast<unsigned>(ms));
#else
    SDL_Delay(static_cast<Uint32>(ms));
#endif
}

#ifdef __EMSCRIPTEN__
int SdlWindow::watchEvent(void* window, SDL_Event*) {
    const auto& arrived = static_cast<SdlWindow*>(window)->eventArrived_;
    if (arrived) arrived();
    return 1;
}
#endif

int32_t SdlWindow::waitLimitMs(int32_t timeoutMs) const {
    return gamepad_->pointer().moving() ? std::min(timeoutMs, kPadPointerStepMs) : timeoutMs;
}

void SdlWindow::waitMessage(int32_t timeoutMs) {
#ifdef __EMSCRIPTEN__
    // In a page the browser waits between the rounds (the page's input
    // arrives meanwhile); a round never waits here.
    (void)timeoutMs;
#else
    if (messageWaiting()) return;
    // The thread sleeps in the window system's wait, which pumps the events
    // that came meanwhile into SDL's queue and leaves them there for pumpInput.
    SDL_WaitEventTimeout(nullptr, waitLimitMs(timeoutMs));
    pumped_ = true;
#endif
}

void SdlWindow::pumpInput() {
    const bool pointerWasShown = gamepad_->pointer().inUse();
    std::vector<WindowMessage> fromPad;
    const uint32_t now = SDL_GetTicks();
    gamepad_->pointer().advance(static_cast<int32_t>(now - padMovedAtMs_), fromPad);
    padMovedAtMs_ = now;
    // Right after a wait the queue holds what arrived; pumping again would
    // only ask the window system a second time.
    if (!pumped_) SDL_PumpEvents();
    pumped_ = false;
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        if (!gamepad_->handle(event, fromPad)) translate(event);
    deliverPadInput(fromPad, pointerWasShown);
}

void SdlWindow::deliverPadInput(const std::vector<WindowMessage>& fromPad, bool pointerWasShown) {
    for (const WindowMessage& m : fromPad)
        queueInput(m);
    // The pointer is drawn over the window's picture: show it where it is now.
    if (!fromPad.empty() || gamepad_->pointer().inUse() != pointerWasShown) render();
}

void SdlWindow::postPen(MessageKind kind, int32_t windowX, int32_t windowY) {
    int ww = 0;
    int wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    WindowMessage m;
    m.kind = kind;
    windowToScreen(screenViewport(ww, wh), windowX, windowY, m.x, m.y);
    queueInput(m);
}

void SdlWindow::translate(const SDL_Event& event) {
    WindowMessage m;
    switch (event.type) {
    case SDL_QUIT:
        // The window's close button (and an interrupt from the terminal) is the quit button.
        m.kind = MessageKind::QuitButton;
        queueInput(m);
        break;
    case SDL_APP_LOWMEMORY:
        m.kind = MessageKind::LowMemory;
        queueInput(m);
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
#ifdef __EMSCRIPTEN__
        // In a page, the background is a hidden page (another tab, a locked
        // phone); focus moves whenever another part of the browser is touched.
        case SDL_WINDOWEVENT_SHOWN:
#else
        case SDL_WINDOWEVENT_FOCUS_GAINED:
#endif
            if (!focused_) {
                focused_ = true;
                m.kind = MessageKind::SetFocus;
                queueInput(m);
            }
            break;
#ifdef __EMSCRIPTEN__
        case SDL_WINDOWEVENT_HIDDEN:
#else
        case SDL_WINDOWEVENT_FOCUS_LOST:
#endif
            if (focused_) {
                focused_ = false;
                m.kind = MessageKind::KillFocus;
                queueInput(m);
            }
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // Show what the screen holds now (bars included) and have the
            // stage presented again.
            render();
            invalidate(kWholeScreen);
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN: {
        const SDL_Keymod mods = static_cast<SDL_Keymod>(event.key.keysym.mod);
        if (event.key.keysym.sym == SDLK_q && (mods & KMOD_CTRL) != 0) {
            if (event.key.repeat == 0) {
                m.kind = MessageKind::QuitButton;
                queueInput(m);
            }
            break;
        }
        if (isFullscreenKey(event.key.keysym)) {
            if (event.key.repeat == 0) toggleFullscreen();
            break;
        }
        const DesktopKey* key = desktopKeyForSdl(event.key.keysym.sym);
        if (key == nullptr) break;
        m.kind = MessageKind::KeyDown;
        m.key = key->virtualKey;
        m.extended = key->extended;
        queueInput(m);
        // The character the key types, as the device's keyboard layer makes
        // it; combinations with Ctrl or Alt type none.
        if ((mods & (KMOD_CTRL | KMOD_ALT)) == 0) {
            bool shift = (mods & KMOD_SHIFT) != 0;
            if (isLetter(*key) && (mods & KMOD_CAPS) != 0) shift = !shift;
            if (const uint8_t c = typedChar(*key, shift); c != 0) {
                m.kind = MessageKind::Char;
                m.key = c;
                queueInput(m);
            }
        }
        break;
    }
    case SDL_KEYUP: {
        if (isFullscreenKey(event.key.keysym)) break;
        const DesktopKey* key = desktopKeyForSdl(event.key.keysym.sym);
        if (key == nullptr) break;
        m.kind = MessageKind::KeyUp;
        m.key = key->virtualKey;
        m.extended = key->extended;
        queueInput(m);
        break;
    }
    case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID) {
            gamepad_->pointer().hide(); // the mouse is the stylus now
            postPen(MessageKind::PenMove, event.motion.x, event.motion.y);
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT) {
            postPen(event.type == SDL_MOUSEBUTTONDOWN ? MessageKind::PenDown : MessageKind::PenUp, event.button.x,
                    event.button.y);
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        const int64_t finger = static_cast<int64_t>(event.tfinger.fingerId);
        if (event.type == SDL_FINGERDOWN && fingerId_ == -1) fingerId_ = finger;
        if (finger != fingerId_) break;
        int ww = 0;
        int wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        const auto wx = static_cast<int32_t>(event.tfinger.x * static_cast<float>(ww));
        const auto wy = static_cast<int32_t>(event.tfinger.y * static_cast<float>(wh));
        if (event.type == SDL_FINGERDOWN) {
            postPen(MessageKind::PenDown, wx, wy);
        } else if (event.type == SDL_FINGERMOTION) {
            postPen(MessageKind::PenMove, wx, wy);
        } else {
            postPen(MessageKind::PenUp, wx, wy);
            fingerId_ = -1;
        }
        break;
    }
    default:
        break;
    }
}

void SdlWindow::showScreen(const PixelRect& changed) {
#ifdef __EMSCRIPTEN__
    // The canvas is the screen's own size: the pointer is drawn in screen pixels.
    canvas_.show(screen(), changed, padPointerShape({0, 0, kScreenWidth, kScreenHeight}, gamepad_->pointer()));
    ++framesShown_;
#else
    // The changed rectangle goes to the texture straight from the screen
    // memory: a locked texture would be one more copy (the renderer's staging
    // memory, then the texture).
    const SDL_Rect area{changed.left, changed.top, changed.right - changed.left, changed.bottom - changed.top};
    const FrameBuffer& s = screen();
    SDL_UpdateTexture(texture_, &area,
                      s.pixels + static_cast<ptrdiff_t>(changed.top) * s.yPitchBytes +
                          static_cast<ptrdiff_t>(changed.left) * s.xPitchBytes,
                      s.yPitchBytes);
    render();
#endif
}

void SdlWindow::render() {
#ifdef __EMSCRIPTEN__
    showScreen(kWholeScreen);
#else
    int ow = 0;
    int oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    const Viewport v = screenViewport(ow, oh);
    const SDL_Rect target{v.x, v.y, v.width, v.height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    drawPadPointer(renderer_, v, gamepad_->pointer());
    SDL_RenderPresent(renderer_);
    ++framesShown_;
#endif
}

} // namespace kestrel::platform
