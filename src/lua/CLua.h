#pragma once

#include <memory>

#include <map>
#include <string>
#include <string_view>

#include "script/RunnerSubsystems.h"

struct lua_State;

namespace selvane {

class CSelvane;
class CSurfaceManager;
class IDesktopServices;

// The Lua host: one Lua 5.1 state for the whole run with the standard
// libraries, LuaSocket's core and our persistence library, and the engine
// object handed to every handler. Every call into Lua is protected, so a Lua
// error becomes a message and never leaves this class; the C++ build of Lua
// unwinds C++ frames, so engine functions may hold objects with destructors.
class CLua final : public IRunnerLua {
public:
    // gameFolder: the only place package.path and package.cpath look in.
    explicit CLua(std::string gameFolder = {});
    ~CLua() override;
    CLua(const CLua&) = delete;
    CLua& operator=(const CLua&) = delete;

    // Connects the engine functions to the engine and serves the calllua tag.
    void attach(CSelvane& engine);
    CSelvane* engine() const { return m_engine; }
    // The display's surface manager, for the image functions (null: none).
    void setSurfaces(std::shared_ptr<CSurfaceManager> surfaces) { m_surfaces = std::move(surfaces); }
    CSurfaceManager* surfaces() const { return m_surfaces.get(); }
    // Programs and the clipboard, for the desktop functions (null: none).
    void setDesktop(std::shared_ptr<IDesktopServices> desktop) { m_desktop = std::move(desktop); }
    IDesktopServices* desktop() const { return m_desktop.get(); }
    lua_State* state() const { return m_state; }

    // --- the runner's view ---
    bool runChunk(std::string_view script, std::string& error) override;
    bool callFunction(std::string_view name, std::string& error) override;
    bool filterTag(const CScriptBlock& block, std::string& error) override;
    bool filterEvent(std::string_view event, const CScriptBlock& block, std::string& error) override;
    bool filterLog(std::string_view line, std::string& error) override;
    std::string takeHttpResponse() override;

    // f(engine, arguments) when `arguments` is not empty, else f(engine).
    bool call(std::string_view name, const std::map<std::string, std::string>& arguments, std::string& error);
    // Loads and runs a chunk under the given chunk name; true on failure.
    bool runNamedChunk(std::string_view code, const std::string& chunkName, std::string& error);

    // --- the engine functions' view ---
    // Pushes the engine object (the one handed to every handler).
    void pushEngineObject();
    // Filter references (LUA_NOREF: none); the value on top of the stack is
    // taken.
    void setTagFilter();
    void setEventFilter();
    void setLogFilter();
    void setHttpResponse(std::string text) { m_httpResponse = std::move(text); }
    // The Lua log: in debug mode and at the level only; prefixed with the
    // calling Lua position unless raw. `text` is in the engine encoding.
    void log(int level, std::string_view text, bool raw = false);
    // The argument error of an engine function: "<name>の引数が不正です".
    void argumentError(const char* function);

private:
    // Calls the function under `nargs` arguments on the stack; leaves one
    // result. True on failure with the message in `error`.
    bool protectedCall(int nargs, std::string& error);
    bool pushPath(std::string_view name, std::string& error);
    bool callFilter(int nargs, std::string& error, bool& handled);
    void resetReference(int& reference);

    lua_State* m_state = nullptr;
    CSelvane* m_engine = nullptr;
    std::shared_ptr<CSurfaceManager> m_surfaces;
    std::shared_ptr<IDesktopServices> m_desktop;
    int m_engineObject;
    int m_tagFilter;
    int m_eventFilter;
    int m_logFilter;
    std::string m_httpResponse;
    std::string m_lastError;
};

}  // namespace selvane
