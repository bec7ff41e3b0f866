#include "script/CScriptBlock.h"

#include "save/CSerializer.h"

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

void CScriptBlock::serialize(CSerializer& serializer) const {
    serializer.put(2, static_cast<std::int32_t>(m_line));
    serializer.put(3, m_name);
    serializer.put(4, std::map<std::string, std::string>(m_attributes.begin(), m_attributes.end()));
}

void CScriptBlock::deserialize(CSerializer& serializer) {
    std::int32_t line = m_line;
    if (!serializer.get(2, line)) m_line = line;
    serializer.get(3, m_name);
    std::map<std::string, std::string> attributes;
    if (!serializer.get(4, attributes)) m_attributes = Attributes(attributes.begin(), attributes.end());
    std::int32_t kind = -1;
    if (!serializer.get(1, kind) && kind == 0) {
        m_attributes.insert_or_assign("data", std::move(m_name));
        m_name = "print";
    }
}

}  // namespace selvane
