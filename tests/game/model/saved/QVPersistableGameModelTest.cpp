/*
 * Exercises how saved-game models are stored and read back, plus the bit flags and the id-keyed
 * array model. Most tests build a record as a dictionary value, run it through the loader, and
 * check the resulting object or what the archiver writes for it. Patch functions run on the raw
 * record while it loads, whereas the model step runs later, from didDeserialize, on data that a
 * patch left behind. Both report to one global trace string, so it has to be cleared before each
 * stretch being checked. The remaining tests cover dirty marking, change notifications and the
 * handing out of ids.
 */
#include "ModelTestFixture.h"

#include "game/model/saved/QVArrayModel.h"
#include "game/model/saved/QVFlags.h"
#include "game/model/saved/QVPersistableGameModel.h"
#include "game/model/saved/QVPetModel.h"

#include "platform/foundation/Error.h"

#include <string>
#include <vector>

namespace {

// A model whose three patch functions and model patches write to a trace.
std::string g_trace;

// Makes the upgrade path visible in two ways: the trace gives the order of the patches, and the
// steps field in the record counts how many ran.
class PatchedModel : public QVPersistableGameModel {
    QV_PERSISTABLE_CLASS(PatchedModel)
public:
    static std::string classNameToPersist() { return "TestPatchedModel"; }
    // The position in the list is the version a patch upgrades from, so step(1) turns a version 1
    // record into version 2. Three entries make 3 the current version, which is the number the
    // archiver writes.
    static LPersistablePatchTable patchers()
    {
        auto step = [](int index) {
            return [index](platform::Value record) {
                g_trace += "patch" + std::to_string(index) + " ";
                // A record without "steps" reads as 0 here, so the first patch to run stores 1 and
                // the final value equals the number of patches applied.
                record.set("steps", platform::Value(record.get("steps").intValue() + 1));
                // Only the step to version 2 leaves patch data for the model step.
                if (index == 1)
                    record.set("__patch_model_to_m2__", platform::Value::dictionary({ { "note", "from v1" } }));
                return record;
            };
        };
        return { step(0), step(1), step(2) };
    }
    void initUsingLoader(LPersistableObjectLoader& loader) override
    {
        QVPersistableGameModel::initUsingLoader(loader);
        steps = loader.numberForKey("steps").intValue();
    }
    // Writes only its own field; the class name and version still end up in the archive without
    // being set here.
    void persist(LPersistableObjectArchiver& archiver) override { archiver.setNumber_forKey(steps, "steps"); }
    void applyModelPatch_forModelVersion(const platform::Value& data, int index) override
    {
        g_trace += "model" + std::to_string(index) + ":" + data.get("note").stringValue() + " ";
    }

    int steps = 0;
};

// A model that forgot to name itself for persistence.
class UnnamedModel : public QVPersistableGameModel { };

// Keeps a reference to the sender of each notification, so a test can check both how many arrived
// and which model they came from.
class Observer : public platform::Object {
public:
    void changed(platform::Notification& n) { seen.push_back(n.object()); }
    std::vector<Ref<platform::Object>> seen;
};

class Model_PersistableGameModel : public ModelTestFixture {
protected:
    Model_PersistableGameModel()
    {
        g_trace.clear();
        // The base fixture's constructor has already set up the model world by now. Without this
        // registration the loader could not turn "TestPatchedModel" into an object.
        QVPersistableGameModel::registerClasses<PatchedModel>();
    }

    static Ref<PatchedModel> loadRecord(const platform::Value& record)
    {
        platform::Expected<platform::Value> loaded = LPersistableObjectLoader::load(record);
        EXPECT_TRUE(loaded.hasValue());
        // A failed load is recorded as a test failure and returned as null, so callers must check
        // the result before using it.
        return loaded ? loaded.value().objectAs<PatchedModel>() : nullptr;
    }
};

} // namespace

