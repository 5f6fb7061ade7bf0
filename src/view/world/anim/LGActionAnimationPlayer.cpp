#include "view/world/anim/LGActionAnimationPlayer.h"

#include "view/engine/actions/CCCallBlock.h"
#include "view/engine/actions/CCRepeatForever.h"
#include "view/engine/actions/CCSequence.h"

LGActionAnimationPlayer::~LGActionAnimationPlayer() = default;

void LGActionAnimationPlayer::playOneShotAnimation_didFinishBlock(const std::string& name, FinishBlock block)
{
    m_finishBlock = std::move(block);
    playAnimation_repeats(name, false);
}

void LGActionAnimationPlayer::setCurrentAnimationName(const std::string& name)
{
    m_currentAnimationName = name;
    m_hasCurrentName = true;
}

void LGActionAnimationPlayer::clearCurrentAnimationName()
{
    m_currentAnimationName.clear();
    m_hasCurrentName = false;
}

Ref<CCFiniteTimeAction> LGActionAnimationPlayer::oneShotSequence(const Ref<CCFiniteTimeAction>& animation)
{
    // The sequence runs on the target, which may outlive the player.
    Weak<LGActionAnimationPlayer> weakPlayer(this);
    return CCSequence::actions(animation, CCCallBlock::actionWithBlock([weakPlayer] {
        if (Ref<LGActionAnimationPlayer> player = weakPlayer.lock())
            player->finishOneShot();
    }));
}

void LGActionAnimationPlayer::finishOneShot()
{
    // The block may drop the last reference to this player or set a new block: hold
    // the player and run a copy, so neither is destroyed while it runs.
    Ref<LGActionAnimationPlayer> protect(this);
    if (FinishBlock block = m_finishBlock)
        block(*this);
    m_finishBlock = nullptr;
}
