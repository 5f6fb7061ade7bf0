#pragma once

// The scene `quillvale` shows until the game's own screens stand: a sky gradient,
// ground, a sun, a cart driving back and forth and a row of coloured buttons that
// flash when tapped. Built only from the engine's nodes, layers, actions and menus.

#include "view/engine/layers/CCScene.h"

#include <functional>
#include <string>

class CCMenu;

class DemoScene : public CCScene {
public:
    // Called with the button's name when one is activated.
    using ButtonHandler = std::function<void(const std::string& name)>;

    static Ref<DemoScene> sceneWithButtonHandler(ButtonHandler handler);
    DemoScene() = default;

    CCMenu* menu() const { return m_menu; }

private:
    void build();

    ButtonHandler m_handler;
    CCMenu* m_menu = nullptr;
};
