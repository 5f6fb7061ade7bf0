/*
 * Checks the light references that stand for a definition by type and identifier until it is
 * needed. A proxy can answer its names, be compared, hashed and validated without loading; the
 * first real use looks up the registry and fixes the outcome, good or bad. The typed wrapper adds
 * a class check on top of this. Proxies and definitions share one notion of equality, so code can
 * mix them in the same containers.
 */
#include "DefinitionsFixture.h"

#include "game/model/definitions/QVAttachmentDef.h"
#include "game/model/definitions/QVBuildingUpgradeDef.h"
#include "game/model/definitions/QVTaskDef.h"

#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

using Definitions_Proxy = DefinitionsFixture;

TEST_F(Definitions_Proxy, MissingDefinitionAnswersWithoutLoadingAndRaisesOnFirstUse)
{
    Ref<LGameDefinitionProxy> proxy = LGameDefinitionProxy::proxyForType_andIdentifier("PetDef", "x");
    EXPECT_EQ(proxy->definitionType(), "PetDef");
    EXPECT_EQ(proxy->definitionIdentifier(), "x");
    // This asks whether the record exists but does not count as a load, as attemptedLoad shows two
    // checks further down.
    EXPECT_FALSE(proxy->hasValidGameDefinition());
    EXPECT_EQ(proxy->description(), "<LGameDefinitionProxy (PetDef, x)>");
    EXPECT_FALSE(proxy->attemptedLoad());
    EXPECT_EQ(notFoundReason([&] { proxy->definition(); }), "Failed to load definition PetDef.x");
    EXPECT_TRUE(proxy->attemptedLoad());

    // A proxy that failed keeps failing, even once the definition exists.
    Ref<LGameDefinitionProxy> task = LGameDefinitionProxy::proxyForType_andIdentifier("TaskDef", "late");
    EXPECT_EQ(notFoundReason([&] { task->definition(); }), "Failed to load definition TaskDef.late");
    load(R"([{"def_type": "TaskDef", "def_identifier": "late"}])");
    // The registry does have the record by now, so this answer and the one from definition()
    // differ. Code that tried too early needs a new proxy.
    EXPECT_TRUE(task->hasValidGameDefinition());
    EXPECT_EQ(notFoundReason([&] { task->definition(); }), "Failed to load definition TaskDef.late");
}

TEST_F(Definitions_Proxy, ProxiesOfOneTypeShareItsNameUntilTooManyNamesAreMet)
{
    Ref<LGameDefinitionProxy> fromViews
        = LGameDefinitionProxy::proxyForType_andIdentifierViews(std::string_view("TownDecorationDef"), "a");
    Ref<LGameDefinitionProxy> fromString
        = LGameDefinitionProxy::proxyForType_andIdentifier(std::string("TownDecorationDef"), "b");
    Ref<LGameDefinitionProxy> elsewhere;
    // Made on another thread to show that the shared names are not kept per thread. The join has
    // to come before elsewhere is read.
    std::thread([&] { elsewhere = LGameDefinitionProxy::proxyForType_andIdentifier("TownDecorationDef", "c"); }).join();
    EXPECT_EQ(fromViews->definitionType(), "TownDecorationDef");
    // The addresses are compared, not the texts: both proxies must refer to one stored string,
    // whichever way the name was passed in.
    EXPECT_EQ(&fromViews->definitionType(), &fromString->definitionType());
    EXPECT_EQ(&fromViews->definitionType(), &elsewhere->definitionType());
    EXPECT_EQ(fromString->definitionIdentifier(), "b");

    // A damaged file naming thousands of types: past the shared names each proxy keeps
    // its own copy, and every proxy still answers with its own type.
    std::vector<Ref<LGameDefinitionProxy>> proxies;
    // The number has to stay above the limit on shared names, or the check for separate copies
    // further down fails.
    for (int i = 0; i < 3000; ++i)
        proxies.push_back(LGameDefinitionProxy::proxyForType_andIdentifier("JunkDef" + std::to_string(i), "x"));
    // Mismatches are counted so that a failure prints one number instead of up to 3000 messages.
    int wrong = 0;
    for (int i = 0; i < 3000; ++i)
        wrong += proxies[size_t(i)]->definitionType() != "JunkDef" + std::to_string(i);
    EXPECT_EQ(wrong, 0);
    // This name was the last one met, after the shared names had run out, so a second proxy for it
    // gets its own copy too.
    Ref<LGameDefinitionProxy> again = LGameDefinitionProxy::proxyForType_andIdentifier("JunkDef2999", "y");
    EXPECT_EQ(again->definitionType(), "JunkDef2999");
    EXPECT_NE(&again->definitionType(), &proxies.back()->definitionType()) << "not shared";
    EXPECT_EQ(&LGameDefinitionProxy::proxyForType_andIdentifier("TownDecorationDef", "d")->definitionType(),
        &fromViews->definitionType())
        << "names shared before stay shared";
}

TEST_F(Definitions_Proxy, TypedProxyResolvesOnFirstUseAndKeepsWhatItFound)
{
    load(R"([{"def_type": "TaskDef", "def_identifier": "t", "build_time_seconds": 5}])");
    LDefinitionProxy<QVTaskDef> task = QVTaskDef::proxyWithIdentifier("t");
    // Reaching the untyped proxy through proxy() does not resolve it, so the properties are still
    // null. The arrow on the next line does the load.
    EXPECT_TRUE(task.proxy()->definitionProperties().isNull());
    EXPECT_EQ(task->buildTime(), 5);
    EXPECT_EQ(task.proxy()->definitionProperties()["build_time_seconds"].intValue(), 5);

    // Replaced later: the loaded proxy keeps its definition; a new one sees the new record.
    load(R"([{"def_type": "TaskDef", "def_identifier": "t", "build_time_seconds": 9}])");
    // The old definition object stays alive through the proxy even though the registry now holds
    // the record with 9.
    EXPECT_EQ(task->buildTime(), 5);
    EXPECT_EQ(QVTaskDef::proxyWithIdentifier("t")->buildTime(), 9);
}

