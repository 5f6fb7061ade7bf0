/*
 * Types into text fields and a search bar through the shared Keyboard and checks the text, the
 * delegate calls and the notifications. A field that becomes first responder brings the keyboard
 * up and receives what typeText sends; without one, typing is refused. KeyboardWatcher records
 * notification names and the latest user info, while LimitingDelegate and SearchRecorder log what
 * the controls ask or report. The show and hide notifications come in pairs one slide duration
 * apart, so the tests run the clock between them.
 */
#include "ControlsTestSupport.h"

#include "platform/foundation/CGGeometry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TextField.h"

#include <string>
#include <vector>

using namespace platform;

namespace {

// Listens from construction until destruction and takes itself off the default centre, so a test
// need not do so.
class KeyboardWatcher : public Object {
public:
    KeyboardWatcher()
    {
        for (const char* name : { KeyboardWillShowNotification, KeyboardDidShowNotification,
                 KeyboardWillHideNotification, KeyboardDidHideNotification, TextFieldTextDidChangeNotification })
            NotificationCenter::defaultCenter().addObserver_selector_name_object(
                *this, &KeyboardWatcher::heard, name, nullptr);
    }
    ~KeyboardWatcher() override { NotificationCenter::defaultCenter().removeObserver(*this); }
    void heard(Notification& n)
    {
        std::string name = n.name();
        // Skips the leading letters U and I, taken as a set of characters and not as a word; a
        // name that starts with another letter is kept whole.
        names.push_back(name.substr(name.find_first_not_of("UI")));
        // Each notification replaces the user info of the one before, so a test must read it
        // before the next arrives.
        last = n.userInfo();
    }
    std::vector<std::string> names;
    Value last;
};

// Takes at most `limit` characters and lets return end editing.
class LimitingDelegate : public Object, public TextFieldDelegate {
public:
    bool textField_shouldChangeCharactersInRange_replacementString(
        TextField& field, TextRange range, const std::string& replacement) override
    {
        // Logs the request before deciding, so refused edits are listed too. "2+1:" is location 2,
        // length 1 and an empty replacement, which is a backspace.
        asked.push_back(std::to_string(range.location) + "+" + std::to_string(range.length) + ":" + replacement);
        // Sizes are in bytes, so "é" counts as two. An empty replacement passes even at the limit,
        // or nothing could be deleted from a full field.
        return replacement.size() + field.text().size() <= limit || replacement.empty();
    }
    bool textFieldShouldReturn(TextField& field) override
    {
        // Giving up first responder is what ends editing and sends the keyboard away when return
        // is pressed.
        field.resignFirstResponder();
        return true;
    }
    size_t limit = 100;
    std::vector<std::string> asked;
};

class Controls_TextInput : public controls_test::VirtualTimeFixture {
protected:
    void SetUp() override
    {
        VirtualTimeFixture::SetUp();
        // The keyboard's state is static and shared between tests, so it is cleared both before
        // and after each one.
        Keyboard::reset();
        window->addSubview(*field);
        window->addSubview(*other);
    }
    void TearDown() override
    {
        Keyboard::reset();
        VirtualTimeFixture::TearDown();
    }
    Ref<TextField> field = makeRef<TextField>(Rect::make(20, 20, 200, 30));
    Ref<TextField> other = makeRef<TextField>(Rect::make(20, 60, 200, 30));
    Ref<KeyboardWatcher> watcher = makeRef<KeyboardWatcher>();
};

TEST_F(Controls_TextInput, ATapBringsTheKeyboardWhichTypesUntilReturnSendsItAway)
{
    auto delegate = makeRef<LimitingDelegate>();
    field->setDelegate(delegate.get());
    // No field is editing yet, so there is nothing to take the text.
    EXPECT_FALSE(Keyboard::typeText("lost"));

    down({ 50, 30 });
    up({ 50, 30 });
    ASSERT_TRUE(field->isEditing());
    ASSERT_EQ(watcher->names, (std::vector<std::string> { "KeyboardWillShowNotification" }));
    // The frames travel in the user info as strings and are parsed back before they are compared.
    Rect end = CGRectFromString(watcher->last[KeyboardFrameEndUserInfoKey].stringValue());
    Rect begin = CGRectFromString(watcher->last[KeyboardFrameBeginUserInfoKey].stringValue());
    EXPECT_EQ(end, Keyboard::shownFrame());
    EXPECT_EQ(end.maxY(), 320);
    EXPECT_EQ(begin.origin.y, 320) << "it slides in from below the screen";
    EXPECT_EQ(watcher->last[KeyboardAnimationDurationUserInfoKey].doubleValue(), Keyboard::kSlideDuration);
    EXPECT_TRUE(watcher->last.contains(KeyboardCenterBeginUserInfoKey));
    runFor(Keyboard::kSlideDuration);
    EXPECT_EQ(watcher->names.back(), "KeyboardDidShowNotification");

    watcher->names.clear();
    EXPECT_TRUE(Keyboard::typeText("Pé"));
    EXPECT_TRUE(Keyboard::typeText("t"));
    EXPECT_TRUE(Keyboard::pressBackspace());
    EXPECT_TRUE(Keyboard::pressBackspace()); // the whole "é", both of its bytes
    EXPECT_EQ(field->text(), "P");
    // Ranges count characters and not bytes: "t" goes in at 2 although "Pé" takes three bytes. The
    // backspaces then remove one character each, at 2 and at 1.
    EXPECT_EQ(delegate->asked, (std::vector<std::string> { "0+0:Pé", "2+0:t", "2+1:", "1+1:" }));
    EXPECT_FALSE(Keyboard::typeText("\xc3")) << "half a character is refused";
    EXPECT_FALSE(Keyboard::typeText("\xed\xa0\x80")) << "a lone surrogate is refused";
    EXPECT_EQ(field->text(), "P");
    // Two insertions and two deletions went through; the two refused pieces send nothing.
    EXPECT_EQ(watcher->names.size(), 4u); // one text change each

    delegate->limit = 3;
    // One byte is there and three more would make four, above the limit of 3.
    Keyboard::typeText("abc");
    EXPECT_EQ(field->text(), "P") << "the delegate refused it";
    delegate->limit = 100000;
    // The field already holds "P", so this much more would go one byte past kMaxTextBytes.
    Keyboard::typeText(std::string(Keyboard::kMaxTextBytes, 'a'));
    EXPECT_EQ(field->text(), "P") << "longer than a field holds";

    watcher->names.clear();
    Keyboard::pressReturn();
    EXPECT_FALSE(field->isEditing());
    runFor(Keyboard::kSlideDuration);
    EXPECT_EQ(
        watcher->names, (std::vector<std::string> { "KeyboardWillHideNotification", "KeyboardDidHideNotification" }));
    EXPECT_FALSE(Keyboard::isVisible());
}

TEST_F(Controls_TextInput, MovingToAnotherFieldKeepsTheKeyboardUp)
{
    ASSERT_TRUE(field->becomeFirstResponder());
    // Lets the slide finish, so that its notification is cleared below and not counted with those
    // of the move.
    runFor(1);
    watcher->names.clear();
    ASSERT_TRUE(other->becomeFirstResponder());
    EXPECT_FALSE(field->isEditing());
    Keyboard::typeText("x");
    EXPECT_EQ(other->text(), "x");
    EXPECT_EQ(field->text(), "");
    runFor(1);
    // The text change stands alone: passing from one field to the other sends neither hide nor
    // show.
    EXPECT_EQ(watcher->names, (std::vector<std::string> { "TextFieldTextDidChangeNotification" }));

    // A field that goes away takes the keyboard down with it.
    other->removeFromSuperview();
    other = nullptr;
    EXPECT_FALSE(Keyboard::isVisible());
    EXPECT_FALSE(Keyboard::typeText("y"));
}

class SearchRecorder : public Object, public SearchBarDelegate {
public:
    void searchBar_textDidChange(SearchBar&, const std::string& text) override { calls += "change:" + text + " "; }
    void searchBarSearchButtonClicked(SearchBar&) override { calls += "search "; }
    void searchBarCancelButtonClicked(SearchBar&) override { calls += "cancel "; }
    std::string calls;
};

TEST_F(Controls_TextInput, ASearchBarReportsChangesTheSearchKeyAndCancel)
{
    auto bar = makeRef<SearchBar>(Rect::make(0, 100, 480, 44));
    auto recorder = makeRef<SearchRecorder>();
    bar->setDelegate(recorder.get());
    bar->setShowsCancelButton(true);
    window->addSubview(*bar);
    // The cancel button needs its frame before its place is read below.
    window->layoutIfNeeded();
    ASSERT_TRUE(bar->becomeFirstResponder());
    Keyboard::typeText("ca");
    Keyboard::typeText("t");
    Keyboard::pressReturn();
    // Converting to a null view gives window coordinates, which the touches use; the button's own
    // bounds know nothing of the bar's offset of 100.
    Rect cancel = bar->cancelButton().convertRect_toView(bar->cancelButton().bounds(), nullptr);
    Point centre { cancel.origin.x + cancel.size.width / 2, cancel.origin.y + cancel.size.height / 2 };
    down(centre);
    up(centre);
    // A change reports the whole text and not the piece typed, so "t" after "ca" arrives as "cat".
    // Return is reported as a search.
    EXPECT_EQ(recorder->calls, "change:ca change:cat search cancel ");
    // Cancel is only reported; the bar leaves its text for the delegate to deal with.
    EXPECT_EQ(bar->text(), "cat");
}

} // namespace
