/*
 * Lets the player pick a home position from a downloaded list of cities, and also holds the popup
 * shown while a location is being acquired. viewDidLoad connects the table and the search bar and
 * starts the fetch; cityListFetched keeps the usable entries or offers a retry or a fallback city.
 * The table reads its rows through shownCities, which switches between the full and the filtered
 * list by the search text, so a row number has meaning only within that list. Both ways of
 * choosing end in reportAndClose, which tells the delegate and then pops the screen.
 */
#include "screens/panels/location/QVCityPickerVC.h"

#include "base/network/resources/LResourceCache.h"
#include "base/network/resources/UIImageResources.h"
#include "game/model/analytics/QVAlertPresenterServices.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/LStringTable.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/Services.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Colors.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Layout.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewAnimation.h"
#include "screens/panels/tutorial/QVTutorialIGCController.h"
#include "view/uilib/LTableCells.h"
#include "view/widgets/QVFramePresets.h"

using namespace platform;

namespace {

// Without a string table the key itself is shown.
std::string pickerText(const std::string& key)
{
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    return strings ? strings->stringForKey(key) : key;
}

// Takes channels from 0 to 255 and scales them to the 0 to 1 that Color holds; alpha is opaque
// unless given.
Color pickerRGB(int r, int g, int b, int a = 255)
{
    return Color { r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f };
}

// The base letters of U+00C0 to U+017F (Latin-1 Supplement and Latin Extended-A), lower
// case; '\0' where the character is no letter with a plain base.
constexpr const char* kLatinBases = "aaaaaaaceeeeiiii" // C0
                                    "dnooooo\0ouuuuyts" // D0 (D7 is the multiplication sign)
                                    "aaaaaaaceeeeiiii" // E0
                                    "dnooooo\0ouuuuyty" // F0 (F7 is the division sign)
                                    "aaaaaaccccccccdd" // 100
                                    "ddeeeeeeeeeegggg" // 110
                                    "gggghhhhiiiiiiii" // 120
                                    "iijjjjkkklllllll" // 130
                                    "lllnnnnnnnnnoooo" // 140
                                    "oooorrrrrrssssss" // 150
                                    "ssttttttuuuuuuuu" // 160
                                    "uuuuwwyyyzzzzzzs"; // 170

// One code point of UTF-8 text from `i` (advanced past it); U+FFFD for a broken sequence.
uint32_t nextCodePoint(const std::string& text, size_t& i)
{
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    // The top bits of the lead byte give the length of the sequence: 0xxxxxxx is 1, 110xxxxx is 2,
    // 1110xxxx is 3 and 11110xxx is 4. Anything else, such as a stray continuation byte, gives 0
    // and counts as broken, as does a sequence that would run past the end of the text.
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) {
        // Only one byte is skipped, so a valid character right after the broken one is still read,
        // and the caller's loop moves on every time.
        ++i;
        return 0xFFFD;
    }
    // The mask strips the length bits from the lead byte, and each continuation byte then adds six
    // bits. For C3 A9 the length is 2 and the mask 0x1F, which leaves 3; shifting by six and
    // adding 0x29 gives 0xE9, the letter é.
    uint32_t code = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    i += length;
    return code;
}

// The reverse of nextCodePoint, with one to four bytes by the size of the code. U+0416 falls in
// the two-byte range and becomes D0 96; the U+FFFD of a broken sequence becomes EF BF BD.
void appendUTF8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

} // namespace

// Each pair is latitude, then longitude, in degrees, the order chooseCityAtIndex uses too.
// chooseFallbackCity draws its index modulo 8, so that number must change along with the length of
// this array.
const QVLocationCoordinate2D QVCityPickerVC::kFallbackCities[8] = { { 37.77978, -122.391386 },
    { 40.7143528, -74.0059731 }, { 34.0522342, -118.2436849 }, { 41.8781136, -87.6297982 }, { 52.5234051, 13.4113999 },
    { 48.856614, 2.3522219 }, { 40.4166909, -3.7003454 }, { 51.5001524, -0.1262362 } };