TEST_F(Model_PersistableGameModel, StoredRecordsPassThroughThePatchesOfTheirVersionAndLater)
{
    struct Case {
        platform::Value version; // null: no "__version__"
        const char* recordTrace;
        int steps;
        bool patchData;
    };
    // A record enters the chain at its own version: version 1 skips patch0 and runs patch1 and
    // patch2, giving steps 2. Version 2 runs only patch2, so the patch data that patch1 would add
    // is absent. A missing version is treated like 0.
    const Case cases[] = {
        { {}, "patch0 patch1 patch2 ", 3, true },
        { 0, "patch0 patch1 patch2 ", 3, true },
        { 1, "patch1 patch2 ", 2, true },
        { 2, "patch2 ", 1, false },
        { 3, "", 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.description());
        g_trace.clear();
        platform::Value record = platform::Value::dictionary({ { "__class__", "TestPatchedModel" } });
        if (!c.version.isNull())
            record.set("__version__", c.version);
        const platform::Value original = record;
        Ref<PatchedModel> model = loadRecord(record);
        ASSERT_TRUE(model);
        EXPECT_EQ(g_trace, c.recordTrace);
        EXPECT_EQ(model->steps, c.steps);
        EXPECT_EQ(model->hasModelPatchers(), c.patchData);
        EXPECT_EQ(record, original) << "patch functions never change their input";

        // The model step: once, on pass 0, with the index of the version it leads to.
        g_trace.clear();
        // Pass 1 comes first to show that it neither applies nor discards the patch data. The
        // first pass 0 uses the data up, so the repeated calls add nothing to the trace.
        model->didDeserialize(1);
        model->didDeserialize(0);
        model->didDeserialize(0);
        model->didDeserialize(1);
        EXPECT_EQ(g_trace, c.patchData ? "model1:from v1 " : "");
        EXPECT_FALSE(model->hasModelPatchers());
    }
}

TEST_F(Model_PersistableGameModel, EveryModelWritesVersionThreeAndItsName)
{
    auto model = makeRef<PatchedModel>();
    model->steps = 4;
    platform::Value archive = LPersistableObjectArchiver::persist(platform::Value(model));
    // Comparing the whole dictionary also proves that no further keys are written.
    EXPECT_EQ(archive,
        platform::Value::dictionary({ { "steps", 4 }, { "__class__", "TestPatchedModel" }, { "__version__", 3u } }));
}

TEST_F(Model_PersistableGameModel, AClassWithoutAPersistedNameRaisesWhenArchived)
{
    try {
        LPersistableObjectArchiver::persist(platform::Value(makeRef<UnnamedModel>()));
        FAIL() << "archiving an unnamed model must raise";
    } catch (const platform::NamedException& e) {
        // Only the start of the name is compared, while the reason must match in full.
        EXPECT_TRUE(std::string(e.name()).starts_with("AbstractMethodError on object ")) << e.name();
        EXPECT_EQ(e.reason(), "Sub classes of RQPersistableGameObject must implement LPersistableObject Protocol");
    }
}

TEST_F(Model_PersistableGameModel, MarkingDirtyMarksTheSavedGameInUseAndPostsTheModel)
{
    auto observer = makeRef<Observer>();
    auto model = makeRef<PatchedModel>();
    auto other = makeRef<PatchedModel>();
    model->addModelObserver_selector(*observer, &Observer::changed);

    // No saved game in use: only the model's own flag, and the event still goes out.
    model->markDirty();
    EXPECT_TRUE(model->isDirty());
    ASSERT_EQ(observer->seen.size(), 1u);
    EXPECT_EQ(observer->seen[0], model);

    auto saveGame = QVSaveGame::initWithPlayerId(7);
    QVSaveGame::setLocalSaveGame(saveGame);
    // The observer is registered on model alone, so this call must leave its count at 1 while
    // still reaching the saved game.
    other->markDirty(); // a model outside the saved game marks it all the same
    EXPECT_TRUE(saveGame->isDirty());
    EXPECT_EQ(observer->seen.size(), 1u) << "observers hear only their own model";

    model->removeModelObserver(*observer);
    model->markDirty();
    EXPECT_EQ(observer->seen.size(), 1u);

    // Only markClean clears, and only the flag of the model it is called on.
    saveGame->markClean();
    EXPECT_FALSE(saveGame->isDirty());
    EXPECT_TRUE(model->isDirty());
}

TEST_F(Model_PersistableGameModel, StorageRevisionIsSixtyFourBitsAndStartsAtZero)
{
    auto model = makeRef<PatchedModel>();
    EXPECT_EQ(model->storageRevision(), 0);
    // Starts at the largest unsigned 32-bit value, so the increment has to carry into bit 32; a
    // 32-bit counter would wrap to 0.
    model->setStorageRevision(0xFFFFFFFFll);
    model->incrementStorageRevision();
    EXPECT_EQ(model->storageRevision(), 0x100000000ll);
    EXPECT_FALSE(model->markForDeletion());
}

