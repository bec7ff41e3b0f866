#pragma once

#include <map>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace selvane {

// The process-wide configuration store: "ApplicationArguments",
// "ApplicationPath", "GameDataPath", "SaveDataPath" and every "ini.*" setting.
// Each name holds exactly one kind of value; a setter replaces whatever the
// name held. Getters answer false, 0, "" or an empty map for an absent name or
// a value of another kind. Filled on the main thread at start-up and read from
// any thread afterwards (the image loader reads the cache budget), so access
// is guarded by a reader-writer lock.
class CDynamicVariables {
public:
    using StringMap = std::map<std::string, std::string>;

    static CDynamicVariables& instance();
    // Destroys the single instance (end of the process); the next instance()
    // starts empty.
    static void release();

    void setBool(std::string_view name, bool value);
    void setInt(std::string_view name, int value);
    void setString(std::string_view name, std::string value);
    void setMap(std::string_view name, StringMap value);

    bool getBool(std::string_view name) const;
    int getInt(std::string_view name) const;
    std::string getString(std::string_view name) const;
    StringMap getMap(std::string_view name) const;
    bool has(std::string_view name) const;

    // Removes every value (tests start from an empty store).
    void clear();

private:
    using Value = std::variant<bool, int, std::string, StringMap>;

    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    template <typename T>
    T get(std::string_view name) const;
    void set(std::string_view name, Value value);

    mutable std::shared_mutex m_mutex;
    std::unordered_map<std::string, Value, Hash, std::equal_to<>> m_values;
};

}  // namespace selvane
