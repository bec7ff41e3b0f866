/*
 * Writes and reads the key bindings for saves: serialize emits the tagged map role by role, and
 * deserialize reads into a local map and installs it only once every role has been read.
 */
#include "input/CSelvaneKeyConfig.h"

#include "save/CSerializer.h"

namespace selvane {

namespace {
constexpr std::uint32_t kBindingsTag = 1;
// A role costs at least its number and the count of its set.
constexpr std::size_t kSmallestRoleBytes = 8;
}  // namespace

void CSelvaneKeyConfig::serialize(CSerializer& serializer) const {
    serializer.mark(kBindingsTag);
    serializer.put(0, static_cast<std::uint32_t>(bindings().size()));
    for (const auto& [role, codes] : bindings()) {
        serializer.put(0, static_cast<std::int32_t>(role));
        const std::set<std::int32_t> values(codes.begin(), codes.end());
        serializer.put(0, values);
    }
}

void CSelvaneKeyConfig::deserialize(CSerializer& serializer) {
    if (serializer.mark(kBindingsTag)) return;
    std::uint32_t count = 0;
    // Each role needs at least 8 bytes, so a count the remaining bytes cannot hold is rejected
    // before anything is read; with 40 bytes left, at most 5 roles pass.
    if (serializer.get(0, count) || count > serializer.remaining() / kSmallestRoleBytes) return;
    Bindings read;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::int32_t role = 0;
        std::set<std::int32_t> codes;
        if (serializer.get(0, role) || serializer.get(0, codes)) return;
        // A role read twice keeps its later set.
        read[role] = std::set<int>(codes.begin(), codes.end());
    }
    setBindings(std::move(read));
}

}  // namespace selvane
