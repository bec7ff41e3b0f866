/*
 * Reads look in the top local frame, then in the main store. Writes always go to the main store,
 * skip a value equal to the stored one, and raise the global-changed flag for "g." names. Frames
 * are separate stores owned by the deque and built with this store's encoding. Loading clears
 * every name except "g." and "s." ones, writes the saved text back through setString, and then
 * swaps in the loaded frames.
 */
#include "script/CSelvaneVariables.h"

#include "save/CSerializer.h"

namespace selvane {

namespace {
bool isSystem(std::string_view name) { return name.starts_with("s."); }
bool isGlobal(std::string_view name) { return name.starts_with("g."); }
bool isTemporary(std::string_view name) { return name.starts_with("t."); }
}  // namespace

CVariant* CSelvaneVariables::find(std::string_view name) {
    if (!m_frames.empty()) {
        // Only the newest frame is searched, so older frames stay hidden until popFrame removes
        // the ones above them.
        if (CVariant* local = m_frames.back()->CVariables::find(name)) return local;
    }
    return CVariables::find(name);
}

std::int32_t CSelvaneVariables::getInt(std::string_view name) {
    const CVariant* variable = find(name);
    return variable ? variable->toInt() : 0;
}

std::string CSelvaneVariables::getString(std::string_view name) {
    const CVariant* variable = find(name);
    return variable ? variable->toString() : std::string();
}

void CSelvaneVariables::noteWrite(std::string_view name) {
    if (isGlobal(name)) m_globalChanged = true;
}

bool CSelvaneVariables::setInt(std::string_view name, std::int32_t value) {
    // The comparison reads only the main store, so a local of the same name in the top frame
    // neither blocks the write nor receives it.
    if (const CVariant* existing = CVariables::find(name); existing && existing->equalsInt(value)) return false;
    noteWrite(name);
    create(name).setInt(value);
    return false;
}

bool CSelvaneVariables::setString(std::string_view name, std::string_view value) {
    if (const CVariant* existing = CVariables::find(name); existing && existing->toString() == value) return false;
    noteWrite(name);
    create(name).setString(value);
    return false;
}

void CSelvaneVariables::remove(std::string_view name) {
    // The empty name erases every variable except "s." ones; the flag is raised only when an
    // erased name starts with "g.".
    if (removeNames(name, isSystem, "g.")) m_globalChanged = true;
}

void CSelvaneVariables::clearForLoad() {
    for (auto at = m_variables.begin(); at != m_variables.end();) {
        // Temporaries and save-slot names are erased here, while local frames stay because
        // restoreSaveSlot replaces them right afterwards.
        at = (isGlobal(at->first) || isSystem(at->first)) ? std::next(at) : m_variables.erase(at);
    }
}

void CSelvaneVariables::pushFrame() {
    m_frames.push_back(std::make_unique<CSelvaneVariables>(encoding()));
}

void CSelvaneVariables::popFrame() {
    if (!m_frames.empty()) m_frames.pop_back();
}

CSelvaneVariables* CSelvaneVariables::topFrame() {
    return m_frames.empty() ? nullptr : m_frames.back().get();
}

std::map<std::string, std::string> CSelvaneVariables::saveSlotVariables() const {
    std::map<std::string, std::string> saved;
    for (const auto& [name, value] : m_variables) {
        if (!isGlobal(name) && !isSystem(name) && !isTemporary(name)) saved.emplace(name, value.toString());
    }
    return saved;
}

void CSelvaneVariables::restoreSaveSlot(const std::map<std::string, std::string>& variables,
                                        std::deque<std::unique_ptr<CSelvaneVariables>> frames) {
    clearForLoad();
    // Values come back as strings, so a variable saved from setInt is restored as its text form.
    for (const auto& [name, value] : variables) setString(name, value);
    m_frames = std::move(frames);
}

void CSelvaneVariables::serialize(CSerializer& serializer) const {
    serializer.put(1, saveSlotVariables());
    serializer.putObjects(2, m_frames);
}

void CSelvaneVariables::deserialize(CSerializer& serializer) {
    std::map<std::string, std::string> variables;
    serializer.get(1, variables);
    std::deque<std::unique_ptr<CSelvaneVariables>> frames;
    serializer.getObjects(2, frames);
    restoreSaveSlot(variables, std::move(frames));
}

}  // namespace selvane
