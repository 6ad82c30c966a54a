#include "platform/SingleInstance.h"

#include <string>

// In a browser the page keeps one copy of the game per site itself (another
// tab is offered to take the game over; web/page.js): the player's own claim
// always succeeds, and nothing ever asks it to come to the front.
namespace kestrel::platform {

SingleInstance::SingleInstance(std::string_view name) : name_(name) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::askFirstToRaise() { return false; }

bool SingleInstance::raiseRequested() { return false; }

std::string SingleInstance::nameFor(std::string_view title) { return "kestrel/" + std::string(title); }

} // namespace kestrel::platform
