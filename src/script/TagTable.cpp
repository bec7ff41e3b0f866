#include "script/TagTable.h"

#include <algorithm>
#include <array>

namespace selvane {

const std::array<std::string_view, 149> kTagNames = {
    "\vgoto", "tag", "stop", "jump", "call", "return", "exit", "lua", "calllua", "callnative", "debug",
    "debugprint", "debugreload", "dialog", "caption", "statusbar", "openbrowser", "keyconfig", "mouse",
    "rclick", "avoid", "autosave", "save", "load", "unison", "reset", "slider", "uidel", "@", "wait",
    "print", "rt", "rp", "scein", "sceout", "fontdefault", "fontinit", "font", "/font", "scetween",
    "prohibit", "indent", "wordparts", "ruby", "/ruby", "link", "/link", "linkreset", "linkenable",
    "linkdisable", "chgmsg", "/chgmsg", "backloglayer", "writebacklog", "glyph", "ime", "automode", "skip",
    "alreadyread", "hide", "backlog", "exec", "lyc", "lydel", "lyrename", "lyprop", "lyevent", "lydrag",
    "lyedit", "lysave", "lytween", "lytweendel", "tweenset", "/tweenset", "anime", "animedel",
    "setonclick", "setonrollover", "setonrollout", "setondragin", "setondrag", "setondragout", "setonpush",
    "setonautomodein", "setonautomodeout", "setoncommandskipin", "setoncommandskipout",
    "setoncontrolskipin", "setoncontrolskipout", "setonhidein", "setonhideout", "setonbacklogin",
    "setonbacklogout", "setonwindowbutton", "setondirchg", "setonvideofinish", "setonsoundfinish",
    "delonclick", "delonrollover", "delonrollout", "delondragin", "delondrag", "delondragout", "delonpush",
    "delonautomodein", "delonautomodeout", "deloncommandskipin", "deloncommandskipout",
    "deloncontrolskipin", "deloncontrolskipout", "delonhidein", "delonhideout", "delonbacklogin",
    "delonbacklogout", "delonwindowbutton", "delondirchg", "delonvideofinish", "delonsoundfinish", "flip",
    "trans", "takess", "savess", "splay", "sfadein", "sfadeout", "sstop", "sxfade", "sfade", "span",
    "seplay", "sefadein", "sefadeout", "sestop", "sefade", "sepan", "voice", "/voice", "video", "vibrate",
    "var", "if", "elseif", "loop", "file", "httpget", "httppost", "trophy", "macroadd", "macrodel",
};

namespace {

// Registered, but their owners are not built yet: they report
// "未実装のタグです。". A name leaves this list when its handler lands
// (every tag of the table has one now).
constexpr std::array<std::string_view, 0> kUnbuiltTags{};

// Served by the display tree: the window registers them over the unbuilt
// handler when the engine has a display (an engine without one, as in
// logic-only tests, reports them like unbuilt tags).
constexpr std::string_view kDisplayTags[] = {
    "lyc", "lydel", "lyrename", "lyprop", "lydrag", "lyedit", "lysave", "lytween", "lytweendel", "tweenset",
    "/tweenset", "flip", "takess", "savess", "trans", "video",
    "lyevent", "setonclick", "setonrollover", "setonrollout", "setondragin", "setondrag", "setondragout",
    "delonclick", "delonrollover", "delonrollout", "delondragin", "delondrag", "delondragout",
    "anime", "animedel", "slider", "uidel",
};

// Served by the other subsystems the window builds (sound, the network's
// HTTP requests, …): registered over the unbuilt handler in the same way.
constexpr std::string_view kSubsystemTags[] = {
    "splay", "sfadein", "sfadeout", "sstop", "sxfade", "sfade", "span", "seplay",
    "sefadein", "sefadeout", "sestop", "sefade", "sepan", "voice", "/voice", "httpget", "httppost", "calllua",
    "unison", "dialog", "caption", "openbrowser", "ime",
};

// Served by the message display, which the window registers over the
// unbuilt handler like the display tags.
constexpr std::string_view kMessageTags[] = {
    "print", "rt", "rp", "scein", "sceout", "scetween", "chgmsg", "/chgmsg", "glyph", "font", "/font",
    "fontinit", "fontdefault", "prohibit", "indent", "wordparts", "ruby", "/ruby", "link", "/link", "linkreset",
    "linkenable", "linkdisable", "backlog", "writebacklog", "backloglayer",
};

constexpr std::string_view kIgnoredTags[] = {"statusbar", "vibrate", "trophy"};

template <typename Names> bool contains(const Names& names, std::string_view name) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

}  // namespace

bool isIgnoredTag(std::string_view name) { return contains(kIgnoredTags, name); }

bool isUnbuiltTag(std::string_view name) { return contains(kUnbuiltTags, name); }

bool isDisplayTag(std::string_view name) { return contains(kDisplayTags, name); }

bool isMessageTag(std::string_view name) { return contains(kMessageTags, name); }
bool isSubsystemTag(std::string_view name) { return contains(kSubsystemTags, name); }

}  // namespace selvane
