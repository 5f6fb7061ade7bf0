// The path finder's queue must hand out nodes of equal f in the same order as a
// heap kept with the standard library's push_heap and pop_heap, since paths
// depend on that order. Compared against such a heap over random pushes, pops
// and decreases with many ties.

#include "view/world/path/PriorityQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

TEST(World_PriorityQueue, OrdersTiesExactlyAsTheStandardHeap)
{
    std::mt19937 random(2024);
    std::vector<PathNode> nodes(600);
    for (int32_t round = 0; round < 20; ++round) {
        PriorityQueue queue;
        std::vector<PathNode*> reference;
        std::vector<PathNode*> fromQueue, fromReference;
        size_t used = 0;
        for (int32_t step = 0; step < 1500; ++step) {
            const uint32_t action = random() % 10;
            if (action < 5 && used < nodes.size()) {
                PathNode* node = &nodes[used++];
                *node = PathNode {};
                node->f = float(random() % 8); // few values: many ties
                queue.push(node);
                reference.push_back(node);
                std::push_heap(reference.begin(), reference.end(), PathNodeGreater {});
            } else if (action < 8 && !reference.empty()) {
                fromQueue.push_back(queue.pop());
                std::pop_heap(reference.begin(), reference.end(), PathNodeGreater {});
                fromReference.push_back(reference.back());
                reference.pop_back();
            } else if (!reference.empty()) {
                // Lower a queued node's f and sift it up, as the finder does.
                auto it = reference.begin() + std::ptrdiff_t(random() % reference.size());
                (*it)->f = std::max(0.0f, (*it)->f - float(random() % 3));
                queue.update(*it);
                std::push_heap(reference.begin(), it + 1, PathNodeGreater {});
            }
            ASSERT_EQ(queue.size(), reference.size());
        }
        while (!reference.empty()) {
            fromQueue.push_back(queue.pop());
            std::pop_heap(reference.begin(), reference.end(), PathNodeGreater {});
            fromReference.push_back(reference.back());
            reference.pop_back();
        }
        ASSERT_EQ(fromQueue, fromReference) << "round " << round;
        EXPECT_TRUE(queue.empty());
    }
}

TEST(World_PriorityQueue, UpdatingANodeNoLongerQueuedDoesNothing)
{
    PathNode a, b;
    a.f = 1;
    b.f = 2;
    PriorityQueue queue;
    queue.push(&a);
    queue.push(&b);
    EXPECT_EQ(queue.pop(), &a);
    a.f = 0;
    queue.update(&a);
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.pop(), &b);
    EXPECT_EQ(queue.pop(), nullptr);
}
