#pragma once

// A label from a character map: an image cut into equal cells, one per character from
// the map's first character on. The director's frame counter is one. Its quads are drawn
// with one call and one colour (CCAtlasNode).

#include "view/engine/labels/CCLabelProtocol.h"
#include "view/engine/nodes/CCAtlasNode.h"

class CCLabelAtlas : public CCAtlasNode, public CCLabelProtocol {
public:
    // Cell sizes in points; none when the character map does not load.
    static Ref<CCLabelAtlas> labelWithString_charMapFile_itemWidth_itemHeight_startCharMap(const std::string& string,
        const std::string& charMapFile, uint32_t itemWidth, uint32_t itemHeight, uint8_t startCharMap);
    bool initWithString_charMapFile_itemWidth_itemHeight_startCharMap(const std::string& string,
        const std::string& charMapFile, uint32_t itemWidth, uint32_t itemHeight, uint8_t startCharMap);

    // CCLabelProtocol
    void setString(const std::string& string) override;
    std::string string() const override { return m_string; }
    void updateAtlasValues() override;

private:
    std::string m_string;
    uint8_t m_mapStartChar = 0;
};
