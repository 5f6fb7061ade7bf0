#include "base/core/LBulkAllocation.h"

#include "platform/foundation/Object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// A bulk-allocated base and a bigger subclass (another size class), as the town's
// building models are.
class Piece : public platform::Object {
    QV_BULK_ALLOCATED
public:
    explicit Piece(int value)
        : m_value(value)
    {
    }
    ~Piece() override { ++s_destroyed; }
    int value() const { return m_value; }
    static inline int s_destroyed = 0;

private:
    int m_value;
    std::string m_name = "a name long enough to live on the heap";
};

class BigPiece final : public Piece {
public:
    explicit BigPiece(int value)
        : Piece(value)
    {
        std::fill(std::begin(m_payload), std::end(m_payload), uint8_t(value));
    }
    bool intact(int value) const
    {
        return std::all_of(std::begin(m_payload), std::end(m_payload), [&](uint8_t b) { return b == uint8_t(value); });
    }

private:
    uint8_t m_payload[200];
};

// Of a size no other test makes, so that no piece given back elsewhere comes first.
class Neighbour final : public Piece {
public:
    Neighbour()
        : Piece(0)
    {
    }
    char payload[333] = {};
};

// Bigger than the pieces the pools keep: made on the heap as usual.
class HugePiece final : public Piece {
public:
    HugePiece()
        : Piece(0)
    {
    }
    uint8_t payload[LBulkAllocation::kLargestSize] = {};
};

std::set<const void*> addresses(const std::vector<Ref<Piece>>& pieces)
{
    std::set<const void*> result;
    for (const Ref<Piece>& piece : pieces)
        result.insert(piece.get());
    return result;
}

} // namespace

TEST(Core_LBulkAllocation, ReleasedObjectsLeaveTheirPiecesForTheNextOfTheirSize)
{
    std::thread([] {
        // Made one after the other: side by side in one block.
        Ref<Piece> first = makeRef<Neighbour>();
        Ref<Piece> second = makeRef<Neighbour>();
        EXPECT_EQ(reinterpret_cast<const char*>(second.get()) - reinterpret_cast<const char*>(first.get()),
            ptrdiff_t((sizeof(Neighbour) + LBulkAllocation::kGranule - 1) / LBulkAllocation::kGranule
                * LBulkAllocation::kGranule));

        std::vector<Ref<Piece>> pieces;
        for (int i = 0; i < 300; ++i)
            pieces.push_back(i % 3 ? makeRef<Piece>(i) : Ref<Piece>(makeRef<BigPiece>(i)));
        std::set<const void*> made = addresses(pieces);
        size_t freeSmall = LBulkAllocation::freePiecesForSize(sizeof(Piece));
        size_t freeBig = LBulkAllocation::freePiecesForSize(sizeof(BigPiece));
        int destroyed = Piece::s_destroyed;
        pieces.clear();
        EXPECT_EQ(Piece::s_destroyed, destroyed + 300);
        EXPECT_EQ(LBulkAllocation::freePiecesForSize(sizeof(Piece)), freeSmall + 200);
        EXPECT_EQ(LBulkAllocation::freePiecesForSize(sizeof(BigPiece)), freeBig + 100);

        // The same mix again takes exactly the pieces given back, each of its own size.
        for (int i = 0; i < 300; ++i)
            pieces.push_back(i % 3 ? makeRef<Piece>(-i) : Ref<Piece>(makeRef<BigPiece>(-i)));
        EXPECT_EQ(addresses(pieces), made);
        EXPECT_EQ(LBulkAllocation::freePiecesForSize(sizeof(Piece)), freeSmall);
        for (int i = 0; i < 300; ++i) {
            EXPECT_EQ(pieces[size_t(i)]->value(), -i);
            if (i % 3 == 0)
                EXPECT_TRUE(static_cast<BigPiece&>(*pieces[size_t(i)]).intact(-i));
        }

        // Too big for a piece: from the heap, and never among the free pieces.
        size_t freeHuge = LBulkAllocation::freePiecesForSize(sizeof(HugePiece));
        makeRef<HugePiece>();
        EXPECT_EQ(LBulkAllocation::freePiecesForSize(sizeof(HugePiece)), freeHuge);
    }).join();
}

TEST(Core_LBulkAllocation, AWeakReferenceToAReleasedObjectStaysEmptyWhenItsPieceIsReused)
{
    Weak<Piece> watched;
    const void* address = nullptr;
    {
        Ref<Piece> piece = makeRef<Piece>(7);
        watched = piece;
        address = piece.get();
        EXPECT_EQ(watched.lock(), piece);
    }
    EXPECT_TRUE(watched.expired());
    // The next object of the size takes the same piece: the old weak reference must not
    // see it.
    Ref<Piece> next = makeRef<Piece>(8);
    EXPECT_EQ(static_cast<const void*>(next.get()), address);
    EXPECT_EQ(watched.lock(), nullptr);
    EXPECT_TRUE(watched.expired());
    Weak<Piece> fresh = next;
    EXPECT_EQ(fresh.lock(), next);
}

TEST(Core_LBulkAllocation, ObjectsOutliveTheThreadThatMadeThemAndPiecesOfEndedThreadsAreUsedAgain)
{
    // Made on a thread that ends while they live, released on another.
    std::vector<Ref<Piece>> kept;
    std::thread([&] {
        for (int i = 0; i < 50; ++i)
            kept.push_back(makeRef<BigPiece>(i));
    }).join();
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(static_cast<BigPiece&>(*kept[size_t(i)]).intact(i));
    std::set<const void*> made = addresses(kept);

    std::thread([&] {
        size_t before = LBulkAllocation::freePiecesForSize(sizeof(BigPiece));
        kept.clear();
        EXPECT_EQ(LBulkAllocation::freePiecesForSize(sizeof(BigPiece)), before + 50);
    }).join();

    // That thread ended with the pieces: a new thread takes them over before carving new ones.
    std::thread([&] {
        std::vector<Ref<Piece>> again;
        for (int i = 0; i < 50; ++i)
            again.push_back(makeRef<BigPiece>(100 + i));
        EXPECT_EQ(addresses(again), made);
        for (int i = 0; i < 50; ++i)
            EXPECT_TRUE(static_cast<BigPiece&>(*again[size_t(i)]).intact(100 + i));
    }).join();
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
TEST(Core_LBulkAllocationDeathTest, AReadOfAReleasedObjectIsCaughtByTheAddressSanitizer)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Piece* raw = nullptr;
            {
                Ref<Piece> piece = makeRef<Piece>(3);
                raw = piece.get();
            }
            // Read as plain memory (a member call would first trip the sanitizer's type check).
            volatile char byte = reinterpret_cast<volatile const char*>(raw)[sizeof(void*) * 2];
            (void)byte;
        },
        "use-after-poison");
}
#endif
#endif
