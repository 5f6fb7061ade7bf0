// Visiting and transforming a tree of 10,000 nodes in three levels (a root,
// 100 children, 99 grandchildren each) per frame through the cached-transform
// path, beside the drawing path's visit for comparison. Plain nodes draw
// nothing, so the figures are the scene graph's own cost plus GL matrix work.

#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "view/engine/nodes/CCNode.h"
#include "view/engine/support/ccMacros.h"

#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct Tree {
    Ref<CCNode> root;
    std::vector<CCNode*> middle;
    std::vector<CCNode*> all;
};

Tree makeTree()
{
    Tree tree;
    tree.root = CCNode::node();
    tree.all.push_back(tree.root.get());
    for (int i = 0; i < 100; ++i) {
        Ref<CCNode> child = CCNode::node();
        child->setPosition(ccp(float(i * 9 % 480), float(i * 7 % 320)));
        child->setRotation(float(i));
        tree.root->addChild_z(child, i % 3 - 1);
        tree.middle.push_back(child.get());
        tree.all.push_back(child.get());
        for (int j = 0; j < 99; ++j) {
            Ref<CCNode> leaf = CCNode::node();
            leaf->setPosition(ccp(float(j % 10) * 12, float(j / 10) * 12));
            leaf->setScale(0.5f + float(j % 4) * 0.25f);
            leaf->setAnchorPoint(ccp(0.5f, 0.5f));
            leaf->setContentSize(CGSizeMake(10, 10));
            child->addChild(leaf);
            tree.all.push_back(leaf.get());
        }
    }
    return tree;
}

Ref<platform::GLContext> context()
{
    static Ref<platform::GLContext> shared = [] {
        auto created = platform::GLContext::createHeadless(960, 640);
        if (!created) {
            std::fprintf(stderr, "no GL context: %s\n", created.error().description().c_str());
            std::exit(1);
        }
        return *created;
    }();
    return shared;
}

void report(benchmark::State& state, const Tree& tree)
{
    state.counters["nodes"] = double(tree.all.size());
    state.counters["nodes/s"]
        = benchmark::Counter(double(tree.all.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// Nothing moved: the walk recomputes nothing and hands every node to the block.
void CachedWalk_Still(benchmark::State& state)
{
    Tree tree = makeTree();
    size_t seen = 0;
    CCNode::Block count = [&](CCNode*) { ++seen; };
    for (auto _ : state)
        tree.root->updateWithTransform_block(CGAffineTransformIdentity, count);
    benchmark::DoNotOptimize(seen);
    if (seen != size_t(state.iterations()) * tree.all.size())
        state.SkipWithError("the walk did not hand every node to the block");
    report(state, tree);
}

// The 100 middle nodes move every frame: every global transform below them is recomputed.
void CachedWalk_MiddleLevelMoves(benchmark::State& state)
{
    Tree tree = makeTree();
    float t = 0;
    for (auto _ : state) {
        t += 1.0f / 60;
        for (CCNode* n : tree.middle)
            n->setPosition(ccp(n->position().x + std::sin(t), n->position().y));
        tree.root->updateWithTransform_block(CGAffineTransformIdentity, nullptr);
    }
    report(state, tree);
}

// Every node moves and turns every frame: local and global transforms all recomputed.
void CachedWalk_EveryNodeMoves(benchmark::State& state)
{
    Tree tree = makeTree();
    float t = 0;
    for (auto _ : state) {
        t += 1.0f / 60;
        for (CCNode* n : tree.all)
            n->setRotation(t);
        tree.root->updateWithTransform_block(CGAffineTransformIdentity, nullptr);
    }
    report(state, tree);
}

// A batching renderer's frame: walk, and load each node's matrix into GL as it would before drawing it.
void CachedWalk_ApplyEachMatrix(benchmark::State& state)
{
    Ref<platform::GLContext> gl = context();
    Tree tree = makeTree();
    glMatrixMode(GL_MODELVIEW);
    CCNode::Block apply = [](CCNode* n) {
        glLoadIdentity();
        n->applyTransform();
    };
    float t = 0;
    for (auto _ : state) {
        t += 1.0f / 60;
        for (CCNode* n : tree.middle)
            n->setRotation(t);
        tree.root->updateWithTransform_block(CGAffineTransformIdentity, apply);
    }
    glFinish();
    if (glGetError() != GL_NO_ERROR)
        state.SkipWithError("GL error");
    report(state, tree);
}

// The drawing path: visit pushes, multiplies and pops the GL matrix per node.
void Visit_MiddleLevelMoves(benchmark::State& state)
{
    Ref<platform::GLContext> gl = context();
    Tree tree = makeTree();
    glMatrixMode(GL_MODELVIEW);
    float t = 0;
    for (auto _ : state) {
        t += 1.0f / 60;
        for (CCNode* n : tree.middle)
            n->setRotation(t);
        glLoadIdentity();
        tree.root->visit();
    }
    glFinish();
    if (glGetError() != GL_NO_ERROR)
        state.SkipWithError("GL error");
    report(state, tree);
}

} // namespace

BENCHMARK(CachedWalk_Still)->Unit(benchmark::kMicrosecond);
BENCHMARK(CachedWalk_MiddleLevelMoves)->Unit(benchmark::kMicrosecond);
BENCHMARK(CachedWalk_EveryNodeMoves)->Unit(benchmark::kMicrosecond);
BENCHMARK(CachedWalk_ApplyEachMatrix)->Unit(benchmark::kMicrosecond);
BENCHMARK(Visit_MiddleLevelMoves)->Unit(benchmark::kMicrosecond);

QV_BENCH_MAIN()