namespace {

template <typename T>
void pickerOutlet(ClassBuilder<QVCityPickerVC>& builder, const char* name, Ref<T> QVCityPickerVC::*member)
{
    builder.property(
        name, [member](QVCityPickerVC& vc) { return vc.*member; },
        [member](QVCityPickerVC& vc, Ref<T> value) { vc.*member = std::move(value); });
}

} // namespace

QV_DEFINE_CLASS(QVCityPickerVC, LViewController, builder)
{
    pickerOutlet(builder, "messageFrame", &QVCityPickerVC::messageFrame);
    pickerOutlet(builder, "speechFrame", &QVCityPickerVC::speechFrame);
    pickerOutlet(builder, "avatarFrame", &QVCityPickerVC::avatarFrame);
    pickerOutlet(builder, "cityTable", &QVCityPickerVC::cityTable);
    pickerOutlet(builder, "searchBar", &QVCityPickerVC::searchBar);
}

QVCityPickerVC::QVCityPickerVC()
    : LViewController(kNibName)
{
    setMenuPushTransition(4);
    setMenuPopTransition(3);
}

// Covers a screen that is destroyed without viewWillDisappear having run; otherwise the list is
// already empty here.
QVCityPickerVC::~QVCityPickerVC()
{
    for (const Ref<Object>& observer : m_keyboardObservers)
        NotificationCenter::defaultCenter().removeObserver(*observer);
}

void QVCityPickerVC::resetIBOutlets()
{
    LViewController::resetIBOutlets();
    messageFrame = speechFrame = avatarFrame = nullptr;
    cityTable = nullptr;
    searchBar = nullptr;
}

// ---- Matching ------------------------------------------------------------------------------

std::string QVCityPickerVC::foldedForSearch(const std::string& text)
{
    // Lower-cases ASCII, replaces accented Latin letters by their base and drops combining
    // accents, so that "Zürich" becomes "zurich" whether its ü is one character or a u followed by
    // U+0308. The result serves for comparing only; the table shows the name as it came.
    std::string folded;
    folded.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t code = nextCodePoint(text, i);
        if (code < 0x80) {
            folded += char(code >= 'A' && code <= 'Z' ? code - 'A' + 'a' : code);
        } else if (code >= 0xC0 && code <= 0x17F && kLatinBases[code - 0xC0] != '\0') {
            // One letter comes from the table and some characters add a second below: "Straße"
            // becomes "strasse" and "Æ" becomes "ae".
            folded += kLatinBases[code - 0xC0];
            // The ligatures and the sharp s stand for two letters.
            if (code == 0xC6 || code == 0xE6)
                folded += 'e';
            else if (code == 0xDF)
                folded += 's';
            else if (code == 0x152 || code == 0x153)
                folded += 'e';
        } else if (code >= 0x300 && code <= 0x36F) {
            // A combining accent on the letter before it.
        } else {
            // Other scripts and signs pass through unchanged, their case included, so a Cyrillic
            // name has to be typed with the same capitals.
            appendUTF8(folded, code);
        }
    }
    return folded;
}

// Compares from the start of the name only: "mun" finds "München", but "york" does not find "New
// York". Both sides are folded, so accents may be typed or left out. An empty search matches every
// name.
bool QVCityPickerVC::nameMatches(const std::string& name, const std::string& typed)
{
    const std::string foldedName = foldedForSearch(name);
    const std::string foldedTyped = foldedForSearch(typed);
    return foldedName.size() >= foldedTyped.size() && foldedName.compare(0, foldedTyped.size(), foldedTyped) == 0;
}

// ---- Showing -------------------------------------------------------------------------------

