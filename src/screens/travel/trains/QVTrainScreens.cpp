/*
 * Makes the train screen and the pet book available by name to the hosted screen services. Each
 * registered factory builds its screen and gives it a delegate that holds a copy of the request,
 * so what the user does on the screen travels back as named messages sent on that request. The
 * screens thus need to know nothing about who opened them.
 */
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVTrainStationModel.h"
#include "game/store/definitions/QVStoreCategoryDef.h"
#include "screens/town/QVHostedScreenServices.h"
#include "screens/travel/petbook/QVPetBookVC.h"
#include "screens/travel/trains/QVTrainViewController.h"

using namespace platform;

namespace {

// The travel state behind the town's seam, as the train screen's delegate: each call
// is reported under its name, with what it carries.
class HostedTrainDelegate final : public Object, public QVTrainViewControllerDelegate {
public:
    explicit HostedTrainDelegate(QVHostedScreenServices::Request request)
        : m_request(std::move(request))
    {
    }
    void closeClicked() override { m_request.send("closeClicked"); }
    void addMoneyClicked() override { m_request.send("addMoneyClicked"); }
    void shuntUserToStore(const Ref<QVStoreCategoryDef>& category) override
    {
        // A missing category is still reported, with an empty Value, so the receiver must be ready
        // for a message without a payload.
        m_request.send("shuntUserToStore", category ? Value(Ref<Object>(category)) : Value());
    }
    void switchToPetHousingFocusState(QVPetModel* pet) override
    {
        m_request.send("switchToPetHousingFocusState", pet ? Value(Ref<Object>(pet)) : Value());
    }

private:
    QVHostedScreenServices::Request m_request;
};

// The pet book state behind the town's seam.
class HostedPetBookDelegate final : public Object, public QVPetBookVCDelegate {
public:
    explicit HostedPetBookDelegate(QVHostedScreenServices::Request request)
        : m_request(std::move(request))
    {
    }
    void closeClicked(QVPetBookVC&) override { m_request.send("closeClicked"); }
    void getMorePetsClicked(QVPetBookVC&) override { m_request.send("getMorePetsClicked"); }

private:
    QVHostedScreenServices::Request m_request;
};

} // namespace

namespace QVTrainScreens {

// Has to run before either screen is asked for by name; the factories themselves run later, once
// per request.
void registerScreens()
{
    QVHostedScreenServices::registerScreen(
        "QVTrainViewController", [](const QVHostedScreenServices::Request& request) -> Ref<LViewController> {
            Ref<QVTrainViewController> screen = QVTrainViewController::init();
            Ref<HostedTrainDelegate> delegate = makeRef<HostedTrainDelegate>(request);
            screen->setDelegate(delegate.get());
            // setDelegate gets a bare pointer, and the local reference ends with this lambda.
            // Handing the Ref to the screen keeps the delegate alive as long as the screen needs
            // it.
            screen->keepDelegate(delegate);
            return screen;
        });
    // The book opens at the pet the state names (by its id), else at its first pet.
    QVHostedScreenServices::registerScreen(
        "QVPetBookVC", [](const QVHostedScreenServices::Request& request) -> Ref<LViewController> {
            Ref<QVPetBookVC> book = QVPetBookVC::init();
            Ref<HostedPetBookDelegate> delegate = makeRef<HostedPetBookDelegate>(request);
            book->setDelegate(delegate.get());
            book->keepDelegate(delegate);
            const Value& petId = request.arguments["petId"];
            Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
            // Without a stable, without an id or with an id that matches no pet, nothing is
            // selected here and the book keeps its own starting page. The ids are compared as
            // 64-bit integers.
            if (stable && !petId.isNull())
                for (const Ref<QVPetModel>& pet : stable->pets())
                    if (pet->petId() == petId.longLongValue())
                        book->setSelectedPet(pet.get());
            return book;
        });
}

} // namespace QVTrainScreens
