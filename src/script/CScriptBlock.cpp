#include "script/CScriptBlock.h"

namespace selvane {

const std::string* CScriptBlock::find(std::string_view name) const {
    const auto found = m_attributes.find(name);
    return found == m_attributes.end() ? nullptr : &found->second;
}

std::string CScriptBlock::get(std::string_view name) const {
    const std::string* value = find(name);
    return value ? *value : std::string();
}

void CScriptBlock::set(std::string_view name, std::string value) {
    const auto found = m_attributes.find(name);
    if (found != m_attributes.end()) {
        found->second = std::move(value);
    } else {
        m_attributes.emplace(std::string(name), std::move(value));
    }
}

}  // namespace selvane