void QVCityPickerVC::viewDidLoad()
{
    LViewController::viewDidLoad();
    m_filtered.clear();
    if (messageFrame) {
        messageFrame->setFrameBackgroundColor(clearColor());
        messageFrame->setBackgroundColor(pickerRGB(4, 125, 178));
        messageFrame->setOpaque(true);
    }
    if (speechFrame) {
        speechFrame->setBackgroundColor(clearColor());
        speechFrame->setFrameBackgroundColor(whiteColor());
        speechFrame->setCornerRadius(10);
        speechFrame->textStyle = 2;
        speechFrame->textColor = pickerRGB(9, 53, 83);
        speechFrame->textHorizontalMargin = 8;
        speechFrame->setText(pickerText("cityPicker.locationUnknown"));
        if (messageFrame) {
            // The bubble's tail points at the bunny.
            const Rect speech = speechFrame->frame();
            // The tail is a 20 by 20 box whose right edge meets the bubble's left edge. For a
            // bubble at (100, 20) that is 60 high, the box starts at (80, 44) and its tip lies at
            // (80, 54), 4 points below the bubble's middle. The numbers come straight from the
            // bubble's frame, so the bubble has to be laid out in messageFrame's coordinates.
            Ref<LFrame> tail = makeRef<LFrame>(
                Rect { { speech.origin.x - 20, speech.origin.y + speech.size.height / 2 - 6 }, { 20, 20 } });
            tail->setBackgroundColor(clearColor());
            tail->setFrameBackgroundColor(whiteColor());
            // A frame's points are fractions of its box: (20, 0), (0, 10) and (20, 16) in points.
            tail->addPoint_isRounded(Point { 1, 0 }, false);
            tail->addPoint_isRounded(Point { 0, 0.5f }, false);
            tail->addPoint_isRounded(Point { 1, 0.8f }, false);
            messageFrame->addSubview(*tail);
        }
    }
    if (avatarFrame) {
        avatarFrame->setBackgroundColor(clearColor());
        avatarFrame->setFrameBackgroundColor(clearColor());
        avatarFrame->setImage(UIImage::assetImageNamed("Icon_Bunny"));
        avatarFrame->scaleImage = true;
        avatarFrame->keepImageProportions = true;
    }
    if (cityTable) {
        cityTable->setDataSource(this);
        cityTable->setDelegate(this);
        // The full height is noted before the keyboard can shrink the table; both keyboard
        // handlers work from it.
        m_tableHeight = cityTable->frame().size.height;
    }
    if (searchBar)
        searchBar->setDelegate(this);
    // Comes last because without a resource cache the failure is handled within this very call.
    // Until a list arrives the table shows its single loading row.
    fetchCityList();
}

void QVCityPickerVC::viewWillAppear(bool animated)
{
    LViewController::viewWillAppear(animated);
    QVTutorialIGCController::setHidden(true);
    Weak<QVCityPickerVC> weakSelf(this);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Appearing twice without disappearing in between must not register the handlers a second
    // time. The blocks hold the screen weakly, so the notification center does not keep it alive.
    if (m_keyboardObservers.empty()) {
        m_keyboardObservers.push_back(center.addObserverForName_object_usingBlock(
            KeyboardWillShowNotification, nullptr, [weakSelf](Notification& note) {
                if (Ref<QVCityPickerVC> self = weakSelf.lock())
                    self->keyboardWillShow(note);
            }));
        m_keyboardObservers.push_back(center.addObserverForName_object_usingBlock(
            KeyboardWillHideNotification, nullptr, [weakSelf](Notification& note) {
                if (Ref<QVCityPickerVC> self = weakSelf.lock())
                    self->keyboardWillHide(note);
            }));
    }
}

void QVCityPickerVC::viewWillDisappear(bool animated)
{
    LViewController::viewWillDisappear(animated);
    // Undoes the hiding done in viewWillAppear; the two calls have to stay paired.
    QVTutorialIGCController::setHidden(false);
    for (const Ref<Object>& observer : m_keyboardObservers)
        NotificationCenter::defaultCenter().removeObserver(*observer);
    m_keyboardObservers.clear();
}

