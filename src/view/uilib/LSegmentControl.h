#pragma once

#include "view/uilib/LButton.h"

#include <vector>

class LSegmentControl final : public platform::Object {
public:
    void addButton(LButton& button) { m_buttons.push_back(Ref<LButton>(&button)); }
    const std::vector<Ref<LButton>>& buttonArray() const { return m_buttons; }
    // The button at the index touched, every other one at rest; any index is stored.
    void setButtonSelectedAtIndex(int32_t index);
    int32_t selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int32_t index) { m_selectedIndex = index; }

private:
    std::vector<Ref<LButton>> m_buttons;
    int32_t m_selectedIndex = 0;
};
