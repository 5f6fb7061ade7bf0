#pragma once

// The city picker (layout "QVCityPickerView"), pushed when no location could be had and
// none was picked before: a bunny's speech bubble saying the location is unknown, a
// search bar and the downloaded city list ("CityList.json.gz"), filtered as the player
// types (names that begin with the text, ignoring case and accents). Choosing a city
// tells the delegate its coordinate and closes the picker. When the list cannot be had,
// an alert offers to try again; cancelling it picks one of eight built-in cities.

#include "game/social/places/QVLocalSearchVCHelper.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/LViewController.h"

#include "platform/foundation/Notification.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"

#include <string>
#include <vector>

class QVCityPickerVC : public LViewController,
                       public platform::TableViewDataSource,
                       public platform::TableViewDelegate,
                       public platform::SearchBarDelegate {
    QV_DECLARE_CLASS(QVCityPickerVC)
public:
    static constexpr const char* kNibName = "QVCityPickerView";
    static constexpr const char* kCityListResource = "CityList.json.gz";
    static const QVLocationCoordinate2D kFallbackCities[8];

    QVCityPickerVC();
    ~QVCityPickerVC() override;
    static Ref<QVCityPickerVC> init() { return makeRef<QVCityPickerVC>(); }

    // The delegate is kept by the picker.
    void setDelegate(Ref<platform::Object> owner, QVCityPickerVCDelegate* delegate)
    {
        m_delegateOwner = std::move(owner);
        m_delegate = delegate;
    }

    // Whether `name` begins with `typed`, ignoring case and accents ("São Paulo" for "sao").
    static bool nameMatches(const std::string& name, const std::string& typed);
    // Lower case without accents (Latin letters), for comparing.
    static std::string foldedForSearch(const std::string& text);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void fetchCityList();
    void cityListFetched(const std::optional<std::vector<uint8_t>>& data);
    void filterForText(const std::string& text);
    void chooseCityAtIndex(size_t index);
    void chooseFallbackCity();

    bool listLoaded() const { return m_listLoaded; }
    const std::vector<platform::Value>& cities() const { return m_cities; }
    const std::vector<platform::Value>& shownCities() const;

    // Table
    int32_t tableView_numberOfRowsInSection(platform::TableView&, int32_t) override;
    Ref<platform::TableViewCell> tableView_cellForRowAtIndexPath(
        platform::TableView& tableView, platform::IndexPath indexPath) override;
    void tableView_didSelectRowAtIndexPath(platform::TableView& tableView, platform::IndexPath indexPath) override;
    // Search bar
    void searchBar_textDidChange(platform::SearchBar&, const std::string& text) override;
    void searchBarSearchButtonClicked(platform::SearchBar& bar) override;
    void searchBarCancelButtonClicked(platform::SearchBar& bar) override;

    void resetIBOutlets() override;

    Ref<LFrame> messageFrame, speechFrame, avatarFrame;
    Ref<platform::TableView> cityTable;
    Ref<platform::SearchBar> searchBar;

private:
    void reportAndClose(QVLocationCoordinate2D coordinate);
    void keyboardWillShow(platform::Notification& note);
    void keyboardWillHide(platform::Notification& note);

    Ref<platform::Object> m_delegateOwner;
    QVCityPickerVCDelegate* m_delegate = nullptr;
    std::vector<platform::Value> m_cities;
    std::vector<platform::Value> m_filtered;
    std::string m_searchText;
    bool m_listLoaded = false;
    float m_tableHeight = 0;
    std::vector<Ref<platform::Object>> m_keyboardObservers;
};

// The popup shown while a location is being found (layout "QVGetLocation"): a dimmed
// screen, the large popup picture, a spinner and "Finding your location".
class QVGetLocationView : public platform::View {
    QV_DECLARE_CLASS(QVGetLocationView)
public:
    static constexpr const char* kNibName = "QVGetLocation";
    static Ref<QVGetLocationView> create();

    void setupOnce();
    // Covers `host` whole (the dimming) with the popup's pictures kept in its middle.
    void showOverView(platform::View& host);

    Ref<platform::ImageView> imageView;
    Ref<LFrame> activityLabel;
    Ref<platform::ActivityIndicatorView> spinner;

private:
    bool m_setUp = false;
};
