#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <string>

#include "lua/CLua.h"
#include "script/HeadlessGame.h"

namespace selvane::test {

// A headless game with the Lua host attached.
class LuaGame {
public:
    explicit LuaGame(std::initializer_list<std::pair<const std::string, std::string>> files, int logLevel = 1)
        : m_lua(std::make_shared<CLua>()), m_game(std::map<std::string, std::string>(files), logLevel, subsystems()) {
        m_lua->attach(m_game.engine());
    }
    HeadlessGame& game() { return m_game; }
    CLua& lua() { return *m_lua; }
    // Runs code as a chunk; the error text, empty on success.
    std::string run(const std::string& code) {
        std::string error;
        m_lua->runChunk(code, error);
        return error;
    }

private:
    CSelvane::Subsystems subsystems() {
        CSelvane::Subsystems result;
        result.lua = m_lua;
        return result;
    }
    std::shared_ptr<CLua> m_lua;
    HeadlessGame m_game;
};

}  // namespace selvane::test
