#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace selvane {

// One script value: a 32-bit integer or a byte string, each readable as the
// other. The conversion is computed once and cached until the value changes.
class CVariant {
public:
    enum class Kind : std::uint8_t { Integer = 0, String = 1 };

    CVariant() = default;
    explicit CVariant(std::int32_t value) : m_int(value) {}
    explicit CVariant(std::string_view value) : m_kind(Kind::String), m_string(value) {}
    CVariant(const CVariant&) = default;
    CVariant& operator=(const CVariant&) = default;
    virtual ~CVariant() = default;

    // Decimal for an integer; the string itself for a string.
    virtual const std::string& toString() const;
    // Strings are read like Windows strtoul (base 16 after a leading "0x"),
    // the unsigned result taken as a 32-bit signed integer.
    virtual std::int32_t toInt() const;
    virtual void setString(std::string_view value);
    virtual void setInt(std::int32_t value);
    virtual bool isString() const { return m_kind == Kind::String; }
    // Integers; strings that are "0x"/"0X" and hex digits only, or an
    // optional '-' and decimal digits only (so "-" and "0x" are numeric,
    // "+5" and " 5" are not); the empty string is not.
    virtual bool isNumeric() const;
    virtual bool equalsInt(std::int32_t value) const { return isNumeric() && toInt() == value; }

    Kind kind() const { return m_kind; }

private:
    Kind m_kind = Kind::Integer;
    mutable bool m_cacheValid = false;
    mutable std::string m_string;
    mutable std::int32_t m_int = 0;
};

// The numeric test of CVariant::isNumeric for a byte string.
bool isNumericText(std::string_view text);

}  // namespace selvane
