#pragma once

// The world's director: the display-link director whose frame runs through the
// world's GL state table and can run a one-shot block after the frame's drawing,
// before it is presented (a GL view taking over as render target waits for it).

#include "view/engine/director/CCDirectorDisplayLink.h"

#include <functional>

class LGDirector : public CCDirectorDisplayLink {
public:
    // Makes the one director of the process (the shared director) and its first GL
    // view, set up for the game: landscape, 60 frames a second, depth test on.
    static LGDirector* lorvexDirector();
    // The shared director when it is a world director.
    static LGDirector* sharedLGDirector();

    // Runs the block once after the next frame; a block still pending is replaced.
    void doAfterNextDrawScene(std::function<void()> block) { m_afterDrawBlock = std::move(block); }
    bool hasAfterDrawBlock() const { return bool(m_afterDrawBlock); }

protected:
    void pushSceneMatrix() override;
    void popSceneMatrix() override;
    void didDrawScene() override;

private:
    std::function<void()> m_afterDrawBlock;
};
