/*
 * Turns requests made by a town state into live detail panels and popups, and carries what the
 * player does on them back to that state. Each registered factory looks up the building or pet
 * named in the request's arguments, checks its kind, builds the screen and ties it to a HostedLink
 * holding a copy of the request. Delegate calls on the screen then become named calls sent through
 * that request. The two expansion popups take callbacks instead of a delegate, and some of those
 * go straight to the current town screen.
 */
#include "screens/panels/detail/QVDetailScreens.h"

#include "screens/panels/detail/QVAssignBusinessOwnerViewController.h"
#include "screens/panels/detail/QVBuildingDetailViewController.h"
#include "screens/panels/detail/QVPetScreens.h"
#include "screens/panels/detail/QVSellAndExpansionPopups.h"

#include "game/model/saved/QVBusinessModel.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVTownExpansion.h"
#include "game/model/saved/QVTownModel.h"

#include "screens/town/QVHostedScreenServices.h"
#include "screens/town/states/QVStateTransitionProtocol.h"
#include <algorithm>

using namespace platform;

namespace {

using Request = QVHostedScreenServices::Request;

// The screens' delegate calls passed on to the state that asked for the screen.
class HostedLink final : public Object,
                         public QVBusinessDetailVCDelegate,
                         public QVAssignBusinessOwnerVCDelegate,
                         public QVPetDelightVCDelegate,
                         public QVPetDetailVCDelegate,
                         public QVSellBuildingProtocol {
public:
    explicit HostedLink(Request request)
        : m_request(std::move(request))
    {
    }

    // Tells whether the request lists this call by name. The comparison is exact, so a call
    // spelled differently counts as unanswered.
    bool answers(std::string_view call) const
    {
        return std::find(m_request.calls.begin(), m_request.calls.end(), call) != m_request.calls.end();
    }
    // Delegate methods without a payload leave the argument out, and the request then gets a
    // default Value.
    void send(const std::string& call, const Value& argument = {}) const { m_request.send(call, argument); }

    void switchToDefaultState() override { send("switchToDefaultState"); }
    void switchToAddMoneyState() override { send("switchToAddMoneyState"); }
    // Lets a panel ask beforehand whether the requesting state handles the pet bio call, since
    // that depends on the request and not on the link's class.
    bool respondsToSwitchToPetBioState() const override { return answers("switchToPetBioState"); }
    // The pet travels as a counted reference inside the Value, while the overload without a
    // parameter sends the same call name with no pet at all.
    void switchToPetBioState(QVPetModel& pet) override { send("switchToPetBioState", Value(Ref<Object>(&pet))); }
    void changeOwnerClicked() override { send("changeOwnerClicked"); }
    void setNewBusinessOwner(QVPetModel& pet) override { send("setNewBusinessOwner", Value(Ref<Object>(&pet))); }
    void switchToPetBioState() override { send("switchToPetBioState"); }
    void closeClicked() override { send("closeClicked"); }
    // The building is dropped here and in the cancel call, so the state learns just that the sale
    // ended and how.
    void buildingSold(QVBuildingModel&) override { send("buildingSold"); }
    void buildingSellCanceled(QVBuildingModel&) override { send("buildingSellCanceled"); }

private:
    Request m_request;
};

// Looks the building up in the local town by the numeric "building" argument. Without a town the
// result is null, which the factories treat as "no screen".
Ref<QVBuildingModel> requestedBuilding(const Request& request)
{
    Ref<QVTownModel> town = QVTownModel::localTown();
    return town ? town->buildingForId(request.arguments["building"].longLongValue()) : nullptr;
}

// Finds the pet by its id first and by its definition identifier second. With "petId" 42 and no
// such pet in the stable, the lookup goes on to "pet", and an empty "pet" string gives null.
Ref<QVPetModel> requestedPet(const Request& request)
{
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    if (!stable)
        return {};
    if (request.arguments["petId"].isNumber())
        if (Ref<QVPetModel> pet = stable->petForPetId(request.arguments["petId"].longLongValue()))
            return pet;
    const std::string def = request.arguments["pet"].stringValue();
    return def.empty() ? nullptr : stable->petForPetDefIdentifier(def);
}

// Asks for the town screen at the moment of the call, so it does nothing when no town is current.
void switchTownToAddMoneyState()
{
    if (QVTownScreenProtocol* town = QVTownScreenProtocol::current())
        town->switchToAddMoneyState();
}

// Joins a panel with its link and returns it as a plain view controller, the type the factories
// have to return.
template <typename Panel> Ref<LViewController> linked(Ref<Panel> panel, const Ref<HostedLink>& link)
{
    panel->setDelegate(link.get());
    // The delegate is handed over as a bare pointer and the caller's own reference is a temporary,
    // so storing the link on the panel is what keeps it there for later delegate calls.
    panel->hostLink = link;
    return Ref<LViewController>(panel);
}

} // namespace