TEST_F(Definitions_Proxy, TypedProxyRaisesForMissingEmptyOrOtherClass)
{
    load(R"([{"def_type": "BuildingUpgradeDef", "def_identifier": "b"}])");
    EXPECT_EQ(notFoundReason([] { QVTaskDef::proxyWithIdentifier("nope")->buildTime(); }),
        "Failed to load definition TaskDef.nope");
    // A default-made typed proxy refers to nothing. It tests as false, and using it raises an
    // error rather than dereferencing null; the exact wording is left open.
    LDefinitionProxy<QVTaskDef> none;
    EXPECT_FALSE(none);
    EXPECT_NE(notFoundReason([&] { none->buildTime(); }), "");
    // A subclass's definition serves a proxy typed by its base ...
    LDefinitionProxy<QVTaskDef> asTask(LGameDefinitionProxy::proxyForType_andIdentifier("BuildingUpgradeDef", "b"));
    // The record gives no build time, so 0 shows that the definition was reached and read through
    // the base class.
    EXPECT_EQ(asTask->buildTime(), 0);
    // ... but not one typed by an unrelated class.
    LDefinitionProxy<QVAttachmentDef> wrong(
        LGameDefinitionProxy::proxyForType_andIdentifier("BuildingUpgradeDef", "b"));
    // Here the record exists, so the reason names the class that was expected instead of claiming
    // a failed lookup alone.
    EXPECT_EQ(notFoundReason([&] { wrong->animations(); }),
        "Failed to load definition BuildingUpgradeDef.b: it is not a QVAttachmentDef");
}

TEST_F(Definitions_Proxy, ValidateReportsOnlyWhenTheDefinitionIsMissing)
{
    load(R"([{"def_type": "TaskDef", "def_identifier": "t"}])");
    std::vector<platform::Error> errors;
    // Findings are appended to the list passed in, so an untouched list means the reference is
    // good.
    LGameDefinitionProxy::proxyForType_andIdentifier("TaskDef", "t")->validate(errors);
    EXPECT_TRUE(errors.empty());
    // The context is put in front of the message to tell which owner and field hold the bad
    // reference.
    LGameDefinitionProxy::proxyForType_andIdentifier("TaskDef", "u")->validate_context(errors, "Owner:o field");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].domain,
        "Owner:o field: <LGameDefinitionProxy (TaskDef, u)> does not point to a valid LGameDefinition");
    EXPECT_EQ(errors[0].code, 0);
}

TEST_F(Definitions_Proxy, DefinitionAndProxyAreEqualBothWaysAndHashAlike)
{
    // Both records use the identifier "t", so the type alone must keep them apart in the checks
    // below.
    load(R"([{"def_type": "TaskDef", "def_identifier": "t"}, {"def_type": "AttachmentDef", "def_identifier": "t"}])");
    Ref<LGameDefinitionProtocol> definition = QVTaskDef::definition("t");
    Ref<LGameDefinitionProtocol> proxy = LGameDefinitionProxy::proxyForType_andIdentifier("TaskDef", "t");
    Ref<LGameDefinitionProtocol> sameProxy = LGameDefinitionProxy::proxyForType_andIdentifier("TaskDef", "t");
    Ref<LGameDefinitionProtocol> otherType = QVAttachmentDef::definition("t");
    Ref<LGameDefinitionProtocol> missing = LGameDefinitionProxy::proxyForType_andIdentifier("TaskDef", "u");

    EXPECT_TRUE(definition->isEqual(*proxy));
    EXPECT_TRUE(proxy->isEqual(*definition));
    EXPECT_TRUE(proxy->isEqual(*sameProxy));
    EXPECT_FALSE(definition->isEqual(*otherType));
    // Comparing with a proxy that has no record must not raise, so equality has to work from type
    // and identifier without loading.
    EXPECT_FALSE(proxy->isEqual(*missing));
    EXPECT_EQ(definition->hash(), proxy->hash());
    EXPECT_EQ(proxy->hash(), sameProxy->hash());
    // The hash is a plain sum of two string hashes. Swapping type and identifier would give the
    // same value, so containers still need the equality test to separate them.
    EXPECT_EQ(proxy->hash(), LGameDefinitionProtocol::stringHash("TaskDef") + LGameDefinitionProtocol::stringHash("t"));

    // A set holding both kinds sees one element per type and identifier.
    std::unordered_set<Ref<LGameDefinitionProtocol>, LGameDefinitionRefHash, LGameDefinitionRefEqual> set;
    // The two functors make the set compare what the references stand for and not the addresses
    // they hold.
    set.insert(definition);
    EXPECT_FALSE(set.insert(proxy).second);
    EXPECT_TRUE(set.insert(otherType).second);
    EXPECT_TRUE(set.insert(missing).second);
    EXPECT_EQ(set.size(), 3u);
    // This proxy was never inserted; it is found because it equals the definition that was.
    EXPECT_EQ(set.count(sameProxy), 1u);
}
