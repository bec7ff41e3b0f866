/*
 * Answers the debug server's questions about the running engine and carries the debug-mode log
 * channel. Each query gives an empty or false result while no engine is attached. The channel and
 * the server are created on demand, poll() polls both, and the destructor sends the exit message
 * when a channel exists.
 */
#include "net/CSelvaneDebugger.h"

#include "files/File.h"
#include "script/CSelvane.h"

namespace selvane {
namespace {

// Files served to the debugging tool are read whole; larger ones are not.
constexpr std::int64_t kMaxServedFile = 64 << 20;

// The script line of block `index` in a scenario; 0 when the scenario is absent or the index lies
// outside its blocks.
int lineAt(const CSelvane::Scenario* scenario, std::int32_t index) {
    if (!scenario || index < 0 || std::size_t(index) >= scenario->blocks.size()) return 0;
    return scenario->blocks[std::size_t(index)].line();
}

}  // namespace

// The length 5 takes in the literal's terminating NUL, so the exit message ends in '\0' like the
// messages sendLog sends.
CSelvaneDebugger::~CSelvaneDebugger() {
    // The tool learns that the game has gone.
    if (m_channel) m_channel->send(std::string("EXIT", 5));
}

void CSelvaneDebugger::openChannel() {
    if (!m_channel) m_channel = std::make_unique<CProcessCommunication>();
}

void CSelvaneDebugger::sendLog(std::string_view text) {
    if (!m_channel) return;
    std::string message(text);
    message += '\0';
    m_channel->send(message);
}

bool CSelvaneDebugger::startServer(int port, std::string_view documentRoot) {
    m_server = std::make_unique<CDebugServer>(port, std::string(documentRoot), *this, m_options);
    // One poll right away lets the server try to listen, so a failure is known at once; true means
    // it is not listening.
    m_server->poll();
    return !m_server->isListening();
}

void CSelvaneDebugger::poll() {
    if (m_channel) m_channel->poll();
    if (m_server) m_server->poll();
}

std::map<std::string, std::string> CSelvaneDebugger::variables() {
    std::map<std::string, std::string> all;
    if (!m_engine) return all;
    for (const auto& [name, value] : m_engine->variables().variables()) all[name] = value.toString();
    return all;
}

bool CSelvaneDebugger::variable(const std::string& name, std::string& value) {
    if (!m_engine) return false;
    const auto& all = m_engine->variables().variables();
    const auto found = all.find(name);
    if (found == all.end()) return false;
    value = found->second.toString();
    return true;
}

std::vector<std::pair<std::string, int>> CSelvaneDebugger::trace() {
    std::vector<std::pair<std::string, int>> lines;
    if (!m_engine) return lines;
    const CCaret& caret = m_engine->caret();
    lines.emplace_back(caret.file, lineAt(m_engine->findScenario(caret.file), caret.index));
    const auto& stack = m_engine->callStack();
    for (auto entry = stack.rbegin(); entry != stack.rend(); ++entry)
        lines.emplace_back(entry->file, lineAt(m_engine->findScenario(entry->file), entry->index));
    return lines;
}

std::string CSelvaneDebugger::runLua(const std::string& chunk, const std::string& function) {
    if (!m_engine) return {};
    std::string error;
    m_engine->takeLuaHttpResponse();  // an answer left from before is not this one's
    // Running the chunk and calling the function each report failure by returning true, and the
    // error text is then the result; otherwise the result is the HTTP answer the Lua code left.
    if (m_engine->runLuaChunk(chunk, error)) return error;
    if (!function.empty() && m_engine->callLuaFunction(function, error)) return error;
    return m_engine->takeLuaHttpResponse();
}

bool CSelvaneDebugger::readFile(const std::string& name, std::string& bytes) {
    if (!m_engine) return false;
    const std::shared_ptr<CFile> file = m_engine->files().create();
    // open reports failure by returning true. A negative size or one above 64 MiB is refused
    // before anything is read, and a short read also gives false.
    if (!file || file->open(name)) return false;
    const std::int64_t size = file->getSize();
    if (size < 0 || size > kMaxServedFile) return false;
    bytes.resize(std::size_t(size));
    return file->read(bytes.data(), bytes.size()) == bytes.size();
}

}  // namespace selvane
