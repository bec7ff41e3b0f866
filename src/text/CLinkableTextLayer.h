#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "text/CTextLayer.h"

namespace selvane {

class ILayer;

// The text layer of every message layer: characters placed between a link's
// start and end belong to one link, which highlights as a whole while the
// pointer is over any of its characters and runs its handler, once, when
// one of them is clicked. A plain link pulses a white highlight over its
// characters; a coloured link draws them in its own colours while hovered.
class CLinkableTextLayer : public CTextLayer {
public:
    using Handler = std::function<void()>;

    class CLinkableOneChar : public COneChar {
    public:
        bool clicked = false, hovered = false;
        bool suspended = false;
        bool coloured = false;
        bool showHover = false;  // a coloured character shows its highlight
        std::shared_ptr<ILayer> highlight;
        int tweenId = -1;
        // The area the pointer hits, in the character's own pixels.
        float areaTop = 0, areaWidth = 0, areaHeight = 0;
        bool hasArea = false;

        bool hitTest(float x, float y) const;

    protected:
        void processEvents(const CMatrix2D& world, float alpha, std::uint32_t) override;
        void render(const CMatrix2D& world, float alpha, std::uint32_t) override;
    };

    struct COneLink {
        std::vector<CLinkableOneChar*> chars;
        Handler handler;
        bool hovered = false;
        bool coloured = false;
    };

    using CTextLayer::CTextLayer;
    ~CLinkableTextLayer() override;

    void beginLink(Handler handler);
    // Colours 0xRRGGBB: text, shadow, outline.
    void beginColouredLink(Handler handler, std::array<std::uint32_t, 3> colours);
    void endLink();
    void resumeLinks();
    void suspendLinks();
    bool isLinkOpen() const { return m_linkOpen; }
    const std::vector<std::unique_ptr<COneLink>>& links() const { return m_links; }

    // One frame of the pointer, in the coordinates the layer is drawn in:
    // hover changes highlight the links, a click runs the link under it.
    // True when a link took the click.
    bool updateLinks(float x, float y, bool clicked);

    using CTextLayer::clearText;
    void clearText(const TweenList& tweens) override;
    void arrange() override;

protected:
    bool placeBlock(std::unique_ptr<COneBlock>& block) override;
    std::unique_ptr<COneChar> createChar(std::uint16_t code, bool isRuby) override;

private:
    void hoverIn(CLinkableOneChar& c);
    void hoverOut(CLinkableOneChar& c);
    void stopHighlight(CLinkableOneChar& c);

    bool m_linkOpen = false;
    bool m_colouredOpen = false;
    std::array<std::uint32_t, 3> m_colours{};
    std::vector<std::unique_ptr<COneLink>> m_links;
    int m_placeDepth = 0;
};

}  // namespace selvane
