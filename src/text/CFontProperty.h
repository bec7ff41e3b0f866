#pragma once

#include <map>
#include <string>
#include <string_view>

#include "save/ISerializable.h"
#include "text/TextProperty.h"

namespace selvane {

using FontAttributes = std::map<std::string, std::string, std::less<>>;

// A text property plus the overflow rule of its message layer, as the font
// tags, the font stacks and save data hold it.
class CFontProperty : public CTextProperty, public ISerializable {
public:
    // What the message display does with a block that finds no room: 0
    // waits for a click and continues on a new page, anything else drops it.
    std::int32_t overflow = 0;

    // Stores every attribute the table of font attributes names; absent ones
    // keep their values, unknown words of layermode/align leave them.
    void apply(const FontAttributes& attributes);
    // The property as the text of one `font` tag (what the current-font
    // variable reads).
    std::string toTagText() const;

    // Written under fixed field numbers: the stored form is part of save files.
    void serialize(CSerializer& serializer) const override;
    void deserialize(CSerializer& serializer) override;

    bool operator==(const CFontProperty& other) const {
        return static_cast<const CTextProperty&>(*this) == other && overflow == other.overflow;
    }
};

// The style word: cleared, then each comma-separated known name ORs its bits.
std::uint32_t parseTextStyle(std::string_view text);

}  // namespace selvane