namespace QVDetailScreens {

// Registers one factory per screen name. A factory returns an empty reference when its building or
// pet can't be found or is of the wrong kind, so no panel is built around a missing model.
void registerScreens()
{
    QVHostedScreenServices::registerScreen("QVHousingDetailViewController", [](const Request& request) {
        Ref<QVBuildingModel> building = requestedBuilding(request);
        // The cast is just a test: a building id that belongs to a business, for example, yields
        // no house panel. It also turns a null building away.
        if (!dynamic_cast<QVHousingModel*>(building.get()))
            return Ref<LViewController>();
        return linked(QVHousingDetailViewController::initWithBuilding(building.get()), makeRef<HostedLink>(request));
    });
    QVHostedScreenServices::registerScreen("QVBusinessDetailViewController", [](const Request& request) {
        Ref<QVBuildingModel> building = requestedBuilding(request);
        if (!dynamic_cast<QVBusinessModel*>(building.get()))
            return Ref<LViewController>();
        return linked(QVBusinessDetailViewController::initWithBuilding(building.get()), makeRef<HostedLink>(request));
    });
    QVHostedScreenServices::registerScreen("QVExpansionDetailViewController", [](const Request& request) {
        auto* expansion = dynamic_cast<QVTownExpansion*>(requestedBuilding(request).get());
        if (!expansion)
            return Ref<LViewController>();
        return linked(QVExpansionDetailViewController::initWithExpansion(expansion), makeRef<HostedLink>(request));
    });
    QVHostedScreenServices::registerScreen("QVAssignBusinessOwnerViewController", [](const Request& request) {
        Ref<QVBuildingModel> building = requestedBuilding(request);
        auto* business = dynamic_cast<QVBusinessModel*>(building.get());
        if (!business)
            return Ref<LViewController>();
        return linked(QVAssignBusinessOwnerViewController::initWithBusiness(*business), makeRef<HostedLink>(request));
    });
    QVHostedScreenServices::registerScreen("QVPetDelightViewController", [](const Request& request) {
        Ref<QVPetModel> pet = requestedPet(request);
        if (!pet)
            return Ref<LViewController>();
        // The pet's size comes from the requester, and the panel uses the height to scale the full
        // body picture.
        const Size size { float(request.arguments["petWidth"].doubleValue()),
            float(request.arguments["petHeight"].doubleValue()) };
        return linked(QVPetDelightViewController::initForPet_petSize(*pet, size), makeRef<HostedLink>(request));
    });
    QVHostedScreenServices::registerScreen("QVPetDetailViewController", [](const Request& request) {
        Ref<QVPetModel> pet = requestedPet(request);
        if (!pet)
            return Ref<LViewController>();
        return linked(QVPetDetailViewController::initForPet(*pet), makeRef<HostedLink>(request));
    });
    QVHostedScreenServices::registerScreen("QVSellBuildingConfirmationVC", [](const Request& request) {
        Ref<QVBuildingModel> building = requestedBuilding(request);
        if (!building)
            return Ref<LViewController>();
        Ref<QVSellBuildingConfirmationVC> popup = QVSellBuildingConfirmationVC::initWithBuilding(*building);
        // The edit state closes the popup when told.
        popup->setClosesItself(false);
        return linked(popup, makeRef<HostedLink>(request));
    });
    // Wraps a popup maker in the steps both expansion popups share. The maker is captured by value
    // because the returned factory is used after this function has ended.
    auto expansionPopup = [](auto make) {
        return [make](const Request& request) {
            auto* expansion = dynamic_cast<QVTownExpansion*>(requestedBuilding(request).get());
            if (!expansion)
                return Ref<LViewController>();
            auto popup = make(*expansion);
            Ref<HostedLink> link = makeRef<HostedLink>(request);
            // The popup holds the link and also the callback, so the callback keeps a weak
            // reference and sends nothing once the link is gone.
            Weak<HostedLink> weakLink(link.get());
            popup->hostLink = link;
            popup->setPopAllMenusAndSetDefaultState([weakLink] {
                if (Ref<HostedLink> alive = weakLink.lock())
                    alive->send("popAllMenusAndSetDefaultState");
            });
            // Adding money goes to the current town screen and not through the link, unlike the
            // call that pops all menus.
            popup->setSwitchToAddMoneyState(switchTownToAddMoneyState);
            return Ref<LViewController>(popup);
        };
    };
    QVHostedScreenServices::registerScreen("QVExpansionConfirmVC", expansionPopup([](QVTownExpansion& expansion) {
        Ref<QVExpansionConfirmVC> popup = QVExpansionConfirmVC::initWithExpansion(expansion);
        // This callback belongs to the confirmation popup alone, so it is set in the maker and not
        // in the shared wrapper.
        popup->setSwitchToDefaultState([] {
            if (QVTownScreenProtocol* town = QVTownScreenProtocol::current())
                town->switchToDefaultState();
        });
        return popup;
    }));
    QVHostedScreenServices::registerScreen("QVExpansionLockedVC",
        expansionPopup([](QVTownExpansion& expansion) { return QVExpansionLockedVC::initWithExpansion(expansion); }));
}

} // namespace QVDetailScreens
