#pragma once

#include <array>
#include <string_view>

namespace selvane {

// Every tag name of the scenario language, in registration order. Names are
// compared exactly: "IF" is not "if" but a macro call.
extern const std::array<std::string_view, 149> kTagNames;

// The tags whose owners are not built yet. They stay registered (so they are
// never taken for macro calls) and report "未実装のタグです。". This is the
// one list of what is missing; a tag leaves it when its handler lands.
bool isUnbuiltTag(std::string_view name);
// Layer and tween tags, which an engine with a display gets from it.
bool isDisplayTag(std::string_view name);
// Message and text tags, which an engine with a message display gets from it.
bool isMessageTag(std::string_view name);
// Tags of the other subsystems the window builds (sound, the network, …).
bool isSubsystemTag(std::string_view name);

// Tags accepted and ignored for good.
bool isIgnoredTag(std::string_view name);

}  // namespace selvane
