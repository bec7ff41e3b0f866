#pragma once

#include <any>
#include <memory>
#include <vector>

namespace selvane {

class CSerializer;

// Writes and reads values of dynamic type held in a std::any. The serializer
// asks the registered extensions in registration order; the first that
// recognises the held type handles it.
class ISerializerExtension {
public:
    virtual ~ISerializerExtension() = default;
    // Writes `value` and returns true when its type is recognised; must write
    // nothing otherwise.
    virtual bool write(CSerializer& serializer, const std::any& value) = 0;
    // Reads into `value` (which holds a value of the expected type) and
    // returns true when its type is recognised.
    virtual bool read(CSerializer& serializer, std::any& value) = 0;
};

// The process-wide list of extensions (thread-safe).
void registerSerializerExtension(std::shared_ptr<ISerializerExtension> extension);
void unregisterSerializerExtension(const std::shared_ptr<ISerializerExtension>& extension);
std::vector<std::shared_ptr<ISerializerExtension>> serializerExtensions();

}  // namespace selvane
