#pragma once

namespace selvane {

class CSerializer;

// An object that writes its fields into a serializer and reads them back.
// `deserialize` must leave every field the stream lacks at its current value.
class ISerializable {
public:
    virtual ~ISerializable() = default;
    virtual void serialize(CSerializer& serializer) const = 0;
    virtual void deserialize(CSerializer& serializer) = 0;
};

}  // namespace selvane
