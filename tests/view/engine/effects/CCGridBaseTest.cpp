/*
 * Checks the grids that effects use to bend a node's picture: the texture the picture is caught
 * in, the mesh laid over it, and the return of projection and framebuffer afterwards. CCGrid3D
 * shares vertices between neighbouring cells, while CCTiledGrid3D gives a tile four corners of its
 * own. Both keep a current shape beside an original one, which reuse can replace. Tests that hand
 * in a texture choose its size so the coordinates can be worked out; grids made without one cover
 * 960 x 640 pixels here.
 */
#include "view/engine/effects/CCGridBase.h"

#include "platform/foundation/Error.h"
#include "support/GridTestSupport.h"
#include "view/engine/effects/CCGrid3D.h"
#include "view/engine/effects/CCTiledGrid3D.h"

#include <string>

using Engine_CCGrid = GridTest;

TEST_F(Engine_CCGrid, OwnTextureIsTheWindowRoundedUpToPowersOfTwo)
{
    Ref<CCGrid3D> grid = CCGrid3D::gridWithSize(ccg(10, 8));
    ASSERT_TRUE(grid);
    // 960 and 640 both lie above 512, so both sides round up to 1024.
    EXPECT_EQ(grid->texture()->pixelsWide(), 1024u);
    EXPECT_EQ(grid->texture()->pixelsHigh(), 1024u);
    EXPECT_FLOAT_EQ(grid->texture()->contentSizeInPixels().width, 960);
    EXPECT_FLOAT_EQ(grid->texture()->contentSizeInPixels().height, 640);
    // A step is the picture's size in pixels over the number of cells: 960 / 10 = 96 and 640 / 8 =
    // 80.
    EXPECT_FLOAT_EQ(grid->step().x, 96);
    EXPECT_FLOAT_EQ(grid->step().y, 80);
    EXPECT_FALSE(grid->active());
    EXPECT_EQ(grid->reuseGrid(), 0);
    // The mesh's texture coordinates stop where the picture does.
    ccTex2F topRight = grid->texCoordinates().back();
    EXPECT_FLOAT_EQ(topRight.u, 960.0f / 1024);
    EXPECT_FLOAT_EQ(topRight.v, 640.0f / 1024);
    std::string text = grid->description();
    // rfind with a start of 0 can match only at the front, so this tests the prefix and leaves
    // what follows it open.
    EXPECT_EQ(text.rfind("<CCGrid3D = ", 0), 0u) << text;
    EXPECT_NE(text.find(" | Dimensions = 10x8>"), std::string::npos) << text;
}

TEST_F(Engine_CCGrid, OneCellMeshHasFourVerticesAndTwoTriangles)
{
    Ref<CCGrid3D> grid = CCGridBase::gridWithSize_texture_flippedTexture<CCGrid3D>(
        ccg(1, 1), gridTexture(512, 512, CGSizeMake(480, 320)), false);
    ASSERT_TRUE(grid);
    // Vertices run up a column before the next begins: 0 bottom left, 1 top left, 2 bottom right,
    // 3 top right. Both triangles wind counter-clockwise and share the diagonal from 2 to 1.
    EXPECT_EQ(grid->indices(), (std::vector<uint16_t> { 0, 2, 1, 2, 3, 1 }));
    ccVertex3F c = grid->vertex(ccg(1, 1));
    EXPECT_FLOAT_EQ(c.x, 480);
    EXPECT_FLOAT_EQ(c.y, 320);
    // Element 1 is column 0, row 1 (column-major).
    EXPECT_FLOAT_EQ(grid->originalVertex(ccg(0, 1)).y, 320);
    // The picture fills 320 of the texture's 512 rows, so v ends at 0.625 instead of 1.
    EXPECT_FLOAT_EQ(grid->texCoordinates()[1].v, 320.0f / 512);
}

TEST_F(Engine_CCGrid, TilesAreColumnMajorWithCornersInTileOrder)
{
    Ref<CCTiledGrid3D> grid = CCGridBase::gridWithSize_texture_flippedTexture<CCTiledGrid3D>(
        ccg(2, 1), gridTexture(512, 512, CGSizeMake(480, 320)), false);
    ASSERT_TRUE(grid);
    // Two tiles over 480 are 240 wide each, so the second runs from x 240 to 480 at full height.
    ccQuad3 second = grid->tile(ccg(1, 0));
    EXPECT_FLOAT_EQ(second.bl.x, 240);
    EXPECT_FLOAT_EQ(second.bl.y, 0);
    EXPECT_FLOAT_EQ(second.tr.x, 480);
    EXPECT_FLOAT_EQ(second.tr.y, 320);
    // The second tile's indices are the first's plus 4. No vertex is shared, so a tile can move
    // without dragging its neighbour along.
    EXPECT_EQ(grid->indices(), (std::vector<uint16_t> { 0, 1, 2, 1, 2, 3, 4, 5, 6, 5, 6, 7 }));
}

