#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "script/CVariant.h"

namespace selvane {

// Named script values (case-sensitive byte-string names).
class CVariables {
public:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    using Map = std::unordered_map<std::string, CVariant, NameHash, std::equal_to<>>;

    CVariables() = default;
    CVariables(const CVariables&) = delete;
    CVariables& operator=(const CVariables&) = delete;
    virtual ~CVariables() = default;

    // The variable, or nullptr. The pointer stays valid until it is removed.
    virtual CVariant* find(std::string_view name);
    virtual std::int32_t getInt(std::string_view name);
    virtual std::string getString(std::string_view name);
    // Create the variable when absent. Always false (no failure).
    virtual bool setInt(std::string_view name, std::int32_t value);
    virtual bool setString(std::string_view name, std::string_view value);
    // An exact match is removed; without one, every variable named
    // name + "." + anything; the empty name removes everything.
    virtual void remove(std::string_view name);

    const Map& variables() const { return m_variables; }

protected:
    // remove() with a filter: `keep` spares names when everything is removed.
    // Returns true when a removed name started with `watchPrefix`.
    bool removeNames(std::string_view name, const std::function<bool(std::string_view)>& keep,
                     std::string_view watchPrefix);
    CVariant& create(std::string_view name);

    Map m_variables;
};

}  // namespace selvane