void QVCityPickerVC::keyboardWillShow(Notification& note)
{
    if (!cityTable || !view())
        return;
    const Value& info = note.userInfo();
    Rect keyboard = Keyboard::shownFrame();
    const Rect table = cityTable->frame();
    // The part of the keyboard over the table's bottom, in window terms.
    const Point bottom = view()->convertPoint_toView(Point { 0, table.origin.y + m_tableHeight }, nullptr);
    // Measured from the full height, not the current one, so a second show notification does not
    // shrink the table twice. With the table's top at 100 in the window, a full height of 220 and
    // the keyboard's top at 200, the bottom is at 320, 120 points are covered and 100 remain. A
    // keyboard lying wholly below the table covers 0.
    const float covered = std::max(0.0f, bottom.y - keyboard.origin.y);
    // Follows the keyboard's own timing where the notification carries it, so that table and
    // keyboard move together.
    const double duration = info[KeyboardAnimationDurationUserInfoKey].isNumber()
        ? info[KeyboardAnimationDurationUserInfoKey].doubleValue()
        : Keyboard::kSlideDuration;
    Ref<TableView> tableView = cityTable;
    const float height = std::max(0.0f, m_tableHeight - covered);
    ViewAnimation::animateWithDuration_animations(duration, [tableView, height] {
        Rect frame = tableView->frame();
        frame.size.height = height;
        tableView->setFrame(frame);
    });
}

void QVCityPickerVC::keyboardWillHide(Notification& note)
{
    if (!cityTable)
        return;
    const Value& info = note.userInfo();
    const double duration = info[KeyboardAnimationDurationUserInfoKey].isNumber()
        ? info[KeyboardAnimationDurationUserInfoKey].doubleValue()
        : Keyboard::kSlideDuration;
    // The animation block captures the table itself rather than the screen, so it does not depend
    // on the outlet staying set.
    Ref<TableView> tableView = cityTable;
    const float height = m_tableHeight;
    ViewAnimation::animateWithDuration_animations(duration, [tableView, height] {
        Rect frame = tableView->frame();
        frame.size.height = height;
        tableView->setFrame(frame);
    });
}

// ---- The list ------------------------------------------------------------------------------

void QVCityPickerVC::fetchCityList()
{
    Ref<LResourceCache> cache = LResourceCache::sharedCache();
    if (!cache) {
        // No cache is treated like a failed download, which leads to the same alert.
        cityListFetched(std::nullopt);
        return;
    }
    // The download may outlast the screen; its result is then dropped.
    Weak<QVCityPickerVC> weakSelf(this);
    cache->fetchResourceData_didFinishBlock(
        kCityListResource, [weakSelf](const std::optional<std::vector<uint8_t>>& data) {
            if (Ref<QVCityPickerVC> self = weakSelf.lock())
                self->cityListFetched(data);
        });
}