TEST(Model_Flags, SetResetTestAndToggleOfMasks)
{
    auto flags = makeRef<QVFlags>();
    flags->set(2);
    // Only bit 2 is set, so test answers true when any bit of the mask is set, not just when all
    // are.
    EXPECT_TRUE(flags->test(3));
    flags->toggle(3); // one of the two bits set: both cleared
    EXPECT_EQ(flags->flags(), 0u);
    flags->toggle(3); // none set: both set
    EXPECT_EQ(flags->flags(), 3u);
    // Clears bit 1 out of 3, leaving 2.
    flags->set_to(1, false);
    EXPECT_EQ(flags->flags(), 2u);
    flags->reset(2);
    EXPECT_FALSE(flags->test(0xFFFFFFFFu));
    flags->set(0x80000000u);
    // The top bit must survive archiving as an unsigned number.
    EXPECT_EQ(LPersistableObjectArchiver::persist(platform::Value(flags)).get("f").unsignedIntValue(), 0x80000000u);
}

class Model_ArrayModel : public ModelTestFixture { };

TEST_F(Model_ArrayModel, IdsStartAtOneHundredOnlyGrowAndArePersisted)
{
    auto pets = QVArrayModel::initWithObjectClass<QVPetModel>();
    Ref<QVArrayObjectModel> first = pets->createObject();
    Ref<QVArrayObjectModel> second = pets->createObject();
    EXPECT_EQ(first->objectId(), 100);
    EXPECT_EQ(second->objectId(), 101);
    EXPECT_TRUE(dynamicRefCast<QVPetModel>(first));
    EXPECT_TRUE(pets->isDirty());

    // Removing 101 does not free its id: the next object gets 102, and looking up 101 finds
    // nothing.
    pets->removeObject(*second);
    auto added = makeRef<QVPetModel>();
    added->setObjectId(7); // overwritten
    pets->addObject(*added);
    EXPECT_EQ(added->objectId(), 102);
    EXPECT_EQ(pets->objectForId(101), nullptr);
    EXPECT_EQ(pets->objectForId(102), added);

    platform::Value archive = LPersistableObjectArchiver::persist(platform::Value(pets));
    // Ids 100, 101 and 102 have been handed out, so the stored counter is 103. Objects 100 and 102
    // remain in the array, which puts 102 at index 1 after loading.
    EXPECT_EQ(archive.get("nextObjectId").longLongValue(), 103);
    EXPECT_EQ(archive.get("objectClassName").stringValue(), "QVPetModel");
    Ref<QVArrayModel> loaded = LPersistableObjectLoader::load(archive).value().objectAs<QVArrayModel>();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->array().size(), 2u);
    EXPECT_EQ(loaded->array()[1]->objectId(), 102);
    // Continuing at 103 shows that the counter is restored from the record rather than restarted
    // at 100.
    EXPECT_EQ(loaded->createObject()->objectId(), 103);
}

TEST_F(Model_ArrayModel, EditedDuplicateIdsFindTheEarlierElement)
{
    // Both elements carry id 5, and loading keeps that id instead of assigning new ones. The
    // lookup then returns the one that comes first in the array.
    platform::Value record = platform::Value::dictionary({ { "__class__", "QVArrayModel" },
        { "array",
            platform::Value::array({ platform::Value::dictionary({ { "__class__", "QVPetModel" }, { "objectId", 5 },
                                         { "pet_def_identifier", "first" } }),
                platform::Value::dictionary(
                    { { "__class__", "QVPetModel" }, { "objectId", 5 }, { "pet_def_identifier", "second" } }) }) },
        { "nextObjectId", 6 }, { "objectClassName", "QVPetModel" } });
    Ref<QVArrayModel> pets = LPersistableObjectLoader::load(record).value().objectAs<QVArrayModel>();
    Ref<QVPetModel> found = dynamicRefCast<QVPetModel>(pets->objectForId(5));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->definitionIdentifier(), "first");
}

TEST_F(Model_ArrayModel, AnUnregisteredElementClassLoadsTheElementsButCannotCreate)
{
    platform::Value record = platform::Value::dictionary({ { "__class__", "QVArrayModel" },
        { "array",
            platform::Value::array(
                { platform::Value::dictionary({ { "__class__", "QVPetModel" }, { "objectId", 100 } }) }) },
        { "objectClassName", "QVGoneModel" } });
    // Each element names its own "__class__", so loading it does not depend on objectClassName.
    // That name matters for createObject, which has no class to instantiate here and raises.
    Ref<QVArrayModel> array = LPersistableObjectLoader::load(record).value().objectAs<QVArrayModel>();
    ASSERT_TRUE(array);
    EXPECT_EQ(array->objectModelClass(), nullptr);
    EXPECT_EQ(array->array().size(), 1u);
    EXPECT_EQ(array->nextObjectId(), 0) << "a missing counter reads 0";
    EXPECT_THROW(array->createObject(), platform::AssertionFailedException);
    // The stored class name survives a save.
    EXPECT_EQ(LPersistableObjectArchiver::persist(platform::Value(array)).get("objectClassName").stringValue(),
        "QVGoneModel");
}
