/*
 * Registers the engine-wide event tags in the tag table, keyed by tag name. Each entry is a lambda
 * that holds the engine by reference, so the engine must outlive the table. Setters store a copy
 * of the whole tag block in an engine slot, and the del forms store an empty block or remove the
 * entry. The ten mode-change pairs come from kGlobalTags, while keys, window buttons, screen
 * direction and finish handlers are written out one by one. Assigning into `built` replaces any
 * handler already registered under the same name. Every lambda ignores its bool argument.
 */
#include "script/EventHandlerTags.h"

#include <string>

#include "script/WindowsNumbers.h"

namespace selvane {

namespace {

// Reads an attribute as a base-10 integer; a missing attribute gives 0, so setonpush without a key
// attribute binds key 0.
int number(const CScriptBlock& block, std::string_view name) {
    const std::string* value = block.find(name);
    return value ? strtolWindows(*value, 10) : 0;
}

// One pair of tag names that set and clear the same global handler slot.
struct GlobalTag {
    std::string_view on, off;
    CSelvane::GlobalHandler which;
};
constexpr GlobalTag kGlobalTags[] = {
    {"setonautomodein", "delonautomodein", CSelvane::kAutoModeIn},
    {"setonautomodeout", "delonautomodeout", CSelvane::kAutoModeOut},
    {"setoncommandskipin", "deloncommandskipin", CSelvane::kCommandSkipIn},
    {"setoncommandskipout", "deloncommandskipout", CSelvane::kCommandSkipOut},
    {"setoncontrolskipin", "deloncontrolskipin", CSelvane::kControlSkipIn},
    {"setoncontrolskipout", "deloncontrolskipout", CSelvane::kControlSkipOut},
    {"setonhidein", "delonhidein", CSelvane::kHideIn},
    {"setonhideout", "delonhideout", CSelvane::kHideOut},
    {"setonbacklogin", "delonbacklogin", CSelvane::kBacklogIn},
    {"setonbacklogout", "delonbacklogout", CSelvane::kBacklogOut},
};

}  // namespace

void addEventHandlerTags(CSelvane& engine, std::map<std::string_view, CSelvane::TagHandler>& built) {
    for (const GlobalTag& tag : kGlobalTags) {
        // Both lambdas capture the slot by value and the engine by reference, so each tag keeps
        // its own slot after the loop ends.
        const CSelvane::GlobalHandler which = tag.which;
        built[tag.on] = [&engine, which](const CScriptBlock& block, bool) { engine.globalHandler(which) = block; };
        built[tag.off] = [&engine, which](const CScriptBlock&, bool) { engine.globalHandler(which) = CScriptBlock{}; };
    }

    built["setonpush"] = [&engine](const CScriptBlock& block, bool) {
        const std::string* repeat = block.find("keyrepeat");
        // Key repeat is on for any keyrepeat value other than "0", including an empty value; a
        // missing attribute means off.
        engine.setKeyHandler(number(block, "key"), {block, repeat && *repeat != "0"});
    };
    built["delonpush"] = [&engine](const CScriptBlock& block, bool) { engine.removeKeyHandler(number(block, "key")); };

    // Without a button the handler answers every reason that has none of
    // its own.
    built["setonwindowbutton"] = [&engine](const CScriptBlock& block, bool) {
        if (block.has("button")) engine.windowButtonHandler(number(block, "button")) = block;
        else engine.defaultWindowButtonHandler() = block;
    };
    built["delonwindowbutton"] = [&engine](const CScriptBlock& block, bool) {
        // With a button attribute, only that reason's handler is cleared, by storing an empty
        // block; the default handler is left unchanged.
        if (block.has("button")) engine.windowButtonHandler(number(block, "button")) = CScriptBlock{};
        else engine.defaultWindowButtonHandler() = CScriptBlock{};
    };

    built["setondirchg"] = [&engine](const CScriptBlock& block, bool) { engine.screenDirectionHandler() = block; };
    built["delondirchg"] = [&engine](const CScriptBlock&, bool) { engine.screenDirectionHandler() = CScriptBlock{}; };

    built["setonvideofinish"] = [&engine](const CScriptBlock& block, bool) {
        // The handler is filed under the tag's id attribute, so delonvideofinish must give the
        // same id to remove this entry.
        engine.videoFinishHandlers().set(block.get("id"), block);
    };
    built["delonvideofinish"] = [&engine](const CScriptBlock& block, bool) {
        engine.videoFinishHandlers().remove(block.get("id"));
    };
    built["setonsoundfinish"] = [&engine](const CScriptBlock& block, bool) {
        engine.soundFinishHandlers().set(block.get("id"), block);
    };
    built["delonsoundfinish"] = [&engine](const CScriptBlock& block, bool) {
        engine.soundFinishHandlers().remove(block.get("id"));
    };
}

}  // namespace selvane