TEST_F(Engine_CCGrid, FlippedTextureMapsRowZeroToThePictureTop)
{
    Ref<CCGrid3D> grid = CCGridBase::gridWithSize_texture_flippedTexture<CCGrid3D>(
        ccg(2, 2), gridTexture(512, 512, CGSizeMake(480, 320)), true);
    ASSERT_TRUE(grid);
    EXPECT_FLOAT_EQ(grid->texCoordinates()[0].v, 320.0f / 512); // vertex (0, 0)
    // With two cells a column has three vertices, so index 2 is the top of column 0.
    EXPECT_FLOAT_EQ(grid->texCoordinates()[2].v, 0); // vertex (0, 2)

    // Setting the same value keeps a deformed mesh; the other value rebuilds it flat.
    grid->setVertex_vertex(ccg(1, 1), { 1, 2, 3 });
    grid->setIsTextureFlipped(true);
    EXPECT_FLOAT_EQ(grid->vertex(ccg(1, 1)).z, 3);
    grid->setIsTextureFlipped(false);
    EXPECT_FLOAT_EQ(grid->vertex(ccg(1, 1)).z, 0);
    EXPECT_FLOAT_EQ(grid->texCoordinates()[0].v, 0);
}

TEST_F(Engine_CCGrid, ReuseMakesTheCurrentShapeTheStartOnlyWhileCountsRemain)
{
    Ref<CCGrid3D> mesh = CCGrid3D::gridWithSize(ccg(2, 2));
    Ref<CCTiledGrid3D> tiles = CCTiledGrid3D::gridWithSize(ccg(2, 2));
    ASSERT_TRUE(mesh && tiles);
    mesh->setVertex_vertex(ccg(1, 1), { 5, 5, 5 });
    // The zero quad differs from the flat tile, so the right edge tells which shape was copied:
    // 960 for the flat one, 0 for this one.
    tiles->setTile_coords(ccg(1, 1), ccQuad3 {});
    mesh->reuse();
    tiles->reuse();
    // The count is still 0, so reuse left the originals as they were: the mesh flat, and the tile
    // in the second column ending at 960.
    EXPECT_FLOAT_EQ(mesh->originalVertex(ccg(1, 1)).z, 0);
    EXPECT_FLOAT_EQ(tiles->originalTile(ccg(1, 1)).tr.x, 960);

    mesh->setReuseGrid(1);
    tiles->setReuseGrid(1);
    // Each reuse spends one count: 1 drops to 0 as the current shape is copied over the original.
    mesh->reuse();
    tiles->reuse();
    EXPECT_FLOAT_EQ(mesh->originalVertex(ccg(1, 1)).z, 5);
    EXPECT_FLOAT_EQ(tiles->originalTile(ccg(1, 1)).tr.x, 0);
    EXPECT_EQ(mesh->reuseGrid(), 0);
    EXPECT_EQ(tiles->reuseGrid(), 0);
}

TEST_F(Engine_CCGrid, TheBaseLeavesTheMeshToItsKinds)
{
    Ref<CCGridBase> grid = makeRef<CCGridBase>();
    for (auto call : { &CCGridBase::blit, &CCGridBase::reuse, &CCGridBase::calculateVertexPoints }) {
        try {
            (grid.get()->*call)();
            // Reached only if the call returns; without it a missing exception would pass
            // unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const platform::NamedException& e) {
            EXPECT_EQ(e.name(), "GridBase");
            EXPECT_EQ(e.reason(), "Abstract class needs implementation");
        }
    }
}

// Mesa cannot render into an alpha-only texture: the grid is refused with a log line,
// and whoever asked for it draws without one.
TEST_F(Engine_CCGrid, TextureTheDriverCannotRenderIntoGivesNoGrid)
{
    Ref<CCTexture2D> alphaOnly = gridTexture(64, 64, CGSizeMake(64, 64), kTexturePixelFormat_A8);
    // The size is small and a power of two, so the pixel format is what gets the grid refused.
    EXPECT_FALSE(CCGridBase::gridWithSize_texture_flippedTexture<CCGrid3D>(ccg(2, 2), alphaOnly, false));
    EXPECT_TRUE(log->mentions("Could not attach texture to framebuffer"));
}

