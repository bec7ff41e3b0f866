#pragma once

#include <map>
#include <string>
#include <string_view>

#include "script/CScriptBlock.h"

namespace selvane {

// Handlers for the end of something the script started under an id: a video
// layer (setonvideofinish) or a sound effect (setonsoundfinish). Keyed by the
// id text exactly as the tag gave it (the effect ids of the sound tags are
// text, the empty id included). A handler stays until its delon tag or a
// reset: an effect started again under the same id finishes into the same
// handler. A save writes each table as its (id, block) pairs in id order.
class CFinishHandlers {
public:
    using Table = std::map<std::string, CScriptBlock, std::less<>>;

    void set(std::string id, CScriptBlock handler) { m_handlers[std::move(id)] = std::move(handler); }
    void remove(std::string_view id) {
        if (const auto it = m_handlers.find(id); it != m_handlers.end()) m_handlers.erase(it);
    }
    const CScriptBlock* find(std::string_view id) const {
        const auto it = m_handlers.find(id);
        return it == m_handlers.end() ? nullptr : &it->second;
    }
    const Table& table() const { return m_handlers; }
    void clear() { m_handlers.clear(); }

private:
    Table m_handlers;
};

}  // namespace selvane
