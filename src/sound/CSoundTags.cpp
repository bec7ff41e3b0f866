// The sound tags of the scenario language.
#include <cstdlib>

#include "sound/CSelvaneSound.h"

namespace selvane {

namespace {

// The message openFor reports through the host when the manager cannot open a tag's "file".
constexpr std::string_view kFileNotFound = "指定されたファイルは見つからないか、非対応形式です。";

// Numbers read the C library's way: absent or not a number is 0.
int number(const CScriptBlock& block, std::string_view name) {
    // find gives null for an absent attribute, and atoi reads only a leading number, so "12ms"
    // gives 12 and "abc" gives 0.
    const std::string* value = block.find(name);
    return value ? std::atoi(value->c_str()) : 0;
}

// Music loops unless "loop" is exactly "0"; effects loop only when "loop" is
// present and not exactly "0" ("00" is on for both).
bool musicLoops(const CScriptBlock& block) {
    const std::string* value = block.find("loop");
    return !value || *value != "0";
}
bool effectLoops(const CScriptBlock& block) {
    const std::string* value = block.find("loop");
    return value && *value != "0";
}

}  // namespace

// Built once, on the first call. The fade-in tags share the play handlers and the fade-out tags
// share the stop handlers, because the fade length comes only from each tag's "time" attribute.
const std::vector<std::pair<std::string_view, CSelvaneSound::TagHandler>>& CSelvaneSound::handlers() {
    static const std::vector<std::pair<std::string_view, TagHandler>> table = {
        {"splay", &CSelvaneSound::splay},     {"sfadein", &CSelvaneSound::splay},
        {"sfadeout", &CSelvaneSound::sstop},  {"sstop", &CSelvaneSound::sstop},
        {"sxfade", &CSelvaneSound::sxfade},   {"sfade", &CSelvaneSound::sfade},
        {"span", &CSelvaneSound::span},       {"seplay", &CSelvaneSound::seplay},
        {"sefadein", &CSelvaneSound::seplay}, {"sefadeout", &CSelvaneSound::sestop},
        {"sestop", &CSelvaneSound::sestop},   {"sefade", &CSelvaneSound::sefade},
        {"sepan", &CSelvaneSound::sepan},     {"voice", &CSelvaneSound::voice},
        {"/voice", &CSelvaneSound::endVoice},
    };
    return table;
}

// Returns 0 on failure after reporting it, so callers only test for 0. An absent "buffer" passes
// 0. Gain and pan are set at once (time 0), and only when the tag names them. The gain goes under
// the script key, the same key sfade and sefade change.
int CSelvaneSound::openFor(CSoundManager& manager, const CScriptBlock& block) {
    const int handle = manager.openSound(block.get("file"), number(block, "buffer"));
    if (handle == 0) {
        m_host.reportError(block, kFileNotFound);
        return 0;
    }
    if (block.has("gain")) manager.setGain(handle, CSoundManager::kScriptKey, number(block, "gain"), 0);
    if (block.has("pan")) manager.setPan(handle, number(block, "pan"), 0);
    return handle;
}

// Only looping music is kept for a restore. A one-shot tag just clears the flag and leaves the old
// m_musicTag in place.
void CSelvaneSound::rememberMusic(const CScriptBlock& block, bool loop) {
    m_musicRemembered = loop;
    if (loop) m_musicTag = block;
}

// Both the current music and a crossfade's outgoing music are cut at once, and the new one fades
// in over "time". During a debug fast-forward nothing plays, but the tag is still remembered, so
// the music state follows the script.
void CSelvaneSound::splay(const CScriptBlock& block, bool replay) {
    const bool loop = musicLoops(block);
    if (!m_host.isDebugSkipping()) {
        m_music->stop(m_currentMusic, 0);
        m_music->stop(m_previousMusic, 0);
        m_previousMusic = 0;
        m_currentMusic = openFor(*m_music, block);
        // An open failure also skips rememberMusic, so the earlier remembered music stays as it
        // was.
        if (m_currentMusic == 0) return;
        m_music->play(m_currentMusic, number(block, "time"), loop);
    }
    if (!replay) rememberMusic(block, loop);
}

void CSelvaneSound::sstop(const CScriptBlock& block, bool replay) {
    // The handle stays: a stopped handle is harmless.
    m_music->stop(m_currentMusic, number(block, "time"));
    // Also reached by "sfadeout", so a fade-out forgets the music as soon as it starts.
    if (!replay) m_musicRemembered = false;
}

// Three handles take part. A music still fading out from an earlier crossfade is cut. The current
// music becomes the previous one and fades out over "time", while the new music fades in over the
// same "time".
void CSelvaneSound::sxfade(const CScriptBlock& block, bool replay) {
    const bool loop = musicLoops(block);
    if (!m_host.isDebugSkipping()) {
        const int time = number(block, "time");
        m_music->stop(m_previousMusic, 0);
        m_previousMusic = m_currentMusic;
        m_currentMusic = openFor(*m_music, block);
        // Stopped before the failure check, so a missing new file still lets the old music fade
        // out.
        m_music->stop(m_previousMusic, time);
        if (m_currentMusic == 0) return;  // the old music goes on fading out
        m_music->play(m_currentMusic, time, loop);
    }
    if (!replay) rememberMusic(block, loop);
}

// Stores the value as number() reads it, so an absent attribute is stored as "0" and "12ms" as
// "12". A null pointer does nothing.
void CSelvaneSound::copyIntoRemembered(CScriptBlock* remembered, const CScriptBlock& block,
                                       std::string_view attribute) {
    if (remembered) remembered->set(attribute, std::to_string(number(block, attribute)));
}

// The gain is copied into m_musicTag even when no music is remembered, so a later rememberMusic
// overwrites it.
void CSelvaneSound::sfade(const CScriptBlock& block, bool replay) {
    m_music->setGain(m_currentMusic, CSoundManager::kScriptKey, number(block, "gain"), number(block, "time"));
    // A restored music starts at the gain it was faded to.
    if (!replay) copyIntoRemembered(&m_musicTag, block, "gain");
}

void CSelvaneSound::span(const CScriptBlock& block, bool replay) {
    m_music->setPan(m_currentMusic, number(block, "pan"), number(block, "time"));
    if (!replay) copyIntoRemembered(&m_musicTag, block, "pan");
}

// Effects are kept apart by "id". An absent id reads as whatever get returns, and every such tag
// shares that one key.
void CSelvaneSound::seplay(const CScriptBlock& block, bool replay) {
    const bool loop = effectLoops(block);
    const std::string id = block.get("id");
    if (!m_host.isDebugSkipping()) {
        // A new effect under an id cuts the one playing under it.
        m_effects->stop(effectHandle(id), 0);
        // Returning here, or at the next check, also skips the memory update at the end, so the id
        // keeps its earlier remembered tag.
        if (number(block, "skippable") != 0 && m_host.isSkipping()) return;
        const int handle = openFor(*m_effects, block);
        if (handle == 0) return;
        // Only a successful open replaces the handle. After a failure, the id still maps to the
        // old handle that was just stopped.
        m_effectIds[id] = handle;
        // Each id has its own system-key gain, read from a variable such as "s.segain.rain" for id
        // "rain". It is applied only when that variable exists.
        if (const std::optional<int> gain = m_host.integerVariable("s.segain." + id))
            m_effects->setGain(handle, CSoundManager::kSystemKey, *gain, 0);
        // The finished id is queued in m_finished, not handled at once.
        m_effects->setOnFinish(handle, [this, id] { m_finished.push_back(id); });
        m_effects->play(handle, number(block, "time"), loop);
    }
    // A one-shot effect stores an empty block, so the id stays in m_effectTags with nothing to
    // restore.
    if (!replay) m_effectTags[id] = loop ? block : CScriptBlock();
}

void CSelvaneSound::sestop(const CScriptBlock& block, bool replay) {
    const std::string id = block.get("id");
    // The id leaves the map in the volume sync once the sound has stopped.
    m_effects->stop(effectHandle(id), number(block, "time"));
    if (!replay) m_effectTags.erase(id);
}

// m_effectTags[id] adds an empty entry for an id that was never played, and the gain is then
// written into it.
void CSelvaneSound::sefade(const CScriptBlock& block, bool replay) {
    const std::string id = block.get("id");
    m_effects->setGain(effectHandle(id), CSoundManager::kScriptKey, number(block, "gain"), number(block, "time"));
    if (!replay) copyIntoRemembered(&m_effectTags[id], block, "gain");
}

void CSelvaneSound::sepan(const CScriptBlock& block, bool replay) {
    const std::string id = block.get("id");
    m_effects->setPan(effectHandle(id), number(block, "pan"), number(block, "time"));
    if (!replay) copyIntoRemembered(&m_effectTags[id], block, "pan");
}

// A voice plays as an effect (and is remembered like one when it loops). Its handle goes into
// m_voiceIds only when the effect actually started, that is, its state is not 0.
void CSelvaneSound::voice(const CScriptBlock& block, bool replay) {
    // A load never restarts a voice.
    if (replay) return;
    seplay(block, false);
    const std::string id = block.get("id");
    if (const int handle = effectHandle(id); handle != 0 && m_effects->getState(handle) != 0) m_voiceIds[id] = handle;
    m_host.appendMessageTag(block);
}

// Only the message tag log sees "/voice"; no sound is touched.
void CSelvaneSound::endVoice(const CScriptBlock& block, bool replay) {
    if (!replay) m_host.appendMessageTag(block);
}

}  // namespace selvane