TEST_F(Engine_CCGrid, MeshesBeyondSixteenBitIndicesAreRefused)
{
    Ref<CCTexture2D> texture = gridTexture(64, 64, CGSizeMake(64, 64));
    // A shared mesh needs (w + 1) x (h + 1) vertices. 255 cells a side make 256 x 256 = 65536,
    // whose last index, 65535, just fits; 256 cells a side make 66049.
    EXPECT_TRUE(CCGridBase::gridWithSize_texture_flippedTexture<CCGrid3D>(ccg(255, 255), texture, false));
    EXPECT_FALSE(CCGridBase::gridWithSize_texture_flippedTexture<CCGrid3D>(ccg(256, 256), texture, false));
    // Tiles need four vertices each: 128 x 128 x 4 = 65536 still fits, 129 x 128 x 4 = 66048 does
    // not.
    EXPECT_TRUE(CCGridBase::gridWithSize_texture_flippedTexture<CCTiledGrid3D>(ccg(128, 128), texture, false));
    EXPECT_FALSE(CCGridBase::gridWithSize_texture_flippedTexture<CCTiledGrid3D>(ccg(129, 128), texture, false));
    EXPECT_TRUE(log->mentions("too many for 16-bit indices"));
}

TEST_F(Engine_CCGrid, SwitchingOffRestoresTheDirectorsProjection)
{
    Ref<CCGrid3D> grid = CCGrid3D::gridWithSize(ccg(2, 2));
    ASSERT_TRUE(grid);
    grid->setActive(true);
    // Puts a different projection in place first, so the values read below can be right only if
    // switching off brought the director's back.
    grid->set3DProjection();
    grid->setActive(false);
    GLfloat projection[16] = {};
    glMatrixMode(GL_PROJECTION);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glMatrixMode(GL_MODELVIEW);
    // The director's 2D projection: an orthographic matrix over 640 x 960 pixels.
    EXPECT_FLOAT_EQ(projection[0], 2.0f / 640);
    EXPECT_FLOAT_EQ(projection[5], 2.0f / 960);
    // This element is -1 in a perspective matrix made by glFrustum and 0 in an orthographic one,
    // so it tells the two apart.
    EXPECT_FLOAT_EQ(projection[11], 0);
}

namespace {

// A child that switches its parent's grid off, or replaces it, while the parent draws.
class GridMeddler : public CCNode {
public:
    void draw() override
    {
        CCNode* owner = parent();
        if (replacement)
            owner->setGrid(replacement);
        else
            owner->grid()->setActive(false);
    }
    // Null means switch the parent's grid off; otherwise this grid takes its place.
    Ref<CCGridBase> replacement;
};

GLint gridTestFramebuffer()
{
    // No framebuffer is called -1, so a query that writes nothing cannot pass for the default
    // framebuffer 0.
    GLint binding = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &binding);
    return binding;
}

} // namespace

TEST_F(Engine_CCGrid, GridSwitchedOffOrReplacedWhileDrawingGivesTheFramebufferBack)
{
    for (bool replace : { false, true }) {
        Ref<CCNode> node = CCNode::node();
        Ref<GridMeddler> meddler = makeRef<GridMeddler>();
        node->addChild(meddler);
        // This reference keeps the first grid alive after the node has swapped it for another, so
        // its framebuffer can still be asked for at the end.
        Ref<CCGrid3D> grid = CCGrid3D::gridWithSize(ccg(2, 2));
        ASSERT_TRUE(grid);
        grid->setActive(true);
        node->setGrid(grid);
        if (replace) {
            meddler->replacement = CCGrid3D::gridWithSize(ccg(2, 2));
            meddler->replacement->setActive(true);
        }
        // The view may draw into a framebuffer other than 0, so the test compares with whatever
        // was bound before the visit.
        GLint before = gridTestFramebuffer();
        node->visit();
        EXPECT_EQ(gridTestFramebuffer(), before) << (replace ? "replaced" : "switched off");
        EXPECT_NE(gridTestFramebuffer(), GLint(grid->grabber()->fbo()));
    }
}
