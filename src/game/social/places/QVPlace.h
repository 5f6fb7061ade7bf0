#pragma once

// One place found by a search (or taken from the fake place list): the server's summary
// (id, name, search reference, position, popularity, check-ins, server category), the
// game category it is shown as, and the address block once the detail has arrived. A
// place is real when its id is 0 or more; fake places carry negative ids.
//
// Place dictionaries are outside data: a missing key leaves its field at 0 or empty;
// isUsableSummary() tells whether a summary can stand for a place at all.

#include "game/model/saved/QVPlaceProtocol.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <string>

class QVPlace : public platform::Object, public QVPlaceProtocol {
public:
    static Ref<QVPlace> initWithSummaryDict(const platform::Value& summary);
    static Ref<QVPlace> initWithFakeData(const platform::Value& entry);
    // Why an element of a reply cannot be a place (it is not an object), or empty. A
    // place made from an object reads a missing key as 0 or empty, and a key of another
    // type as its number or text would read (a text "9" as 9), else 0 or empty.
    static std::string summaryProblem(const platform::Value& summary);

    void loadDataFromSummaryDict(const platform::Value& summary);
    void loadDataFromDetailedDict(const platform::Value& detail);
    void loadPlaceInfoFromDict(const platform::Value& info);
    void setBestCategory();

    // QVPlaceProtocol
    int64_t poiID() const override { return m_poiID; }
    std::string name() const override { return m_name; }
    double latitude() const override { return m_latitude; }
    double longitude() const override { return m_longitude; }
    Ref<LGameDefinitionProtocol> categoryDef() const override { return m_categoryDef; }

    const std::string& searchRef() const { return m_searchRef; }
    double popularity() const { return m_popularity; }
    int64_t checkInCount() const { return m_checkInCount; }
    void setCheckInCount(int64_t count) { m_checkInCount = count; }
    void setCategoryDef(Ref<LGameDefinitionProtocol> category) { m_categoryDef = std::move(category); }
    const std::string& street() const { return m_street; }
    const std::string& city() const { return m_city; }
    const std::string& state() const { return m_state; }
    const std::string& country() const { return m_country; }
    const std::string& postalCode() const { return m_postalCode; }
    const std::string& phoneNumber() const { return m_phoneNumber; }
    const std::string& websiteUrl() const { return m_websiteUrl; }
    int32_t infoState() const { return m_infoState; }
    bool fakePlace() const { return m_fakePlace; }

    std::string description() const override;

private:
    int64_t m_poiID = 0;
    std::string m_name;
    std::string m_searchRef;
    double m_latitude = 0;
    double m_longitude = 0;
    double m_popularity = 0;
    int64_t m_checkInCount = 0;
    std::string m_serverCategory;
    Ref<LGameDefinitionProtocol> m_categoryDef;
    std::string m_street, m_city, m_state, m_country, m_postalCode, m_phoneNumber, m_websiteUrl;
    int32_t m_infoState = 0;
    bool m_fakePlace = false;
};
