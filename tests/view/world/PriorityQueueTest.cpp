// The path finder's queue must hand out nodes of equal f in the same order as a
// heap kept with the standard library's push_heap and pop_heap, since paths
// depend on that order. Compared against such a heap over random pushes, pops
// and decreases with many ties.

#include "view/world/path/PriorityQueue.h"
#include "view/world/path/PathNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

TEST(World_PriorityQueue, OrdersTiesExactlyAsTheStandardHeap)
{
    std::mt19937 random(2024);
    std::vector<PathNode> nodes(600);
    for (int32_t round = 0; round < 20; ++round) {
        PriorityQueue queue(uint32_t(nodes.size()));
        std::vector<PathNode*> reference;
        std::vector<uint32_t> fromQueue, fromReference;
        auto index = [&](const PathNode* node) { return uint32_t(node - nodes.data()); };
        size_t used = 0;
        for (int32_t step = 0; step < 1500; ++step) {
            const uint32_t action = random() % 10;
            if (action < 5 && used < nodes.size()) {
                PathNode* node = &nodes[used++];
                *node = PathNode {};
                node->f = float(random() % 8); // few values: many ties
                queue.push(index(node), node->f);
                reference.push_back(node);
                std::push_heap(reference.begin(), reference.end(), PathNodeGreater {});
            } else if (action < 8 && !reference.empty()) {
                fromQueue.push_back(queue.pop());
                std::pop_heap(reference.begin(), reference.end(), PathNodeGreater {});
                fromReference.push_back(index(reference.back()));
                reference.pop_back();
            } else if (!reference.empty()) {
                // Lower a queued node's f and sift it up, as the finder does.
                auto it = reference.begin() + std::ptrdiff_t(random() % reference.size());
                (*it)->f = std::max(0.0f, (*it)->f - float(random() % 3));
                queue.update(index(*it), (*it)->f);
                std::push_heap(reference.begin(), it + 1, PathNodeGreater {});
            }
            ASSERT_EQ(queue.size(), reference.size());
        }
        while (!reference.empty()) {
            fromQueue.push_back(queue.pop());
            std::pop_heap(reference.begin(), reference.end(), PathNodeGreater {});
            fromReference.push_back(index(reference.back()));
            reference.pop_back();
        }
        ASSERT_EQ(fromQueue, fromReference) << "round " << round;
        EXPECT_TRUE(queue.empty());
    }
}

TEST(World_PriorityQueue, UpdatingANodeNoLongerQueuedDoesNothing)
{
    PriorityQueue queue(2);
    queue.push(0, 1);
    queue.push(1, 2);
    EXPECT_EQ(queue.pop(), 0u);
    queue.update(0, 0);
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.pop(), 1u);
    EXPECT_EQ(queue.pop(), PriorityQueue::kNone);
}
