#pragma once

#include <map>
#include <string>
#include <string_view>

#include "save/ISerializable.h"

namespace selvane {

// One parsed tag: its name, its attributes ordered by name in byte order, and
// the source line current when the parser completed it. Text becomes a block
// named "print" whose "data" attribute holds the text.
//
// Saved as tag 2 the line, tag 3 the name, tag 4 the attributes. Older
// engines also wrote tag 1, a block kind: kind 0 was a text block whose text
// sat in the name, so such a block reads back as "print" with that "data".
class CScriptBlock : public ISerializable {
public:
    using Attributes = std::map<std::string, std::string, std::less<>>;

    CScriptBlock() = default;
    CScriptBlock(std::string name, Attributes attributes, int line)
        : m_name(std::move(name)), m_attributes(std::move(attributes)), m_line(line) {}

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    const Attributes& attributes() const { return m_attributes; }
    Attributes& attributes() { return m_attributes; }
    // The value, or nullptr when the attribute is absent.
    const std::string* find(std::string_view name) const;
    // The value, or "" when the attribute is absent.
    std::string get(std::string_view name) const;
    bool has(std::string_view name) const { return find(name) != nullptr; }
    // Adds the attribute or replaces its value.
    void set(std::string_view name, std::string value);

    int line() const { return m_line; }
    void setLine(int line) { m_line = line; }

    // Where a block inserted by the engine (negative line) came from; empty
    // for blocks read from a scenario file.
    const std::string& sourceName() const { return m_sourceName; }
    void setSourceName(std::string name) { m_sourceName = std::move(name); }

    void serialize(CSerializer& serializer) const override;
    void deserialize(CSerializer& serializer) override;

    bool operator==(const CScriptBlock& other) const {
        return m_name == other.m_name && m_attributes == other.m_attributes && m_line == other.m_line;
    }

private:
    std::string m_name;
    Attributes m_attributes;
    int m_line = 0;
    std::string m_sourceName;
};

}  // namespace selvane