void QVCityPickerVC::cityListFetched(const std::optional<std::vector<uint8_t>>& data)
{
    std::vector<Value> cities;
    if (data) {
        Expected<Value> list = parseJSON(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
        if (list && list->isArray())
            for (const Value& city : list->arrayItems())
                // A city without a name and a position cannot be shown or chosen.
                if (city["name"].isString() && city["lat"].isNumber() && city["lng"].isNumber())
                    cities.push_back(city);
    }
    // A failed download, unreadable JSON and a list without one usable city all end here. Button 0
    // settles for a fallback city and any other button fetches again, so the alert returns for as
    // long as the fetch fails. m_listLoaded is left alone, and on a first load the loading row
    // therefore stays.
    if (!data || cities.empty()) {
        QVAlertPresenterServices::Alert alert;
        alert.message = pickerText("cityPicker.networkErrorMsg");
        alert.cancelButtonTitle = pickerText("global.cancelButton");
        alert.otherButtonTitle = pickerText("global.okButton");
        Weak<QVCityPickerVC> weakSelf(this);
        Services::get<QVAlertPresenterServices>()->showAlert(alert, [weakSelf](int button) {
            Ref<QVCityPickerVC> self = weakSelf.lock();
            if (!self)
                return;
            if (button == 0)
                self->chooseFallbackCity();
            else
                self->fetchCityList();
        });
        return;
    }
    m_cities = std::move(cities);
    m_listLoaded = true;
    // Text may have been typed while the list was still loading, when there was nothing to filter,
    // so the search is run again over the new cities.
    filterForText(m_searchText);
}

// The one place that decides which list the rows refer to; the row count, the cells and the choice
// all have to go through it.
const std::vector<Value>& QVCityPickerVC::shownCities() const
{
    return m_searchText.empty() ? m_cities : m_filtered;
}

// Rebuilds the matches from the full list each time, so deleting a letter brings cities back. The
// text is stored before the reload because shownCities decides by it.
void QVCityPickerVC::filterForText(const std::string& text)
{
    m_searchText = text;
    m_filtered.clear();
    for (const Value& city : m_cities)
        if (nameMatches(city["name"].stringValue(), text))
            m_filtered.push_back(city);
    if (cityTable)
        cityTable->reloadData();
}

int32_t QVCityPickerVC::tableView_numberOfRowsInSection(TableView&, int32_t)
{
    // The single row before loading is the loading text. Once the list is there, a search without
    // a match gives no rows at all.
    return m_listLoaded ? int32_t(shownCities().size()) : 1;
}

Ref<TableViewCell> QVCityPickerVC::tableView_cellForRowAtIndexPath(TableView& tableView, IndexPath indexPath)
{
    Ref<TableViewCell> cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    // The look is set once, when a cell is made, and stays with it through reuse; only the text
    // below is set for each row.
    if (!cell) {
        cell = makeRef<TableViewCell>(TableViewCellStyle::Default, "Cell");
        Ref<LEmbossGradientCellView> background = makeRef<LEmbossGradientCellView>();
        const Color blue { 0.4f, 0.8f, 1.0f, 1 };
        background->setTopColor(blue);
        background->setBottomColor(blue);
        background->setTopBorderColor(whiteColor());
        background->setBottomBorderColor(whiteColor());
        background->setBorderWidth(1.0f);
        cell->setBackgroundView(background);
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        cell->textLabel().setTextAlignment(TextAlignment::Center);
        cell->textLabel().setBackgroundColor(clearColor());
    }
    const std::vector<Value>& shown = shownCities();
    if (!m_listLoaded)
        cell->textLabel().setText(pickerText("cityPicker.loading"));
    else if (size_t(indexPath.row) < shown.size())
        cell->textLabel().setText(shown[size_t(indexPath.row)]["name"].stringValue());
    return cell;
}

void QVCityPickerVC::tableView_didSelectRowAtIndexPath(TableView& tableView, IndexPath indexPath)
{
    // Taps are ignored while the application blocks interaction, and also before the list has
    // arrived, since the loading row is no city.
    if (Application::sharedApplication().isIgnoringInteractionEvents() || !m_listLoaded)
        return;
    tableView.deselectRowAtIndexPath_animated(indexPath, true);
    chooseCityAtIndex(size_t(indexPath.row));
}

void QVCityPickerVC::chooseCityAtIndex(size_t index)
{
    const std::vector<Value>& shown = shownCities();
    // The index counts within the list on show: with a search typed, 0 is the first match, not the
    // first city of the download.
    if (index >= shown.size())
        return;
    const Value city = shown[index];
    // Positions pass through single precision, which near 48.86 degrees means steps of about
    // 0.000004 degrees. The fallback cities do not take this path and keep their full doubles.
    const QVLocationCoordinate2D coordinate { double(float(city["lat"].doubleValue())),
        double(float(city["lng"].doubleValue())) };
    if (Ref<QVAnalyticsManager> analytics = QVAnalyticsManager::getInstance())
        analytics->addEvent_action_name_value("Location", "Choose", Value(city["name"].stringValue()), Value());
    reportAndClose(coordinate);
}

// Goes straight to reportAndClose, so unlike a choice from the table it adds no analytics event.
void QVCityPickerVC::chooseFallbackCity()
{
    // The game's random source, so that a run with --seed picks the same city again.
    reportAndClose(kFallbackCities[platform::Random::next() % 8]);
}

void QVCityPickerVC::reportAndClose(QVLocationCoordinate2D coordinate)
{
    // The delegate call and the pop can each release this screen, and the delegate may live only
    // through its owner, so both are held until the method returns. The delegate hears of the
    // position before the screen is popped; without a menu stack nothing is popped.
    Ref<QVCityPickerVC> protect(this);
    Ref<Object> owner = m_delegateOwner;
    if (m_delegate)
        m_delegate->locationSelected(coordinate);
    if (LViewController* host = menuStackVc())
        host->popMenuViewController();
}

// ---- Search bar ----------------------------------------------------------------------------

void QVCityPickerVC::searchBar_textDidChange(SearchBar&, const std::string& text)
{
    filterForText(text);
}

// The list already follows each change of the text, so there is no search left to start and only
// the keyboard has to go.
void QVCityPickerVC::searchBarSearchButtonClicked(SearchBar& bar)
{
    bar.resignFirstResponder();
}

// Gives up the keyboard only; the typed text and its filter are not touched here.
void QVCityPickerVC::searchBarCancelButtonClicked(SearchBar& bar)
{
    bar.resignFirstResponder();
}

// ---- The location popup --------------------------------------------------------------------

QV_DEFINE_CLASS(QVGetLocationView, View, builder)
{
}

Ref<QVGetLocationView> QVGetLocationView::create()
{
    // The layout names these classes; the pet book may show the popup before any other
    // screen registered them.
    platform::registerClasses<QVGetLocationView, LFrame>();
    Expected<LoadedLayout> layout = LayoutLoader::loadNamed(kNibName, nullptr);
    Ref<QVGetLocationView> popup;
    if (layout)
        popup = dynamicRefCast<QVGetLocationView>(layout->root);
    // Reached when the layout fails to load or its root is of another class. The plain view has no
    // outlets, which is why setupOnce tests each one before using it.
    if (!popup) {
        popup = makeRef<QVGetLocationView>();
        popup->setFrame(Rect { { 0, 0 }, { 480, 320 } });
    } else {
        popup->imageView = dynamicRefCast<ImageView>(layout->outlets["imageView"]);
        popup->activityLabel = dynamicRefCast<LFrame>(layout->outlets["activityLabel"]);
        popup->spinner = dynamicRefCast<ActivityIndicatorView>(layout->outlets["spinner"]);
    }
    popup->setupOnce();
    return popup;
}

void QVGetLocationView::setupOnce()
{
    if (m_setUp)
        return;
    m_setUp = true;
    setBackgroundColor(Color { 0, 0, 0, 160 / 255.0f });
    if (imageView)
        imageView->setImage(UIImage::assetImageNamed("Popup_Large"));
    if (activityLabel) {
        // The title bubble's text look on a see-through frame, a dark rounded band behind
        // the words.
        QVFramePresets::setAsWhiteBackgroundedTitleBubbleFrame(*activityLabel);
        // The presets run before the individual settings below, so that the corner radius, inset,
        // band colour and justification set here have the last word.
        QVFramePresets::setCompletelyTransparent(*activityLabel);
        activityLabel->setCornerRadius(20);
        activityLabel->textVerticalInset = -22;
        activityLabel->setFrameBackgroundColor(Color { 0, 0, 0, 100 / 255.0f });
        activityLabel->textJustification = 0;
        activityLabel->setText(pickerText("travel.mission.acquiringLocation"));
    }
    if (spinner)
        spinner->startAnimating();
}

void QVGetLocationView::showOverView(View& host)
{
    const Rect cover = host.bounds();
    // The popup grows to cover its host while its children keep their size and move to the middle.
    // A 480 by 320 popup over a 568 by 320 host gives dx 44 and dy 0, so a child at x 100 moves to
    // 144.
    const float dx = (cover.size.width - frame().size.width) / 2;
    const float dy = (cover.size.height - frame().size.height) / 2;
    for (const Ref<View>& child : subviews()) {
        Rect moved = child->frame();
        moved.origin.x += dx;
        moved.origin.y += dy;
        child->setFrame(moved);
    }
    // Must follow the loop, because the offsets are worked out from the old frame. Shown again
    // over a host of the same size, the popup gets offsets of 0 and its children are not shifted
    // twice.
    setFrame(cover);
    host.addSubview(*this);
}
