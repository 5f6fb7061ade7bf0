#pragma once

// The render-to-texture surface behind a grid effect. While a node's grid is
// active, the node's visit draws the whole subtree into the grid's texture
// (beforeDraw ... afterDraw) and the grid then draws that texture as a mesh whose
// vertices the grid actions move. The mesh itself is the subclasses' (a sheet of
// shared vertices, or separate tiles).

#include "platform/foundation/Object.h"
#include "view/engine/effects/CCGrabber.h"
#include "view/engine/support/CCGeometry.h"
#include "view/engine/support/ccTypes.h"
#include "view/engine/textures/CCTexture2D.h"

#include <string>

class CCNode;

class CCGridBase : public platform::Object {
public:
    // Creation. None when the texture cannot be made or the driver cannot render
    // into it (logged); the node is then drawn without a grid.
    ~CCGridBase() override;
    bool initWithSize_texture_flippedTexture(ccGridSize size, const Ref<CCTexture2D>& texture, bool flipped);
    // Over a texture of its own, the window's size in pixels rounded up to powers of two.
    bool initWithSize(ccGridSize size);
    template <typename Grid> static Ref<Grid> gridWithSize(ccGridSize size)
    {
        Ref<Grid> grid = makeRef<Grid>();
        return grid->initWithSize(size) ? grid : Ref<Grid>();
    }
    template <typename Grid>
    static Ref<Grid> gridWithSize_texture_flippedTexture(ccGridSize size, const Ref<CCTexture2D>& texture, bool flipped)
    {
        Ref<Grid> grid = makeRef<Grid>();
        return grid->initWithSize_texture_flippedTexture(size, texture, flipped) ? grid : Ref<Grid>();
    }
    std::string description() const override;

    // Properties
    bool active() const { return m_active; }
    // Switching off restores the director's projection.
    void setActive(bool active);
    int32_t reuseGrid() const { return m_reuseGrid; }
    void setReuseGrid(int32_t count) { m_reuseGrid = count; }
    ccGridSize gridSize() const { return m_gridSize; }
    CGPoint step() const { return m_step; }
    void setStep(CGPoint step) { m_step = step; }
    CCTexture2D* texture() const { return m_texture.get(); }
    CCGrabber* grabber() const { return m_grabber.get(); }
    bool isTextureFlipped() const { return m_isTextureFlipped; }
    void setIsTextureFlipped(bool flipped);

    // The visit protocol (see CCNode::visit)
    void beforeDraw();
    void afterDraw(CCNode& target);
    // Ends a drawing begun with beforeDraw without showing it: the grid was switched
    // off or replaced meanwhile, and drawing must go back to where it went before.
    void abandonDraw();
    void set2DProjection();
    void set3DProjection();
    void applyLandscape();

    // The mesh (the subclasses')
    virtual void blit();
    virtual void reuse();
    virtual void calculateVertexPoints();

protected:
    // Whether the mesh's vertices fit 16-bit indices.
    virtual bool meshFitsIndices(ccGridSize) const { return true; }

    bool m_active = false;
    int32_t m_reuseGrid = 0;
    ccGridSize m_gridSize;
    Ref<CCTexture2D> m_texture;
    CGPoint m_step;
    Ref<CCGrabber> m_grabber;
    bool m_isTextureFlipped = false;
};
